// Outil Unicode : blancs hors ASCII, minuscules accentuées, découpage en mots,
// et aucun plantage sur de l'UTF-8 invalide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "es/unicode.hpp"

using namespace sirvane;

TEST(Unicode, RognerLesBlancsUnicode) {
    struct Cas {
        std::string entree;
        std::string attendu;
    };
    const std::vector<Cas> cas = {
        {"", ""},
        {" \t\r\n", ""},
        {"\t%M3\n", "%M3"},
        {"\xC2\xA0" "abc" "\xC2\xA0", "abc"},              // espace insécable
        {"\xE3\x80\x80" "x y" "\xE2\x80\x83", "x y"},      // U+3000, U+2003 ; le blanc intérieur reste
        {"\xE2\x80\xA8" "a" "\xC2\x85", "a"},              // U+2028, U+0085
        {"\xE2\x80\x8B" "a", "\xE2\x80\x8B" "a"},          // U+200B n'est pas White_Space
        {"\xFF a \xFE", "\xFF a \xFE"},                    // octets invalides : ni blancs, gardés
        {" \xFF ", "\xFF"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(rogner(c.entree), c.attendu) << c.entree;
    }
}

TEST(Unicode, Minuscules) {
    struct Cas {
        std::string entree;
        std::string attendu;
    };
    const std::vector<Cas> cas = {
        {"POMPE_1 %MW10", "pompe_1 %mw10"},
        {"ÉTAT Vanne À BILLE", "état vanne à bille"},
        {"ÇA ŒUVRE", "ça œuvre"},
        {"ΟΔΟΣ Σ", "οδος σ"},                    // sigma final en fin de mot seulement
        {"İ", "i\xCC\x87"},
        {"Ｍ", "ｍ"},                             // lettre pleine chasse
        {"A\xFF" "B\xC3", "a\xFF" "b\xC3"},      // octets invalides recopiés
    };
    for (const auto& c : cas) {
        EXPECT_EQ(minuscules(c.entree), c.attendu) << c.entree;
    }
}

TEST(Unicode, DecouperEnMots) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(decouper_mots("Watchdog_API"), (V{"Watchdog", "API"}));
    EXPECT_EQ(decouper_mots("API RUN"), (V{"API", "RUN"}));
    EXPECT_EQ(decouper_mots("Run-1"), (V{"Run", "1"}));
    EXPECT_EQ(decouper_mots("a--b"), (V{"a", "", "b"}));
    EXPECT_EQ(decouper_mots(""), (V{""}));
    EXPECT_EQ(decouper_mots("-"), (V{"", ""}));
    // Lettres et chiffres d'autres écritures restent dans le mot.
    EXPECT_EQ(decouper_mots("RUNé"), (V{"RUNé"}));
    EXPECT_EQ(decouper_mots("moteur٣ Ⅻ"), (V{"moteur٣", "Ⅻ"}));
    // Un octet invalide sépare, sans planter.
    EXPECT_EQ(decouper_mots("RUN\xFFX"), (V{"RUN", "X"}));
    EXPECT_EQ(decouper_mots("\xE2\x82"), (V{"", "", ""}));
}

TEST(Unicode, UnitesDuTexte) {
    const auto u = unites_texte("a\xC3\xA9\xFF" "1");
    ASSERT_EQ(u.size(), 4u);
    EXPECT_EQ(u[0].code, U'a');
    EXPECT_TRUE(u[0].alphanumerique);
    EXPECT_EQ(u[1].code, U'é');
    EXPECT_EQ(u[1].longueur, 2u);
    EXPECT_TRUE(u[1].alphanumerique);
    EXPECT_FALSE(u[2].valide);
    EXPECT_FALSE(u[2].alphanumerique);
    EXPECT_EQ(u[2].longueur, 1u);
    EXPECT_EQ(u[3].debut, 4u);
    // Surrogat encodé (interdit en UTF-8) : trois octets invalides.
    EXPECT_EQ(unites_texte("\xED\xA0\x80").size(), 3u);
}
