// Mise en forme des flottants : std::to_chars donne les chiffres les plus
// courts de la largeur voulue (float ou double) ; on les dispose ensuite.
#include "modele/json_nombres.hpp"

#include <charconv>
#include <cstdlib>

namespace sirvane::json {

namespace {

// Splits the shortest scientific text into sign, digits and exponent, then places the point
// itself. Zero gives one digit and exponent 0, hence "0.0"; no terminator is written.
template <class F>
char* ecrire(char* s, F valeur) {
    // Forme scientifique la plus courte : [-]c[.ccc]e(+|-)XX
    char tampon[48];
    const auto r = std::to_chars(tampon, tampon + sizeof tampon, valeur, std::chars_format::scientific);
    const char* p = tampon;
    const char* const fin = r.ptr;

    if (*p == '-') {
        *s++ = '-';
        ++p;
    }
    // Shortest round-trip digits number at most 17 for a double, so 24 is enough.
    char chiffres[24];
    int nb = 0;
    while (p < fin && *p != 'e') {
        if (*p != '.') chiffres[nb++] = *p;
        ++p;
    }
    int exposant = 0;
    if (p < fin) {
        ++p;  // 'e'
        const bool negatif = *p == '-';
        // The exponent's sign is always present, even "+", so the first ++p skips it.
        for (++p; p < fin; ++p) exposant = exposant * 10 + (*p - '0');
        if (negatif) exposant = -exposant;
    }

    // 1e15 is written in full, 1e16 becomes "1.0e16"; 1e-5 gives "0.00001", 1e-6 gives "1.0e-6".
    if (exposant >= -5 && exposant < 16) {
        // Notation décimale ordinaire.
        if (exposant >= 0) {
            const int entiers = exposant + 1;
            // Pads with zeros once digits run out: 120 arrives as "12", exponent 2, and gives
            // "120".
            for (int i = 0; i < entiers; ++i) *s++ = i < nb ? chiffres[i] : '0';
            *s++ = '.';
            if (nb > entiers) {
                for (int i = entiers; i < nb; ++i) *s++ = chiffres[i];
            } else {
                *s++ = '0';
            }
        } else {
            *s++ = '0';
            *s++ = '.';
            // 0.00125 has exponent -3: two zeros, then "125".
            for (int i = 0; i < -exposant - 1; ++i) *s++ = '0';
            for (int i = 0; i < nb; ++i) *s++ = chiffres[i];
        }
    } else {
        *s++ = chiffres[0];
        *s++ = '.';
        if (nb > 1) {
            for (int i = 1; i < nb; ++i) *s++ = chiffres[i];
        } else {
            *s++ = '0';
        }
        *s++ = 'e';
        // The integer overload drops "+" and leading zeros: "e+20" becomes "e20".
        s = std::to_chars(s, s + 8, exposant).ptr;
    }
    return s;
}

}  // namespace

// Staying in float matters: 0.1f widened to double would print 0.10000000149011612.
char* ecrire_flottant(char* sortie, float valeur) { return ecrire(sortie, valeur); }
char* ecrire_flottant(char* sortie, double valeur) { return ecrire(sortie, valeur); }

}  // namespace sirvane::json
