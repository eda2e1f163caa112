// PROVISOIRE : corps vides, remplacés par application/edition/ et
// application/annulation/.
#include "application/mod/provisoire_edition.hpp"

#include "application/mod/application.hpp"

namespace sirvane {

void barre_outils_edition(ApplicationSupervision& /*application*/) {}

void volet_proprietes(ApplicationSupervision& /*application*/, bool& /*modifie*/) {}

RaccourcisEdition raccourcis_edition() { return {}; }

void ApplicationSupervision::annuler_modification() {}
void ApplicationSupervision::retablir_modification() {}
void ApplicationSupervision::restaurer_instantane(const std::string& /*texte*/) {}
bool ApplicationSupervision::copier_composant() { return false; }
void ApplicationSupervision::coller_composant(SourceCollage /*source*/) {}
void ApplicationSupervision::supprimer_composant() {}

}  // namespace sirvane
