// Le volet des propriétés du mode édition (panneau droit « proprietes_volet ») :
// les propriétés du système courant, puis celles du composant choisi.
//
// Chaque réglage est lié directement à un champ du projet partagé, sous son
// verrou tenu pendant tout le dessin du volet ; `modifie` dit à l'appelant
// d'enregistrer et de pousser un instantané à la fin de l'image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "application/mod/application.hpp"
#include "es/points_es.hpp"
#include "modele/modele.hpp"
#include "plateforme/dialogues.hpp"

namespace sirvane::edition {

// Le volet entier ; pose `modifie` (jamais remis à faux) quand le projet a changé.
void volet_proprietes(ApplicationSupervision& application, bool& modifie);

// --- Section système ----------------------------------------------------------------

// Les filtres du dialogue d'import de la table des symboles, dans l'ordre.
std::vector<FiltreFichier> filtres_import_symboles();
// Le filtre du dialogue d'import d'une image de fond.
std::vector<FiltreFichier> filtres_image_fond();

void ligne_port_unit_id(std::uint16_t& port, std::uint8_t& unit_id, bool& modifie);
void ligne_table_symboles(std::vector<Symbole>& symboles, Dialogues& dialogues, bool& modifie);
// `base_defaut` : 0 pour les entrées, 10 pour les sorties.
void ligne_recopie_es(const char* libelle, std::optional<std::uint16_t>& base, std::uint16_t base_defaut, bool& modifie);
// `projet` et `indice` servent à épargner un fichier encore nommé par un autre système.
void ligne_image_fond(Projet& projet, std::size_t indice, Dialogues& dialogues,
                      const std::optional<std::filesystem::path>& dossier_projet, bool& modifie);

// Copie l'image choisie dans « images » à côté du projet et pose `image_fond`
// du système ; faux (et rien de changé) quand la copie n'a pas pu se faire.
// L'ancienne image de fond est supprimée après la copie réussie, sauf si
// c'est le fichier copié ou si un autre système la nomme encore.
bool importer_image_fond(Projet& projet, std::size_t indice, const std::filesystem::path& choisi,
                         const std::filesystem::path& dossier_projet);
// « ❌ » : supprime le fichier de l'image (s'il existe et qu'aucun autre
// système ne le nomme) et vide `image_fond`.
void supprimer_image_fond(Projet& projet, std::size_t indice, const std::optional<std::filesystem::path>& dossier_projet);

// --- Section composant -----------------------------------------------------------------

void section_composant(ApplicationSupervision& application, Machine& machine, const std::vector<PointEs>& points,
                       const std::vector<Symbole>& symboles, bool& modifie);

// Le libellé de la sorte de composant (« 🟢 Voyant TOR »...).
std::string libelle_sorte(const TypeWidget& type_widget);
// Le texte « Adresse lue : … » sous l'adresse d'un composant.
std::string texte_adresse_lue(const WidgetSupervision& composant);
// Garde le lien `es` seulement s'il désigne encore une E/S du système sur le
// même bit %M ; sinon le retire et pose `modifie`.
void verifier_lien_es(WidgetSupervision& composant, const std::vector<PointEs>& points, bool& modifie);

void ligne_type_adresse(WidgetSupervision& composant, bool& modifie);
void ligne_texte_unite(std::string& unite, bool& drapeau);
void choix_orientation(std::uint16_t& rotation, bool& drapeau);
void choix_aspect(Aspect& aspect, bool& drapeau);
void choix_comportement(Comportement& comportement, bool& drapeau);
void grille_echelle_cadre(CadreTexte& cadre, bool& drapeau);
void grille_reglages_consigne(Consigne& consigne, bool& drapeau);
void boutons_composant(ApplicationSupervision& application, Machine& machine, std::size_t indice, bool& modifie);

// Les rangées de couleur : libellé, bouton de couleur, « 📋 » et « 📌 ».
void ligne_couleur(const char* libelle, Couleur& couleur, std::optional<Couleur>& couleur_copiee, bool& drapeau);
void ligne_couleur_libelle(Couleur& c, std::optional<Couleur>& copiee, bool& drapeau);
void ligne_couleur_eteint(Couleur& c, std::optional<Couleur>& copiee, bool& drapeau);
void ligne_couleur_allume(Couleur& c, std::optional<Couleur>& copiee, bool& drapeau);
void ligne_couleur_valeur(Couleur& c, std::optional<Couleur>& copiee, bool& drapeau);
void ligne_couleur_symbole(const char* libelle, Couleur& c, std::optional<Couleur>& copiee, bool& drapeau);
void ligne_couleur_etat_inactif(Couleur& c, std::optional<Couleur>& copiee, bool& drapeau);
void ligne_couleur_etat_actif(Couleur& c, std::optional<Couleur>& copiee, bool& drapeau);

}  // namespace sirvane::edition
