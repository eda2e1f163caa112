// PROVISOIRE : corps vide, remplacé par application/synoptique/.
#include "application/mod/provisoire_synoptique.hpp"

#include "application/mod/application.hpp"

namespace sirvane {

void dessiner_synoptique(ApplicationSupervision& /*application*/, ContexteFenetre& /*contexte*/) {}

}  // namespace sirvane
