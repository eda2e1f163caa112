// Coût d'une image de l'interface entière (mettre_a_jour), sans écran : un
// projet ouvert de 300 composants de toutes les sortes, la liaison en ligne,
// les quatre fenêtres d'outils ouvertes (courbes, inspecteur, journal,
// enseignant), un journal d'alarmes et un inspecteur remplis, et 900 s de
// tendances pour chaque composant, le moteur de rendu sans limite de sommets
// par liste comme celui du programme. Objectif : au plus 2 ms par image avec
// la fenêtre des courbes telle qu'elle s'ouvre (toutes les courbes choisies).
//
// Arguments : le nombre de courbes choisies (0 : le choix initial, toutes les
// courbes traçables, comme à la première ouverture de la fenêtre), puis les
// fenêtres ouvertes (1 courbes, 2 inspecteur, 4 journal, 8 enseignant ; 15 :
// toutes, le cas mesuré ; les autres détaillent d'où vient le temps).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "mesure_interface.hpp"
#include "application/demarrage/demarrage.hpp"
#include "application/mod/application.hpp"
#include "modbus/commandes.hpp"
#include "modbus/journal_alarmes.hpp"
#include "modbus/journal_echanges.hpp"
#include "modbus/tendances.hpp"
#include "plateforme/chemins.hpp"
#include "plateforme/dialogues.hpp"
#include "plateforme/navigateur.hpp"
#include "plateforme/polices.hpp"

using namespace sirvane;
using namespace std::chrono;

namespace {

using mesures::ContexteMesure;
const DateLocale depart{system_clock::time_point(milliseconds(1'800'000'000'000)), hours(1)};

DateLocale a(milliseconds decalage) { return DateLocale{depart.instant + decalage, depart.decalage_utc}; }

using mesures::projet_mesure;

// 900 s d'échantillons à 150 ms pour chaque composant, terminés à `fin`.
void remplir_tendances(HistoriqueTendances& historique, Machine machine, milliseconds fin) {
    const int nombre = static_cast<int>(900'000 / 150);
    for (int k = nombre; k >= 0; --k) {
        for (std::size_t i = 0; i < machine.widgets.size(); ++i) {
            machine.widgets[i].valeur_courante = 50.0 + 40.0 * static_cast<double>((k + static_cast<int>(i)) % 37) / 37.0;
        }
        echantillonner_tendances(historique, machine, a(fin - milliseconds(150) * k));
    }
}

// 2000 échanges de l'inspecteur : lectures de mots et de bits, quelques
// écritures et connexions, quelques refus.
void remplir_inspecteur(JournalEchanges& journal, milliseconds fin) {
    for (int i = 0; i < static_cast<int>(capacite_journal_echanges); ++i) {
        EchangeModbus e;
        e.heure = a(fin - milliseconds(15) * (2000 - i));
        e.automate = "127.0.0.1:502";
        e.duree = microseconds(300 + i % 50);
        switch (i % 10) {
            case 9:
                e.sens = SensEchange::Connexion;
                e.fonction.reset();
                e.valeurs = "Connecté à 127.0.0.1:502";
                e.duree.reset();
                break;
            case 8:
                e.sens = SensEchange::Ecriture;
                e.fonction = 6;
                e.adresses = "%MW12";
                e.valeurs = "42";
                e.requete_pdu = "06 00 0C 00 2A";
                e.reponse_pdu = "06 00 0C 00 2A";
                break;
            case 7:
                e.fonction = 3;
                e.adresses = "%MW200..210";
                e.requete_pdu = "03 00 C8 00 0B";
                e.reponse_pdu = "83 02";
                e.resultat = ResultatEchange::exception("Adresse de données invalide (code 2)");
                break;
            default: {
                const bool bits = i % 2 == 0;
                e.fonction = bits ? 1 : 3;
                e.adresses = bits ? "%M0..59" : "%MW0..83";
                e.valeurs = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 … (+68)";
                e.requete_pdu = bits ? "01 00 00 00 3C" : "03 00 00 00 54";
                e.reponse_pdu = "03 A8 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08";
                break;
            }
        }
        journal.echanges.push_back(std::move(e));
    }
    journal.total_echanges = 12345;
}

// 200 entrées au journal des alarmes : terminées, acquittées, actives.
void remplir_journal(JournalAlarmes& journal, milliseconds fin) {
    for (int i = 0; i < 200; ++i) {
        EntreeJournal e;
        e.systeme = "Mesure";
        e.cle = "w:" + std::to_string(i) + ":haute";
        e.message = "Composant " + std::to_string(i) + " : valeur haute";
        e.apparue = a(fin - seconds(400 - i));
        if (i % 3 != 2) e.acquittee = a(fin - seconds(300 - i));
        if (i % 3 == 0) e.disparue = a(fin - seconds(200 - i));
        journal.entrees.push_back(std::move(e));
    }
}

void image_interface(benchmark::State& etat) {
    const Polices& polices = mesures::polices_mesure();
    ImGuiContext* imgui = mesures::creer_contexte_imgui(polices);
    ImGuiIO& io = ImGui::GetIO();
    io.LogFilename = nullptr;
    // Comme le moteur OpenGL 3 du programme : pas de limite de 65 536 sommets
    // par liste, toutes les courbes sont dessinées en entier.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    ImGui::StyleColorsDark();
    ContexteMesure ui(polices);

    const mesures::DossierTemporaire dossier;
    const milliseconds fin{3'600'000};
    auto horloge = std::make_shared<HorlogeManuelle>(a(fin));
    ServicesApplication services = mesures::services_mesure(dossier.chemin(), horloge);

    CanalCommandes canal = canal_commandes();
    const Projet projet = projet_mesure(300);
    ObjetsPartages objets{.projet_partage = partager<Projet>(projet)};
    objets.etat_communication_partage->avec([](EtatCommunication& c) {
        c.etat = EtatLiaison::EnLigne;
        c.cible = CibleAutomate{"127.0.0.1", 502, 255};
        c.nb_requetes = 9;
    });
    objets.tendances_partagees->avec([&](HistoriqueTendances& h) { remplir_tendances(h, projet[0], fin); });
    objets.journal_echanges_partage->avec([&](JournalEchanges& j) { remplir_inspecteur(j, fin); });
    objets.journal_alarmes_partage->avec([&](JournalAlarmes& j) { remplir_journal(j, fin); });

    auto fabrique = fabrique_application(ui, objets, canal.envoi_commandes, services);
    std::unique_ptr<ApplicationSupervision> app(static_cast<ApplicationSupervision*>(fabrique.release()));
    // Le projet est « ouvert » : son chemin est posé, son contenu déjà partagé.
    app->chemin_projet = dossier.chemin() / "mesure.qzt";
    const auto fenetres_ouvertes = etat.range(1);
    app->afficher_courbes = (fenetres_ouvertes & 1) != 0;
    app->afficher_inspecteur = (fenetres_ouvertes & 2) != 0;
    app->afficher_journal = (fenetres_ouvertes & 4) != 0;
    app->afficher_enseignant = (fenetres_ouvertes & 8) != 0;
    const auto courbes = static_cast<std::size_t>(etat.range(0));
    for (std::size_t i = 0; i < courbes; ++i) {
        app->courbes_choisies.emplace_back(i * 5 + 1, projet[0].widgets[i * 5 + 1].nom);
    }

    auto image = [&] {
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        app->mettre_a_jour(ui);
        ImGui::Render();
    };
    for (int i = 0; i < 10; ++i) image();  // fenêtres créées, textures et mises en page en cache
    int fenetres = 0;
    for (ImGuiWindow* w : imgui->Windows) fenetres += w->Active ? 1 : 0;

    // L'heure reste celle du dernier échantillon : la fenêtre des courbes
    // montre toujours 60 s pleines. Colonne CPU : temps du fil de l'interface.
    for (auto _ : etat) {
        image();
    }
    etat.counters["composants"] = static_cast<double>(projet[0].widgets.size());
    etat.counters["courbes"] = static_cast<double>(app->courbes_choisies.size());
    etat.counters["fenetres_actives"] = fenetres;
    etat.counters["sommets"] = static_cast<double>(ImGui::GetDrawData()->TotalVtxCount);
    app.reset();
    ImGui::DestroyContext(imgui);
}
BENCHMARK(image_interface)
    ->ArgNames({"courbes", "fenetres"})
    ->Args({0, 15})
    ->Args({4, 15})
    ->Args({4, 0})
    ->Args({0, 1})
    ->Args({4, 1})
    ->Args({4, 2})
    ->Args({4, 4})
    ->Args({4, 8})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // La fenêtre des courbes telle qu'elle s'ouvre : le choix initial, toutes
    // les courbes traçables.
    return sirvane::mesures::lancer_mesures(argc, argv, {
        {"image_interface/courbes:0/fenetres:15",
         "Image entière, 300 composants, toutes les fenêtres, courbes à l'ouverture (toutes choisies)", 2.0},
    });
}
