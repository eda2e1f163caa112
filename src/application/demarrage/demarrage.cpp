// Le programme : runtime, objets partagés, tâche de communication et
// fenêtre. Fichier à part de la fabrique : lui seul a besoin de la vraie
// fenêtre (les essais sans écran ne le lient pas).
#include "application/demarrage/demarrage.hpp"

#include <cstdio>
#include <exception>
#include <utility>

#include "modbus/commandes.hpp"
#include "modbus/tache.hpp"
#include "plateforme/programme_ouvert.hpp"

namespace sirvane {

Resultat<Rien> main_asynchrone(Runtime& runtime) {
    // 1. Les objets partagés, dans cet ordre.
    auto projet_partage = partager<Projet>();
    CanalCommandes canal = canal_commandes();
    auto systeme_courant_partage = partager<std::size_t>(std::size_t{0});
    auto etat_communication_partage = partager<EtatCommunication>();
    auto journal_echanges_partage = partager<JournalEchanges>();
    auto journal_alarmes_partage = partager<JournalAlarmes>();
    auto pannes_partagees = partager<PannesSimulees>();
    auto tendances_partagees = partager<HistoriqueTendances>();

    // 2. La tâche de communication, une fois, détachée : rien ne l'attend ;
    //    elle a son fil parmi ceux du runtime.
    runtime.lancer_tache(tache_communication(projet_partage, systeme_courant_partage, std::move(canal.reception_commandes),
                                       etat_communication_partage, journal_echanges_partage, journal_alarmes_partage,
                                       pannes_partagees, tendances_partagees));

    // 3 à 5. La fenêtre et sa fabrique, qui garde les autres poignées.
    ObjetsApplication objets{projet_partage,           std::move(canal.envoi_commandes),
                             systeme_courant_partage,  etat_communication_partage,
                             journal_echanges_partage, journal_alarmes_partage,
                             pannes_partagees,         tendances_partagees};
    asio::any_io_executor executeur = runtime.contexte().get_executor();
    return executer_fenetre(options_fenetre(), [objets = std::move(objets), executeur](ContexteFenetre& contexte) {
        ServicesApplication services = services_systeme();
        services.executeur = executeur;
        return fabrique_application(contexte, objets, std::move(services));
    });
}

int main_programme() {
    // Vue de l'installateur et du désinstallateur Windows jusqu'à la sortie.
    const MarqueProgrammeOuvert marque;
    std::unique_ptr<Runtime> runtime;
    try {
        runtime = std::make_unique<Runtime>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Failed building the Runtime: %s\n", e.what());
        return 101;
    }
    const Resultat<Rien> resultat = main_asynchrone(*runtime);
    // Le runtime disparaît aussitôt : la tâche et sa connexion sont
    // abandonnées à leur attente du moment.
    runtime.reset();
    if (!resultat.ok()) {
        std::fprintf(stderr, "Error: %s\n", resultat.erreur().c_str());
        return 1;
    }
    return 0;
}

}  // namespace sirvane
