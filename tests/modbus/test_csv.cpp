// Règles des champs et des lignes CSV.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modbus/csv.hpp"

namespace sirvane {
namespace {

struct CasChamp {
    const char* nom;
    std::string texte;
    std::string attendu;
};

// A semicolon, a double quote or a line feed triggers the quoting, and inner quotes are doubled. A
// lone carriage return, a tab or a comma does not, so "12,5" stays as it is.
TEST(ChampCsv, GuillemetsSeulementQuandIlLeFaut) {
    const std::vector<CasChamp> cas{
        {"point-virgule", "a;b", "\"a;b\""},
        {"guillemets doublés", "12 \"bar\"", "\"12 \"\"bar\"\"\""},
        {"saut de ligne gardé", "l1\nl2", "\"l1\nl2\""},
        {"guillemet seul", "\"", "\"\"\"\""},
        {"vide", "", ""},
        {"retour chariot seul", "a\rb", "a\rb"},
        {"tabulation", "a\tb", "a\tb"},
        {"virgule", "12,5", "12,5"},
        {"accents", "Système ⚠️", "Système ⚠️"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(champ_csv(c.texte), c.attendu) << c.nom;
    }
}

// Separators go between fields only, so three fields give two semicolons. Fields are quoted before
// they are joined: a semicolon inside "a;b" cannot be mistaken for a separator.
TEST(LigneCsv, ChampsJointsSansSeparateurAuxBouts) {
    EXPECT_EQ(ligne_csv({"Système", "x", ""}), "Système;x;");
    EXPECT_EQ(ligne_csv({}), "");
    EXPECT_EQ(ligne_csv({""}), "");
    EXPECT_EQ(ligne_csv({"a;b", "c\"d", "e"}), "\"a;b\";\"c\"\"d\";e");
}

}  // namespace
}  // namespace sirvane
