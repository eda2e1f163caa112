// Le programme : runtime, objets partagés, tâche de communication et
// fenêtre. Fichier à part de la fabrique : lui seul a besoin de la vraie
// fenêtre (les essais sans écran ne le lient pas).
#include "application/demarrage/demarrage.hpp"

#include <cstdio>
#include <exception>
#include <utility>

#include "plateforme/programme_ouvert.hpp"

namespace sirvane {

Resultat<Rien> main_asynchrone(Runtime& runtime) {
    // 1 et 2. Les objets partagés et la tâche de communication.
    const CommunicationLancee lancee = lancer_communication(runtime);

    // 3 à 5. La fenêtre et sa fabrique, qui garde le paquet et le bout d'envoi.
    asio::any_io_executor executeur = runtime.contexte().get_executor();
    return executer_fenetre(options_fenetre(), [lancee, executeur](ContexteFenetre& contexte) {
        ServicesApplication services = services_systeme();
        services.executeur = executeur;
        return fabrique_application(contexte, lancee.objets, lancee.envoi_commandes, std::move(services));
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
