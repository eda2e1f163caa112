// Texte d'un composant dans le presse-papiers du système : un préfixe suivi de
// la forme JSON compacte du composant. Il permet de coller un composant dans
// un autre système, un autre projet ou une autre instance du programme.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "modele/modele.hpp"

namespace sirvane {

// Le préfixe qui distingue un composant de tout autre texte.
inline constexpr std::string_view prefixe_texte_composant = "Sirvane-composant:";

// Le texte du composant pour le presse-papiers (sans ses valeurs vivantes) ;
// rien seulement si l'écriture JSON échouait.
std::optional<std::string> texte_composant(const WidgetSupervision& composant);

// Le composant d'un texte collé, ou rien quand le texte n'en est pas un
// (préfixe absent, JSON abîmé, texte après le composant).
std::optional<WidgetSupervision> lire_texte_composant(std::string_view texte);

}  // namespace sirvane
