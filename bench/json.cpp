// Mesure du fichier projet : écriture et lecture d'un projet de 1000
// composants par notre code, face à nlohmann::json (écriture indentée de deux
// blancs et analyse du même texte). Affiche à la fin les rapports de temps.
// Cibles : notre écriture au plus la moitié du temps de nlohmann, notre
// lecture au plus le temps de nlohmann.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "modele/json.hpp"

using namespace sirvane;

namespace {

// Projet engendré : 4 systèmes de 250 composants, toutes les sortes tour à
// tour, avec une table des symboles.
std::vector<Machine> projet_engendre() {
    std::vector<Machine> projet;
    // 4 systems of 250 give the 1000 components that main announces; changing either count means
    // changing that text as well.
    for (int s = 0; s < 4; ++s) {
        Machine m;
        m.nom = "Système " + std::to_string(s + 1);
        m.ip = "192.168.1." + std::to_string(10 + s);
        m.recopie_i = 0;
        m.recopie_q = 10;
        m.image_fond = "images/synoptique_" + std::to_string(s) + ".png";
        // 50 symbols per system, 200 in all; the accented comment puts non-ASCII text into what
        // gets written and read back.
        for (int k = 0; k < 50; ++k)
            m.symboles.push_back({"%MW" + std::to_string(k), "MOT_" + std::to_string(k), "Commentaire é " + std::to_string(k)});
        for (int i = 0; i < 250; ++i) {
            // A new component each turn, so a field that its case does not set keeps its default
            // value.
            WidgetSupervision w;
            w.nom = "Composant n°" + std::to_string(i);
            // Even addresses from 0 to 498, well inside 16 bits, so the cast loses nothing.
            w.adresse_mw = static_cast<std::uint16_t>(i * 2);
            // The fractional steps give positions with decimals: x runs from 10 to about 931, y
            // from 990 down to about 666.
            w.pos_x = 10.0f + static_cast<float>(i) * 3.7f;
            w.pos_y = 990.0f - static_cast<float>(i) * 1.3f;
            w.taille = 1.0f + static_cast<float>(i % 20) * 0.1f;
            // i % 5 deals the kinds out evenly: 50 of each per system, 200 of each in the project.
            switch (i % 5) {
                case 0: {
                    VoyantTor v;
                    // i is a multiple of 5 here, so the parity alternates: 0 gives true, 5 false,
                    // 10 true.
                    v.alarme = i % 2 == 0;
                    w.type_widget = v;
                    w.type_adresse = TypeAdresse::BitM;
                    break;
                }
                case 1: {
                    CadreTexte c;
                    c.unite = "°C";
                    c.gain = 0.1;
                    c.offset = -40.0 + i;
                    c.decimales = 1;
                    c.alarme_haute = 85.5;
                    w.type_widget = c;
                    w.format = FormatMot::Flottant;
                    break;
                }
                case 2: {
                    Consigne k;
                    k.unite = "tr/min";
                    k.min = 0.0;
                    k.max = 1500.0;
                    w.type_widget = k;
                    w.format = FormatMot::EntierSigne;
                    break;
                }
                case 3: {
                    SymboleAnime a;
                    // i goes 3, 8, 13, 18, 23, 28 here, giving 3, 2, 1, 0, 5, 4: the six values 0
                    // to 5 all appear, and the cast needs Forme to accept each of them.
                    a.forme = static_cast<Forme>(i % 6);
                    // A quarter turn per step: i = 3 gives 270, 8 gives 0, 13 gives 90, 18 gives
                    // 180.
                    a.rotation = static_cast<std::uint16_t>((i % 4) * 90);
                    w.type_widget = a;
                    w.format = FormatMot::bit(static_cast<std::uint8_t>(i % 16));
                    break;
                }
                default: {
                    BoutonCapteur b;
                    b.comportement = Comportement::Bistable;
                    w.type_widget = b;
                    // 50 components share 16 outputs, so addresses repeat within a system: i = 4
                    // and i = 84 both give %Q0.4.
                    w.es = "%Q0." + std::to_string(i % 16);
                    break;
                }
            }
            m.widgets.push_back(std::move(w));
        }
        projet.push_back(std::move(m));
    }
    return projet;
}

// Built on the first call and then kept, so every measure works on the same project without paying
// for its construction again.
const std::vector<Machine>& projet() {
    static const auto p = projet_engendre();
    return p;
}

// The text comes from our own writer, and both readers parse these same bytes.
const std::string& texte() {
    static const std::string t = ecrire_projet(projet());
    return t;
}

void ecriture_sirvane(benchmark::State& state) {
    for (auto _ : state) {
        std::string t = ecrire_projet(projet());
        benchmark::DoNotOptimize(t.data());
    }
    // Converts the iterations into a byte rate; one iteration counts as one whole project text.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texte().size()));
}

void ecriture_nlohmann(benchmark::State& state) {
    // Parsed before the loop, so the timed part is the dump and the release of its string, not the
    // building of the document.
    const nlohmann::json document = nlohmann::json::parse(texte());
    for (auto _ : state) {
        std::string t = document.dump(2);
        benchmark::DoNotOptimize(t.data());
    }
    // Uses the size of our text, not of the dump, so both writers' rates rest on the same byte
    // count.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texte().size()));
}

void lecture_sirvane(benchmark::State& state) {
    for (auto _ : state) {
        auto r = lire_liste_machines(texte());
        // A run marked in error is left out of temps by ReportRuns.
        if (!r.ok()) state.SkipWithError(r.erreur().c_str());
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texte().size()));
}

void lecture_nlohmann(benchmark::State& state) {
    for (auto _ : state) {
        // The document is destroyed at the end of each turn, so its release counts in the time, as
        // does that of the result in lecture_sirvane.
        auto document = nlohmann::json::parse(texte());
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * texte().size()));
}

// Garde le temps par itération de chaque mesure pour les rapports : la
// médiane quand les mesures sont répétées (--benchmark_repetitions=N), sinon
// la mesure seule.
class Rapporteur : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.error_occurred) continue;
            // The bare function name, without the suffix of an aggregate, so the keys match the
            // names main passes to rapport.
            const std::string nom = r.run_name.function_name;
            // Other aggregates, such as the mean or the standard deviation, match neither branch
            // and are dropped.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                temps[nom] = r.GetAdjustedRealTime();
                medianes.insert(nom);
            } else if (r.run_type == Run::RT_Iteration && !medianes.count(nom)) {
                temps[nom] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> temps;
    // Names whose entry in temps is already a median.
    std::set<std::string> medianes;
};

}  // namespace

// The four measures share one unit because GetAdjustedRealTime returns times in the unit of its
// benchmark, and main divides them directly.
BENCHMARK(ecriture_sirvane)->Unit(benchmark::kMicrosecond);
BENCHMARK(ecriture_nlohmann)->Unit(benchmark::kMicrosecond);
BENCHMARK(lecture_sirvane)->Unit(benchmark::kMicrosecond);
BENCHMARK(lecture_nlohmann)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Initialize removes the options it knows from argv, so it must come before the check for
    // unrecognised ones.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // This call to texte() also builds the project and its text, before any measure starts.
    std::printf("Projet de %zu octets, 1000 composants\n", texte().size());
    Rapporteur rapporteur;
    benchmark::RunSpecifiedBenchmarks(&rapporteur);
    const auto& t = rapporteur.temps;
    const auto rapport = [&](const char* a, const char* b, const char* libelle, double cible) {
        // A measure excluded by a filter or in error has no entry; returning here avoids the
        // exception at() would throw.
        if (!t.count(a) || !t.count(b)) return;
        // Below 1 means our code is faster: 300 µs against 800 µs gives 0.375, which meets a
        // target of 0.50.
        const double r = t.at(a) / t.at(b);
        std::printf("%s : %.3f (cible au plus %.2f) %s\n", libelle, r, cible, r <= cible ? "atteinte" : "MANQUÉE");
    };
    rapport("ecriture_sirvane", "ecriture_nlohmann", "écriture / dump nlohmann", 0.5);
    rapport("lecture_sirvane", "lecture_nlohmann", "lecture / parse nlohmann", 1.0);
    benchmark::Shutdown();
    return 0;
}
