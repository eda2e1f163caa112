/*
 * Turns the current values of a system's components into bounded time series, and turns those
 * series back into CSV text sorted by time. Each sampling pass scales a value or reduces it to 0
 * or 1, stamps it with a time common to the whole pass and appends it to the series stored under
 * system, position and name. Pointers to the series found stay in the caller's memory object
 * between passes, so that object must be used with the same store throughout. Times are kept as
 * seconds since 1970 and become local dates when text is produced. The store is reached without a
 * lock here, so callers must keep concurrent uses apart.
 */
#include "modbus/tendances.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>

#include <fmt/format.h>

#include "modbus/csv.hpp"
#include "plateforme/heure_locale.hpp"

// Mixes the same three fields that the key's equality compares, so equal keys hash alike; a field
// added to the key belongs in both. The shifts make the result depend on the order of mixing.
std::size_t std::hash<sirvane::CleSerie>::operator()(const sirvane::CleSerie& cle) const noexcept {
    std::size_t h = std::hash<std::string>{}(cle.systeme);
    h ^= std::hash<std::size_t>{}(cle.index) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<std::string>{}(cle.composant) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

namespace sirvane {

std::uint64_t nouveau_numero_serie() {
    static std::atomic<std::uint64_t> prochain{1};
    // Relaxed ordering is enough: the atomic increment alone makes the numbers distinct, and no
    // other data is published through the counter.
    return prochain.fetch_add(1, std::memory_order_relaxed);
}

namespace {

// Les instants de l'horloge système se comptent en nanosecondes sur 64 bits :
// au-delà d'environ ±292 ans autour de 1970, aucune date n'est représentable.
// On garde une marge d'un jour pour le décalage horaire.
constexpr std::int64_t limite_ms = std::numeric_limits<std::int64_t>::max() / 1'000'000 - 86'400'000;

// La date locale d'un instant t (secondes depuis 1970), ramené aux
// millisecondes entières vers zéro, avec le décalage UTC de ce moment-là.
std::optional<DateLocale> date_locale_de(double t) {
    using namespace std::chrono;
    if (!std::isfinite(t)) {
        return std::nullopt;
    }
    // Truncation goes toward zero on both sides of 1970: -0.0015 s gives -1.5, then -1 ms.
    const double ms_flottant = std::trunc(t * 1000.0);
    // The bound is checked while the value is still floating point, because converting an
    // out-of-range double to an integer is undefined behaviour.
    if (!(std::fabs(ms_flottant) <= static_cast<double>(limite_ms))) {
        return std::nullopt;
    }
    const milliseconds ms(static_cast<std::int64_t>(ms_flottant));
    const system_clock::time_point instant(duration_cast<system_clock::duration>(ms));
    // Floor, not truncation, picks the second that contains the instant: -1 ms belongs to second
    // -1, not to second 0.
    const std::time_t secondes = static_cast<std::time_t>(floor<seconds>(ms).count());
    const std::optional<seconds> decalage = decalage_heure_locale(secondes);
    if (!decalage) {
        return std::nullopt;
    }
    return DateLocale{instant, *decalage};
}

double valeur_tout_ou_rien(const WidgetSupervision& composant) { return composant.valeur_brute != 0 ? 1.0 : 0.0; }

std::optional<std::pair<double, std::string>> valeur_mise_a_l_echelle(const WidgetSupervision& composant, double gain,
                                                                      double offset, const std::string& unite) {
    // The decoded value wins when present and the raw one is the fallback. With raw 250, gain 0.1
    // and offset -5, the result is 20.
    const double r = composant.valeur_courante ? *composant.valeur_courante : static_cast<double>(composant.valeur_brute);
    const double v = r * gain + offset;
    if (!std::isfinite(v)) {
        return std::nullopt;
    }
    return std::make_pair(v, unite);
}

// Valeur d'un échantillon dans le CSV : trois décimales, virgule décimale.
std::string texte_valeur_csv(double v) {
    if (!std::isfinite(v)) {
        return "####";
    }
    // The comparison is also true for -0.0, which would otherwise be printed with a minus sign.
    if (v == 0.0) {
        v = 0.0;  // un zéro négatif s'écrit comme zéro
    }
    std::string texte = fmt::format("{:.3f}", v);
    std::replace(texte.begin(), texte.end(), '.', ',');
    return texte;
}

// Ordre total des flottants 64 bits (les NaN négatifs en tête, les positifs en queue).
std::int64_t cle_ordre_total(double x) {
    std::int64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    // Negative doubles grow in magnitude as their bits grow, so their 63 low bits are flipped to
    // reverse them: -2.0 sorts before -1.0. -0.0 becomes -1, just below the 0 of +0.0.
    return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
}

}  // namespace

// Follows the same rules as valeur_et_unite, which the sampling uses, so a change to one must be
// made in the other. A new component kind without an overload here fails to compile, whereas
// valeur_et_unite would treat it as on/off.
std::optional<std::pair<double, std::string>> valeur_echantillon(const WidgetSupervision& composant) {
    struct Visiteur {
        const WidgetSupervision& composant;
        std::optional<std::pair<double, std::string>> operator()(const CadreTexte& c) const {
            return valeur_mise_a_l_echelle(composant, c.gain, c.offset, c.unite);
        }
        std::optional<std::pair<double, std::string>> operator()(const Consigne& c) const {
            return valeur_mise_a_l_echelle(composant, c.gain, c.offset, c.unite);
        }
        std::optional<std::pair<double, std::string>> operator()(const VoyantTor&) const {
            return std::make_pair(valeur_tout_ou_rien(composant), std::string());
        }
        std::optional<std::pair<double, std::string>> operator()(const SymboleAnime&) const {
            return std::make_pair(valeur_tout_ou_rien(composant), std::string());
        }
        std::optional<std::pair<double, std::string>> operator()(const BoutonCapteur& b) const {
            if (b.comportement == Comportement::Monostable) {
                return std::nullopt;
            }
            return std::make_pair(valeur_tout_ou_rien(composant), std::string());
        }
    };
    return std::visit(Visiteur{composant}, composant.type_widget);
}

double secondes_epoque(const DateLocale& date_heure) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(date_heure.instant.time_since_epoch()).count();
    return static_cast<double>(ms) / 1000.0;
}

namespace {

// La valeur échantillonnée et un pointeur vers l'unité du composant, sans copie.
std::optional<std::pair<double, const std::string*>> valeur_et_unite(const WidgetSupervision& composant) {
    const double r = composant.valeur_courante ? *composant.valeur_courante : static_cast<double>(composant.valeur_brute);
    // Static because its address is returned and must outlive the call. The other units are
    // pointed to inside the component, so the result is valid while that component stays
    // unchanged.
    static const std::string sans_unite;
    const auto mise_a_l_echelle = [&](double gain, double offset,
                                      const std::string& unite) -> std::optional<std::pair<double, const std::string*>> {
        const double v = r * gain + offset;
        if (!std::isfinite(v)) return std::nullopt;
        return std::make_pair(v, &unite);
    };
    if (const auto* c = std::get_if<CadreTexte>(&composant.type_widget)) return mise_a_l_echelle(c->gain, c->offset, c->unite);
    if (const auto* c = std::get_if<Consigne>(&composant.type_widget)) return mise_a_l_echelle(c->gain, c->offset, c->unite);
    if (const auto* b = std::get_if<BoutonCapteur>(&composant.type_widget)) {
        if (b->comportement == Comportement::Monostable) return std::nullopt;
    }
    return std::make_pair(valeur_tout_ou_rien(composant), &sans_unite);
}

}  // namespace

void echantillonner_tendances(HistoriqueTendances& historique, const Machine& machine, const DateLocale& maintenant,
                              MemoireSeries& memoire) {
    const double t = secondes_epoque(maintenant);
    // Clearing must come before the resizes below, which keep existing slots and would carry over
    // pointers from another system or an emptied store.
    if (historique.size() != memoire.taille_magasin || memoire.systeme != machine.nom) {
        memoire.systeme = machine.nom;
        memoire.noms.clear();
        memoire.series.clear();
    }
    memoire.noms.resize(machine.widgets.size());
    memoire.series.resize(machine.widgets.size(), nullptr);
    for (std::size_t i = 0; i < machine.widgets.size(); ++i) {
        const WidgetSupervision& composant = machine.widgets[i];
        const auto echantillon = valeur_et_unite(composant);
        // A component without a sample leaves its series untouched, so its old samples are not
        // pruned on this pass either.
        if (!echantillon) {
            continue;
        }
        SerieTendance*& serie = memoire.series[i];
        // The key is built and hashed just for a new slot or a changed name; the lookup creates
        // the series if it is missing.
        if (serie == nullptr || memoire.noms[i] != composant.nom) {
            serie = &historique[CleSerie{machine.nom, i, composant.nom}];
            memoire.noms[i] = composant.nom;
        }
        // The unit belongs to the whole series, so after a change the export shows the new one on
        // older samples too.
        if (serie->unite != *echantillon->second) {
            serie->unite = *echantillon->second;
        }
        serie->echantillons.emplace_back(t, echantillon->first);
        // The comparison is strict: at t = 1000, a sample from 100 is exactly 900 s old and stays,
        // while one from 99.9 goes. If the clock steps back the age is negative and nothing is
        // removed.
        while (!serie->echantillons.empty() && t - serie->echantillons.front().first > duree_tendances_s) {
            serie->echantillons.pop_front();
        }
    }
    // Recorded after the loop, since the loop may add series; an earlier size would make the next
    // pass drop its memory needlessly.
    memoire.taille_magasin = historique.size();
}

void echantillonner_tendances(HistoriqueTendances& historique, const Machine& machine, const DateLocale& maintenant) {
    // An empty memory forces a lookup by key for every sampled component.
    MemoireSeries memoire;
    echantillonner_tendances(historique, machine, maintenant, memoire);
}

void vider_tendances(HistoriqueTendances& historique) { historique.clear(); }

// The header line is returned even with no data. Unknown keys are skipped, and a key listed twice
// has its rows written twice.
std::string exporter_tendances_csv(const HistoriqueTendances& historique, const std::vector<CleSerie>& cles) {
    std::string texte = "Heure;Système;Composant;Valeur;Unité\n";
    if (cles.empty() || historique.empty()) {
        return texte;
    }
    std::vector<std::pair<double, std::string>> lignes;
    for (const CleSerie& cle : cles) {
        const auto trouvee = historique.find(cle);
        if (trouvee == historique.end()) {
            continue;
        }
        const SerieTendance& serie = trouvee->second;
        for (const auto& [temps, valeur] : serie.echantillons) {
            const auto date = date_locale_de(temps);
            // A time with no representable date leaves the first cell empty, but the row is kept.
            std::vector<std::string> champs{
                date ? formater_date(*date, "%Y-%m-%d %H:%M:%S%.3f") : std::string(),
                cle.systeme,
                cle.composant,
                texte_valeur_csv(valeur),
                serie.unite,
            };
            lignes.emplace_back(temps, ligne_csv(champs));
        }
    }
    // Samples of one pass share the same time, and the stable sort keeps them in the order of the
    // requested keys. The integer key also gives NaN times a place, where a plain < would break
    // the ordering the sort requires.
    std::stable_sort(lignes.begin(), lignes.end(), [](const auto& a, const auto& b) {
        return cle_ordre_total(a.first) < cle_ordre_total(b.first);
    });
    for (const auto& ligne : lignes) {
        texte += ligne.second;
        texte += '\n';
    }
    return texte;
}

std::string heure_ms(double t, bool avec_millisecondes) {
    const auto date = date_locale_de(t);
    if (!date) {
        return {};
    }
    return formater_date(*date, avec_millisecondes ? "%H:%M:%S%.3f" : "%H:%M:%S");
}

}  // namespace sirvane
