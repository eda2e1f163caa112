// Petits outils de dessin communs aux deux sections du volet.
#pragma once

#include <string>

#include <imgui.h>

#include "plateforme/polices.hpp"

namespace sirvane::edition {

// La police chargée la plus proche de `taille` (à l'échelle de l'écran).
ImFont* police_de_taille(float taille);
// Un texte dans le petit style.
void texte_petit(const std::string& texte);
// Le texte d'aide de l'élément précédent, quand la souris le survole.
void bulle(const char* texte);

}  // namespace sirvane::edition
