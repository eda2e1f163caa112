// Liste des points d'E/S d'un système.
#include "es/points_es.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "es/adresses.hpp"

namespace sirvane {

namespace {

bool est_chiffre(char c) { return c >= '0' && c <= '9'; }

// Nombre décimal non signé 32 bits ; rien au-delà de 4294967295.
std::optional<std::uint32_t> lire_u32(std::string_view chiffres) {
    // The caller must pass digits only, since nothing is checked here. v is at most 4294967295
    // before each step, so the 64-bit product cannot wrap before the test.
    std::uint64_t v = 0;
    for (const char c : chiffres) {
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

// Lecture d'un morceau de nom : « + » de tête permis, 0 quand il ne se lit pas.
std::uint32_t lire_u32_ou_zero(std::string_view texte) {
    if (!texte.empty() && texte.front() == '+') texte.remove_prefix(1);
    // all_of is true on an empty range, hence the separate empty test. This line also guarantees
    // the digits that lire_u32 relies on.
    if (texte.empty() || !std::all_of(texte.begin(), texte.end(), est_chiffre)) return 0;
    return lire_u32(texte).value_or(0);
}

// The name alone identifies a point, and the first one added stays, so the order of the calls in
// points_es sets which source wins.
void ajouter_si_absent(std::vector<PointEs>& points, PointEs point) {
    const bool deja = std::any_of(points.begin(), points.end(),
                                  [&](const PointEs& p) { return p.nom == point.nom; });
    if (!deja) points.push_back(std::move(point));
}

void ajouter_recopie(std::vector<PointEs>& points, char lettre, std::uint16_t base, std::uint32_t voies) {
    for (std::uint32_t i = 0; i < voies; ++i) {
        // The sum is kept in 32 bits so that passing 65535 can be seen before the cast. A base of
        // 65530 yields channels 0 to 5, then the loop stops.
        const std::uint32_t bit = static_cast<std::uint32_t>(base) + i;
        if (bit > 65535) break;
        ajouter_si_absent(points, PointEs{fmt::format("%{}0.{}", lettre, i), static_cast<std::uint16_t>(bit), true});
    }
}

}  // namespace

std::optional<std::string> normaliser_adresse_es(std::string_view texte) {
    std::string s(texte);
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    // A '%' that does not start a complete address only moves the search to the next one: in "%M5
    // %I0.3" the first is skipped and the second is returned. Text after the channel digits is
    // ignored.
    for (std::size_t pos = s.find('%'); pos != std::string::npos; pos = s.find('%', pos + 1)) {
        std::size_t i = pos + 1;
        if (i >= s.size() || (s[i] != 'I' && s[i] != 'Q')) continue;
        const char lettre = s[i++];
        const std::size_t debut_module = i;
        while (i < s.size() && est_chiffre(s[i])) ++i;
        if (i == debut_module || i >= s.size() || s[i] != '.') continue;
        const std::string_view module(s.data() + debut_module, i - debut_module);
        const std::size_t debut_voie = ++i;
        while (i < s.size() && est_chiffre(s[i])) ++i;
        if (i == debut_voie) continue;
        const std::string_view voie(s.data() + debut_voie, i - debut_voie);
        const auto m = lire_u32(module);
        const auto v = lire_u32(voie);
        if (!m || !v) return std::nullopt;  // nombre trop grand : la recherche s'arrête
        return fmt::format("%{}{}.{}", lettre, *m, *v);
    }
    return std::nullopt;
}

// The prefix test is case-sensitive, so names should already have passed through
// normaliser_adresse_es. Without a dot, module and voie stay 0.
CleAdresseEs analyser_adresse_es(std::string_view nom) {
    CleAdresseEs cle;
    cle.sortie = nom.substr(0, 2) == "%Q";
    // substr(2) would throw on a name shorter than two characters.
    const std::string_view reste = nom.size() > 2 ? nom.substr(2) : std::string_view{};
    const auto point = reste.find('.');
    if (point == std::string_view::npos) return cle;
    cle.module = lire_u32_ou_zero(reste.substr(0, point));
    cle.voie = lire_u32_ou_zero(reste.substr(point + 1));
    return cle;
}

std::vector<PointEs> points_es(const Machine& machine) {
    std::vector<PointEs> points;
    for (const Symbole& s : machine.symboles) {
        const auto a = analyser_adresse(s.adresse);
        if (!a || a->type_adresse != TypeAdresse::BitM) continue;
        auto nom = normaliser_adresse_es(s.nom);
        // The comment is consulted only when the name yields no address.
        if (!nom) nom = normaliser_adresse_es(s.commentaire);
        if (nom) ajouter_si_absent(points, PointEs{std::move(*nom), a->numero, false});
    }
    // Generated points come after the symbols so that a symbol keeps its own bit. If one places
    // %I0.3 on %M40 and the base is 100, the point stays at 40 rather than 103.
    if (machine.recopie_i) ajouter_recopie(points, 'I', *machine.recopie_i, 24);
    if (machine.recopie_q) ajouter_recopie(points, 'Q', *machine.recopie_q, 16);
    // Comparing parsed keys gives numeric order; comparing the names as text would put %I0.10
    // before %I0.2.
    std::stable_sort(points.begin(), points.end(), [](const PointEs& a, const PointEs& b) {
        return analyser_adresse_es(a.nom) < analyser_adresse_es(b.nom);
    });
    return points;
}

}  // namespace sirvane
