// Grammaire des adresses %M, %MW, %MD, %MF et %MWn:Xb.
#include "es/adresses.hpp"

#include <fmt/format.h>

#include "es/unicode.hpp"

namespace sirvane {

namespace {

// Règle des nombres : non vide, un « + » de tête permis, puis des chiffres
// ASCII seulement, la valeur au plus `maximum` (zéros de tête permis).
std::optional<std::uint32_t> lire_nombre(std::string_view texte, std::uint32_t maximum) {
    if (!texte.empty() && texte.front() == '+') texte.remove_prefix(1);
    if (texte.empty()) return std::nullopt;  // vide, ou « + » seul
    std::uint32_t valeur = 0;
    for (const char c : texte) {
        if (c < '0' || c > '9') return std::nullopt;
        valeur = valeur * 10 + static_cast<std::uint32_t>(c - '0');
        // The bound is tested after each digit, so valeur is at most maximum before the next
        // multiplication. With the maxima passed here, 65535 and 255, the 32-bit product cannot
        // overflow however long the text is. Against 65535, "65536" reaches 6553 and is refused at
        // its last digit.
        if (valeur > maximum) return std::nullopt;
    }
    return valeur;
}

// Bytes outside a to z pass unchanged, so multi-byte UTF-8 characters stay intact and the length
// does not change.
std::string majuscules_ascii(std::string_view texte) {
    std::string s(texte);
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// substr shortens its result when texte is shorter than debut, so a short text compares unequal
// instead of reading past its end.
bool commence_par(std::string_view texte, std::string_view debut) {
    return texte.substr(0, debut.size()) == debut;
}

}  // namespace

std::optional<AdresseAutomate> analyser_adresse(std::string_view texte) {
    // v and the pieces cut from it are views into s, so s must live until the numbers are read.
    const std::string s = majuscules_ascii(rogner_blancs(texte));
    const std::string_view v = s;
    if (v.empty() || v.front() != '%') return std::nullopt;

    // This form is handled before the table below because "%M" is also a prefix of "%MW5"; that
    // entry would leave "W5", which lire_nombre refuses.
    if (commence_par(v, "%MW")) {
        const std::string_view reste = v.substr(3);
        const auto pos = reste.find(":X");
        if (pos == std::string_view::npos) {
            const auto numero = lire_nombre(reste, 65535);
            if (!numero) return std::nullopt;
            return AdresseAutomate{TypeAdresse::MotMW, static_cast<std::uint16_t>(*numero),
                                   FormatMot::EntierNonSigne};
        }
        // For "%MW12:X3", reste is "12:X3" and pos is 2, giving word 12 and bit 3. An empty part
        // on either side of ":X" fails in lire_nombre.
        const auto numero = lire_nombre(reste.substr(0, pos), 65535);
        const auto bit = lire_nombre(reste.substr(pos + 2), 255);
        if (!numero || !bit || *bit > 15) return std::nullopt;
        return AdresseAutomate{TypeAdresse::MotMW, static_cast<std::uint16_t>(*numero),
                               FormatMot::bit(static_cast<std::uint8_t>(*bit))};
    }

    struct Forme {
        std::string_view prefixe;
        TypeAdresse type;
        FormatMot format;
    };
    // The first matching prefix decides, and an unreadable number after it ends the analysis with
    // no further entry tried.
    static constexpr Forme formes[] = {
        {"%MD", TypeAdresse::MotMW, FormatMot::DoubleSigne},
        {"%MF", TypeAdresse::MotMW, FormatMot::Flottant},
        {"%M", TypeAdresse::BitM, FormatMot::EntierNonSigne},
    };
    for (const Forme& f : formes) {
        if (!commence_par(v, f.prefixe)) continue;
        const auto numero = lire_nombre(v.substr(f.prefixe.size()), 65535);
        if (!numero) return std::nullopt;
        return AdresseAutomate{f.type, static_cast<std::uint16_t>(*numero), f.format};
    }
    return std::nullopt;
}

std::string texte_adresse(TypeAdresse type_adresse, FormatMot format, std::uint16_t numero) {
    if (type_adresse == TypeAdresse::BitM) return fmt::format("%M{}", numero);
    switch (format.variante) {
        // Signedness does not show in the text. A signed word 10 is written "%MW10", which
        // analyser_adresse reads back as EntierNonSigne; likewise a DoubleNonSigne comes back as
        // DoubleSigne.
        case FormatMot::EntierNonSigne:
        case FormatMot::EntierSigne:
            return fmt::format("%MW{}", numero);
        case FormatMot::DoubleNonSigne:
        case FormatMot::DoubleSigne:
            return fmt::format("%MD{}", numero);
        case FormatMot::Flottant:
            return fmt::format("%MF{}", numero);
        case FormatMot::Bit:
            return fmt::format("%MW{}:X{}", numero, format.numero_bit);
    }
    return fmt::format("%MW{}", numero);
}

std::vector<std::uint16_t> mots_occupes(FormatMot format, std::uint16_t numero) {
    if (format.est_double_mot()) {
        // Word 65535 has no successor: the cast of numero + 1 would wrap to 0 and wrongly claim
        // word 0.
        if (numero == 65535) return {};
        return {numero, static_cast<std::uint16_t>(numero + 1)};
    }
    return {numero};
}

}  // namespace sirvane
