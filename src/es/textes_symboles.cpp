// Textes, filtres et ordre des symboles.
#include "es/textes_symboles.hpp"

#include <cstdint>
#include <tuple>

#include <fmt/format.h>

#include "es/adresses.hpp"
#include "es/unicode.hpp"

namespace sirvane {

std::string libelle_symbole(const Symbole& symbole) {
    // A name made only of blanks counts as empty, and the comment is tried next.
    for (const std::string* texte : {&symbole.nom, &symbole.commentaire}) {
        const std::string_view t = rogner_blancs(*texte);
        if (!t.empty()) return std::string(t);
    }
    return rogner(symbole.adresse);
}

std::string texte_symbole(const Symbole& symbole) {
    std::string ligne = fmt::format("{}  {}", symbole.adresse, libelle_symbole(symbole));
    const std::string_view nom = rogner_blancs(symbole.nom);
    const std::string_view commentaire = rogner_blancs(symbole.commentaire);
    // Without a name, libelle_symbole has already returned the comment, so adding it again would
    // show it twice.
    if (!nom.empty() && !commentaire.empty()) {
        ligne += fmt::format("  ({})", commentaire);
    }
    return ligne;
}

bool filtre_recherche_symbole(std::string_view recherche, const Symbole& symbole) {
    if (recherche.empty()) return true;
    // The search runs over the whole listed line, so it can match the address, the name or the
    // comment. Only this side is lowered here.
    return minuscules(texte_symbole(symbole)).find(recherche) != std::string::npos;
}

bool filtre_type_symbole(bool mot_seul, bool sans_32_bits, const Symbole& symbole) {
    const auto a = analyser_adresse(symbole.adresse);
    if (!a) return false;
    // "%MW5:X3" is also MotMW, so the format test is what keeps bits of words and 32-bit values
    // out.
    const bool mot_simple = a->type_adresse == TypeAdresse::MotMW && a->format == FormatMot::EntierNonSigne;
    // mot_seul takes precedence: when it is set, sans_32_bits has no effect.
    if (mot_seul) return mot_simple;
    if (sans_32_bits) return a->type_adresse == TypeAdresse::BitM || mot_simple;
    return true;
}

CleSymbole cle_symbole(const Symbole& s) {
    const auto a = analyser_adresse(s.adresse);
    // An unreadable address shares its key with %MW65535, which places it after the lower-numbered
    // words.
    if (!a) return {1, 65535, 0};
    // %M5 gives (0, 5, 0), %MW5 gives (1, 5, 0) and %MW5:X3 gives (1, 5, 1).
    return {a->type_adresse == TypeAdresse::BitM ? 0 : 1, a->numero, a->format.est_bit() ? 1 : 0};
}

bool ordre_symboles(const Symbole& a, const Symbole& b) {
    const auto ca = cle_symbole(a);
    const auto cb = cle_symbole(b);
    if (ca != cb) return ca < cb;
    // std::string compare les octets comme des non signés, à la manière de memcmp.
    return a.adresse < b.adresse;
}

}  // namespace sirvane
