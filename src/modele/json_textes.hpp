// Forme JSON du projet : les noms des variantes écrits dans le fichier et
// tous les textes d'erreur du lecteur, réunis ici pour garder une seule
// formulation (les clés sont dans description.hpp). Les textes d'erreur sont en anglais : ce sont ceux du lecteur
// JSON, que l'appelant montre tels quels.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include <fmt/core.h>

namespace sirvane::json {

// ---------------------------------------------------------------------------
// Noms des variantes, dans leur ordre fixe (l'indice est celui de la variante).

inline constexpr std::array<std::string_view, 2> noms_type_adresse{"MotMW", "BitM"};
inline constexpr std::array<std::string_view, 6> noms_format{
    "EntierNonSigne", "EntierSigne", "DoubleNonSigne", "DoubleSigne", "Flottant", "Bit"};
inline constexpr std::array<std::string_view, 2> noms_aspect{"Bouton", "Capteur"};
inline constexpr std::array<std::string_view, 2> noms_comportement{"Monostable", "Bistable"};
inline constexpr std::array<std::string_view, 6> noms_forme{
    "Moteur", "Pompe", "Ventilateur", "Verin", "Vanne", "Convoyeur"};
inline constexpr std::array<std::string_view, 5> noms_type_widget{
    "VoyantTor", "CadreTexte", "Consigne", "SymboleAnime", "BoutonCapteur"};

// ---------------------------------------------------------------------------
// Ce que le lecteur attendait, tel qu'il le nomme dans « expected ... ».

namespace attendu {
inline constexpr std::string_view u8 = "u8";
inline constexpr std::string_view u16 = "u16";
inline constexpr std::string_view f32 = "f32";
inline constexpr std::string_view f64 = "f64";
inline constexpr std::string_view booleen = "a boolean";
inline constexpr std::string_view texte = "a string";
inline constexpr std::string_view liste = "a sequence";
inline constexpr std::string_view couleur = "an array of length 3";
inline constexpr std::string_view unite = "unit";
inline constexpr std::string_view variante_unite = "unit variant";
inline constexpr std::string_view variante_struct = "struct variant";
inline constexpr std::string_view variante_newtype = "newtype variant";
inline constexpr std::string_view cle_unique = "map with a single key";
}  // namespace attendu

// ---------------------------------------------------------------------------
// Ce que le lecteur a trouvé, tel qu'il le nomme dans « invalid type: ... ».

namespace trouve {
inline constexpr std::string_view nul = "null";
inline constexpr std::string_view objet = "map";
inline constexpr std::string_view tableau = "sequence";
inline std::string booleen(bool b) { return b ? "boolean `true`" : "boolean `false`"; }
inline std::string entier(std::string_view texte) { return fmt::format("integer `{}`", texte); }
inline std::string flottant(std::string_view texte) { return fmt::format("floating point `{}`", texte); }

// Une chaîne est citée entre guillemets, ses caractères spéciaux échappés.
inline std::string chaine(std::string_view s) {
    std::string r = "string \"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': r += "\\\""; break;
            case '\\': r += "\\\\"; break;
            case '\n': r += "\\n"; break;
            case '\r': r += "\\r"; break;
            case '\t': r += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f)
                    r += fmt::format("\\u{{{:x}}}", c);
                else
                    r += static_cast<char>(c);
        }
    }
    r += '"';
    return r;
}
}  // namespace trouve

// ---------------------------------------------------------------------------
// Les textes d'erreur (sans la position, ajoutée par `avec_position`).

inline std::string champ_manquant(std::string_view champ) {
    return fmt::format("missing field `{}`", champ);
}
inline std::string champ_en_double(std::string_view champ) {
    return fmt::format("duplicate field `{}`", champ);
}
inline std::string longueur_invalide(std::size_t longueur, std::string_view attendu) {
    return fmt::format("invalid length {}, expected {}", longueur, attendu);
}
inline std::string type_invalide(std::string_view trouve, std::string_view attendu) {
    return fmt::format("invalid type: {}, expected {}", trouve, attendu);
}
inline std::string valeur_invalide(std::string_view trouve, std::string_view attendu) {
    return fmt::format("invalid value: {}, expected {}", trouve, attendu);
}
// Une énumération donnée ni en chaîne ni en objet.
inline std::string valeur_attendue() { return "expected value"; }
// Un nombre qui ne tient pas dans la largeur du champ flottant.
inline std::string nombre_hors_limites() { return "number out of range"; }

template <std::size_t N>
std::string variante_inconnue(std::string_view nom, const std::array<std::string_view, N>& noms) {
    std::string r = fmt::format("unknown variant `{}`, expected ", nom);
    if constexpr (N == 2) {
        r += fmt::format("`{}` or `{}`", noms[0], noms[1]);
    } else {
        r += "one of ";
        for (std::size_t i = 0; i < N; ++i) {
            if (i > 0) r += ", ";
            r += fmt::format("`{}`", noms[i]);
        }
    }
    return r;
}

// Position d'une faute : ligne et colonne comptées à partir de 1, la colonne
// en octets, pour l'octet d'indice `indice` du texte lu.
inline std::string avec_position(std::string message, std::string_view source, std::size_t indice) {
    if (indice > source.size()) indice = source.size();
    std::size_t ligne = 1;
    std::size_t debut_ligne = 0;
    for (std::size_t i = 0; i < indice; ++i) {
        if (source[i] == '\n') {
            ++ligne;
            debut_ligne = i + 1;
        }
    }
    message += fmt::format(" at line {} column {}", ligne, indice - debut_ligne + 1);
    return message;
}

}  // namespace sirvane::json
