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

// Times whole ImGui frames containing the synoptic and checks the median CPU time against a
// target. Fonts come first, then the ImGui context, then the shared project and link state the
// drawing reads. The same frame lambda serves the warm-up and the timed loop.
void BM_ImageSynoptique(benchmark::State& state) {
    const Polices& polices = mesures::polices_mesure();
    ImGuiContext* imgui = mesures::creer_contexte_imgui(polices);
    ContexteMesure ui(polices);

    const std::size_t nombre = static_cast<std::size_t>(state.range(0));
    CanalCommandes canal = canal_commandes();
    EntreesSynoptique e;
    e.projet_partage = partager<Projet>(projet_mesure(nombre));
    e.etat_communication_partage = partager<EtatCommunication>();
    e.etat_communication_partage->avec([](EtatCommunication& c) { c.etat = EtatLiaison::EnLigne; });
    e.envoi_commandes = canal.envoi_commandes;
    // `e` keeps only the addresses of these locals, so they must outlive every frame; declared
    // outside the lambda, they also carry selection, input and textures from one frame to the
    // next.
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
        // Render closes the frame and builds the draw lists; nothing is sent to a screen, so the
        // cost measured is processor work only.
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
    // The name must match the registered benchmark plus its argument, "/300": an objective with no
    // matching measurement is skipped silently in the report. The limit is in milliseconds.
    return sirvane::mesures::lancer_mesures(argc, argv,
                                            {{"BM_ImageSynoptique/300", "Synoptique seul, 300 composants", 1.0}});
}
