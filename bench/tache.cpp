// Mesures de ce que la tâche de communication fait à chaque passage sous les
// verrous : fusion des alarmes dans un journal plein, échantillonnage des
// tendances sur des séries pleines, et export CSV des courbes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "modbus/journal_alarmes.hpp"
#include "modbus/tendances.hpp"

using namespace sirvane;
using namespace std::chrono;

namespace {

DateLocale a(milliseconds ms) { return DateLocale{system_clock::time_point(ms), hours(1)}; }

Machine machine_de(int composants) {
    Machine m;
    m.nom = "Four";
    for (int i = 0; i < composants; ++i) {
        WidgetSupervision w;
        w.nom = "Composant " + std::to_string(i);
        if (i % 2 == 0) {
            VoyantTor v;
            v.alarme = true;
            w.type_widget = v;
            w.valeur_brute = 1;
        } else {
            CadreTexte c;
            c.gain = 0.1;
            c.unite = "°C";
            c.alarme_haute = 50.0;
            w.type_widget = c;
            w.valeur_courante = 873.0;
        }
        m.widgets.push_back(w);
    }
    return m;
}

// Un passage : alarmes des composants puis fusion dans un journal de 1000
// entrées dont aucune n'est terminée (le pire cas du parcours linéaire).
void fusion_journal_plein(benchmark::State& etat) {
    const Machine m = machine_de(static_cast<int>(etat.range(0)));
    JournalAlarmes journal;
    for (int i = 0; i < 1000; ++i) {
        journal.entrees.push_back(
            EntreeJournal{"Autre", "w:" + std::to_string(i) + ":voyant", "m", a(milliseconds(0)), {}, {}});
    }
    milliseconds t{0};
    for (auto _ : etat) {
        t += milliseconds(150);
        fusionner_alarmes(journal, m.nom, "w:", alarmes_actives(m), a(t));
        benchmark::DoNotOptimize(journal.entrees.data());
    }
}
BENCHMARK(fusion_journal_plein)->Arg(10)->Arg(100);

// Un passage d'échantillonnage quand chaque série tient déjà 900 s à 150 ms.
void echantillonnage_series_pleines(benchmark::State& etat) {
    const Machine m = machine_de(static_cast<int>(etat.range(0)));
    HistoriqueTendances historique;
    milliseconds t{1'800'000'000'000};
    for (int i = 0; i < 6000; ++i, t += milliseconds(150)) {
        echantillonner_tendances(historique, m, a(t));
    }
    for (auto _ : etat) {
        t += milliseconds(150);
        echantillonner_tendances(historique, m, a(t));
    }
    etat.counters["echantillons"] = static_cast<double>(historique.begin()->second.echantillons.size());
}
BENCHMARK(echantillonnage_series_pleines)->Arg(10)->Arg(100);

// Export CSV de quatre courbes pleines.
void export_quatre_courbes(benchmark::State& etat) {
    const Machine m = machine_de(4);
    HistoriqueTendances historique;
    milliseconds t{1'800'000'000'000};
    for (int i = 0; i < 6000; ++i, t += milliseconds(150)) {
        echantillonner_tendances(historique, m, a(t));
    }
    std::vector<CleSerie> cles;
    for (std::size_t i = 0; i < m.widgets.size(); ++i) {
        cles.push_back(CleSerie{m.nom, i, m.widgets[i].nom});
    }
    for (auto _ : etat) {
        benchmark::DoNotOptimize(exporter_tendances_csv(historique, cles));
    }
}
BENCHMARK(export_quatre_courbes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
