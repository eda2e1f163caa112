// PROVISOIRE : corps vide, remplacé par application/synoptique/.
#include "application/mod/provisoire_synoptique.hpp"

#include "application/mod/application.hpp"
#include "application/synoptique/synoptique.hpp"

namespace sirvane {

void dessiner_synoptique(ApplicationSupervision& application, ContexteFenetre& contexte) {
    dessiner_synoptique(application, contexte, application.services.executeur);
}

}  // namespace sirvane
