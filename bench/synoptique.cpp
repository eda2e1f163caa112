// Coût par image du synoptique, sans écran : 300 composants de toutes les
// sortes sur l'image intégrée de l'automate, symboles animés en marche, en
// exploitation avec la liaison en ligne. Objectif : au plus 1 ms par image.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <imgui.h>

#include "mesure_interface.hpp"
#include "application/mod/application.hpp"
#include "application/synoptique/synoptique.hpp"
#include "plateforme/polices.hpp"

namespace {

using namespace sirvane;

using mesures::ContexteMesure;
using mesures::projet_mesure;

void BM_ImageSynoptique(benchmark::State& state) {
    const Polices& polices = mesures::polices_mesure();
    ImGuiContext* imgui = ImGui::CreateContext(&mesures::atlas_mesure());
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1150, 620);
    io.DeltaTime = 1.0f / 60.0f;
    io.FontDefault = polices.normale;
    ContexteMesure ui(polices);

    const std::size_t nombre = static_cast<std::size_t>(state.range(0));
    CanalCommandes canal = canal_commandes();
    EntreesSynoptique e;
    e.projet_partage = partager<Projet>(projet_mesure(nombre));
    e.etat_communication_partage = partager<EtatCommunication>();
    e.etat_communication_partage->avec([](EtatCommunication& c) { c.etat = EtatLiaison::EnLigne; });
    e.envoi_commandes = canal.envoi_commandes;
    std::optional<std::size_t> selection;
    std::optional<SaisieConsigne> saisie;
    std::map<std::string, TexturePtr> textures;
    e.selection = &selection;
    e.saisie_consigne = &saisie;
    e.textures_fond = &textures;
    e.dossier_projet = std::filesystem::temp_directory_path();

    auto image = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 20));
        ImGui::SetNextWindowSize(ImVec2(1150, 570));
        ImGui::Begin("centre", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        dessiner_synoptique(e, ui);
        ImGui::End();
        ImGui::Render();
    };
    for (int i = 0; i < 5; ++i) image();  // fenêtres créées, image en cache
    for (auto _ : state) image();
    state.counters["composants"] = static_cast<double>(nombre);
    ImGui::DestroyContext(imgui);
}
BENCHMARK(BM_ImageSynoptique)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Par défaut : 5 répétitions et leur médiane, la machine pouvant être
    // chargée par ailleurs. Les options données sur la ligne de commande
    // l'emportent.
    std::vector<char*> arguments{argv[0]};
    std::string defauts[] = {"--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
                             "--benchmark_min_time=0.5"};
    for (auto& d : defauts) arguments.push_back(d.data());
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    int nombre = static_cast<int>(arguments.size());
    benchmark::Initialize(&nombre, arguments.data());
    sirvane::mesures::RapportObjectifs rapport({{"BM_ImageSynoptique/300", "Synoptique seul, 300 composants", 1.0}});
    benchmark::RunSpecifiedBenchmarks(&rapport);
    benchmark::Shutdown();
    return 0;
}
