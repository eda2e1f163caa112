// Mémoire du fil de l'interface au-delà de l'horizon des tendances, sur une
// horloge qu'on avance : l'interface entière sans écran (mettre_a_jour), un
// projet de 500 composants, les fenêtres des courbes (toutes les courbes, le
// choix initial) et de l'inspecteur (qui défile) ouvertes. À chaque passage
// simulé de 150 ms, comme la tâche : un échantillon par composant dans
// l'historique des tendances, sept lectures consignées à l'inspecteur, puis
// une image. Relevés à 900 s, puis toutes les 900 s : les octets vivants de
// new, ceux d'ImGui (ses propres allocations), et ce que malloc tient (tous
// ses tas, mallinfo2). La pente après l'horizon, par minute simulée, est
// comparée à l'objectif du programme réel (au plus 0,02 Mio/min).
//
// Ce que ce programme ne voit pas : le moteur de rendu (OpenGL, Mesa), les
// fils du pilote, la vraie horloge ; pour eux, outils/mesurer-endurance.sh
// mesure le vrai programme.
//
// Usage : bench_memoire_interface [--horizons=3]
#include <cstdlib>  // d'abord : il dit si c'est la glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <imgui.h>

#include "application/demarrage/demarrage.hpp"
#include "application/mod/application.hpp"
#include "mesure_interface.hpp"
#include "octets_vivants.hpp"
#include "modbus/commandes.hpp"
#include "modbus/journal_echanges.hpp"
#include "modbus/tendances.hpp"
#include "plateforme/chemins.hpp"
#include "plateforme/dialogues.hpp"
#include "plateforme/navigateur.hpp"

// Les octets vivants de new (octets_vivants.hpp) et ceux d'ImGui (ses propres
// fonctions d'allocation, comptées de la même façon).
namespace {
std::atomic<long long> octets_imgui{0};
}  // namespace

using namespace sirvane;
using namespace std::chrono;

namespace {

double mio(long long octets) { return static_cast<double>(octets) / (1024.0 * 1024.0); }

const DateLocale depart{system_clock::time_point(milliseconds(1'800'000'000'000)), hours(1)};

struct Releve {
    double secondes = 0;
    double new_mio = 0;
    double imgui_mio = 0;
    double malloc_mio = -1;  // -1 : pas la glibc
};

Releve relever(double secondes) {
    Releve r;
    r.secondes = secondes;
    r.new_mio = mio(mesures::octets_new);
    r.imgui_mio = mio(octets_imgui);
#if defined(__GLIBC__)
    const struct mallinfo2 m = mallinfo2();
    r.malloc_mio = static_cast<double>(m.arena + m.hblkhd) / (1024.0 * 1024.0);
#endif
    return r;
}

// La pente (moindres carrés) d'une colonne des relevés, en Mio par minute.
template <class Colonne>
double pente(const std::vector<Releve>& releves, Colonne colonne) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Releve& r : releves) {
        const double x = r.secondes / 60.0, y = colonne(r);
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double d = n * sxx - sx * sx;
    return d != 0 ? (n * sxy - sx * sy) / d : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    int horizons = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--horizons=", 11) == 0) horizons = std::max(2, std::atoi(argv[i] + 11));
    }
    ImGui::SetAllocatorFunctions([](std::size_t t, void*) { return mesures::allouer_compte(t, octets_imgui); },
                                 [](void* p, void*) { mesures::liberer_compte(p, octets_imgui); });

    const Polices& polices = mesures::polices_mesure();
    ImGuiContext* imgui = mesures::creer_contexte_imgui(polices);
    ImGuiIO& io = ImGui::GetIO();
    io.LogFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;  // comme le moteur OpenGL 3 du programme
    ImGui::StyleColorsDark();
    mesures::ContexteMesure ui(polices);

    const mesures::DossierTemporaire dossier;
    auto horloge = std::make_shared<HorlogeManuelle>(depart);
    ServicesApplication services = mesures::services_mesure(dossier.chemin(), horloge);

    CanalCommandes canal = canal_commandes();
    Projet projet = mesures::projet_mesure(500);
    const ObjetsPartages objets{.projet_partage = partager<Projet>(projet)};
    objets.etat_communication_partage->avec([](EtatCommunication& c) {
        c.etat = EtatLiaison::EnLigne;
        c.cible = CibleAutomate{"127.0.0.1", 502, 255};
        c.nb_requetes = 7;
    });
    auto fabrique = fabrique_application(ui, objets, canal.envoi_commandes, services);
    std::unique_ptr<ApplicationSupervision> app(static_cast<ApplicationSupervision*>(fabrique.release()));
    app->chemin_projet = dossier.chemin() / "mesure.qzt";  // « ouvert » : le contenu est déjà partagé
    app->afficher_courbes = true;
    app->afficher_inspecteur = true;

    // Un passage simulé : valeurs qui bougent, échantillons, lectures
    // consignées (7 par passage, comme le vrai projet), horloge avancée, une image.
    MemoireSeries memoire_series;
    const std::vector<std::uint16_t> mots(125, 4242);
    long long passage = 0;
    auto passer = [&] {
        ++passage;
        Machine& m = projet[0];
        for (std::size_t i = 0; i < m.widgets.size(); ++i)
            m.widgets[i].valeur_courante = static_cast<double>((passage + static_cast<long long>(i)) % 101);
        const DateLocale maintenant = horloge->locale();
        objets.tendances_partagees->avec(
            [&](HistoriqueTendances& h) { echantillonner_tendances(h, m, maintenant, memoire_series); });
        for (int k = 0; k < 7; ++k) {
            consigner_lecture_mots(objets.journal_echanges_partage, "127.0.0.1:502",
                                   "%MW" + std::to_string(k * 100) + ".." + std::to_string(k * 100 + 124),
                                   static_cast<std::uint16_t>(k * 100), 125, IssueLectureMots{mots},
                                   microseconds(300 + k), *horloge);
        }
        horloge->avancer(milliseconds(150));
        io.DeltaTime = 0.15f;
        ImGui::NewFrame();
        app->mettre_a_jour(ui);
        ImGui::Render();
    };

    const int par_horizon = 6000;  // 900 s à 150 ms
    std::vector<Releve> releves;
    const auto debut = steady_clock::now();
    for (int h = 1; h <= horizons + 1; ++h) {
        for (int i = 0; i < par_horizon; ++i) passer();
        releves.push_back(relever(900.0 * h));
        std::printf("à %5.0f s simulées : new %7.2f Mio, ImGui %7.2f Mio, malloc tient %7.2f Mio\n",
                    releves.back().secondes, releves.back().new_mio, releves.back().imgui_mio,
                    releves.back().malloc_mio);
        std::fflush(stdout);
    }
    std::printf("(%d images de 500 composants, courbes et inspecteur ouverts, en %.0f s)\n",
                static_cast<int>(passage), duration<double>(steady_clock::now() - debut).count());

    // Après l'horizon : à partir du relevé de 1800 s (le temps que les
    // conteneurs prennent leur taille de régime), comme bench_memoire_bornee.
    const std::vector<Releve> apres(releves.begin() + 1, releves.end());
    const double objectif = 0.02;
    const auto verdict = [&](const char* quoi, double p) {
        std::printf("pente %-22s : %+.4f Mio par minute simulée — objectif au plus %.2f (rapport %.2f) %s\n", quoi, p,
                    objectif, p / objectif, p <= objectif ? "atteint" : "MANQUÉ");
    };
    verdict("des octets de new", pente(apres, [](const Releve& r) { return r.new_mio; }));
    verdict("des octets d'ImGui", pente(apres, [](const Releve& r) { return r.imgui_mio; }));
    if (apres.front().malloc_mio >= 0)
        verdict("de ce que malloc tient", pente(apres, [](const Releve& r) { return r.malloc_mio; }));

    app.reset();
    ImGui::DestroyContext(imgui);
    return 0;
}
