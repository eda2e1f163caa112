// Mesures de ce que la tâche de communication fait à chaque passage sous les
// verrous : fusion des alarmes dans un journal plein, échantillonnage des
// tendances sur des séries pleines, export CSV des courbes, et un passage
// complet contre l'automate simulé sur 127.0.0.1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "modbus/journal_alarmes.hpp"
#include "modbus/runtime.hpp"
#include "modbus/tache.hpp"
#include "modbus/tendances.hpp"
#include "mesure_tache.hpp"
#include "pair/serveur_modbus.hpp"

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

// Un passage complet (lectures de mots puis de bits, valeurs vivantes,
// tendances, alarmes, état) d'un système de 40 composants trop espacés pour
// être regroupés (40 requêtes, le pire cas), contre l'automate simulé.
void passage_complet(benchmark::State& etat) {
    pair::ServeurModbus serveur;
    Machine m = machine_de(0);
    m.ip = "127.0.0.1";
    m.port = serveur.port();
    m.unit_id = 1;
    for (std::uint16_t i = 0; i < 40; ++i) {
        WidgetSupervision w;
        w.nom = "Mesure " + std::to_string(i);
        w.type_adresse = i % 4 == 0 ? TypeAdresse::BitM : TypeAdresse::MotMW;
        w.adresse_mw = static_cast<std::uint16_t>(i * 12);
        w.type_widget = CadreTexte{};
        m.widgets.push_back(w);
    }
    auto canal = canal_commandes();
    ContexteTache contexte = mesures::contexte_de(m, std::move(canal.reception_commandes));
    Runtime runtime(2);
    for (auto _ : etat) {
        runtime.lancer_futur(passe_communication(contexte)).get();
    }
    const EtatCommunication fin = contexte.etat_communication_partage->copie();
    if (fin.etat.variante != EtatLiaison::EnLigne) {
        etat.SkipWithError("le passage n'a pas tout lu");
    }
    etat.counters["requetes"] = static_cast<double>(fin.nb_requetes);
    // Le client se ferme tant que le runtime existe.
    contexte.etat.client.reset();
}
BENCHMARK(passage_complet)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
