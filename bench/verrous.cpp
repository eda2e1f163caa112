// Tenue des verrous partagés pendant une séance scriptée, sans écran :
// l'application entière et la vraie tâche de communication contre l'automate
// simulé (libmodbus), un projet de 300 composants avec chien de garde. La
// séance : exploitation avec les trois fenêtres d'outils ouvertes, puis
// édition, le dialogue d'import d'image tenu ouvert 10 s, le dialogue d'import
// de symboles tenu 2 s, un renommage tapé lettre à lettre, l'export CSV du
// journal.
//
// Le programme ne mesure quelque chose que dans une construction faite avec
// -DSIRVANE_MESURE_VERROUS=ON (chaque prise de verrou note alors son attente
// et sa tenue) ; sinon il le dit et s'arrête. Il rend aussi le plus grand
// écart entre deux échanges consignés dans l'inspecteur et les alarmes levées.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "mesure_interface.hpp"
#include "application/demarrage/demarrage.hpp"
#include "application/mod/application.hpp"
#include "modbus/runtime.hpp"
#include "modbus/tache.hpp"
#include "modele/json.hpp"
#include "pair/serveur_modbus.hpp"
#include "plateforme/dialogues.hpp"
#include "plateforme/navigateur.hpp"

using namespace sirvane;
using namespace std::chrono;

#ifndef SIRVANE_MESURE_VERROUS
int main() {
    std::printf("bench_verrous : à construire avec -DSIRVANE_MESURE_VERROUS=ON pour mesurer les verrous.\n");
    return 0;
}
#else

namespace {

// Une image du fil de l'interface vaut au plus ceci : la tâche ne doit jamais
// attendre un verrou plus longtemps.
constexpr double objectif_ms = 1000.0 / 60.0;

template <class T>
void ligne(const char* nom) {
    const mesure::MesureVerrou& m = mesure::mesure_de<T>();
    const auto ms = [](const std::atomic<std::int64_t>& ns) { return static_cast<double>(ns.load()) / 1e6; };
    const double attente_tache = ms(m.attente_autres);
    std::printf("%-28s %8llu prises | tenue max : interface %8.3f ms, tâche %8.3f ms | attente max : interface "
                "%8.3f ms, tâche %8.3f ms — objectif attente tâche ≤ %.1f ms (rapport %.2f) %s\n",
                nom, static_cast<unsigned long long>(m.prises.load()), ms(m.tenue_interface), ms(m.tenue_autres),
                ms(m.attente_interface), attente_tache, objectif_ms, attente_tache / objectif_ms,
                attente_tache <= objectif_ms ? "atteint" : "MANQUÉ");
}

Projet projet_seance(std::uint16_t port) {
    Projet p = mesures::projet_mesure(300);
    Machine& m = p[0];
    m.nom = "Nouveau Système 2";
    m.port = port;
    m.unit_id = 1;
    m.image_fond.reset();
    WidgetSupervision chien;
    chien.nom = "WATCHDOG";
    chien.type_adresse = TypeAdresse::BitM;
    chien.adresse_mw = 900;
    chien.type_widget = VoyantTor{};
    m.widgets.push_back(chien);
    return p;
}

}  // namespace

int main() {
    mesure::fil_interface = true;
    const Polices& polices = mesures::polices_mesure();
    mesures::creer_contexte_imgui(polices);
    ImGui::StyleColorsDark();
    mesures::ContexteMesure ui(polices);

    const std::filesystem::path dossier =
        std::filesystem::temp_directory_path() / ("sirvane-bench-verrous-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dossier);
    std::filesystem::create_directories(dossier);

    // L'automate : son chien de garde change à chaque requête reçue.
    pair::ServeurModbus serveur;
    std::atomic<bool> fin{false};
    std::thread battement([&] {
        std::size_t vues = 0;
        while (!fin) {
            if (serveur.requetes_recues() != vues) {
                vues = serveur.requetes_recues();
                serveur.regler_bit(900, !serveur.bit(900));
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
    });

    auto dialogues = std::make_shared<DialoguesScriptes>();
    ServicesApplication services;
    services.dialogues = dialogues;
    services.navigateur = std::make_shared<NavigateurScripte>();
    auto environnement = std::make_shared<EnvironnementScripte>();
    environnement->definir("APPDATA", (dossier / "appdata").native());
    services.environnement = environnement;
    services.horloge = horloge_systeme();

    CanalCommandes canal = canal_commandes();
    const ObjetsPartages objets;
    auto runtime = std::make_unique<Runtime>(2);
    runtime->lancer_tache(tache_communication(objets, std::move(canal.reception_commandes)));

    auto fabrique = fabrique_application(ui, objets, canal.envoi_commandes, services);
    std::unique_ptr<ApplicationSupervision> app(static_cast<ApplicationSupervision*>(fabrique.release()));

    const std::filesystem::path chemin = dossier / "seance.qzt";
    const auto ecrire = [](const std::filesystem::path& p, const std::string& texte) {
        std::ofstream(p, std::ios::binary) << texte;
    };
    ecrire(chemin, ecrire_projet(projet_seance(serveur.port())));
    ecrire(dossier / "vue.png", "image");
    ecrire(dossier / "table.csv", "%MW0;Mesure;commentaire\n");

    auto image = [&] {
        ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        app->mettre_a_jour(ui);
        ImGui::Render();
    };
    auto pendant = [&](duration<double> d) {
        const auto t = steady_clock::now() + d;
        while (steady_clock::now() < t) {
            image();
            std::this_thread::sleep_for(milliseconds(16));
        }
    };
    auto activer = [&](const char* fenetre, const char* libelle) {
        ImGuiWindow* w = ImGui::FindWindowByName(fenetre);
        if (w == nullptr) return;
        image();
        ImGui::ActivateItemByID(w->GetID(libelle));
        image();
        image();
    };

    app->demander_ouverture_projet(chemin);
    pendant(seconds(3));  // ouverture, connexion, premières passes

    // Exploitation : courbes, inspecteur et journal ouverts.
    app->afficher_courbes = app->afficher_inspecteur = app->afficher_journal = true;
    pendant(seconds(3));

    // Édition : l'import d'image tenu ouvert 10 s, celui des symboles 2 s.
    app->mode_edition = true;
    pendant(seconds(1));
    dialogues->pendant = [&](const AppelDialogue&) { std::this_thread::sleep_for(seconds(10)); };
    dialogues->repondre(dossier / "vue.png");
    activer("proprietes_volet", "📁 Importer une image...");
    dialogues->pendant = [&](const AppelDialogue&) { std::this_thread::sleep_for(seconds(2)); };
    dialogues->repondre(dossier / "table.csv");
    activer("proprietes_volet", "📥 Importer (.smbp / .csv)…");
    dialogues->pendant = nullptr;
    pendant(seconds(1));

    // Le renommage, lettre à lettre, une image sur deux.
    for (const std::string nom : {"P", "Po", "Pos", "Poste", "Poste ", "Poste 2"}) {
        objets.projet_partage->avec([&](Projet& p) { p[0].nom = nom; });
        app->valider_modification();
        pendant(milliseconds(120));
    }
    pendant(seconds(1));

    // L'export du journal, dialogue d'enregistrement tenu 1 s.
    dialogues->pendant = [&](const AppelDialogue&) { std::this_thread::sleep_for(seconds(1)); };
    dialogues->repondre(dossier / "alarmes.csv");
    activer("🔔 Journal des alarmes", "💾 Exporter CSV…");
    dialogues->pendant = nullptr;
    pendant(seconds(1));

    // Le plus grand écart entre deux échanges consignés.
    const JournalEchanges echanges = objets.journal_echanges_partage->copie();
    double ecart_max = 0.0;
    for (std::size_t i = 1; i < echanges.echanges.size(); ++i) {
        ecart_max = std::max(ecart_max, duration<double, std::milli>(echanges.echanges[i].heure.instant -
                                                                      echanges.echanges[i - 1].heure.instant)
                                            .count());
    }
    const JournalAlarmes alarmes = objets.journal_alarmes_partage->copie();

    const Machine systeme = objets.projet_partage->copie().at(0);
    std::printf("Séance : %zu dialogues, image de fond « %s », %zu symboles, système « %s »\n",
                dialogues->appels.size(), systeme.image_fond.value_or("").c_str(), systeme.symboles.size(),
                systeme.nom.c_str());
    std::printf("Séance : %zu échanges consignés, %zu entrées au journal des alarmes (%zu actives)\n",
                echanges.echanges.size(), alarmes.entrees.size(), compter_actives(alarmes));
    for (const EntreeJournal& e : alarmes.entrees)
        std::printf("  alarme : %s — %s%s\n", e.systeme.c_str(), e.message.c_str(), e.disparue ? " (finie)" : "");
    std::printf("Plus grand écart entre deux échanges : %.1f ms — objectif au plus 500 ms (rapport %.2f) %s\n",
                ecart_max, ecart_max / 500.0, ecart_max <= 500.0 ? "atteint" : "MANQUÉ");
    ligne<Projet>("projet_partage");
    ligne<std::size_t>("systeme_courant_partage");
    ligne<EtatCommunication>("etat_communication_partage");
    ligne<JournalEchanges>("journal_echanges_partage");
    ligne<JournalAlarmes>("journal_alarmes_partage");
    ligne<PannesSimulees>("pannes_partagees");
    ligne<HistoriqueTendances>("tendances_partagees");

    fin = true;
    battement.join();
    runtime.reset();
    app.reset();
    std::filesystem::remove_all(dossier);
    return 0;
}

#endif
