// PROVISOIRE : les panneaux du mode édition (barre d'outils à gauche, volet
// des propriétés à droite) et les raccourcis de l'édition. Ce fichier et son
// .cpp sont à déplacer dans application/edition/ (panneaux) et
// application/annulation/ (raccourcis, annuler, rétablir, copier, coller,
// supprimer) quand ils seront écrits.
#pragma once

#include <optional>

#include "application/annulation/raccourcis.hpp"
#include "modele/modele.hpp"

namespace sirvane {

class ApplicationSupervision;

// Contenu du panneau gauche « outils_edition ».
void barre_outils_edition(ApplicationSupervision& application);

// Contenu du panneau droit « proprietes_volet » ; met `modifie` à vrai quand
// le projet a changé pendant cette image (jamais à faux).
void volet_proprietes(ApplicationSupervision& application, bool& modifie);

// Les demandes de l'image venues du clavier et du presse-papiers.
using annulation::RaccourcisEdition;

// Lit (et consomme) les demandes de l'image.
RaccourcisEdition raccourcis_edition();

}  // namespace sirvane
