/*
 * Turns supervision widgets into read descriptors, then groups their addresses into ranges to
 * request. A plan is rebuilt in two steps: refaire_descripteurs stores the descriptors and names
 * and marks the plan invalid, then planifier computes the ranges and marks it valid. plan_a_jour
 * compares a stored plan with the current widgets to tell whether that work must be redone.
 */
#include "modbus/planification.hpp"

#include <cstddef>
#include <type_traits>
#include <variant>

#include "es/adresses.hpp"
#include "es/unicode.hpp"

namespace sirvane {

namespace {

char minuscule_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool egal_sans_casse_ascii(std::string_view a, std::string_view b) {
    // Lengths must match, so RUNNING is not taken for RUN.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (minuscule_ascii(a[i]) != minuscule_ascii(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool contient_mot(std::string_view texte, std::string_view mot) {
    for (const std::string_view morceau : decouper_mots(texte)) {
        if (egal_sans_casse_ascii(morceau, mot)) {
            return true;
        }
    }
    return false;
}

namespace {

// Le descripteur d'un composant sans les deux conventions de nom.
DescripteurLecture descripteur_sans_nom(const WidgetSupervision& w, std::size_t i) {
    DescripteurLecture d;
    d.index = i;
    d.adresse = w.adresse_mw;
    d.type_adresse = w.type_adresse;
    if (const auto* bouton = std::get_if<BoutonCapteur>(&w.type_widget)) {
        // Un bouton se lit toujours comme un mot non signé.
        d.format = FormatMot::EntierNonSigne;
        d.bit = 0;
        // An ignored descriptor stays in the list, which keeps descriptor i matched to widget i;
        // planifier_lectures just skips it.
        d.ignore = bouton->comportement == Comportement::Monostable;
    } else {
        d.format = w.format;
        d.bit = w.format.est_bit() ? w.format.numero_bit : 0;
        if (!w.format.est_bit()) {
            // A bit number left over in a format that isn't a bit is cleared, so it can't make
            // plan_a_jour see a change.
            d.format.numero_bit = 0;
        }
    }
    return d;
}

}  // namespace

std::vector<DescripteurLecture> descripteurs_lecture(const std::vector<WidgetSupervision>& widgets) {
    std::vector<DescripteurLecture> descripteurs;
    descripteurs.reserve(widgets.size());
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        DescripteurLecture d = descripteur_sans_nom(widgets[i], i);
        d.est_watchdog = contient_mot(widgets[i].nom, "WATCHDOG");
        d.est_run = contient_mot(widgets[i].nom, "RUN");
        descripteurs.push_back(d);
    }
    return descripteurs;
}

bool plan_a_jour(const PlanLecture& plan, const std::vector<WidgetSupervision>& widgets) {
    // Equal sizes are checked first because the loop indexes all three lists with the same i.
    if (!plan.valide || plan.descripteurs.size() != widgets.size() || plan.noms.size() != widgets.size()) {
        return false;
    }
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        const DescripteurLecture& garde = plan.descripteurs[i];
        DescripteurLecture d = descripteur_sans_nom(widgets[i], i);
        // These flags depend only on the name, which is compared directly below, so they are
        // copied instead of splitting each name into words again.
        d.est_watchdog = garde.est_watchdog;
        d.est_run = garde.est_run;
        if (!(d == garde) || widgets[i].nom != plan.noms[i]) {
            return false;
        }
    }
    return true;
}

void refaire_descripteurs(PlanLecture& plan, const std::vector<WidgetSupervision>& widgets) {
    plan.descripteurs = descripteurs_lecture(widgets);
    plan.noms.resize(widgets.size());
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        plan.noms[i] = widgets[i].nom;
    }
    // The old ranges no longer match the new descriptors, so they are dropped at once.
    plan.plages = PlagesLecture{};
    plan.valide = false;  // jusqu'à planifier(plan)
}

void planifier(PlanLecture& plan) {
    plan.plages = planifier_lectures(plan.descripteurs);
    plan.valide = true;
}

PlagesLecture planifier_lectures(const std::vector<DescripteurLecture>& descripteurs) {
    // The sets remove duplicates and sort the addresses, an order regrouper_plages relies on.
    // Words and bits stay apart because %MW10 and %M10 are different addresses.
    std::set<std::uint16_t> mots;
    std::set<std::uint16_t> bits;
    for (const DescripteurLecture& d : descripteurs) {
        if (d.ignore) {
            continue;
        }
        if (d.type_adresse == TypeAdresse::BitM) {
            bits.insert(d.adresse);
        } else {
            for (const std::uint16_t mot : mots_occupes(d.format, d.adresse)) {
                mots.insert(mot);
            }
        }
    }
    return PlagesLecture{regrouper_plages(mots, ecart_max_lecture, etendue_max_mots),
                         regrouper_plages(bits, ecart_max_lecture, etendue_max_bits)};
}

std::vector<PlageLecture> regrouper_plages(const std::set<std::uint16_t>& adresses, std::uint16_t ecart_max,
                                           std::uint16_t etendue_max) {
    std::vector<PlageLecture> plages;
    auto it = adresses.begin();
    if (it == adresses.end()) {
        return plages;
    }
    // Calculs en 32 bits : rien ne déborde, même à l'adresse 65535.
    std::uint32_t debut = *it;
    std::uint32_t dernier = *it;
    const auto fermer = [&] {
        // The count includes both ends: 10 to 14 gives 5. It fits in 16 bits because the span
        // never exceeds etendue_max, or 1 for a lone address.
        plages.push_back(PlageLecture{static_cast<std::uint16_t>(debut),
                                      static_cast<std::uint16_t>(dernier - debut + 1)});
    };
    for (++it; it != adresses.end(); ++it) {
        const std::uint32_t a = *it;
        // With ecart_max 2, addresses 10, 13 and 17 give two ranges: 13 leaves 2 unused addresses
        // after 10 and joins it, while 17 leaves 3 and starts a new one. With etendue_max 5, a
        // range starting at 10 can reach 14 but not 15. Ascending order keeps the unsigned
        // subtractions from wrapping.
        if (a - dernier - 1 > ecart_max || a - debut >= etendue_max) {
            fermer();
            debut = a;
        }
        dernier = a;
    }
    // The loop closes a range only when a later address starts another, so the last one is still
    // open here.
    fermer();
    return plages;
}

}  // namespace sirvane
