// Décodage des mots, mise à l'échelle et conversion des consignes.
#include "es/valeurs.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <system_error>

#include <fmt/format.h>

namespace sirvane {

namespace {

// A word missing from the table gives nullopt, which keeps "not read" distinct from a word whose
// value is 0.
std::optional<std::uint16_t> mot(const TableMots& mots, std::uint16_t numero) {
    const auto it = mots.find(numero);
    if (it == mots.end()) return std::nullopt;
    return it->second;
}

}  // namespace

std::optional<std::uint32_t> combiner_mots(std::uint16_t numero, const TableMots& mots,
                                           bool mots_poids_fort_en_premier) {
    const auto premier = mot(mots, numero);
    // The limit is tested before numero + 1 is computed: the cast would wrap 65536 to 0 and pair
    // the last word with word 0.
    if (!premier || numero == 65535) return std::nullopt;
    const auto second = mot(mots, static_cast<std::uint16_t>(numero + 1));
    if (!second) return std::nullopt;
    // With 1 in the first word and 2 in the second, high word first gives 65538 and low word first
    // gives 131073. Widening to unsigned 32 bits before the shift avoids overflowing the int that
    // a 16-bit operand is promoted to.
    if (mots_poids_fort_en_premier) {
        return (static_cast<std::uint32_t>(*premier) << 16) | *second;
    }
    return (static_cast<std::uint32_t>(*second) << 16) | *premier;
}

std::optional<double> valeur_mot(FormatMot format, std::uint16_t numero, const TableMots& mots,
                                 bool mots_poids_fort_en_premier) {
    switch (format.variante) {
        case FormatMot::EntierNonSigne: {
            const auto m = mot(mots, numero);
            if (!m) return std::nullopt;
            return static_cast<double>(*m);
        }
        case FormatMot::EntierSigne: {
            const auto m = mot(mots, numero);
            if (!m) return std::nullopt;
            // The same 16 bits are reread as two's complement: 65535 becomes -1 and 32768 becomes
            // -32768.
            return static_cast<double>(static_cast<std::int16_t>(*m));
        }
        case FormatMot::Bit: {
            const auto m = mot(mots, numero);
            if (!m) return std::nullopt;
            // The remainder keeps the shift within the 16 bits of the word. A word of 8 with bit 3
            // gives 1.0, and with bit 2 gives 0.0.
            return ((*m >> (format.numero_bit % 16)) & 1u) ? 1.0 : 0.0;
        }
        case FormatMot::DoubleNonSigne: {
            const auto d = combiner_mots(numero, mots, mots_poids_fort_en_premier);
            if (!d) return std::nullopt;
            return static_cast<double>(*d);
        }
        case FormatMot::DoubleSigne: {
            const auto d = combiner_mots(numero, mots, mots_poids_fort_en_premier);
            if (!d) return std::nullopt;
            // A double holds every 32-bit integer exactly, so neither this conversion nor the
            // unsigned one loses anything.
            return static_cast<double>(static_cast<std::int32_t>(*d));
        }
        case FormatMot::Flottant: {
            const auto d = combiner_mots(numero, mots, mots_poids_fort_en_premier);
            if (!d) return std::nullopt;
            // The bit pattern is reinterpreted, not converted: 0x3F800000 gives 1.0. Patterns for
            // infinity or NaN pass through, and valeur_affichee shows them as "####".
            return static_cast<double>(std::bit_cast<float>(*d));
        }
    }
    return std::nullopt;
}

std::pair<double, std::string> valeur_affichee(double brute, double gain, double offset,
                                               std::uint8_t decimales) {
    const double v = brute * gain + offset;
    if (!std::isfinite(v)) return {v, "####"};
    // Notation fixe exacte : un nombre fini tient en moins de 400 caractères.
    char tampon[400];
    // At most six decimals are shown, whatever is asked. A raw 25 with gain 0.5, offset 10 and two
    // decimals gives 22.5 and the text "22.50".
    const int chiffres = std::min<int>(decimales, 6);
    const auto r = std::to_chars(tampon, tampon + sizeof tampon, v, std::chars_format::fixed, chiffres);
    if (r.ec != std::errc{}) return {v, fmt::format("{:.{}f}", v, chiffres)};
    return {v, std::string(tampon, r.ptr)};
}

std::string texte_nombre(double v) {
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    if (std::isnan(v)) return "NaN";
    char tampon[400];
    // Without a precision, to_chars writes the shortest fixed text that reads back as the same
    // double, so 10.0 gives "10" and 0.1 gives "0.1".
    const auto r = std::to_chars(tampon, tampon + sizeof tampon, v, std::chars_format::fixed);
    if (r.ec != std::errc{}) return fmt::format("{:f}", v);
    return std::string(tampon, r.ptr);
}

// Inverts the scaling of valeur_affichee: with gain 0.5 and offset 10, a setpoint of 22.5 gives
// the raw value 25. The limits min and max are inclusive and apply to the scaled setpoint, before
// conversion.
Resultat<std::uint16_t> valeur_brute_consigne(double valeur, double gain, double offset,
                                              FormatMot format, std::optional<double> min,
                                              std::optional<double> max) {
    if (!std::isfinite(valeur)) return erreur("Valeur invalide");
    if (min && valeur < *min) {
        return erreur(fmt::format("La valeur doit être au moins {}", texte_nombre(*min)));
    }
    if (max && valeur > *max) {
        return erreur(fmt::format("La valeur doit être au plus {}", texte_nombre(*max)));
    }
    // An infinite gain must be refused as well: dividing by it would turn any setpoint into a raw
    // 0 that passes the range checks.
    if (gain == 0.0 || !std::isfinite(gain)) {
        return erreur("Gain nul : impossible de calculer la valeur à écrire");
    }
    // Arrondi au plus proche, les moitiés loin de zéro.
    const double brute = std::round((valeur - offset) / gain);
    // Les comparaisons écrites ainsi refusent aussi une valeur brute NaN
    // (décalage non fini), qui sinon passerait pour valable.
    if (format.variante == FormatMot::EntierSigne) {
        // The range is checked before the cast because converting an out-of-range double to an
        // integer type is undefined.
        if (!(brute >= -32768.0 && brute <= 32767.0)) {
            return erreur(fmt::format("Hors de la plage d'un %MW signé (valeur brute {})", texte_nombre(brute)));
        }
        // Going through int16_t gives the two's complement word, so -1 is returned as 65535;
        // casting a negative double straight to an unsigned type would be undefined.
        return static_cast<std::uint16_t>(static_cast<std::int16_t>(brute));
    }
    // The test applies to the rounded value: 65535.4 has become 65535 and is accepted, while
    // 65535.5 has become 65536 and is refused.
    if (!(brute >= 0.0 && brute <= 65535.0)) {
        return erreur(fmt::format("Hors de la plage d'un %MW (valeur brute {}, attendu 0 à 65535)",
                                  texte_nombre(brute)));
    }
    return static_cast<std::uint16_t>(brute);
}

}  // namespace sirvane
