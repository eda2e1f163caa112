// Planification des lectures : mots du nom, descripteurs, ensembles et plages.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "modbus/planification.hpp"

namespace sirvane {
namespace {

// The counter has 32 bits because dernier can be 65535: a 16-bit counter would wrap to 0 after it
// and the loop would never end. Each address is narrowed only when it is inserted.
std::set<std::uint16_t> intervalle(std::uint32_t premier, std::uint32_t dernier, std::uint32_t pas = 1) {
    std::set<std::uint16_t> s;
    for (std::uint32_t a = premier; a <= dernier; a += pas) {
        s.insert(static_cast<std::uint16_t>(a));
    }
    return s;
}

// The expected ranges are written as first address and count, so {10, 11} covers 10 to 20.
struct CasPlages {
    const char* nom;
    std::set<std::uint16_t> adresses;
    std::uint16_t etendue_max;
    std::vector<PlageLecture> attendu;
};

TEST(RegrouperPlages, EcartEtEtendue) {
    // Two limits decide where a range ends. Addresses 11 and 20 have 8 unread ones between them
    // and stay together, while 10 and 21 are split. The span counts from the start of the range:
    // in steps of 8, 0 to 120 takes 121 addresses, but reaching 128 would take 129, over 125.
    const std::vector<CasPlages> cas{
        {"vide", {}, 125, {}},
        {"8 adresses entre deux : une plage", {10, 11, 20}, 125, {{10, 11}}},
        {"9 adresses entre deux : deux plages", {10, 21}, 125, {{10, 1}, {21, 1}}},
        {"125 mots", intervalle(0, 124), 125, {{0, 125}}},
        {"126 mots", intervalle(0, 125), 125, {{0, 125}, {125, 1}}},
        {"2001 bits", intervalle(0, 2000), 2000, {{0, 2000}, {2000, 1}}},
        {"étendue mesurée depuis le début", intervalle(0, 128, 8), 125, {{0, 121}, {128, 1}}},
        {"dernière adresse", {65535}, 125, {{65535, 1}}},
        {"fin de l'espace d'adresses", {65530, 65535}, 125, {{65530, 6}}},
        {"étendue maximale sur tout l'espace", intervalle(0, 65535), 65535, {{0, 65535}, {65535, 1}}},
    };
    for (const auto& c : cas) {
        // The 8 is the largest number of unneeded addresses that may be read to join two
        // neighbours.
        EXPECT_EQ(regrouper_plages(c.adresses, 8, c.etendue_max), c.attendu) << c.nom;
    }
}

TEST(ContientMot, MotEntierSansCasseAscii) {
    // A word here is an unbroken run of letters and digits, in the Unicode sense, and it must
    // match as a whole. The underscore, blank and middle dot separate words, so Watchdog_API
    // matches while WATCHDOG2 does not. Case is ignored for ASCII letters only.
    const std::vector<std::pair<std::string, bool>> watchdog{
        {"Watchdog_API", true},   {"mot watchdog", true}, {"WATCHDOG", true},
        {"WATCHDOG2", false},     {"WATCHDOGS", false},   {"", false},
        {"WATCH DOG", false},     {"x·watchdog·y", true},  // U+00B7 n'est ni lettre ni chiffre
        {"éwatchdog", false},     // é est une lettre : un seul mot
        {"watchdog١", false},     // chiffre arabe-indien : un seul mot
        {"ＷATCHDOG", false},     // lettre pleine chasse : pas d'égalité ASCII
        {"ÉTAT  WATCHDOG", true},
    };
    for (const auto& [nom, attendu] : watchdog) {
        EXPECT_EQ(contient_mot(nom, "WATCHDOG"), attendu) << nom;
    }
    const std::vector<std::pair<std::string, bool>> run{
        {"run", true}, {"Run-1", true}, {"API RUN", true}, {"RUNNING", false}, {"RUN2", false},
    };
    for (const auto& [nom, attendu] : run) {
        EXPECT_EQ(contient_mot(nom, "RUN"), attendu) << nom;
    }
}

// The format defaults to an unsigned integer, so a test names one only when the way the word is
// read matters.
WidgetSupervision composant(std::string nom, TypeAdresse type, std::uint16_t adresse, TypeWidget sorte,
                            FormatMot format = FormatMot::EntierNonSigne) {
    WidgetSupervision w;
    w.nom = std::move(nom);
    w.type_adresse = type;
    w.adresse_mw = adresse;
    w.type_widget = std::move(sorte);
    w.format = format;
    return w;
}

BoutonCapteur bouton(Aspect aspect, Comportement comportement) {
    BoutonCapteur b;
    b.aspect = aspect;
    b.comportement = comportement;
    return b;
}

TEST(DescripteursLecture, UnParComposantDansLOrdre) {
    const std::vector<WidgetSupervision> widgets{
        composant("Watchdog_API", TypeAdresse::BitM, 5, VoyantTor{}),
        composant("API RUN", TypeAdresse::MotMW, 20, CadreTexte{}, FormatMot::bit(3)),
        composant("Capteur", TypeAdresse::MotMW, 30, bouton(Aspect::Capteur, Comportement::Monostable),
                  FormatMot::DoubleSigne),
        composant("Marche", TypeAdresse::MotMW, 40, bouton(Aspect::Bouton, Comportement::Bistable), FormatMot::bit(7)),
        composant("Débit", TypeAdresse::MotMW, 50, Consigne{}, FormatMot::Flottant),
    };
    const auto d = descripteurs_lecture(widgets);
    ASSERT_EQ(d.size(), widgets.size());
    // Ignored components keep their descriptor too, so index always equals the position in the
    // input list and can be used to find the component again.
    for (std::size_t i = 0; i < d.size(); ++i) {
        EXPECT_EQ(d[i].index, i);
        EXPECT_EQ(d[i].adresse, widgets[i].adresse_mw);
        EXPECT_EQ(d[i].type_adresse, widgets[i].type_adresse);
    }
    // These flags come from the words in the component's name, whatever its type of address.
    EXPECT_TRUE(d[0].est_watchdog);
    EXPECT_FALSE(d[0].est_run);
    EXPECT_TRUE(d[1].est_run);
    EXPECT_EQ(d[1].format, FormatMot::bit(3));
    // The bit number is taken from the format, here bit(3).
    EXPECT_EQ(d[1].bit, 3);
    // Un bouton se lit comme un mot non signé, quel que soit son format.
    EXPECT_TRUE(d[2].ignore);
    EXPECT_EQ(d[2].format, FormatMot(FormatMot::EntierNonSigne));
    EXPECT_FALSE(d[3].ignore);
    EXPECT_EQ(d[3].format, FormatMot(FormatMot::EntierNonSigne));
    // The bit(7) given to this button is dropped along with its format, so the bit number falls
    // back to 0.
    EXPECT_EQ(d[3].bit, 0);
    EXPECT_EQ(d[4].format, FormatMot(FormatMot::Flottant));
    EXPECT_FALSE(d[4].ignore);
}

TEST(PlanifierLectures, MotsOccupesEtBitsSansDoublon) {
    // Goes through the descriptors as real input would, so these checks cover both steps together.
    const auto plan = [](std::vector<WidgetSupervision> widgets) {
        return planifier_lectures(descripteurs_lecture(widgets));
    };
    EXPECT_EQ(plan({}), PlagesLecture{});
    // Monostable components of both aspects are ignored, so neither the bit nor the word is
    // requested.
    EXPECT_EQ(plan({composant("B", TypeAdresse::BitM, 3, bouton(Aspect::Capteur, Comportement::Monostable)),
                    composant("B2", TypeAdresse::MotMW, 4, bouton(Aspect::Bouton, Comportement::Monostable))}),
              PlagesLecture{});

    // 32 bits à 65534 : deux mots ; à 65535 : aucun.
    EXPECT_EQ(plan({composant("D", TypeAdresse::MotMW, 65534, CadreTexte{}, FormatMot::DoubleSigne)}).plages_mots,
              (std::vector<PlageLecture>{{65534, 2}}));
    // The second word would be at 65536, beyond the address space. The whole value is left out,
    // its first word included, because half of it could not be decoded.
    EXPECT_EQ(plan({composant("D", TypeAdresse::MotMW, 65535, CadreTexte{}, FormatMot::DoubleSigne)}),
              PlagesLecture{});

    // Recouvrements lus une fois ; un bouton bistable est lu ; les bits à part.
    const auto p = plan({
        composant("A", TypeAdresse::MotMW, 10, CadreTexte{}),
        composant("A bis", TypeAdresse::MotMW, 10, VoyantTor{}, FormatMot::bit(2)),
        composant("F", TypeAdresse::MotMW, 11, CadreTexte{}, FormatMot::Flottant),
        composant("S", TypeAdresse::MotMW, 40, bouton(Aspect::Capteur, Comportement::Bistable)),
        composant("M", TypeAdresse::BitM, 10, VoyantTor{}),
        composant("M bis", TypeAdresse::BitM, 10, SymboleAnime{}),
    });
    // Address 10 is requested twice and the float at 11 also takes 12, which gives three words
    // from 10. Address 40 is too far away to join them. The two components on %M10 give a single
    // bit, in its own list.
    EXPECT_EQ(p.plages_mots, (std::vector<PlageLecture>{{10, 3}, {40, 1}}));
    EXPECT_EQ(p.plages_bits, (std::vector<PlageLecture>{{10, 1}}));
}

}  // namespace
}  // namespace sirvane
