// Le contenu de la fenêtre de saisie d'une consigne : la valeur actuelle et
// son adresse, le champ de la nouvelle valeur, la plage permise, le refus de
// la dernière tentative et les boutons d'envoi et d'annulation.
//
// La fenêtre elle-même (titre, place, fermeture) appartient à la mise à jour
// par image ; `SaisieConsigne` est le champ `saisie_consigne` de
// l'application (application/mod/application.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct ImFont;

#include "modbus/cible.hpp"
#include "modbus/commandes.hpp"
#include "modele/modele.hpp"

namespace sirvane {

// La copie du composant et de sa cible, prise sous le verrou du projet.
struct DonneesConsigne {
    TypeAdresse type_adresse = TypeAdresse::MotMW;
    std::uint16_t adresse_mw = 0;
    FormatMot format;
    std::optional<double> valeur_courante;
    std::uint16_t valeur_brute = 0;
    Consigne reglages;
    CibleAutomate cible;
};

// Texte de la première ligne : « Valeur actuelle : {} {}   ({}) ».
std::string texte_valeur_actuelle(const DonneesConsigne& donnees);
// La ligne de la plage permise ; rien sans borne.
std::optional<std::string> texte_plage_permise(const Consigne& reglages);

// Dessine le contenu dans la fenêtre ImGui courante. `valeur` et `erreur`
// sont ceux de la saisie ; `fermer` devient vrai une fois la valeur envoyée
// ou sur « Annuler » (Échap). `police_petite` écrit la plage permise. Avec
// `prendre_clavier`, le champ prend le clavier, son texte sélectionné.
void fenetre_consigne(const DonneesConsigne& donnees, double& valeur, std::optional<std::string>& erreur,
                      const EnvoiCommandes& envoi_commandes, bool& fermer, ImFont* police_petite,
                      bool prendre_clavier = false);

// La rangée « Nouvelle valeur : » et son champ numérique ; vrai quand le
// dernier texte tapé n'est pas un nombre (la valeur est alors celle d'avant).
bool champ_nouvelle_valeur(double& valeur, const Consigne& reglages, bool prendre_clavier = false);

// La rangée des deux boutons ; Entrée vaut « ✔ Envoyer à l'automate », Échap
// vaut « Annuler ».
void boutons_envoi_consigne(const DonneesConsigne& donnees, double valeur, std::optional<std::string>& erreur,
                            const EnvoiCommandes& envoi_commandes, bool& fermer);

}  // namespace sirvane
