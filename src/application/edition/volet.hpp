// Le volet des propriétés du mode édition (panneau droit « proprietes_volet ») :
// les propriétés du système courant, puis celles du composant choisi.
//
// Chaque réglage est lié directement à un champ du projet partagé, sous son
// verrou tenu pendant le dessin du volet ; `modifie` dit à l'appelant
// d'enregistrer et de pousser un instantané à la fin de l'image.
//
// Aucun dialogue, aucune lecture de fichier, aucune copie ou suppression
// d'image ne se fait sous ce verrou : un bouton qui en demande un le note, le
// volet rend le verrou, ouvre le dialogue, puis reprend le verrou pour
// appliquer le résultat au système édité s'il existe encore (même rang, même
// nom). La tâche de communication interroge donc l'automate pendant que
// l'utilisateur choisit son fichier.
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
// `importer` : le bouton d'import a été cliqué (le dialogue vient après le verrou).
void ligne_table_symboles(std::vector<Symbole>& symboles, bool& importer, bool& modifie);
// `base_defaut` : 0 pour les entrées, 10 pour les sorties.
void ligne_recopie_es(const char* libelle, std::optional<std::uint16_t>& base, std::uint16_t base_defaut, bool& modifie);
// `importer` : le bouton d'import a été cliqué ; « ❌ » vide `image_fond` et
// rend dans `a_supprimer` le fichier à supprimer une fois le verrou rendu.
void ligne_image_fond(Projet& projet, std::size_t indice, const std::optional<std::filesystem::path>& dossier_projet,
                      bool& importer, std::optional<std::filesystem::path>& a_supprimer, bool& modifie);

// Hors verrou : copie l'image choisie dans « images » à côté du projet et rend
// le texte relatif à poser (« images/… ») ; rien quand la copie n'a pas pu se
// faire.
std::optional<std::string> copier_image_fond(const std::filesystem::path& choisi,
                                             const std::filesystem::path& dossier_projet);
// Sous le verrou : pose `image_fond` du système et rend l'ancienne image à
// supprimer, sauf si c'est la nouvelle ou si un autre système la nomme encore.
std::optional<std::filesystem::path> poser_image_fond(Projet& projet, std::size_t indice, const std::string& image_fond,
                                                      const std::filesystem::path& dossier_projet);
// Sous le verrou, pour « ❌ » : vide `image_fond` et rend le fichier à
// supprimer (aucun quand un autre système le nomme ou sans dossier de projet).
std::optional<std::filesystem::path> retirer_image_fond(Projet& projet, std::size_t indice,
                                                        const std::optional<std::filesystem::path>& dossier_projet);
// Hors verrou : supprime le fichier s'il existe ; un échec est écrit sur la
// sortie d'erreur. Vrai quand un fichier a été supprimé.
bool supprimer_fichier_image(const std::filesystem::path& fichier);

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
