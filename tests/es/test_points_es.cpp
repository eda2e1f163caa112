// Points d'E/S : adresse trouvée dans un texte, symboles, bases de recopie,
// préséance, borne 65535 et rangement.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "es/points_es.hpp"

using namespace sirvane;

// Checks how an I/O address is found in free text, how it becomes a sort key, and how the list of
// points is built from a Machine. The first two tests run tables of inputs; the later ones build a
// Machine through machine_avec and compare the returned points, order included. A point comes
// either from a symbol that mentions an I/O address or from a copy base, and the tests state which
// source wins.
TEST(PointsEs, NormaliserUneAdresseDansUnTexte) {
    struct Cas {
        std::string texte;
        std::optional<std::string> attendu;
    };
    // A malformed candidate is skipped and the search goes on: "%I.1 %q3.4" gives "%Q3.4". A
    // number above 4294967295 ends it instead, even with a valid "%I0.1" further on.
    const std::vector<Cas> cas = {
        {"Capteur niveau %i0.07", "%I0.7"},
        {"Sortie %Q0.2 (pompe)", "%Q0.2"},
        {"%I00.03", "%I0.3"},
        {"%Q1.12abc", "%Q1.12"},
        {"%IX0.1 puis %I2.5", "%I2.5"},
        {"%I.1 %q3.4", "%Q3.4"},
        {"%I0. %I0.1", "%I0.1"},
        {"100% %I1.2", "%I1.2"},
        {"%M5 %IW0.1", std::nullopt},
        {"%I4294967295.4294967295", "%I4294967295.4294967295"},
        {"%I4294967296.1 %I0.1", std::nullopt},  // trop grand : la recherche s'arrête
        {"%I0.99999999999", std::nullopt},
        {"", std::nullopt},
        {"%", std::nullopt},
        {"%I0", std::nullopt},
        {"I0.1", std::nullopt},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(normaliser_adresse_es(c.texte), c.attendu) << c.texte;
    }
}

TEST(PointsEs, CleDeRangement) {
    struct Cas {
        std::string nom;
        CleAdresseEs cle;
    };
    // The key is output flag, number before the dot, number after it. A part that cannot be read
    // counts as 0 without spoiling the other: "%I99999999999.1" keeps bit 1, and "%I1.2.3" keeps 1
    // but gets bit 0.
    const std::vector<Cas> cas = {
        {"%I0.3", {false, 0, 3}},  {"%Q1.12", {true, 1, 12}}, {"%I+2.+5", {false, 2, 5}},
        {"%Ix.3", {false, 0, 3}},  {"%Q7", {true, 0, 0}},     {"%Q", {true, 0, 0}},
        {"", {false, 0, 0}},       {"%I1.2.3", {false, 1, 0}}, {"%I99999999999.1", {false, 0, 1}},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(analyser_adresse_es(c.nom), c.cle) << c.nom;
    }
}

namespace {
// An omitted base stays nullopt, which differs from base 0: the latter is a real base starting at
// bit 0.
Machine machine_avec(std::vector<Symbole> symboles, std::optional<std::uint16_t> recopie_i = {},
                     std::optional<std::uint16_t> recopie_q = {}) {
    Machine m;
    m.nom = "Système";
    m.symboles = std::move(symboles);
    m.recopie_i = recopie_i;
    m.recopie_q = recopie_q;
    return m;
}
}  // namespace

TEST(PointsEs, PointsDesSymboles) {
    const auto points = points_es(machine_avec({
        {"%M5", "Capteur niveau %i0.07", ""},
        {"%M6", "Pompe", "Sortie %Q0.2 (pompe)"},
        {"%MW7", "Pompe", "Sortie %Q0.3 (pompe)"},   // adresse mot : pas de point
        {"xyz", "%I0.4", ""},                        // adresse illisible : pas de point
        {"%M8", "%I0.1", ""},
        {"%M9", "doublon %I0.1", ""},                // le premier symbole gagne
        {"%M10", "Rien", "ni ici"},
        {"%M11", "%I0.10", ""},
        {"%M12", "%I1.0", ""},
        {"%M13", "%I0.9", ""},
    }));
    // Bits sort as numbers, so 9 comes before 10 where a text sort would reverse them.
    const std::vector<PointEs> attendu = {
        {"%I0.1", 8, false}, {"%I0.7", 5, false},  {"%I0.9", 13, false},
        {"%I0.10", 11, false}, {"%I1.0", 12, false}, {"%Q0.2", 6, false},
    };
    EXPECT_EQ(points, attendu);
}

TEST(PointsEs, BasesDeRecopieEtPreseance) {
    const auto points = points_es(machine_avec({{"%M40", "%I0.3", ""}, {"%M41", "%Q0.20", ""}}, 0, 100));
    // %I0.3 replaces a generated input and adds nothing; %Q0.20 lies beyond the 16 generated
    // outputs and adds one. The size must hold before the loops index the list.
    ASSERT_EQ(points.size(), 24u + 16u + 1u);
    for (std::uint16_t i = 0; i < 24; ++i) {
        const auto& p = points[i];
        EXPECT_EQ(p.nom, "%I0." + std::to_string(i));
        if (i == 3) {
            EXPECT_EQ(p, (PointEs{"%I0.3", 40, false}));  // le symbole garde la préséance
        } else {
            EXPECT_EQ(p, (PointEs{p.nom, i, true}));
        }
    }
    for (std::uint16_t i = 0; i < 16; ++i) {
        EXPECT_EQ(points[24 + i], (PointEs{"%Q0." + std::to_string(i), static_cast<std::uint16_t>(100 + i), true}));
    }
    EXPECT_EQ(points.back(), (PointEs{"%Q0.20", 41, false}));  // toute sortie après toute entrée
}

TEST(PointsEs, BorneDuDernierBit) {
    // From 65530 to 65535 there are 6 bits, so the list stops at %Q0.5 instead of wrapping round
    // to bit 0.
    const auto q = points_es(machine_avec({}, std::nullopt, 65530));
    ASSERT_EQ(q.size(), 6u);
    EXPECT_EQ(q.front(), (PointEs{"%Q0.0", 65530, true}));
    EXPECT_EQ(q.back(), (PointEs{"%Q0.5", 65535, true}));

    const auto i = points_es(machine_avec({}, 65535));
    ASSERT_EQ(i.size(), 1u);
    EXPECT_EQ(i.front(), (PointEs{"%I0.0", 65535, true}));
}

TEST(PointsEs, SystemeSansRien) {
    EXPECT_TRUE(points_es(machine_avec({})).empty());
    // Neither half is enough alone: the first symbol has an I/O address but is a word, the second
    // is a bit but names no I/O address.
    EXPECT_TRUE(points_es(machine_avec({{"%MW1", "%I0.1", ""}, {"%M1", "Marche", ""}})).empty());
}
