// L'espace enseignant : le contenu de la fenêtre « 🎓 Espace enseignant :
// pannes simulées ». Derrière le mot de passe, l'enseignant pose des pannes
// sur les données reçues du système courant (par composant : une sorte de
// panne et, pour une valeur forcée, la valeur), coupe la communication du
// système et rétablit tout d'un bouton. Les pannes vivent dans le magasin
// partagé `pannes_partagees` ; rien, sur l'écran des élèves, ne dit qu'elles
// sont simulées.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "application/mod/application.hpp"
#include "modbus/pannes.hpp"
#include "modele/horloge.hpp"
#include "modele/modele.hpp"
#include "plateforme/chemins.hpp"

namespace sirvane {

// Les sortes de panne du tableau, dans l'ordre de leurs indices.
inline constexpr std::array<const char*, 5> libelles_pannes = {
    "Aucune",                         // 0 : pas de panne
    "Valeur figée (capteur bloqué)",  // 1 : ValeurFigee
    "Valeur forcée",                  // 2 : ValeurForcee
    "Bit inversé (NO/NF)",            // 3 : BitInverse
    "Commande inopérante",            // 4 : CommandeInoperante
};

// Couleur des messages et de l'heure de la coupure.
inline constexpr unsigned char rouge_enseignant[3] = {220, 60, 60};

// L'indice de la sorte d'une panne (0 sans panne) ; une valeur figée a
// l'indice 1, capturée ou non.
int indice_panne(const std::optional<Panne>& panne);

// Les indices offerts pour un composant, dans l'ordre : 0 et 4 pour un bouton
// monostable ; sinon 0, 1, 2, puis 3 sur un bit %M, puis 4 pour un bouton ou
// une consigne.
std::vector<int> options_type_panne(const WidgetSupervision& composant);

// Les positions des composants qui donnent une ligne : le premier de chaque
// paire (type d'adresse, adresse), dans l'ordre de la liste.
std::vector<std::size_t> lignes_pannes(const std::vector<WidgetSupervision>& composants);

// Texte de la colonne « Adresse » : l'adresse (avec son format pour un mot qui
// n'est pas un bouton), précédée du nom du point d'E/S quand il y en a un.
std::string texte_adresse_panne(const WidgetSupervision& composant);

// Texte de la colonne « Valeur affichée ».
std::string texte_valeur_panne(const WidgetSupervision& composant);

// Le contenu entier de la fenêtre, dessiné dans la fenêtre ImGui en cours,
// une fois par image tant qu'elle est ouverte. `env` situe le fichier du mot
// de passe ; `horloge` date les pannes.
void fenetre_enseignant(ApplicationSupervision& application, const Environnement& env, const Horloge& horloge);

// Même chose avec les services de l'application (environnement et horloge du
// système quand ils manquent).
void fenetre_enseignant(ApplicationSupervision& application, const ServicesApplication& services);

// Les morceaux de l'espace déverrouillé, le magasin des pannes déjà verrouillé.
// La ligne du système : nom, clé, case de coupure et heure de la coupure.
void bouton_couper_communication(PannesSimulees& pannes, const Machine& machine, const std::string& cle,
                                 const Horloge& horloge);
// La zone défilante (au plus 380 points de haut) qui tient la grille.
void zone_pannes(PannesSimulees& pannes, const Machine& machine, const std::string& cle, const Horloge& horloge);
// Les lignes de la grille « pannes ».
void tableau_pannes(PannesSimulees& pannes, const Machine& machine, const std::string& cle, const Horloge& horloge);

}  // namespace sirvane
