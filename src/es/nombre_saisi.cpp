// La lecture d'un nombre tapé par l'utilisateur.
#include "es/nombre_saisi.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace sirvane {

namespace {

bool est_blanc(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool est_chiffre(char c) { return c >= '0' && c <= '9'; }

// Returns a view on the caller's text, and an all-blank text gives an empty view. Only the four
// blanks of est_blanc are trimmed: a non-breaking space stays and makes forme_c refuse the text.
std::string_view sans_blancs_autour(std::string_view t) {
    while (!t.empty() && est_blanc(t.front())) t.remove_prefix(1);
    while (!t.empty() && est_blanc(t.back())) t.remove_suffix(1);
    return t;
}

// Le texte ramené à la forme que lit std::from_chars (« . » pour séparateur,
// sans « + » de tête), ou rien quand il n'a pas la forme d'un nombre décimal.
std::optional<std::string> forme_c(std::string_view t) {
    // « +2,5E-2 » comes out as « 2.5e-2 ».
    std::string sortie;
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') sortie += '-';
        ++i;
    }
    bool chiffre = false;
    bool separateur = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (est_chiffre(c)) {
            chiffre = true;
            sortie += c;
        } else if ((c == ',' || c == '.') && !separateur) {
            separateur = true;
            sortie += '.';
        } else {
            break;
        }
    }
    // A lone sign or separator stops here, while « ,5 » and « 5, » pass as « .5 » and « 5. ».
    if (!chiffre) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        sortie += 'e';
        ++i;
        // Unlike the leading sign, a « + » in the exponent can be copied, because std::from_chars
        // accepts it there.
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) sortie += t[i++];
        bool chiffre_exposant = false;
        for (; i < t.size() && est_chiffre(t[i]); ++i) {
            chiffre_exposant = true;
            sortie += t[i];
        }
        if (!chiffre_exposant) return std::nullopt;
    }
    // Whatever stopped the scan early is caught here: « 1 234 » stops at index 1 of 5, « 1,2,3 »
    // at its second comma.
    if (i != t.size()) return std::nullopt;
    return sortie;
}

}  // namespace

std::optional<double> lire_nombre(std::string_view texte) {
    const auto forme = forme_c(sans_blancs_autour(texte));
    if (!forme) return std::nullopt;
    double v = 0.0;
    const char* debut = forme->data();
    const char* fin = debut + forme->size();
    const auto [ptr, ec] = std::from_chars(debut, fin, v, std::chars_format::general);
    // « 1e999 » has a valid form but gives result_out_of_range, so it is refused here.
    if (ec != std::errc() || ptr != fin || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<std::int64_t> lire_entier(std::string_view texte, std::int64_t min, std::int64_t max) {
    const auto v = lire_nombre(texte);
    // The fraction is tested on the double, before the cast could drop it: 502.5 differs from its
    // truncation 502.
    if (!v || *v != std::trunc(*v)) return std::nullopt;
    if (*v < static_cast<double>(min) || *v > static_cast<double>(max)) return std::nullopt;
    return static_cast<std::int64_t>(*v);
}

}  // namespace sirvane
