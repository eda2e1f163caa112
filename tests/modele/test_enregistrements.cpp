// Valeurs par défaut des enregistrements : celles que prend un champ absent.
#include <gtest/gtest.h>

#include "modele/modele.hpp"

using namespace sirvane;

// Checks the defaults of a new component and how word formats compare, since reading relies on
// both.
TEST(Enregistrements, ComposantNeufSansValeurVivante) {
    WidgetSupervision w;
    EXPECT_EQ(w.type_adresse, TypeAdresse::MotMW);
    EXPECT_EQ(w.format, FormatMot::EntierNonSigne);
    EXPECT_FALSE(w.valeur_courante.has_value());
    EXPECT_EQ(w.valeur_brute, 0);
    EXPECT_EQ(w.type_widget.index(), 0u);
}

// The bit number takes part in equality, and bit 0 stays distinct from the unsigned integer
// format.
TEST(Enregistrements, FormatBitPorteSonNumero) {
    EXPECT_EQ(FormatMot::bit(3), FormatMot::bit(3));
    EXPECT_NE(FormatMot::bit(3), FormatMot::bit(4));
    EXPECT_NE(FormatMot::bit(0), FormatMot(FormatMot::EntierNonSigne));
    EXPECT_TRUE(FormatMot(FormatMot::Flottant).est_double_mot());
}
