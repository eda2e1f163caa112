// Import d'une grande table des symboles : le tri, avec les clés calculées
// une fois (trier_symboles) contre le tri qui refait la clé à chaque
// comparaison (stable_sort avec ordre_symboles), sur la même table ; puis
// l'import entier d'un fichier CSV de 1,22 million de lignes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "es/textes_symboles.hpp"
#include "symboles/import.hpp"

using namespace sirvane;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t lignes = 1'220'000;

// Un export CSV réaliste : toutes les sortes d'adresses, dans le désordre.
const std::string& texte_csv() {
    static const std::string texte = [] {
        std::mt19937 alea(42);
        const char* formes[] = {"%MW{}", "%M{}", "%MD{}", "%MF{}", "%MW{}:X{}"};
        std::string t = "Adresse;Symbole;Commentaire\n";
        for (std::size_t i = 0; i < lignes; ++i) {
            std::string a = formes[alea() % std::size(formes)];
            a.replace(a.find("{}"), 2, std::to_string(alea() % 60000));
            if (const auto p = a.find("{}"); p != std::string::npos) a.replace(p, 2, std::to_string(alea() % 16));
            t += a + ";Symbole_" + std::to_string(i) + ";Commentaire " + std::to_string(i % 977) + "\n";
        }
        return t;
    }();
    return texte;
}

const std::vector<Symbole>& table() {
    static const std::vector<Symbole> t = lire_symboles_csv(texte_csv());
    return t;
}

void tri_cles_une_fois(benchmark::State& state) {
    // La copie et la libération de la table restent hors du temps mesuré.
    std::vector<Symbole> t;
    for (auto _ : state) {
        state.PauseTiming();
        t = table();
        state.ResumeTiming();
        trier_symboles(t);
        benchmark::DoNotOptimize(t.data());
    }
}

void tri_cle_a_chaque_comparaison(benchmark::State& state) {
    // La copie et la libération de la table restent hors du temps mesuré.
    std::vector<Symbole> t;
    for (auto _ : state) {
        state.PauseTiming();
        t = table();
        state.ResumeTiming();
        std::stable_sort(t.begin(), t.end(), ordre_symboles);
        benchmark::DoNotOptimize(t.data());
    }
}

void import_fichier(benchmark::State& state) {
    const fs::path chemin = fs::temp_directory_path() / "sirvane_bench_symboles.csv";
    std::ofstream(chemin, std::ios::binary) << texte_csv();
    for (auto _ : state) {
        auto r = importer_symboles(chemin);
        benchmark::DoNotOptimize(r);
    }
    fs::remove(chemin);
}

class Rapporteur : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) temps[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> temps;
};

}  // namespace

BENCHMARK(tri_cles_une_fois)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(tri_cle_a_chaque_comparaison)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(import_fichier)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("Table CSV de %zu lignes (%zu octets), %zu symboles\n", lignes, texte_csv().size(), table().size());
    Rapporteur rapporteur;
    benchmark::RunSpecifiedBenchmarks(&rapporteur);
    const auto& t = rapporteur.temps;
    if (t.count("tri_cles_une_fois") && t.count("tri_cle_a_chaque_comparaison")) {
        const double r = t.at("tri_cles_une_fois") / t.at("tri_cle_a_chaque_comparaison");
        std::printf("tri à clés calculées une fois / tri à clé refaite : %.3f (cible au plus 0.25) %s\n", r,
                    r <= 0.25 ? "atteinte" : "MANQUÉE");
    }
    benchmark::Shutdown();
    return 0;
}
