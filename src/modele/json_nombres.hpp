// Écriture des nombres flottants du fichier projet : le texte décimal le plus
// court qui relit la même valeur à la largeur du champ.
#pragma once

#include <cstddef>
#include <string>

namespace sirvane::json {

// La valeur doit être finie. Une valeur entière garde « .0 » (120.0) ; les
// très grands et très petits ordres de grandeur passent en notation
// scientifique, la mantisse gardant elle aussi son point (1.0e20, 2.5e-7).
// `ecrire_flottant` écrit en `sortie` (au moins `taille_flottant_max` octets
// libres) et rend la fin du texte écrit.
inline constexpr std::size_t taille_flottant_max = 40;
char* ecrire_flottant(char* sortie, float valeur);
char* ecrire_flottant(char* sortie, double valeur);

template <class F>
void ajouter_flottant(std::string& sortie, F valeur) {
    char t[taille_flottant_max];
    sortie.append(t, ecrire_flottant(t, valeur));
}

}  // namespace sirvane::json
