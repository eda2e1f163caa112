// Grammaire des adresses : chaque forme, la règle des nombres, le texte écrit
// et les mots occupés.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "es/adresses.hpp"

using namespace sirvane;

namespace {
// The default format is the one a bare %MW text must parse to, so a case names a format only when
// its letter or bit suffix changes it.
AdresseAutomate mot(std::uint16_t n, FormatMot f = FormatMot::EntierNonSigne) {
    return {TypeAdresse::MotMW, n, f};
}
// A bit has no word format of its own; the expected value is still EntierNonSigne, which parsing
// %M must give.
AdresseAutomate bit_m(std::uint16_t n) { return {TypeAdresse::BitM, n, FormatMot::EntierNonSigne}; }
}  // namespace

TEST(Adresses, AnalyserLesFormesValides) {
    struct Cas {
        std::string texte;
        AdresseAutomate attendu;
    };
    // Case, outer blanks, a plus sign and leading zeros do not change the result: X015 is decimal
    // 15, not octal 13. %MD65535 parses even though a second word would be 65536; mots_occupes
    // reports that with an empty list.
    const std::vector<Cas> cas = {
        {"%MW12", mot(12)},
        {" %mw12:x3 ", mot(12, FormatMot::bit(3))},
        {"%MD100", mot(100, FormatMot::DoubleSigne)},
        {"%MF20", mot(20, FormatMot::Flottant)},
        {"%M7", bit_m(7)},
        {"%MW+5", mot(5)},
        {"%MW005", mot(5)},
        {"%MW1:X015", mot(1, FormatMot::bit(15))},
        {"%MW1:X+15", mot(1, FormatMot::bit(15))},
        {"%MW1:X007", mot(1, FormatMot::bit(7))},
        {"%MW65535", mot(65535)},
        {"%M65535", bit_m(65535)},
        {"%MD65535", mot(65535, FormatMot::DoubleSigne)},
        {"\t%M3\n", bit_m(3)},
        {"\xC2\xA0%mf0\xE3\x80\x80", mot(0, FormatMot::Flottant)},  // blancs Unicode autour
        {"%md7", mot(7, FormatMot::DoubleSigne)},
    };
    for (const auto& c : cas) {
        const auto a = analyser_adresse(c.texte);
        // ASSERT ends the test here, because reading *a from an empty optional would be undefined.
        ASSERT_TRUE(a.has_value()) << c.texte;
        EXPECT_EQ(*a, c.attendu) << c.texte;
    }
}

TEST(Adresses, AnalyserLesTextesRefuses) {
    // Several texts sit just past a limit: 65536 for the number, X16 for the bit. X256 would pass
    // as bit 0 if it were cut to eight bits before the range check. Blanks are refused inside the
    // address, and a bit suffix is refused after %M.
    const std::vector<std::string> refuses = {
        "%MW65536", "%MW-1", "%MW 5", "%MW", "%M", "%MW:X3", "%MW5:X", "%MW5:X16", "%MW5:X1:X2",
        "%M5:X3", "%MX3", "MW5", "%I0.1", "%Q0.2", "", "   ", "%", "%MW+", "%MW-", "%MW++5",
        "%MW5.0", "%MW1:X256", "%MW99999999999", "%MD", "%MF+", "%\xEF\xBD\x8D" "W5",  // m pleine chasse
        "%MW5 :X1", "%MW\xFF", "%S0", "%IW3",
    };
    for (const auto& t : refuses) {
        EXPECT_FALSE(analyser_adresse(t).has_value()) << t;
    }
}

TEST(Adresses, TexteEtRelecture) {
    struct Cas {
        TypeAdresse type;
        FormatMot format;
        std::uint16_t numero;
        std::string texte;
        FormatMot relu;  // le texte ne porte pas le signe
    };
    // With BitM the format is ignored: Flottant still writes %M4, which reads back as
    // EntierNonSigne.
    const std::vector<Cas> cas = {
        {TypeAdresse::BitM, FormatMot::Flottant, 4, "%M4", FormatMot::EntierNonSigne},
        {TypeAdresse::MotMW, FormatMot::EntierNonSigne, 0, "%MW0", FormatMot::EntierNonSigne},
        {TypeAdresse::MotMW, FormatMot::EntierSigne, 65535, "%MW65535", FormatMot::EntierNonSigne},
        {TypeAdresse::MotMW, FormatMot::DoubleNonSigne, 10, "%MD10", FormatMot::DoubleSigne},
        {TypeAdresse::MotMW, FormatMot::DoubleSigne, 10, "%MD10", FormatMot::DoubleSigne},
        {TypeAdresse::MotMW, FormatMot::Flottant, 20, "%MF20", FormatMot::Flottant},
        {TypeAdresse::MotMW, FormatMot::bit(15), 7, "%MW7:X15", FormatMot::bit(15)},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(texte_adresse(c.type, c.format, c.numero), c.texte);
        const auto a = analyser_adresse(c.texte);
        ASSERT_TRUE(a.has_value()) << c.texte;
        // The parentheses keep the macro from splitting the braces at their commas. The number
        // comes before the format here, unlike in texte_adresse.
        EXPECT_EQ(*a, (AdresseAutomate{c.type, c.numero, c.relu})) << c.texte;
    }
}

TEST(Adresses, MotsOccupes) {
    using V = std::vector<std::uint16_t>;
    EXPECT_EQ(mots_occupes(FormatMot::EntierNonSigne, 65535), (V{65535}));
    EXPECT_EQ(mots_occupes(FormatMot::EntierSigne, 3), (V{3}));
    EXPECT_EQ(mots_occupes(FormatMot::bit(4), 3), (V{3}));
    EXPECT_EQ(mots_occupes(FormatMot::DoubleNonSigne, 10), (V{10, 11}));
    // 65534 is the last start that leaves room for two words.
    EXPECT_EQ(mots_occupes(FormatMot::DoubleSigne, 65534), (V{65534, 65535}));
    // The second word would be 65536, so the list is empty rather than partial or wrapped to 0.
    EXPECT_EQ(mots_occupes(FormatMot::Flottant, 65535), V{});
    EXPECT_EQ(mots_occupes(FormatMot::DoubleSigne, 65535), V{});
}
