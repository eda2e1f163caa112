#include "plateforme/echelle.hpp"

#include <cmath>
#include <limits>

namespace sirvane {

float echelle_valide(float echelle) { return std::isfinite(echelle) && echelle > 0.0f ? echelle : 1.0f; }

AffichageLogique affichage_logique(int largeur_fenetre, int hauteur_fenetre, int largeur_tampon, int hauteur_tampon,
                                   float echelle) {
    echelle = echelle_valide(echelle);
    AffichageLogique a;
    a.souris = echelle;
    a.largeur = largeur_fenetre > 0 ? static_cast<float>(largeur_fenetre) / echelle : 0.0f;
    a.hauteur = hauteur_fenetre > 0 ? static_cast<float>(hauteur_fenetre) / echelle : 0.0f;
    // L'échelle du dessin est celle du tampon rapporté aux points (le tampon
    // et la fenêtre ont la même taille sous X11 et Windows). Le moteur OpenGL
    // d'ImGui tronque points × échelle pour retrouver le tampon : l'échelle est
    // relevée du plus petit écart qui redonne le nombre entier de pixels.
    const auto echelle_tampon = [](float points, int tampon) {
        if (!(points > 0.0f) || tampon <= 0) return 1.0f;
        float e = static_cast<float>(tampon) / points;
        for (int k = 0; k < 16 && static_cast<int>(points * e) < tampon; ++k)
            e = std::nextafter(e, std::numeric_limits<float>::infinity());
        return e;
    };
    a.echelle_x = echelle_tampon(a.largeur, largeur_tampon);
    a.echelle_y = echelle_tampon(a.hauteur, hauteur_tampon);
    return a;
}

}  // namespace sirvane
