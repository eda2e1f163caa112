// Libellé, ligne de liste, filtres et ordre des symboles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "es/textes_symboles.hpp"
#include "es/unicode.hpp"

using namespace sirvane;

// Checks how a symbol is shown, searched, filtered by address kind and sorted. The label falls
// back from name to comment to address, and the list line is built around that label. The search
// test lowers the typed text with minuscules before calling the filter, and the sort test passes
// ordre_symboles to a standard sort, so it must be a strict ordering.
TEST(TextesSymboles, LibelleEtLigne) {
    struct Cas {
        Symbole symbole;
        std::string libelle;
        std::string ligne;
    };
    // The comment appears in parentheses only when the name already serves as label. The label is
    // trimmed but the address is not: " %M1 " keeps its trailing space, then come two separating
    // spaces and the trimmed "%M1".
    const std::vector<Cas> cas = {
        {{"%M3", "", "Marche"}, "Marche", "%M3  Marche"},
        {{"%MW4", "Pompe", "Pompe principale"}, "Pompe", "%MW4  Pompe  (Pompe principale)"},
        {{"%MW4", "   ", "Vanne"}, "Vanne", "%MW4  Vanne"},                   // nom blanc : vide
        {{"%MW4", " Pompe\t", " Pompe principale "}, "Pompe", "%MW4  Pompe  (Pompe principale)"},
        {{" %M1 ", "", "\xC2\xA0"}, "%M1", " %M1   %M1"},                     // adresse gardée telle quelle
        {{"", " ", ""}, "", "  "},
        {{"%M2", "Arrêt", ""}, "Arrêt", "%M2  Arrêt"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(libelle_symbole(c.symbole), c.libelle);
        EXPECT_EQ(texte_symbole(c.symbole), c.ligne);
    }
}

TEST(TextesSymboles, FiltreDeRecherche) {
    const Symbole pompe{"%MW10", "POMPE_1", "Débit ÉLEVÉ"};
    struct Cas {
        std::string recherche;  // tapée par l'utilisateur, mise en minuscules comme le fait l'appelant
        bool trouve;
    };
    // "%mw10  pompe" and "élevé)" match across separators, so the text searched is laid out like
    // the list line. Case is ignored but accents count: "debit" does not find "Débit".
    const std::vector<Cas> cas = {
        {"", true},        {"pompe", true},       {"POMPE", true}, {"%mw10", true},
        {"débit", true},   {"ÉLEVÉ", true},       {"élevé)", true}, {"pompe_2", false},
        {"debit", false},  {"%mw10  pompe", true}, {"vanne", false},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(filtre_recherche_symbole(minuscules(c.recherche), pompe), c.trouve) << c.recherche;
    }
}

TEST(TextesSymboles, FiltreParSorteDAdresse) {
    struct Cas {
        std::string adresse;
        bool tous, sans_32_bits, mot_seul;
    };
    // Unreadable and I/O addresses fail under every setting. " %mw7 " passes, so blanks and case
    // do not matter.
    const std::vector<Cas> cas = {
        {"%MW5", true, true, true},      {"%M5", true, true, false},
        {"%MD5", true, false, false},    {"%MF5", true, false, false},
        {"%MW5:X2", true, false, false}, {"%I0.1", false, false, false},
        {"xyz", false, false, false},    {" %mw7 ", true, true, true},
    };
    for (const auto& c : cas) {
        const Symbole s{c.adresse, "n", ""};
        EXPECT_EQ(filtre_type_symbole(false, false, s), c.tous) << c.adresse;
        EXPECT_EQ(filtre_type_symbole(false, true, s), c.sans_32_bits) << c.adresse;
        EXPECT_EQ(filtre_type_symbole(true, false, s), c.mot_seul) << c.adresse;
        // With both flags set, the word-only rule decides, being the stricter one.
        EXPECT_EQ(filtre_type_symbole(true, true, s), c.mot_seul) << c.adresse;
    }
}

TEST(TextesSymboles, Ordre) {
    auto trier = [](std::vector<std::string> adresses) {
        std::vector<Symbole> s;
        for (auto& a : adresses) s.push_back({a, "", ""});
        // A stable sort keeps symbols that compare equal in their input order.
        std::stable_sort(s.begin(), s.end(), ordre_symboles);
        std::vector<std::string> r;
        for (auto& x : s) r.push_back(x.adresse);
        return r;
    };
    using V = std::vector<std::string>;
    // %M bits come before words whatever their number, hence %M10 ahead of %MW2. Then the word
    // number decides, a whole word precedes its bits, and the text settles ties: %MD10 before
    // %MW10.
    EXPECT_EQ(trier({"%MW2", "%M10", "%MW10:X1", "%MW10", "%MD10", "xyz"}),
              (V{"%M10", "%MW2", "%MD10", "%MW10", "%MW10:X1", "xyz"}));
    // Bits of one word are ordered as text, so X10 precedes X2.
    EXPECT_EQ(trier({"%MW10:X2", "%MW10:X10", "%MF10", "%M2", "%M10", "%M1"}),
              (V{"%M1", "%M2", "%M10", "%MF10", "%MW10:X10", "%MW10:X2"}));
    // Les adresses illisibles se rangent au mot 65535, avant les bits de ce mot.
    EXPECT_EQ(trier({"%MW65535:X0", "abc", "%MW65535", "%M65535", "ab"}),
              (V{"%M65535", "%MW65535", "ab", "abc", "%MW65535:X0"}));
    // Même clé et même texte : ni l'un ni l'autre ne passe devant.
    const Symbole a{"%MW1", "a", ""}, b{"%MW1", "b", ""};
    // The names differ but play no part in the order.
    EXPECT_FALSE(ordre_symboles(a, b));
    EXPECT_FALSE(ordre_symboles(b, a));
    // Octets comparés sans signe : un caractère accentué vient après l'ASCII.
    EXPECT_TRUE(ordre_symboles({"zz", "", ""}, {"é", "", ""}));
}
