// L'échelle de l'écran (écrans à haute densité) : l'interface travaille en
// points logiques, ceux d'un écran à 96 dpi ; la fenêtre et son tampon
// d'image sont en pixels. À 144 dpi (« 150 % » de Windows, Xft.dpi 144 sous
// X11), un point vaut 1,5 pixel : le texte est pixellisé à cette taille, et
// tout ce que l'interface place ou mesure (tailles, positions, clics, glisser)
// reste en points, donc identique quelle que soit l'échelle.
#pragma once

namespace sirvane {

// L'échelle donnée par le système pour la fenêtre ; 1 si elle n'est pas un
// nombre positif fini.
float echelle_valide(float echelle);

// Ce que l'interface voit d'une fenêtre de `largeur_fenetre` ×
// `hauteur_fenetre` (coordonnées de la souris, pixels sous X11 et Windows)
// dont le tampon d'image fait `largeur_tampon` × `hauteur_tampon` pixels.
struct AffichageLogique {
    float largeur = 0.0f, hauteur = 0.0f;      // en points
    float echelle_x = 1.0f, echelle_y = 1.0f;  // pixels du tampon par point
    float souris = 1.0f;                       // coordonnées de la fenêtre par point
};
AffichageLogique affichage_logique(int largeur_fenetre, int hauteur_fenetre, int largeur_tampon, int hauteur_tampon,
                                   float echelle);

}  // namespace sirvane
