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
#include <type_traits>
#include <variant>
#include <vector>

#include "modele/description.hpp"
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

// Les flottants des champs enregistrés, bit pour bit (l'égalité des
// enregistrements confond 0.0 et -0.0), en suivant leur description.
template <class T>
bool flottants_identiques(const T& a, const T& b);

template <class M>
bool valeurs_identiques(const M& a, const M& b) {
    if constexpr (std::is_floating_point_v<M> || std::is_same_v<M, std::optional<double>>) {
        return memes_bits(a, b);
    } else if constexpr (std::is_same_v<M, TypeWidget>) {
        return a.index() == b.index() &&
               std::visit([&](const auto& ra) { return flottants_identiques(ra, std::get<std::decay_t<decltype(ra)>>(b)); }, a);
    } else if constexpr (description::est_liste<M>) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!flottants_identiques(a[i], b[i])) return false;
        return true;
    } else {
        return true;  // comparé par l'égalité des enregistrements
    }
}

template <class T>
bool flottants_identiques(const T& a, const T& b) {
    bool memes = true;
    description::pour_chaque_champ<T>([&](const auto& c) { memes = memes && valeurs_identiques(a.*c.membre, b.*c.membre); });
    return memes;
}

inline bool identiques(const WidgetSupervision& a, const WidgetSupervision& b) {
    return a == b && flottants_identiques(a, b);
}

inline bool identiques(const std::vector<Machine>& a, const std::vector<Machine>& b) {
    return a == b && valeurs_identiques(a, b);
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
