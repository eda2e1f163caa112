// Démarrage du programme : ouvre la fenêtre et l'exécute jusqu'à sa fermeture.
#include <cstdio>

#include "application/cadre_provisoire.hpp"
#include "plateforme/fenetre.hpp"
#include "plateforme/images.hpp"

int main() {
    sirvane::OptionsFenetre options;
    options.titre = "Sirvane Modbus - Tessaly - v1.1.0";
    options.largeur = 1150;
    options.hauteur = 620;
    options.icone = sirvane::icone_fenetre();

    const auto resultat = sirvane::executer_fenetre(options, sirvane::fabrique_cadre_provisoire);
    if (!resultat.ok()) {
        std::fprintf(stderr, "Error: %s\n", resultat.erreur().c_str());
        return 1;
    }
    return 0;
}
