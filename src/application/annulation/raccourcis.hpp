// Les raccourcis du mode édition : les demandes d'une image venues du clavier
// (Ctrl+Z, Ctrl+Y, Ctrl+Maj+Z, Ctrl+D, Suppr) et des événements Copier,
// Couper et Coller du presse-papiers. Les entrées lues sont retirées de
// l'image pour qu'aucun autre élément n'y réagisse.
#pragma once

#include <optional>
#include <vector>

#include "application/mod/application.hpp"
#include "plateforme/presse_papiers.hpp"

struct ImGuiContext;

namespace sirvane::annulation {

// Les demandes d'une image.
struct RaccourcisEdition {
    // Rien sans événement Coller ; `Composant` quand le texte collé est un
    // composant ; `CopieInterne` pour tout autre texte.
    std::optional<SourceCollage> composant_colle;
    bool copier = false;     // un événement Copier
    bool couper = false;     // un événement Couper
    bool annuler = false;    // Ctrl+Z
    bool retablir = false;   // Ctrl+Maj+Z ou Ctrl+Y
    bool dupliquer = false;  // Ctrl+D
    bool supprimer = false;  // Suppr sans Ctrl
};

// Retire de `evenements` (dans l'ordre) les Copier, Couper et Coller et en
// tire les trois demandes ; un Coller plus tardif remplace le précédent.
void capter_presse_papiers(std::vector<EvenementPressePapiers>& evenements, bool& copier, bool& couper,
                           std::optional<SourceCollage>& composant_colle);

// Lit et consomme les demandes de l'image en cours de `contexte` (entre
// NewFrame et Render).
RaccourcisEdition raccourcis_edition(ImGuiContext& contexte);

}  // namespace sirvane::annulation
