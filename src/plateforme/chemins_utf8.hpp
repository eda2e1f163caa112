// Lecture stricte de l'UTF-8 (ni formes trop longues, ni demi-paires, rien
// au-delà de U+10FFFF), et remplacement des suites invalides par U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sirvane::utf8 {

struct Decodage {
    char32_t point = 0;
    // Octets lus ; 0 quand le début du texte n'est pas une suite valide.
    std::size_t longueur = 0;
};

// Décode le point de code au début du texte (non vide).
inline Decodage decoder_debut(std::string_view texte) {
    const auto octet = [&](std::size_t i) { return static_cast<unsigned char>(texte[i]); };
    const unsigned char b0 = octet(0);
    if (b0 < 0x80) {
        return {b0, 1};
    }
    std::size_t n = 0;
    char32_t point = 0;
    unsigned char min2 = 0x80;
    unsigned char max2 = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        point = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        point = b0 & 0x0F;
        if (b0 == 0xE0) min2 = 0xA0;  // forme trop longue
        if (b0 == 0xED) max2 = 0x9F;  // demi-paires
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        point = b0 & 0x07;
        if (b0 == 0xF0) min2 = 0x90;  // forme trop longue
        if (b0 == 0xF4) max2 = 0x8F;  // au-delà de U+10FFFF
    } else {
        return {0, 0};
    }
    if (texte.size() < n) {
        return {0, 0};
    }
    for (std::size_t i = 1; i < n; ++i) {
        const unsigned char b = octet(i);
        const unsigned char min = i == 1 ? min2 : 0x80;
        const unsigned char max = i == 1 ? max2 : 0xBF;
        if (b < min || b > max) {
            return {0, 0};
        }
        point = (point << 6) | (b & 0x3F);
    }
    return {point, n};
}

inline bool valide(std::string_view texte) {
    while (!texte.empty()) {
        const auto d = decoder_debut(texte);
        if (d.longueur == 0) {
            return false;
        }
        texte.remove_prefix(d.longueur);
    }
    return true;
}

// Longueur de la plus longue partie d'une suite qui pourrait encore être
// valide (au moins 1) : elle est remplacée par un seul U+FFFD.
inline std::size_t partie_invalide(std::string_view texte) {
    const unsigned char b0 = static_cast<unsigned char>(texte[0]);
    std::size_t n = 0;
    unsigned char min2 = 0x80;
    unsigned char max2 = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0) min2 = 0xA0;
        if (b0 == 0xED) max2 = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0) min2 = 0x90;
        if (b0 == 0xF4) max2 = 0x8F;
    } else {
        return 1;
    }
    std::size_t i = 1;
    for (; i < n && i < texte.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(texte[i]);
        const unsigned char min = i == 1 ? min2 : 0x80;
        const unsigned char max = i == 1 ? max2 : 0xBF;
        if (b < min || b > max) {
            break;
        }
    }
    return i;
}

// Le texte, chaque suite invalide remplacée par U+FFFD.
inline std::string remplacer_invalides(std::string_view texte) {
    std::string sortie;
    sortie.reserve(texte.size());
    while (!texte.empty()) {
        const auto d = decoder_debut(texte);
        if (d.longueur != 0) {
            sortie.append(texte.substr(0, d.longueur));
            texte.remove_prefix(d.longueur);
        } else {
            sortie += "\xEF\xBF\xBD";
            texte.remove_prefix(partie_invalide(texte));
        }
    }
    return sortie;
}

}  // namespace sirvane::utf8
