// Petit outil Unicode commun au cœur, au-dessus d'utf8proc : rognage des
// blancs (propriété Unicode White_Space), passage en minuscules et parcours
// d'un texte UTF-8 point de code par point de code.
//
// Un texte qui n'est pas de l'UTF-8 valide ne fait jamais échouer ces
// fonctions : chaque octet fautif est une unité à lui seul, ni blanc, ni
// lettre, ni chiffre, et il est recopié tel quel.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sirvane {

// Vrai pour les points de code de la propriété Unicode White_Space
// (tabulation, saut de ligne, espace, espace insécable, U+2000..U+200A, U+3000...).
bool est_blanc_unicode(char32_t code);

// Vrai pour une lettre ou un chiffre de n'importe quelle écriture
// (catégories générales L* et N*).
bool est_alphanumerique_unicode(char32_t code);

// Le texte sans ses blancs Unicode de début et de fin (vue sur l'argument).
std::string_view rogner_blancs(std::string_view texte);
// Même chose, en copie.
std::string rogner(std::string_view texte);

// Le texte en minuscules Unicode (İ donne « i̇ », Σ final donne ς) ;
// les octets invalides sont recopiés sans changement.
std::string minuscules(std::string_view texte);

// Une unité du texte : un point de code bien formé, ou un octet invalide seul.
struct UniteTexte {
    std::size_t debut = 0;     // position du premier octet dans le texte
    std::size_t longueur = 0;  // nombre d'octets (1 pour un octet invalide)
    char32_t code = 0;         // le point de code ; U+FFFD pour un octet invalide
    bool valide = false;       // faux pour un octet invalide
    bool alphanumerique = false;
};

// Le texte découpé en unités, dans l'ordre.
std::vector<UniteTexte> unites_texte(std::string_view texte);

// Les morceaux du texte séparés par tout caractère qui n'est ni une lettre ni
// un chiffre ; les séparateurs n'appartiennent à aucun morceau et deux
// séparateurs voisins laissent un morceau vide entre eux. Les vues portent
// sur l'argument.
std::vector<std::string_view> decouper_mots(std::string_view texte);

}  // namespace sirvane
