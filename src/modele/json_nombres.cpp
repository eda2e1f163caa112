// Mise en forme des flottants : std::to_chars donne les chiffres les plus
// courts de la largeur voulue (float ou double) ; on les dispose ensuite.
#include "modele/json_nombres.hpp"

#include <charconv>
#include <cstdlib>

namespace sirvane::json {

namespace {

template <class F>
void ajouter(std::string& sortie, F valeur) {
    // Forme scientifique la plus courte : [-]c[.ccc]e(+|-)XX
    char tampon[64];
    const auto r = std::to_chars(tampon, tampon + sizeof tampon, valeur, std::chars_format::scientific);
    const char* p = tampon;
    const char* const fin = r.ptr;

    bool negatif = false;
    if (p < fin && *p == '-') {
        negatif = true;
        ++p;
    }
    char chiffres[40];
    int nb = 0;
    while (p < fin && *p != 'e') {
        if (*p != '.') chiffres[nb++] = *p;
        ++p;
    }
    int exposant = 0;
    if (p < fin) {
        ++p;  // 'e'
        std::from_chars(*p == '+' ? p + 1 : p, fin, exposant);
    }

    if (negatif) sortie.push_back('-');
    if (exposant >= -5 && exposant < 16) {
        // Notation décimale ordinaire.
        if (exposant >= 0) {
            const int entiers = exposant + 1;
            for (int i = 0; i < entiers; ++i) sortie.push_back(i < nb ? chiffres[i] : '0');
            sortie.push_back('.');
            if (nb > entiers)
                sortie.append(chiffres + entiers, static_cast<std::size_t>(nb - entiers));
            else
                sortie.push_back('0');
        } else {
            sortie.append("0.");
            sortie.append(static_cast<std::size_t>(-exposant - 1), '0');
            sortie.append(chiffres, static_cast<std::size_t>(nb));
        }
    } else {
        sortie.push_back(chiffres[0]);
        sortie.push_back('.');
        if (nb > 1)
            sortie.append(chiffres + 1, static_cast<std::size_t>(nb - 1));
        else
            sortie.push_back('0');
        sortie.push_back('e');
        char e[8];
        const auto re = std::to_chars(e, e + sizeof e, exposant);
        sortie.append(e, re.ptr);
    }
}

}  // namespace

void ajouter_flottant(std::string& sortie, float valeur) { ajouter(sortie, valeur); }
void ajouter_flottant(std::string& sortie, double valeur) { ajouter(sortie, valeur); }

}  // namespace sirvane::json
