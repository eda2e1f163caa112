// Le lancement de la communication, la fabrique de l'application et les
// options de la fenêtre : tout le démarrage sauf la vraie fenêtre, que les
// essais sans écran ne lient pas.
#include <utility>

#include "application/demarrage/demarrage.hpp"
#include "modbus/commandes.hpp"
#include "modbus/tache.hpp"

namespace sirvane {

CommunicationLancee lancer_communication(Runtime& runtime) {
    // 1. Les objets partagés, créés une fois, dans l'ordre du paquet ; le
    //    canal à part, un bout pour chaque côté.
    CommunicationLancee lancee;
    CanalCommandes canal = canal_commandes();
    lancee.envoi_commandes = std::move(canal.envoi_commandes);

    // 2. La tâche, une fois, détachée, avec son exemplaire du paquet ; elle a
    //    son fil parmi ceux du runtime.
    runtime.lancer_tache(tache_communication(lancee.objets, std::move(canal.reception_commandes)));
    return lancee;
}

std::unique_ptr<ApplicationFenetre> fabrique_application(ContexteFenetre& contexte, const ObjetsPartages& objets,
                                                         EnvoiCommandes envoi_commandes,
                                                         ServicesApplication services) {
    return creer_application(contexte, objets, std::move(envoi_commandes), std::move(services));
}

OptionsFenetre options_fenetre() {
    OptionsFenetre options;
    options.titre = titre_fenetre;
    options.largeur = largeur_fenetre;
    options.hauteur = hauteur_fenetre;
    // L'icône embarquée de 64 × 64, ou une image transparente de 32 × 32.
    options.icone = icone_fenetre();
    return options;
}

}  // namespace sirvane
