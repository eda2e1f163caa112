// Propriétés communes aux cibles de fuzzing des deux lecteurs JSON : égalité
// des enregistrements bit pour bit (flottants compris), forme des textes de
// refus.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "modele/modele.hpp"

namespace sirvane::fuzz {

// The abort is what makes the fuzzer record the input as a crash. Since the function does not
// return, callers can go on to use a result right after a failed check. The detail is printed with
// an explicit length because a string_view need not end with a null byte.
[[noreturn]] inline void echec(const char* quoi, std::string_view detail = {}) {
    std::fprintf(stderr, "Propriété violée : %s\n%.*s\n", quoi, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// Unlike ==, comparing bit patterns makes a NaN equal to itself when its payload is unchanged.
inline bool memes_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
inline bool memes_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
// Two absent values are equal. Checking has_value first guarantees that b holds a value whenever a
// does, so *b can be read.
inline bool memes_bits(const std::optional<double>& a, const std::optional<double>& b) {
    return a.has_value() == b.has_value() && (!a || memes_bits(*a, *b));
}

// Les flottants d'un composant, bit pour bit (l'égalité des enregistrements
// confond 0.0 et -0.0).
inline bool flottants_identiques(const WidgetSupervision& a, const WidgetSupervision& b) {
    if (!memes_bits(a.pos_x, b.pos_x) || !memes_bits(a.pos_y, b.pos_y) || !memes_bits(a.taille, b.taille))
        return false;
    // get_if gives null when b holds another alternative; the test on cb turns that into
    // "different" instead of a null dereference.
    if (const auto* ca = std::get_if<CadreTexte>(&a.type_widget)) {
        const auto* cb = std::get_if<CadreTexte>(&b.type_widget);
        return cb && memes_bits(ca->gain, cb->gain) && memes_bits(ca->offset, cb->offset) &&
               memes_bits(ca->alarme_basse, cb->alarme_basse) && memes_bits(ca->alarme_haute, cb->alarme_haute);
    }
    if (const auto* ca = std::get_if<Consigne>(&a.type_widget)) {
        const auto* cb = std::get_if<Consigne>(&b.type_widget);
        return cb && memes_bits(ca->gain, cb->gain) && memes_bits(ca->offset, cb->offset) &&
               memes_bits(ca->min, cb->min) && memes_bits(ca->max, cb->max);
    }
    // For the other alternatives nothing more is compared here; identiques relies on a == b for
    // them.
    return true;
}

inline bool identiques(const WidgetSupervision& a, const WidgetSupervision& b) {
    return a == b && flottants_identiques(a, b);
}

inline bool identiques(const std::vector<Machine>& a, const std::vector<Machine>& b) {
    // This must precede the loops: it ensures that b has as many machines as a. Indexing
    // b[i].widgets[k] also relies on the equality of Machine covering its widgets.
    if (a != b) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t k = 0; k < a[i].widgets.size(); ++k)
            if (!flottants_identiques(a[i].widgets[k], b[i].widgets[k])) return false;
    return true;
}

// Un refus finit par « at line L column C », L et C entiers positifs.
inline bool finit_par_position(std::string_view e) {
    // Searching from the end judges the message by its last position, even if an earlier part
    // quotes similar words. l == 0 is refused because the position would then have no message
    // before it.
    const std::size_t l = e.rfind(" at line ");
    const std::size_t c = e.rfind(" column ");
    if (l == std::string_view::npos || l == 0 || c == std::string_view::npos || c < l) return false;
    const auto chiffres = [](std::string_view n) {
        // A leading zero is refused, so neither "0" nor "07" passes.
        return !n.empty() && n[0] != '0' && n.find_first_not_of("0123456789") == std::string_view::npos;
    };
    return chiffres(e.substr(l + 9, c - l - 9)) && chiffres(e.substr(c + 8));
}

}  // namespace sirvane::fuzz
