// PROVISOIRE : corps vides, remplacés par application/edition/ et
// application/annulation/.
#include "application/mod/provisoire_edition.hpp"

#include "application/mod/application.hpp"

#include <imgui.h>

#include "application/annulation/operations.hpp"
#include "application/annulation/raccourcis.hpp"
#include "application/edition/outils.hpp"
#include "application/edition/volet.hpp"

namespace sirvane {

// Forwards each editing entry point to the edition and annulation namespaces, so callers can keep
// using the names declared in sirvane. The free panel functions pass the application by reference,
// and the member functions pass *this, so the work is done on the caller's own object. No state is
// kept here, and results such as the shortcuts or the outcome of a copy come back unchanged.
void barre_outils_edition(ApplicationSupervision& application) { edition::barre_outils_edition(application); }

void volet_proprietes(ApplicationSupervision& application, bool& modifie) {
    edition::volet_proprietes(application, modifie);
}

// The current ImGui context is dereferenced, so a context must exist and be current before this
// call.
RaccourcisEdition raccourcis_edition() { return annulation::raccourcis_edition(*ImGui::GetCurrentContext()); }

void ApplicationSupervision::annuler_modification() { annulation::annuler_modification(*this); }
void ApplicationSupervision::retablir_modification() { annulation::retablir_modification(*this); }
void ApplicationSupervision::restaurer_instantane(const std::string& texte) {
    annulation::restaurer_instantane(*this, texte);
}
bool ApplicationSupervision::copier_composant() { return annulation::copier_composant(*this); }
void ApplicationSupervision::coller_composant(SourceCollage source) {
    annulation::coller_composant(*this, std::move(source));
}
void ApplicationSupervision::supprimer_composant() { annulation::supprimer_composant(*this); }

}  // namespace sirvane
