// La fabrique de l'application et les options de la fenêtre.
#include <utility>

#include "application/demarrage/demarrage.hpp"

namespace sirvane {

// Assembles the application from the shared handles and fills in the window's options. The two
// functions do not call each other: one needs an existing window context, while the other only
// gathers constants and the icon.
std::unique_ptr<ApplicationFenetre> fabrique_application(ContexteFenetre& contexte, const ObjetsApplication& objets,
                                                         ServicesApplication services) {
    auto application = creer_application(contexte, objets.projet_partage, objets.envoi_commandes,
                                         objets.etat_communication_partage, objets.journal_echanges_partage,
                                         objets.journal_alarmes_partage, objets.pannes_partagees,
                                         objets.tendances_partagees, std::move(services));
    // creer_application takes no handle for the current system, so it is attached here, before the
    // application is handed to the caller.
    application->systeme_courant_partage = objets.systeme_courant_partage;
    return application;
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
