// PROVISOIRE : le synoptique, dessiné dans le panneau central quand un
// projet est ouvert. Ce fichier et son .cpp sont à déplacer dans
// application/synoptique/ quand le synoptique sera écrit.
#pragma once

#include "plateforme/fenetre.hpp"

namespace sirvane {

class ApplicationSupervision;

// Dessine le synoptique dans la zone du panneau central.
void dessiner_synoptique(ApplicationSupervision& application, ContexteFenetre& contexte);

}  // namespace sirvane
