// Les listes de choix de la section composant du volet des propriétés : le
// format d'un mot et son numéro de bit, l'E/S que recopie un composant, le
// symbole de la table qui lui donne son adresse (et souvent son nom), la
// forme d'un symbole animé.
//
// Les rangées se dessinent sous le verrou du projet, tenu par le volet. Un
// choix fait dans une liste ouverte est gardé en attente et appliqué après
// la rangée.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "es/points_es.hpp"
#include "modele/modele.hpp"

namespace sirvane::edition {

// --- Textes -----------------------------------------------------------------

// Le texte d'un format (« %MW:X bit d'un mot » quel que soit le numéro).
const char* texte_format_mot(FormatMot::Variante variante);
// Le texte d'une forme (« Vérin »...).
const char* texte_forme(Forme forme);

// --- Noms par défaut ----------------------------------------------------------

// Vrai quand le nom est, octet pour octet, un nom par défaut qui prend celui
// d'une E/S choisie.
bool nom_par_defaut_es(const std::string& nom);
// Même chose pour un symbole choisi (« Nouvelle consigne » en plus).
bool nom_par_defaut_symbole(const std::string& nom);

// Vrai quand le nom est exactement le libellé du symbole (sans rognage).
bool symbole_correspond(const std::string& nom, const Symbole& symbole);

// --- Symboles candidats -------------------------------------------------------

// Les symboles qui conviennent à la sorte du composant, dans l'ordre de la
// table : mots simples pour une consigne, sans 32 bits pour un bouton.
std::vector<Symbole> symboles_candidats(const std::vector<Symbole>& symboles, const TypeWidget& type_widget);
// Le premier candidat dont l'adresse donne celle du composant (et son format
// pour un mot qui n'est pas un bouton) ; rien sinon.
std::optional<Symbole> symbole_courant(const std::vector<Symbole>& candidats, const WidgetSupervision& composant);

// --- Application d'un choix -----------------------------------------------------

// Le point choisi : nom (s'il est par défaut ou celui de l'E/S remplacée),
// bit %M du point, lien `es` ; pose `modifie`.
void appliquer_choix_es(WidgetSupervision& composant, const PointEs& point, bool& modifie);
// Le symbole choisi ; rien quand son adresse ne se lit pas. Vide la recherche.
void appliquer_choix_symbole(WidgetSupervision& composant, const Symbole& choisi,
                             const std::optional<Symbole>& courant, std::string& recherche, bool& modifie);

// --- Rangées --------------------------------------------------------------------

// « Format : » et sa liste (les deux formats %MW seulement pour une consigne).
void choix_format_mot(const TypeWidget& type_widget, FormatMot& format, bool& modifie);
void options_format_mot(const TypeWidget& type_widget, FormatMot& format, bool& modifie);
// « Numéro du bit : » (0 à 15).
void ligne_numero_bit(std::uint8_t& numero_bit, bool& modifie);

// « E/S : » : le point cliqué va dans `choix`, « ✖ » pose `retirer`.
void choix_es_composant(const std::vector<PointEs>& points, const std::optional<std::string>& es,
                        std::optional<PointEs>& choix, bool& retirer);
void contenu_choix_es(const std::vector<PointEs>& points, const std::optional<std::string>& es,
                      std::optional<PointEs>& choix);
void liste_es_composant(const std::vector<PointEs>& points, const std::optional<std::string>& es,
                        std::optional<PointEs>& choix);

// « Symbole : » : le symbole cliqué va dans `choix`.
void choix_symbole_composant(const std::optional<Symbole>& courant, std::string& recherche,
                             const std::vector<Symbole>& candidats, std::optional<Symbole>& choix);
void contenu_choix_symbole(const std::optional<Symbole>& courant, std::string& recherche,
                           const std::vector<Symbole>& candidats, std::optional<Symbole>& choix);
void liste_symboles_filtres(const std::optional<Symbole>& courant, const std::string& recherche,
                            const std::vector<Symbole>& candidats, std::optional<Symbole>& choix);

// « Forme : » ; un autre choix pose `drapeau`.
void choix_forme_symbole(Forme& forme, bool& drapeau);
void options_forme_symbole(Forme& forme, bool& drapeau);

}  // namespace sirvane::edition
