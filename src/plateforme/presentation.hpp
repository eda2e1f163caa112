// Comment chaque image rendue atteint l'écran quand la fenêtre est présentée
// par zones (copie d'un rectangle du tampon arrière vers la fenêtre, sans
// échange des tampons) : la décision seule, sans OpenGL, pour les essais.
//
// Promesses :
// - après tout changement de taille du tampon d'image, et après `tout_refaire`
//   (exposition, retour d'une réduction, changement d'écran ou d'échelle), les
//   images sont rendues en entier et présentées par l'échange ordinaire des
//   tampons, deux fois de suite à la même taille, avant que la présentation
//   par zones reprenne : le tampon arrière du rendu logiciel suit la taille
//   de la fenêtre à un échange ; copier une zone de la nouvelle taille dans
//   l'ancien tampon fait tomber le programme (erreur X BadValue) ou laisse
//   des bandes de l'ancienne image. Le second échange est une marge : la
//   première image à la nouvelle taille a pu être dessinée avant que le
//   tampon ne la suive ;
// - une zone présentée est toujours bornée par la taille de l'image où elle a
//   été calculée, et cette taille est celle du dernier échange : jamais un
//   rectangle calculé pour une autre taille.
#pragma once

#include "plateforme/image_rendue.hpp"

namespace sirvane {

enum class Presentation {
    Aucune,   // rien n'a changé : ni rendu ni présentation
    Echange,  // image entière, échange ordinaire des tampons
    Zone,     // seule la zone est redessinée et copiée dans la fenêtre
};

struct DecisionImage {
    Presentation presentation = Presentation::Aucune;
    ZonePixels zone;  // à redessiner ; le tampon entier pour un échange
    bool operator==(const DecisionImage&) const = default;
};

class PlanPresentation {
public:
    // Le contenu de la fenêtre est à refaire en entier.
    void tout_refaire() { echanges_restants_ = echanges_apres_changement; }

    // Décide pour une image de `largeur` × `hauteur` pixels dont `zone` a
    // changé (vide : rien n'a changé depuis la dernière image rendue).
    DecisionImage decider(int largeur, int hauteur, const ZonePixels& zone);

    // Deux échanges à la même taille avant de reprendre par zones.
    static constexpr int echanges_apres_changement = 2;

private:
    int largeur_ = 0, hauteur_ = 0;  // la taille du dernier échange
    int echanges_restants_ = echanges_apres_changement;
};

}  // namespace sirvane
