// Décodage des mots dans les deux ordres, mise à l'échelle, conversion des
// consignes avec ses arrondis et ses messages.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "es/valeurs.hpp"

using namespace sirvane;

namespace {
// Checks the path from words read to numbers shown, and the way back from a typed setpoint to the
// word to write. Decoding takes one or two words from a TableMots, scaling applies gain and
// offset, and the setpoint conversion undoes that scaling after checking its limits. The last
// tests cover the number text and the word table itself. The infinity and NaN constants here feed
// the cases where a result is not finite.
constexpr double inf = std::numeric_limits<double>::infinity();
const double nan_ = std::numeric_limits<double>::quiet_NaN();
}  // namespace

TEST(Valeurs, DecoderSelonLeFormatEtLOrdreDesMots) {
    // The gaps matter: word 14 is absent, so a 32-bit read at 13 lacks its second half, and
    // nothing can follow 65535.
    const TableMots mots = {{10, 1},      {11, 0},      {12, 0xFFFF}, {13, 0xFFFE}, {20, 0x0000},
                            {21, 0x3FC0}, {30, 0x3FC0}, {31, 0x0000}, {40, 0x8000}, {65535, 7}};
    struct Cas {
        FormatMot format;
        std::uint16_t numero;
        bool poids_fort;
        std::optional<double> attendu;
    };
    // The flag tells whether the first word is the high half. Words 10 and 11 hold 1 and 0, giving
    // 1 when it is false and 1 × 65536 when true. For signed formats the top bit carries the sign:
    // 0xFFFEFFFF is 4294901759 unsigned, and minus 4294967296 gives -65537.
    const std::vector<Cas> cas = {
        {FormatMot::DoubleNonSigne, 10, false, 1.0},
        {FormatMot::DoubleNonSigne, 10, true, 65536.0},
        {FormatMot::EntierNonSigne, 12, false, 65535.0},
        {FormatMot::EntierSigne, 12, false, -1.0},
        {FormatMot::EntierSigne, 40, false, -32768.0},
        {FormatMot::bit(15), 12, false, 1.0},
        {FormatMot::bit(0), 13, false, 0.0},
        {FormatMot::bit(17), 13, false, 1.0},  // bit pris modulo 16
        {FormatMot::DoubleSigne, 12, false, -65537.0},    // 0xFFFE_FFFF
        {FormatMot::DoubleSigne, 12, true, -2.0},         // 0xFFFF_FFFE
        {FormatMot::DoubleNonSigne, 12, false, 4294901759.0},
        {FormatMot::DoubleSigne, 11, false, -65536.0},    // 0xFFFF_0000
        {FormatMot::Flottant, 20, false, 1.5},
        {FormatMot::Flottant, 30, true, 1.5},
        {FormatMot::Flottant, 20, true, static_cast<double>(std::bit_cast<float>(0x00003FC0u))},
        {FormatMot::EntierNonSigne, 14, false, std::nullopt},
        {FormatMot::DoubleSigne, 13, false, std::nullopt},  // second mot (14) absent
        {FormatMot::DoubleSigne, 65535, false, std::nullopt},
        {FormatMot::EntierNonSigne, 65535, false, 7.0},
    };
    for (std::size_t i = 0; i < cas.size(); ++i) {
        const auto& c = cas[i];
        const auto v = valeur_mot(c.format, c.numero, mots, c.poids_fort);
        // Comparing optionals catches both a wrong number and a value returned for an absent word.
        EXPECT_EQ(v, c.attendu) << "cas " << i;
    }
}

TEST(Valeurs, FlottantNonFiniPasseTelQuel) {
    // With the low word first, words 0 and 1 form 0x7F800000, infinity as a 32-bit float, and
    // words 2 and 3 form 0x7FC00001, a NaN.
    const TableMots mots = {{0, 0x0000}, {1, 0x7F80}, {2, 0x0001}, {3, 0x7FC0}};
    EXPECT_EQ(valeur_mot(FormatMot::Flottant, 0, mots, false), inf);
    const auto n = valeur_mot(FormatMot::Flottant, 2, mots, false);
    ASSERT_TRUE(n.has_value());
    // A NaN is not equal even to itself, so an equality check could not be used here.
    EXPECT_TRUE(std::isnan(*n));
}

TEST(Valeurs, CombinerMots) {
    const TableMots mots = {{5, 0x1234}, {6, 0xABCD}, {65535, 1}};
    EXPECT_EQ(combiner_mots(5, mots, false), 0xABCD1234u);
    EXPECT_EQ(combiner_mots(5, mots, true), 0x1234ABCDu);
    EXPECT_EQ(combiner_mots(6, mots, false), std::nullopt);
    // Word 5 is present but word 4 is not: the first half is required as much as the second.
    EXPECT_EQ(combiner_mots(4, mots, false), std::nullopt);
    EXPECT_EQ(combiner_mots(65535, mots, true), std::nullopt);
}

TEST(Valeurs, ValeurAffichee) {
    struct Cas {
        double brute, gain, offset;
        std::uint8_t decimales;
        double valeur;
        std::string texte;
    };
    // The value is raw × gain + offset: 1234 × 0.5 + 10 = 627. Decimals are capped at 6, so 7 and
    // 9 give the same text. Exact ties go to the even digit: 2.5 gives "2" and 3.5 gives "4".
    const std::vector<Cas> cas = {
        {1234, 0.5, 10, 1, 627.0, "627.0"},
        {1234, 0.5, 10, 9, 627.0, "627.000000"},
        {1234, 0.5, 10, 7, 627.0, "627.000000"},
        {1234, 0.5, 10, 0, 627.0, "627"},
        {-5, 1, 0, 2, -5.0, "-5.00"},
        {1, 0.125, 0, 2, 0.125, "0.12"},    // égalité : chiffre pair
        {3, 0.125, 0, 2, 0.375, "0.38"},
        {5, 0.5, 0, 0, 2.5, "2"},
        {7, 0.5, 0, 0, 3.5, "4"},
        {123456789, 1000, 0, 0, 123456789000.0, "123456789000"},  // pas de séparateur de milliers
    };
    for (const auto& c : cas) {
        const auto [v, t] = valeur_affichee(c.brute, c.gain, c.offset, c.decimales);
        // Exact equality holds because these gains and results are exactly representable in
        // binary.
        EXPECT_EQ(v, c.valeur);
        EXPECT_EQ(t, c.texte);
    }
    const auto [v, t] = valeur_affichee(1234, nan_, 0, 1);
    // The number comes back as it is; only the text is replaced by "####".
    EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(t, "####");
    EXPECT_EQ(valeur_affichee(1, inf, 0, 1).second, "####");
    EXPECT_EQ(valeur_affichee(1, inf, 0, 1).first, inf);
    // Raw value and gain are both finite here, but the product overflows to infinity, so the
    // result must be tested and not just the inputs.
    EXPECT_EQ(valeur_affichee(1e308, 10, 0, 1).second, "####");
}

TEST(Valeurs, ConsigneConvertie) {
    struct Cas {
        double valeur, gain, offset;
        FormatMot format;
        std::optional<double> min, max;
        std::uint16_t mot;
    };
    // The raw value is (value - offset) / gain, so (25 - 30) / -0.5 = 10. Ties round away from
    // zero, unlike the display text, which rounds them to even. A negative result is stored in
    // two's complement: -1 becomes 65535. The Flottant case writes the integer 50, not the bits of
    // a float.
    const std::vector<Cas> cas = {
        {20.5, 0.5, 0, FormatMot::EntierNonSigne, {}, {}, 41},
        {1.25, 0.5, 0, FormatMot::EntierNonSigne, {}, {}, 3},      // 2.5 → 3
        {-1.25, 0.5, 0, FormatMot::EntierSigne, {}, {}, 65533},    // -2.5 → -3
        {-1, 1, 0, FormatMot::EntierSigne, {}, {}, 65535},
        {32767, 1, 0, FormatMot::EntierSigne, {}, {}, 32767},
        {-32768, 1, 0, FormatMot::EntierSigne, {}, {}, 32768},
        {65535, 1, 0, FormatMot::DoubleSigne, {}, {}, 65535},      // tout autre format : non signé
        {0.4, 1, 0, FormatMot::EntierNonSigne, {}, {}, 0},
        {-0.4, 1, 0, FormatMot::EntierNonSigne, {}, {}, 0},
        {10, 1, 0, FormatMot::EntierNonSigne, 10.0, 20.0, 10},     // bornes incluses
        {20, 1, 0, FormatMot::EntierNonSigne, 10.0, 20.0, 20},
        {25, -0.5, 30, FormatMot::EntierNonSigne, {}, {}, 10},
        {100, 1, 50, FormatMot::Flottant, {}, {}, 50},
    };
    for (const auto& c : cas) {
        const auto r = valeur_brute_consigne(c.valeur, c.gain, c.offset, c.format, c.min, c.max);
        // The assertion must come before valeur(), which is only meaningful on success.
        ASSERT_TRUE(r.ok()) << c.valeur << " : " << r.erreur();
        EXPECT_EQ(r.valeur(), c.mot) << c.valeur;
    }
}

TEST(Valeurs, ConsigneRefuseeAvecSonMessage) {
    struct Cas {
        double valeur, gain, offset;
        FormatMot format;
        std::optional<double> min, max;
        std::string message;
    };
    const FormatMot ns = FormatMot::EntierNonSigne;
    const FormatMot s = FormatMot::EntierSigne;
    // The order of checks decides the message: finite value, then minimum and maximum, then gain,
    // then range of the word. So 80000 with a maximum of 70000 reports the maximum, although it
    // would not fit the word either. The range applies after rounding: 65535.5 becomes 65536 and
    // is refused. A tiny gain can overflow the division to infinity, which the range check also
    // refuses.
    const std::vector<Cas> cas = {
        {nan_, 0, 0, ns, 0.0, 1.0, "Valeur invalide"},
        {inf, 1, 0, ns, {}, {}, "Valeur invalide"},
        {-inf, 1, 0, ns, {}, {}, "Valeur invalide"},
        {5, 0, 0, ns, 10.0, {}, "La valeur doit être au moins 10"},   // borne avant le gain
        {5, 1, 0, ns, 12.5, {}, "La valeur doit être au moins 12.5"},
        {-1, 1, 0, ns, 0.0000001, {}, "La valeur doit être au moins 0.0000001"},
        {80000, 1, 0, ns, {}, 70000.0, "La valeur doit être au plus 70000"},
        {1, 1, 0, ns, {}, -100.0, "La valeur doit être au plus -100"},
        {1e300, 1, 0, ns, {}, 1e21, "La valeur doit être au plus 1000000000000000000000"},
        {5, 0, 0, ns, {}, {}, "Gain nul : impossible de calculer la valeur à écrire"},
        {5, -0.0, 0, ns, {}, {}, "Gain nul : impossible de calculer la valeur à écrire"},
        {5, inf, 0, ns, {}, {}, "Gain nul : impossible de calculer la valeur à écrire"},
        {5, nan_, 0, ns, {}, {}, "Gain nul : impossible de calculer la valeur à écrire"},
        {-1, 1, 0, ns, {}, {}, "Hors de la plage d'un %MW (valeur brute -1, attendu 0 à 65535)"},
        {65535.5, 1, 0, ns, {}, {}, "Hors de la plage d'un %MW (valeur brute 65536, attendu 0 à 65535)"},
        {32768, 1, 0, s, {}, {}, "Hors de la plage d'un %MW signé (valeur brute 32768)"},
        {-32768.5, 1, 0, s, {}, {}, "Hors de la plage d'un %MW signé (valeur brute -32769)"},
        {1e300, 1e-300, 0, ns, {}, {}, "Hors de la plage d'un %MW (valeur brute inf, attendu 0 à 65535)"},
        {-1e300, 1e-300, 0, s, {}, {}, "Hors de la plage d'un %MW signé (valeur brute -inf)"},
        {1e20, 1, 0, ns, {}, {}, "Hors de la plage d'un %MW (valeur brute 100000000000000000000, attendu 0 à 65535)"},
        // Décalage non fini : la valeur brute n'est pas un nombre, refusée au lieu d'être écrite.
        {5, 1, nan_, ns, {}, {}, "Hors de la plage d'un %MW (valeur brute NaN, attendu 0 à 65535)"},
        {5, 1, inf, s, {}, {}, "Hors de la plage d'un %MW signé (valeur brute -inf)"},
    };
    for (const auto& c : cas) {
        const auto r = valeur_brute_consigne(c.valeur, c.gain, c.offset, c.format, c.min, c.max);
        ASSERT_FALSE(r.ok()) << c.message;
        EXPECT_EQ(r.erreur(), c.message);
    }
}

TEST(Valeurs, TexteDesNombres) {
    struct Cas {
        double v;
        std::string texte;
    };
    // The text has just enough digits to read back as the same double, hence the 17 digits for 0.1
    // + 0.2, and no exponent is used: 1e22 is written out in full.
    const std::vector<Cas> cas = {
        {100, "100"}, {12.5, "12.5"}, {70000, "70000"}, {0.0000001, "0.0000001"}, {0.1, "0.1"},
        {-3.25, "-3.25"}, {0.1 + 0.2, "0.30000000000000004"}, {1e22, "10000000000000000000000"},
        {inf, "inf"}, {-inf, "-inf"}, {0, "0"},
    };
    for (const auto& c : cas) EXPECT_EQ(texte_nombre(c.v), c.texte);
}

// La table des mots lus s'emploie comme un std::map, dans quelque ordre que
// les valeurs arrivent.
TEST(TableMots, CommeUneTableTrieeQuelQueSoitLOrdre) {
    TableMots table;
    table[20] = 2;
    table[5] = 1;
    table[65535] = 3;
    table[10] = 4;
    // Assigning to an address already present replaces its value and adds no second entry.
    table[5] = 9;
    EXPECT_EQ(table, (TableMots{{5, 9}, {10, 4}, {20, 2}, {65535, 3}}));
    // 11 falls between the stored 10 and 20; the search must not return the next higher entry.
    EXPECT_EQ(table.find(11), table.end());
    EXPECT_EQ(table.at(65535), 3);
    // Reading with at() throws on an absent address, where operator[] would create it.
    EXPECT_THROW((void)table.at(0), std::out_of_range);
    // The list constructor keeps the first of two equal addresses, while operator[] above
    // overwrites. The extra parentheses stop the macro from splitting its arguments at the commas
    // inside the braces.
    EXPECT_EQ((TableMots{{7, 1}, {7, 2}}).at(7), 1) << "à adresse répétée, la première reste";
}
