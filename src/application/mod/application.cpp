// Construction de l'enregistrement de l'application.
#include <system_error>

#include "application/mod/application.hpp"

namespace sirvane {

namespace fs = std::filesystem;

ServicesApplication services_systeme() {
    ServicesApplication s;
    s.dialogues = std::shared_ptr<Dialogues>(creer_dialogues_systeme());
    s.navigateur = std::make_shared<NavigateurSysteme>();
    // L'environnement du processus vit jusqu'à la fin du programme.
    s.environnement = std::shared_ptr<const Environnement>(&environnement_systeme(), [](const Environnement*) {});
    s.horloge = horloge_systeme();
    return s;
}

std::unique_ptr<ApplicationSupervision> creer_application(ContexteFenetre& /*contexte*/, ObjetsPartages objets,
                                                          EnvoiCommandes envoi_commandes, ServicesApplication services) {
    // 1. Les chargeurs d'images : le décodage PNG et JPEG (plateforme/images)
    //    et la création des textures (ContexteFenetre) sont toujours là ;
    //    rien à installer.
    auto app = std::make_unique<ApplicationSupervision>();
    if (!services.horloge) services.horloge = horloge_systeme();

    static_cast<ObjetsPartages&>(*app) = std::move(objets);
    app->envoi_commandes = std::move(envoi_commandes);
    app->historique = HistoriqueAnnulation(services.horloge);

    // 2. Le dernier projet : son chemin, blancs autour retirés, quand il
    //    nomme quelque chose qui existe (fichier ou dossier). Tout échec est
    //    silencieux.
    if (services.environnement) {
        if (auto chemin = lire_dernier_projet(*services.environnement)) {
            std::error_code ec;
            const fs::file_status etat = fs::status(*chemin, ec);
            if (!ec && fs::exists(etat)) app->ouverture_demandee = std::move(*chemin);
        }
    }

    // 3. L'état de l'édition.
    app->modele_voyant = VoyantTor{false, Couleur{0, 255, 0}, Couleur{70, 70, 70}, true, Couleur{128, 128, 128}};
    CadreTexte cadre;
    cadre.unite = "°C";
    cadre.afficher_unite = true;
    cadre.couleur_texte = Couleur{0, 255, 0};
    cadre.afficher_label = true;
    cadre.couleur_label = Couleur{128, 128, 128};
    cadre.gain = 1.0;
    cadre.offset = 0.0;
    cadre.decimales = 0;
    app->modele_cadre = cadre;
    BoutonCapteur bouton;
    bouton.aspect = Aspect::Bouton;
    bouton.comportement = Comportement::Monostable;
    bouton.couleur_actif = Couleur{0, 255, 0};
    bouton.couleur_inactif = Couleur{210, 210, 210};
    bouton.afficher_label = true;
    bouton.couleur_label = Couleur{128, 128, 128};
    app->modele_bouton_capteur = bouton;

    if (services.ecriture_projet) app->enregistreur.definir_ecriture(services.ecriture_projet);
    app->services = std::move(services);
    return app;
}

}  // namespace sirvane
