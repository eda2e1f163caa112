// Écriture des nombres flottants du fichier projet : le texte décimal le plus
// court qui relit la même valeur à la largeur du champ.
#pragma once

#include <string>

namespace sirvane::json {

// La valeur doit être finie. Une valeur entière garde « .0 » (120.0) ; les
// très grands et très petits ordres de grandeur passent en notation
// scientifique, la mantisse gardant elle aussi son point (1.0e20, 2.5e-7).
void ajouter_flottant(std::string& sortie, float valeur);
void ajouter_flottant(std::string& sortie, double valeur);

}  // namespace sirvane::json
