// Coût d'un appui sur une flèche en édition, à 500 composants : 30 appuis,
// un par image, passés par l'opération de chaque image de l'application
// entière (ImGui sans écran, vrai fichier projet dans un dossier
// temporaire). Chaque appui déplace le composant choisi, enregistre le
// projet et valide un instantané (fusionné avec le précédent à moins de
// 800 ms).
//
// Le temps du fil de l'interface par appui est l'écart entre une image avec
// appui et une image sans appui, mesurées dans la même exécution sur le même
// projet. Objectif : au plus 5 ms par appui, pour que chaque appui se voie à
// l'image suivante. La seconde mesure (« disque attendu ») fait attendre au
// fil de l'interface la fin de chaque écriture, comme quand le fichier était
// écrit sur ce fil : c'est la référence du gain, dans la même exécution.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <imgui.h>

#include "mesure_interface.hpp"
#include "application/demarrage/demarrage.hpp"
#include "application/mod/application.hpp"
#include "application/mod/ecriture_atomique.hpp"
#include "modele/json.hpp"
#include "plateforme/chemins.hpp"
#include "plateforme/dialogues.hpp"
#include "plateforme/navigateur.hpp"

namespace {

using namespace sirvane;
namespace fs = std::filesystem;
using Horloge_ = std::chrono::steady_clock;

constexpr int appuis = 30;
constexpr double objectif_ms = 5.0;

void BM_AppuisFleches(benchmark::State& state) {
    const std::size_t nombre = static_cast<std::size_t>(state.range(0));
    const bool disque_attendu = state.range(1) != 0;
    const Polices& polices = mesures::polices_mesure();
    ImGuiContext* imgui = mesures::creer_contexte_imgui(polices);
    ImGuiIO& io = ImGui::GetIO();
    mesures::ContexteMesure ui(polices);

    const fs::path dossier = fs::temp_directory_path() / ("sirvane-mesure-clavier-" + std::to_string(::getpid()));
    fs::remove_all(dossier);
    fs::create_directories(dossier);
    const fs::path fichier = dossier / "mesure.qzt";
    const std::string texte_initial = ecrire_projet(mesures::projet_mesure(nombre));
    if (!ecrire_fichier_entier(fichier, texte_initial).ok()) {
        state.SkipWithError("fichier projet impossible à écrire");
        return;
    }

    CanalCommandes canal = canal_commandes();
    const ObjetsPartages objets;
    ServicesApplication services;
    services.dialogues = std::make_shared<DialoguesScriptes>();
    services.navigateur = std::make_shared<NavigateurScripte>();
    services.environnement = std::make_shared<EnvironnementScripte>();  // sans APPDATA : rien d'écrit ailleurs
    services.horloge = horloge_systeme();
    {
        std::unique_ptr<ApplicationFenetre> fenetre = fabrique_application(ui, objets, canal.envoi_commandes, services);
        auto& app = static_cast<ApplicationSupervision&>(*fenetre);
        app.ouvrir_ou_creer_projet(fichier);
        app.mode_edition = true;
        app.selection = nombre / 2;

        auto image = [&] {
            ImGui::NewFrame();
            app.mettre_a_jour(ui);
            ImGui::Render();
        };
        // Les appuis alternent Droite et Bas : ImGui ne change qu'une fois
        // une touche par image, deux touches laissent un appui par image.
        auto appui = [&](int k) {
            const ImGuiKey touche = k % 2 == 0 ? ImGuiKey_RightArrow : ImGuiKey_DownArrow;
            io.AddKeyEvent(touche, true);
            io.AddKeyEvent(touche, false);
        };
        for (int i = 0; i < 10; ++i) image();  // fenêtres créées, image de fond en cache

        double total_appuis = 0.0, total_sans = 0.0, pire_appui = 0.0;
        std::size_t series = 0;
        for (auto _ : state) {
            // Les images sans appui, d'abord (les relâchements en attente passent).
            for (int i = 0; i < 4; ++i) image();
            const auto d0 = Horloge_::now();
            for (int k = 0; k < appuis; ++k) image();
            const auto d1 = Horloge_::now();
            for (int k = 0; k < appuis; ++k) {
                appui(k);
                const auto a = Horloge_::now();
                image();
                if (disque_attendu) app.attendre_enregistrement();
                const double ms = std::chrono::duration<double, std::milli>(Horloge_::now() - a).count();
                total_appuis += ms;
                if (ms > pire_appui) pire_appui = ms;
            }
            total_sans += std::chrono::duration<double, std::milli>(d1 - d0).count();
            ++series;
            // Le projet revient à sa place : les séries se ressemblent.
            state.PauseTiming();
            objets.projet_partage->avec([&](Projet& p) {
                auto& w = p[0].widgets[nombre / 2];
                w.pos_x = 500.0f;
                w.pos_y = 200.0f;
            });
            state.ResumeTiming();
        }
        const double par_image_sans = total_sans / static_cast<double>(series * appuis);
        const double par_image_appui = total_appuis / static_cast<double>(series * appuis);
        const double par_appui = par_image_appui - par_image_sans;
        state.counters["composants"] = static_cast<double>(nombre);
        state.counters["taille_fichier_ko"] = static_cast<double>(texte_initial.size()) / 1000.0;
        state.counters["image_sans_appui_ms"] = par_image_sans;
        state.counters["image_avec_appui_ms"] = par_image_appui;
        state.counters["pire_image_appui_ms"] = pire_appui;
        state.counters["appui_ms"] = par_appui;
        state.counters["objectif_appui_ms"] = objectif_ms;
        state.counters["rapport_objectif"] = par_appui / objectif_ms;
        std::printf("%s ; appui : %.3f ms du fil de l'interface (objectif %.1f ms, rapport %.2f) ; image sans appui %.3f ms, "
                    "pire image avec appui %.3f ms ; fichier %.0f ko\n",
                    disque_attendu ? "disque attendu (référence)" : "enregistreur", par_appui, objectif_ms, par_appui / objectif_ms, par_image_sans, pire_appui,
                    static_cast<double>(texte_initial.size()) / 1000.0);
    }  // l'application fermée, son dernier enregistrement fini
    ImGui::DestroyContext(imgui);
    std::error_code ec;
    fs::remove_all(dossier, ec);
}
BENCHMARK(BM_AppuisFleches)->ArgsProduct({{500}, {0, 1}})->ArgNames({"composants", "disque_attendu"})->Unit(benchmark::kMillisecond)->Iterations(10);

// Les deux parts d'un enregistrement, seules : le texte du projet, puis le
// remplacement sûr du fichier (temporaire, vidage sur le disque, renommage).
void BM_TexteProjet(benchmark::State& state) {
    const Projet projet = mesures::projet_mesure(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ecrire_projet(projet));
}
BENCHMARK(BM_TexteProjet)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_RemplacerFichier(benchmark::State& state) {
    const std::string texte = ecrire_projet(mesures::projet_mesure(static_cast<std::size_t>(state.range(0))));
    const fs::path dossier = fs::temp_directory_path() / ("sirvane-mesure-fichier-" + std::to_string(::getpid()));
    fs::create_directories(dossier);
    for (auto _ : state) benchmark::DoNotOptimize(remplacer_fichier_entier(dossier / "mesure.qzt", texte));
    std::error_code ec;
    fs::remove_all(dossier, ec);
}
BENCHMARK(BM_RemplacerFichier)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
