// Outil Unicode du cœur : tout passe par utf8proc pour le décodage et les tables.
#include "es/unicode.hpp"

#include <utf8proc.h>

namespace sirvane {

namespace {

// Décode l'unité qui commence à `pos` ; un octet invalide donne une unité d'un octet.
UniteTexte unite_a(std::string_view texte, std::size_t pos) {
    // pos must be less than texte.size(), as the calling loops ensure. The remaining length passed
    // to utf8proc_iterate keeps a sequence cut off at the end of the text from being read beyond
    // it.
    UniteTexte u;
    u.debut = pos;
    utf8proc_int32_t code = -1;
    const auto* octets = reinterpret_cast<const utf8proc_uint8_t*>(texte.data() + pos);
    const utf8proc_ssize_t lu =
        utf8proc_iterate(octets, static_cast<utf8proc_ssize_t>(texte.size() - pos), &code);
    // The length must be at least 1 even on failure: callers advance by longueur, and a zero would
    // make their loops endless.
    if (lu <= 0 || code < 0) {
        u.longueur = 1;
        u.code = 0xFFFD;
        u.valide = false;
        u.alphanumerique = false;
        return u;
    }
    u.longueur = static_cast<std::size_t>(lu);
    u.code = static_cast<char32_t>(code);
    u.valide = true;
    u.alphanumerique = est_alphanumerique_unicode(u.code);
    return u;
}

// Vrai pour une lettre à casse (propriété Cased, approchée par Lu, Ll, Lt) :
// sert à la règle du sigma final.
bool est_lettre_a_casse(char32_t code) {
    const auto c = utf8proc_category(static_cast<utf8proc_int32_t>(code));
    return c == UTF8PROC_CATEGORY_LU || c == UTF8PROC_CATEGORY_LL || c == UTF8PROC_CATEGORY_LT;
}

// Vrai pour un caractère ignoré par la règle du sigma final (marques, formats).
bool est_ignorable_casse(char32_t code) {
    const auto c = utf8proc_category(static_cast<utf8proc_int32_t>(code));
    return c == UTF8PROC_CATEGORY_MN || c == UTF8PROC_CATEGORY_ME || c == UTF8PROC_CATEGORY_CF ||
           c == UTF8PROC_CATEGORY_LM || c == UTF8PROC_CATEGORY_SK || code == U'\'' ||
           code == U'.' || code == U':' || code == 0x00B7 || code == 0x2019;
}

void ajouter_code(std::string& sortie, char32_t code) {
    // Four bytes are enough for the longest UTF-8 encoding of a code point.
    utf8proc_uint8_t tampon[4];
    const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(code), tampon);
    sortie.append(reinterpret_cast<const char*>(tampon), static_cast<std::size_t>(n));
}

}  // namespace

bool est_blanc_unicode(char32_t code) {
    switch (code) {
        case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D:
        case 0x0020: case 0x0085: case 0x00A0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return code >= 0x2000 && code <= 0x200A;
    }
}

bool est_alphanumerique_unicode(char32_t code) {
    // ASCII is settled by direct comparison, without a table lookup.
    if (code < 0x80) {
        return (code >= U'0' && code <= U'9') || (code >= U'A' && code <= U'Z') ||
               (code >= U'a' && code <= U'z');
    }
    // Combining marks are in none of these categories, so a letter followed by a separate accent
    // is cut at that accent by decouper_mots.
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(code))) {
        case UTF8PROC_CATEGORY_LU:
        case UTF8PROC_CATEGORY_LL:
        case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM:
        case UTF8PROC_CATEGORY_LO:
        case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NL:
        case UTF8PROC_CATEGORY_NO:
            return true;
        default:
            return false;
    }
}

std::vector<UniteTexte> unites_texte(std::string_view texte) {
    std::vector<UniteTexte> unites;
    // Each unit covers at least one byte, so the byte count is an upper limit and the vector does
    // not reallocate while filling.
    unites.reserve(texte.size());
    for (std::size_t pos = 0; pos < texte.size();) {
        unites.push_back(unite_a(texte, pos));
        pos += unites.back().longueur;
    }
    return unites;
}

// One forward pass is enough: debut is fixed at the first non-blank unit, and fin moves past each
// later one. Inner blanks are thus kept, while trailing ones never move fin. For " a b ", debut is
// 1 and fin is 4, which gives "a b".
std::string_view rogner_blancs(std::string_view texte) {
    std::size_t debut = 0;
    std::size_t fin = 0;
    bool vu_non_blanc = false;
    for (std::size_t pos = 0; pos < texte.size();) {
        const UniteTexte u = unite_a(texte, pos);
        if (!(u.valide && est_blanc_unicode(u.code))) {
            if (!vu_non_blanc) {
                debut = u.debut;
                vu_non_blanc = true;
            }
            fin = u.debut + u.longueur;
        }
        pos += u.longueur;
    }
    // The empty result still points into the argument, like the other results.
    if (!vu_non_blanc) return texte.substr(0, 0);
    return texte.substr(debut, fin - debut);
}

std::string rogner(std::string_view texte) { return std::string(rogner_blancs(texte)); }

std::string minuscules(std::string_view texte) {
    // All units are decoded up front because the sigma rule has to look both backward and forward
    // from its position.
    const std::vector<UniteTexte> unites = unites_texte(texte);
    std::string sortie;
    // This is only a starting capacity, as lowering can lengthen the text: İ takes two bytes and
    // its replacement three.
    sortie.reserve(texte.size());
    for (std::size_t i = 0; i < unites.size(); ++i) {
        const UniteTexte& u = unites[i];
        if (!u.valide) {
            sortie.append(texte.substr(u.debut, u.longueur));
            continue;
        }
        if (u.code < 0x80) {
            char c = static_cast<char>(u.code);
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            sortie.push_back(c);
            continue;
        }
        // utf8proc_tolower returns a single code point, so this two-character result, i followed
        // by U+0307, has to be written by hand.
        if (u.code == 0x0130) {  // İ : la seule minuscule de plusieurs caractères
            sortie.append("i\xCC\x87");
            continue;
        }
        // The nearest units that are not ignorable decide. In "ΟΔΟΣ" the Σ follows a cased letter
        // and nothing comes after it, so ς is written; a lone Σ has no letter before it and
        // becomes σ.
        if (u.code == 0x03A3) {  // Σ : ς en fin de mot, σ ailleurs
            bool avant = false;
            // The test happens before the decrement, so the scan starts at i - 1 and is skipped
            // when i is 0, without the unsigned index wrapping.
            for (std::size_t j = i; j-- > 0;) {
                // An invalid byte stops the scan as the edge of the text would, leaving avant
                // false.
                if (!unites[j].valide) break;
                if (est_ignorable_casse(unites[j].code)) continue;
                avant = est_lettre_a_casse(unites[j].code);
                break;
            }
            bool apres = false;
            for (std::size_t j = i + 1; j < unites.size(); ++j) {
                if (!unites[j].valide) break;
                if (est_ignorable_casse(unites[j].code)) continue;
                apres = est_lettre_a_casse(unites[j].code);
                break;
            }
            ajouter_code(sortie, (avant && !apres) ? char32_t{0x03C2} : char32_t{0x03C3});
            continue;
        }
        // A code point that has no lowercase form comes back unchanged, so digits and scripts
        // without case are simply encoded again.
        ajouter_code(sortie, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(u.code))));
    }
    return sortie;
}

std::vector<std::string_view> decouper_mots(std::string_view texte) {
    std::vector<std::string_view> mots;
    std::size_t debut_mot = 0;
    for (std::size_t pos = 0; pos < texte.size();) {
        const UniteTexte u = unite_a(texte, pos);
        // Invalid bytes are not alphanumeric either, so they separate words too. For "a--b", the
        // second hyphen closes an empty piece at once, giving "a", "" and "b".
        if (!u.alphanumerique) {
            mots.push_back(texte.substr(debut_mot, u.debut - debut_mot));
            debut_mot = u.debut + u.longueur;
        }
        pos += u.longueur;
    }
    // The last piece is added even when empty, so the result has at least one element: an empty
    // text gives one empty piece, and "a-" gives "a" and "".
    mots.push_back(texte.substr(debut_mot));
    return mots;
}

}  // namespace sirvane
