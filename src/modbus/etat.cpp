/*
 * Applies communication events to an EtatCommunication, each function replacing only the fields
 * its event concerns. Link errors and refusals therefore leave the last complete pass and the last
 * write error readable.
 */
#include "modbus/etat.hpp"

namespace sirvane {

void noter_changement_cible(EtatCommunication& etat, const std::optional<CibleAutomate>& cible) {
    etat.etat = cible ? EtatLiaison::Connexion : EtatLiaison::Inactif;
    etat.cible = cible;
    // Both results belong to the former target and must not outlive it.
    etat.erreur_ecriture.reset();
    etat.dernier_echange.reset();
}

void noter_rien_a_lire(EtatCommunication& etat) { etat.etat = EtatLiaison::Inactif; }

void noter_erreur(EtatCommunication& etat, std::string texte) { etat.etat = EtatLiaison::erreur(std::move(texte)); }

void noter_refus(EtatCommunication& etat, std::string texte) { etat.etat = EtatLiaison::refus(std::move(texte)); }

void noter_passe_complete(EtatCommunication& etat, bool automate_en_marche, Monotone maintenant,
                          std::size_t nb_requetes) {
    etat.etat = automate_en_marche ? EtatLiaison::EnLigne : EtatLiaison::AutomateArrete;
    etat.dernier_echange = maintenant;
    etat.nb_requetes = nb_requetes;
}

// The link state is left alone: a failed write does not by itself mark the link as broken.
void noter_echec_ecriture(EtatCommunication& etat, Monotone maintenant, std::string texte) {
    etat.erreur_ecriture = std::make_pair(maintenant, std::move(texte));
}

}  // namespace sirvane
