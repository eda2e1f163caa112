// PROVISOIRE : contenus vides des fenêtres d'outils.
#include "application/mod/provisoire_fenetres.hpp"

#include <algorithm>

#include "application/enseignant/enseignant.hpp"
#include "application/synoptique/consigne.hpp"

namespace sirvane {

// Links the tool windows to the code that fills them. The setpoint and teacher windows go to
// overloads of the same name with more explicit parameters, so the argument list alone decides
// which function runs.
void fenetre_consigne(ContenuConsigne& c) {
    // Built by position: the order must stay that of the fields of DonneesConsigne.
    const DonneesConsigne donnees{c.type_adresse, c.adresse_mw, c.format, c.valeur_courante,
                                  c.valeur_brute, c.reglages, c.cible};
    // valeur and erreur default to null and are dereferenced here, so the caller must set both
    // first. They and fermer carry the result back.
    fenetre_consigne(donnees, *c.valeur, *c.erreur, c.envoi_commandes, c.fermer, c.police_petite);
}

ReponseImport fenetre_import_systeme(const std::vector<Machine>& /*systemes_a_importer*/) { return {}; }

void fenetre_suppression_systeme(ApplicationSupervision& /*application*/) {}

void fenetre_inspecteur(const PartagePtr<JournalEchanges>& /*journal_echanges*/,
                        std::optional<std::vector<EchangeModbus>>& /*echanges_figes*/, bool& /*filtre_lectures*/,
                        bool& /*filtre_ecritures*/, bool& /*filtre_connexions*/, bool& /*erreurs_seulement*/) {}

void fenetre_journal(const PartagePtr<JournalAlarmes>& /*journal_alarmes*/, bool /*clignotement*/) {}

void fenetre_enseignant(ApplicationSupervision& application) { fenetre_enseignant(application, application.services); }

}  // namespace sirvane
