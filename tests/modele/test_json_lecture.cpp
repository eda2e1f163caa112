// Lecture du projet en JSON : valeurs par défaut, clés inconnues, formes des
// énumérations, forme positionnelle, largeur des flottants, et la table des
// textes d'erreur avec leur position.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "modele/json.hpp"

using namespace sirvane;

namespace {

// Un composant minimal valide, et un projet d'un système qui le contient.
const std::string composant_min =
    R"({"nom":"a","adresse_mw":1,"pos_x":1,"pos_y":2,"type_widget":{"VoyantTor":{}}})";

// Splices the given text between the brackets of "widgets", so the caller supplies complete JSON
// objects and the commas between them; an empty string gives a system with no component.
std::string projet_avec(const std::string& widgets) {
    return R"([{"nom":"m","ip":"127.0.0.1","widgets":[)" + widgets + "]}]";
}

// Reads a component that must be accepted. Because the function returns a value, the fatal ASSERT
// macros, which leave with a bare return, cannot be used here; a refusal is recorded by EXPECT and
// a default component is returned, so later checks in the caller still run and may add failures of
// their own.
WidgetSupervision widget_ok(const std::string& texte) {
    auto r = lire_widget(texte);
    // The message holds both the text read and the refusal. The conditional keeps erreur() from
    // being called on a successful result.
    EXPECT_TRUE(r.ok()) << texte << "\n" << (r.ok() ? "" : r.erreur());
    return r.ok() ? r.valeur() : WidgetSupervision{};
}

// Counterpart of widget_ok for a whole project, which must hold exactly one system: an empty list,
// or a list of two, is recorded as a failure and replaced by a default Machine.
Machine machine_ok(const std::string& texte) {
    auto r = lire_liste_machines(texte);
    EXPECT_TRUE(r.ok()) << texte << "\n" << (r.ok() ? "" : r.erreur());
    // The order matters: r.ok() is tested first, so size() is not asked of a result that carries
    // an error.
    if (!r.ok() || r->size() != 1) {
        ADD_FAILURE() << "un système attendu";
        return Machine{};
    }
    // The system is returned by value, since r and the list inside it end with this function.
    return r->front();
}

}  // namespace

TEST(LectureJson, ProjetVide) {
    // Blank bytes are allowed before, inside and after the root value. The table further down has
    // the opposite case, where "[] x" is refused because something other than blanks follows.
    const auto r = lire_liste_machines(" [ ]\r\n\t");
    ASSERT_TRUE(r.ok()) << r.erreur();
    EXPECT_TRUE(r->empty());
}

// Un ancien fichier sans `port`, `unit_id`, `format`, `es`, `alarme` s'ouvre
// avec les valeurs par défaut.
TEST(LectureJson, ChampsAbsentsPrennentLeurDefaut) {
    const Machine m = machine_ok(projet_avec(composant_min));
    EXPECT_EQ(m.port, 502);
    EXPECT_EQ(m.unit_id, 255);
    EXPECT_FALSE(m.mots_poids_fort_en_premier);
    EXPECT_TRUE(m.symboles.empty());
    // These three are optionals, so the condition tests presence and not content: a copy index of
    // 0 that had been read would make the check fail just as 16 would.
    EXPECT_FALSE(m.recopie_i || m.recopie_q || m.image_fond);
    // A fatal check, because the next line takes element 0 without a bounds test.
    ASSERT_EQ(m.widgets.size(), 1u);
    const auto& w = m.widgets[0];
    // The minimal component does not name its address type either, so this value comes from the
    // default and not from the text.
    EXPECT_EQ(w.type_adresse, TypeAdresse::MotMW);
    EXPECT_EQ(w.taille, 1.0f);
    EXPECT_EQ(w.format, FormatMot::EntierNonSigne);
    EXPECT_FALSE(w.es.has_value());
    EXPECT_EQ(std::get<VoyantTor>(w.type_widget), VoyantTor{});
    // The two live values, this one and valeur_brute, have no place in the minimal text and must
    // start out empty and at zero.
    EXPECT_FALSE(w.valeur_courante.has_value());
    EXPECT_EQ(w.valeur_brute, 0);

    // Réglages vides : les valeurs par défaut de chaque sorte.
    const auto k = widget_ok(R"({"nom":"k","adresse_mw":1,"pos_x":1,"pos_y":2,"type_widget":{"Consigne":{}}})");
    EXPECT_EQ(std::get<Consigne>(k.type_widget), Consigne{});
    // The comparison above would hold whatever the defaults were, since both sides take them from
    // the same type. This line pins one of them to actual numbers, so changing the default colour
    // is noticed.
    EXPECT_EQ(std::get<Consigne>(k.type_widget).couleur_texte, (Couleur{255, 200, 60}));
    const auto s = widget_ok(
        R"({"nom":"s","adresse_mw":1,"pos_x":1,"pos_y":2,"type_widget":{"SymboleAnime":{"forme":"Vanne"}}})");
    // The expected value starts from the defaults and changes just the shape, so the comparison
    // covers all the settings the text leaves out, in one step.
    SymboleAnime sa;
    sa.forme = Forme::Vanne;
    EXPECT_EQ(std::get<SymboleAnime>(s.type_widget), sa);
}

// Clés inconnues ignorées avec leur valeur, imbriquée ou non, même quand
// c'est un champ d'une autre sorte ; la casse compte.
TEST(LectureJson, ClesInconnuesIgnorees) {
    // The unknown values are chosen to mislead a careless skip: "c" holds a closing brace inside a
    // string, which must not end the object, and "zoom" holds nested empty arrays. "gain" and
    // "unite" are real keys of CadreTexte but foreign to VoyantTor.
    const std::string t = R"([{"version":{"a":[1,{"b":null}],"c":"}"},"nom":"m","Nom":"M","ip":"x",)"
                          R"("widgets":[{"nom":"v","adresse_mw":3,"pos_x":1,"pos_y":2,"zoom":[[[]]],)"
                          R"("type_widget":{"VoyantTor":{"gain":2.5,"unite":"V","alarme":true}}}],"fin":true}])";
    const Machine m = machine_ok(t);
    // Shows that "Nom" neither replaced the value "m" nor counted as a second "nom", which would
    // have been refused as a duplicate field.
    EXPECT_EQ(m.nom, "m");
    const auto& v = std::get<VoyantTor>(m.widgets.at(0).type_widget);
    // The key "alarme" comes after the two foreign ones, so finding it true shows that reading
    // resumed at the right place once they were skipped.
    EXPECT_TRUE(v.alarme);
    // Réécrit sans les clés étrangères.
    const std::string ecrit = ecrire_projet({m});
    // The search covers the whole written project, so a skipped key must not come back at any
    // level. "gain" stood inside the component settings and "version" at the level of the system.
    EXPECT_EQ(ecrit.find("gain"), std::string::npos);
    EXPECT_EQ(ecrit.find("version"), std::string::npos);

    // Une valeur inconnue très profonde est refusée au-delà de 128 niveaux,
    // sur le crochet de trop (le 128e du tableau, sous l'objet du composant).
    const std::string profond = std::string(200000, '[') + std::string(200000, ']');
    // substr(1) drops the opening brace of the minimal component so its fields can follow the
    // unknown key. The result is a complete, balanced component, which leaves depth as the sole
    // ground for refusal.
    const auto w = lire_widget(R"({"x":)" + profond + "," + composant_min.substr(1));
    ASSERT_FALSE(w.ok());
    // The prefix {"x": takes 5 bytes and its brace is level 1. Bracket number n is then level n +
    // 1 at column 5 + n, so the 128th bracket is level 129, at column 133.
    EXPECT_EQ(w.erreur(), "recursion limit exceeded at line 1 column 133");
}

// A variant without data may be written as a bare string or as an object with one key whose value
// is null; a bit number needs the object form, with the number as the value.
TEST(LectureJson, FormesDesEnumerations) {
    // One row tests two fields at once. The two strings are raw JSON fragments, with their own
    // quotes or braces, pasted in as values; the last two members are what they must become.
    struct Cas {
        const char* type_adresse;
        const char* format;
        TypeAdresse ta;
        FormatMot f;
    };
    const Cas cas[] = {
        {R"("BitM")", R"("Flottant")", TypeAdresse::BitM, FormatMot::Flottant},
        {R"({"BitM":null})", R"({"DoubleSigne":null})", TypeAdresse::BitM, FormatMot::DoubleSigne},
        {R"({ "MotMW" : null })", R"({"Bit":3})", TypeAdresse::MotMW, FormatMot::bit(3)},
        // Un numéro de bit hors 0..15 est gardé tel quel.
        {R"("MotMW")", R"({"Bit":20})", TypeAdresse::MotMW, FormatMot::bit(20)},
    };
    for (const auto& c : cas) {
        // The format fragment differs from row to row, so it is enough to tell which row failed.
        SCOPED_TRACE(c.format);
        const auto w = widget_ok(std::string(R"({"nom":"a","type_adresse":)") + c.type_adresse +
                                 R"(,"adresse_mw":1,"pos_x":1,"pos_y":2,"format":)" + c.format +
                                 R"(,"type_widget":{"VoyantTor":{}}})");
        EXPECT_EQ(w.type_adresse, c.ta);
        EXPECT_EQ(w.format, c.f);
    }
}

// Covers optional fields in two directions: null and a missing key must read the same, and an
// empty optional must be written as an explicit null.
TEST(LectureJson, FacultatifsNullOuAbsents) {
    const std::string avec_null =
        R"({"nom":"c","adresse_mw":1,"pos_x":1,"pos_y":2,"es":null,)"
        R"("type_widget":{"CadreTexte":{"unite":"V","alarme_basse":-1,"alarme_haute":null}}})";
    const auto w = widget_ok(avec_null);
    const auto& c = std::get<CadreTexte>(w.type_widget);
    // Comparing an optional with a plain number is false when the optional is empty, so this
    // checks presence and value together. The text has the integer -1, accepted in a
    // floating-point field.
    EXPECT_EQ(c.alarme_basse, -1.0);
    EXPECT_FALSE(c.alarme_haute.has_value());
    EXPECT_FALSE(w.es.has_value());
    // The writer keeps the key with null instead of leaving it out, so what is written differs in
    // form from a text without the key, though both read back alike.
    EXPECT_NE(ecrire_widget(w).find(R"("alarme_haute":null)"), std::string::npos);

    // The same component with "es" and "alarme_haute" left out instead of set to null.
    const auto sans = widget_ok(R"({"nom":"c","adresse_mw":1,"pos_x":1,"pos_y":2,)"
                                R"("type_widget":{"CadreTexte":{"unite":"V","alarme_basse":-1}}})");
    // Compares whole components, so a difference between null and absent in any compared field
    // would show, not just in the two fields varied here.
    EXPECT_EQ(sans, w);

    // The same rule at the level of the system. The 16 after two nulls shows that a null on one
    // copy index does not affect the other.
    const Machine m = machine_ok(R"([{"nom":"m","ip":"x","image_fond":null,"recopie_i":null,"recopie_q":16,"widgets":[]}])");
    EXPECT_FALSE(m.image_fond.has_value());
    EXPECT_FALSE(m.recopie_i.has_value());
    EXPECT_EQ(m.recopie_q, 16);
}

// Forme positionnelle : les champs dans l'ordre déclaré, les derniers pouvant
// manquer s'ils ont une valeur par défaut.
TEST(LectureJson, FormePositionnelle) {
    // The system gives all ten values. Its first component stops after the sixth, type_widget,
    // while the second gives all nine. Nested records are positional too, and the settings of a
    // variant may be an array under the variant's name, as in {"CadreTexte":["bar",false]}.
    const Machine m = machine_ok(
        R"([["m","1.2.3.4",1502,7,true,[["%M1"],["%M2","B","c"]],null,3,"fond.png",)"
        R"([["w","BitM",4,5.5,6,{"BoutonCapteur":["Capteur","Bistable"]}],)"
        R"(["k","MotMW",8,1,2,{"CadreTexte":["bar",false]},0.5,{"Bit":1},"%I0.1"]]]])");
    // 1502 and 7 differ from the defaults 502 and 255, so a value that was dropped on the way
    // could not pass for one that was read.
    EXPECT_EQ(m.port, 1502);
    EXPECT_EQ(m.unit_id, 7);
    ASSERT_EQ(m.symboles.size(), 2u);
    // A symbol given as ["%M1"] has one value of three; the two missing texts become empty
    // strings.
    EXPECT_EQ(m.symboles[0], (Symbole{"%M1", "", ""}));
    EXPECT_EQ(m.symboles[1], (Symbole{"%M2", "B", "c"}));
    // The null in seventh place still takes up its position. Without it the 3 would land in
    // recopie_i and all the later values would shift by one.
    EXPECT_FALSE(m.recopie_i.has_value());
    EXPECT_EQ(m.recopie_q, 3);
    EXPECT_EQ(m.image_fond, "fond.png");
    ASSERT_EQ(m.widgets.size(), 2u);
    EXPECT_EQ(m.widgets[0].type_adresse, TypeAdresse::BitM);
    EXPECT_EQ(m.widgets[0].pos_x, 5.5f);
    const auto& b = std::get<BoutonCapteur>(m.widgets[0].type_widget);
    EXPECT_EQ(b.aspect, Aspect::Capteur);
    EXPECT_EQ(b.comportement, Comportement::Bistable);
    // The array stopped after the appearance and the behaviour, so this colour is a default filled
    // in after the last value given.
    EXPECT_EQ(b.couleur_actif, (Couleur{225, 225, 225}));
    const auto& c = std::get<CadreTexte>(m.widgets[1].type_widget);
    EXPECT_EQ(c.unite, "bar");
    EXPECT_FALSE(c.afficher_unite);
    // Not in the array, which gives two values of ten: a missing gain is 1 and not 0, so the
    // displayed quantity is not wiped out.
    EXPECT_EQ(c.gain, 1.0);
    // Size, format and "es" are the seventh, eighth and ninth values, present in the second
    // component alone; the first one falls back on their defaults.
    EXPECT_EQ(m.widgets[1].taille, 0.5f);
    EXPECT_EQ(m.widgets[1].format, FormatMot::bit(1));
    EXPECT_EQ(m.widgets[1].es, "%I0.1");

    // Réglages vides en tableau.
    const auto v = widget_ok(R"(["v","MotMW",1,2,3,{"VoyantTor":[]}])");
    // An empty array is accepted here because all the settings of this kind have defaults. In the
    // table below the same form is refused for CadreTexte, which needs its unit.
    EXPECT_EQ(std::get<VoyantTor>(v.type_widget), VoyantTor{});
}

// Nombres : un entier dans un champ flottant, et l'arrondi direct à la
// largeur du champ.
TEST(LectureJson, FlottantsALaLargeurDuChamp) {
    // The number is kept as text and pasted into the JSON unchanged, so the reader does the
    // conversion under test; the expected side is already a 32-bit value.
    struct Cas {
        const char* texte;
        float attendu;
    };
    const Cas cas[] = {
        {"120", 120.0f},
        {"-0", -0.0f},
        {"0.1", 0.1f},
        {"1E2", 100.0f},
        {"2.5e-1", 0.25f},
        // Juste au-dessus du milieu entre 1 et le flottant suivant : un passage
        // par le double arrondirait au milieu exact, puis à 1.
        {"1.000000059604644775390626", std::nextafter(1.0f, 2.0f)},
        // Trop petit pour 32 bits : zéro, le plus proche.
        {"1e-50", 0.0f},
        {"3.4028235e38", std::numeric_limits<float>::max()},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte);
        const auto w = widget_ok(std::string(R"({"nom":"a","adresse_mw":1,"pos_x":)") + c.texte +
                                 R"(,"pos_y":0,"type_widget":{"VoyantTor":{}}})");
        // Compares bit patterns because == treats -0.0 and 0.0 as equal. With the bits, "-0" must
        // give 0x80000000 while "1e-50" must give 0, and a result one step away from the expected
        // float fails as well.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(w.pos_x), std::bit_cast<std::uint32_t>(c.attendu));
    }
    // A whole number in a 32-bit field, then two 64-bit fields: 0.1, and 1e-400, which is below
    // the smallest positive double.
    const auto w = widget_ok(std::string(R"({"nom":"a","adresse_mw":1,"pos_x":120,"pos_y":0,)"
                                         R"("type_widget":{"CadreTexte":{"unite":"","gain":0.1,"offset":1e-400}}})"));
    // The integer 120 comes back with a decimal part. The comma in the searched text marks the end
    // of the number, so 120.05 would not match.
    EXPECT_NE(ecrire_widget(w).find(R"("pos_x":120.0,)"), std::string::npos);
    // Fails if a 64-bit field is read through 32 bits: 0.1 rounded to a float and widened again is
    // about 0.10000000149, which is not the double 0.1.
    EXPECT_EQ(std::get<CadreTexte>(w.type_widget).gain, 0.1);
    EXPECT_EQ(std::get<CadreTexte>(w.type_widget).offset, 0.0);
}

// The current value and the raw value belong to a running session and not to the project, so they
// must not survive a write followed by a read.
TEST(LectureJson, ValeursVivantesRemisesAZero) {
    WidgetSupervision w;
    w.nom = "Mesure";
    // Both values are set to something other than what a fresh component has; otherwise the checks
    // after reading would pass without proving anything.
    w.valeur_courante = 12.0;
    w.valeur_brute = 12;
    const auto r = lire_widget(ecrire_widget(w));
    ASSERT_TRUE(r.ok()) << r.erreur();
    EXPECT_FALSE(r->valeur_courante.has_value());
    EXPECT_EQ(r->valeur_brute, 0);
    // Des clés du même nom dans le texte n'y changent rien.
    const auto r2 = lire_widget(R"({"valeur_courante":5,"valeur_brute":5,)" + composant_min.substr(1));
    // The text still has to be accepted: these two names are skipped like unknown keys, not
    // refused.
    ASSERT_TRUE(r2.ok()) << r2.erreur();
    EXPECT_FALSE(r2->valeur_courante.has_value());
    EXPECT_EQ(r2->valeur_brute, 0);
}

// ---------------------------------------------------------------------------
// La table des fautes : texte exact et position.

namespace {

// Selects the entry point for a row: Projet reads a list of systems, Widget reads a single
// component.
enum class Lecture { Projet, Widget };

// One refusal per row: the text to read and the complete message expected, position included.
// Rewording a message or moving the place where a fault is reported means changing the rows
// concerned.
struct CasErreur {
    // Used as the suffix of the generated test's name, so it must be unique in the table and made
    // of letters, digits or underscores, as GoogleTest demands.
    const char* nom;
    Lecture lecture;
    // A std::string and not a C string, since one row has a zero byte in the middle of its text
    // and builds it with an explicit length of 5.
    std::string texte;
    std::string erreur;
};

// Composant dont on remplace un morceau.
std::string widget_avec(const std::string& champs) {
    // The fixed start is 46 bytes long, so the supplied fields begin at column 47. Any change to
    // it shifts the columns expected by all the rows built on this function. Example: in
    // "type_widget":{} the key and colon take columns 47 to 60 and the closing brace is at 62, the
    // position given for TypeWidgetVide.
    return R"({"nom":"a","adresse_mw":1,"pos_x":1,"pos_y":2,)" + champs + "}";
}

// The settings begin at column 74. With {"couleur_actif":[1,2,3,4]} the array opens at column 91
// and closes at 99, where the wrong length is reported. The brace added here closes type_widget;
// widget_avec adds the one that closes the component.
std::string voyant_avec(const std::string& reglages) {
    return widget_avec(R"("type_widget":{"VoyantTor":)" + reglages + "}");
}

// Starts with a comma because it follows another field, the format under test. It comes last so
// that the positions of the fault before it do not depend on it.
const std::string W = R"(,"type_widget":{"VoyantTor":{}})";  // fin commune d'un composant

}  // namespace

// Holds nothing; it ties the table to the test body, so that each row becomes a test of its own
// and a failing row does not hide the others.
class ErreursJson : public testing::TestWithParam<CasErreur> {};

// Reads the row's text with the chosen entry point, requires a refusal, then compares the whole
// message.
TEST_P(ErreursJson, TexteEtPosition) {
    const auto& c = GetParam();
    // Declared outside the branches because each r lives in its own block; the message is copied
    // out for the single comparison at the end.
    std::string obtenu;
    if (c.lecture == Lecture::Projet) {
        const auto r = lire_liste_machines(c.texte);
        // Fatal, so that erreur() is not asked of a result that succeeded; the text is shown
        // because it was accepted by mistake.
        ASSERT_FALSE(r.ok()) << c.texte;
        obtenu = r.erreur();
    } else {
        const auto r = lire_widget(c.texte);
        ASSERT_FALSE(r.ok()) << c.texte;
        obtenu = r.erreur();
    }
    EXPECT_EQ(obtenu, c.erreur) << c.texte;
}

// Columns start at 1 and count bytes. A wrong simple value is reported on its last byte: in
// Port70000 the number fills columns 29 to 33, hence 33. A missing field is reported on the brace
// that closes the object, a duplicate on the closing quote of the second key, and an object found
// where another type is due on its opening brace. The final lambda names the tests after nom.
INSTANTIATE_TEST_SUITE_P(
    Table, ErreursJson,
    testing::Values(
        // Champs manquants, en double, clé de mauvaise casse.
        CasErreur{"SansWidgets", Lecture::Projet, R"([{"nom":"m","ip":"x"}])",
                  "missing field `widgets` at line 1 column 21"},
        CasErreur{"SansNomNiIp", Lecture::Projet, R"([{"widgets":[]}])", "missing field `nom` at line 1 column 15"},
        CasErreur{"NomAvecMajuscule", Lecture::Projet, R"([{"Nom":"m","ip":"x","widgets":[]}])",
                  "missing field `nom` at line 1 column 34"},
        CasErreur{"CadreSansUnite", Lecture::Widget, widget_avec(R"("type_widget":{"CadreTexte":{"gain":2}})"),
                  "missing field `unite` at line 1 column 84"},
        CasErreur{"BoutonSansComportement", Lecture::Widget,
                  widget_avec(R"("type_widget":{"BoutonCapteur":{"aspect":"Bouton"}})"),
                  "missing field `comportement` at line 1 column 96"},
        CasErreur{"ChampEnDouble", Lecture::Projet, R"([{"nom":"m","ip":"x","nom":"n","widgets":[]}])",
                  "duplicate field `nom` at line 1 column 26"},
        CasErreur{"ReglageEnDouble", Lecture::Widget, voyant_avec(R"({"alarme":true,"alarme":false})"),
                  "duplicate field `alarme` at line 1 column 96"},

        // Entiers.
        CasErreur{"Port70000", Lecture::Projet, R"([{"nom":"m","ip":"x","port":70000,"widgets":[]}])",
                  "invalid value: integer `70000`, expected u16 at line 1 column 33"},
        CasErreur{"Port502Virgule0", Lecture::Projet, R"([{"nom":"m","ip":"x","port":502.0,"widgets":[]}])",
                  "invalid type: floating point `502.0`, expected u16 at line 1 column 33"},
        CasErreur{"PortAvecExposant", Lecture::Projet, R"([{"nom":"m","ip":"x","port":5e2,"widgets":[]}])",
                  "invalid type: floating point `500.0`, expected u16 at line 1 column 31"},
        CasErreur{"PortNegatif", Lecture::Projet, R"([{"nom":"m","ip":"x","port":-1,"widgets":[]}])",
                  "invalid value: integer `-1`, expected u16 at line 1 column 30"},
        CasErreur{"PortEnTexte", Lecture::Projet, R"([{"nom":"m","ip":"x","port":"502","widgets":[]}])",
                  "invalid type: string \"502\", expected u16 at line 1 column 33"},
        CasErreur{"UnitId256", Lecture::Projet, R"([{"nom":"m","ip":"x","unit_id":256,"widgets":[]}])",
                  "invalid value: integer `256`, expected u8 at line 1 column 34"},
        CasErreur{"EntierEnorme", Lecture::Widget, R"({"adresse_mw":123456789012345678901234567890})",
                  "invalid value: integer `123456789012345678901234567890`, expected u16 at line 1 column 44"},

        // Autres types simples.
        CasErreur{"PosXNull", Lecture::Widget, R"({"nom":"a","adresse_mw":1,"pos_x":null})",
                  "invalid type: null, expected f32 at line 1 column 38"},
        CasErreur{"GainNull", Lecture::Widget,
                  widget_avec(R"("type_widget":{"CadreTexte":{"unite":"","gain":null}})"),
                  "invalid type: null, expected f64 at line 1 column 97"},
        CasErreur{"PosXTropGrandPour32Bits", Lecture::Widget, R"({"pos_x":1e39})",
                  "number out of range at line 1 column 13"},
        CasErreur{"NomEnNombre", Lecture::Widget, R"({"nom":12})",
                  "invalid type: integer `12`, expected a string at line 1 column 9"},
        CasErreur{"BooleenEnEntier", Lecture::Projet,
                  R"([{"nom":"m","ip":"x","mots_poids_fort_en_premier":1,"widgets":[]}])",
                  "invalid type: integer `1`, expected a boolean at line 1 column 51"},
        CasErreur{"ListeNull", Lecture::Projet, R"([{"nom":"m","ip":"x","widgets":null}])",
                  "invalid type: null, expected a sequence at line 1 column 35"},

        // Couleurs.
        CasErreur{"CouleurDeQuatre", Lecture::Widget, voyant_avec(R"({"couleur_actif":[1,2,3,4]})"),
                  "invalid length 4, expected an array of length 3 at line 1 column 99"},
        CasErreur{"CouleurDeDeux", Lecture::Widget, voyant_avec(R"({"couleur_actif":[1,2]})"),
                  "invalid length 2, expected an array of length 3 at line 1 column 95"},
        CasErreur{"Couleur256", Lecture::Widget, voyant_avec(R"({"couleur_actif":[1,256,3]})"),
                  "invalid value: integer `256`, expected u8 at line 1 column 96"},
        CasErreur{"CouleurEnObjet", Lecture::Widget, voyant_avec(R"({"couleur_actif":{"r":1}})"),
                  "invalid type: map, expected an array of length 3 at line 1 column 91"},

        // Énumérations.
        CasErreur{"FormatBitEnTexte", Lecture::Widget, widget_avec(R"("format":"Bit")" + W),
                  "invalid type: unit variant, expected newtype variant at line 1 column 60"},
        CasErreur{"BitSansNumero", Lecture::Widget, widget_avec(R"("format":{"Bit":null})" + W),
                  "invalid type: null, expected u8 at line 1 column 66"},
        CasErreur{"TypeWidgetEnTexte", Lecture::Widget, widget_avec(R"("type_widget":"VoyantTor")"),
                  "invalid type: unit variant, expected struct variant at line 1 column 71"},
        CasErreur{"TypeWidgetVide", Lecture::Widget, widget_avec(R"("type_widget":{})"),
                  "invalid value: map, expected map with a single key at line 1 column 62"},
        CasErreur{"TypeWidgetDeuxCles", Lecture::Widget,
                  widget_avec(R"("type_widget":{"VoyantTor":{},"Consigne":{}})"),
                  "invalid value: map, expected map with a single key at line 1 column 86"},
        CasErreur{"TypeWidgetInconnu", Lecture::Widget, widget_avec(R"("type_widget":{"Voyant":{}})"),
                  "unknown variant `Voyant`, expected one of `VoyantTor`, `CadreTexte`, `Consigne`, "
                  "`SymboleAnime`, `BoutonCapteur` at line 1 column 69"},
        CasErreur{"TypeAdresseInconnu", Lecture::Widget, R"({"type_adresse":"MotMD"})",
                  "unknown variant `MotMD`, expected `MotMW` or `BitM` at line 1 column 23"},
        CasErreur{"FormeInconnue", Lecture::Widget,
                  widget_avec(R"("type_widget":{"SymboleAnime":{"forme":{"Moteurs":null}}})"),
                  "unknown variant `Moteurs`, expected one of `Moteur`, `Pompe`, `Ventilateur`, `Verin`, "
                  "`Vanne`, `Convoyeur` at line 1 column 95"},
        CasErreur{"VarianteUniteAvecValeur", Lecture::Widget, R"({"type_adresse":{"BitM":1}})",
                  "invalid type: integer `1`, expected unit at line 1 column 25"},
        CasErreur{"EnumerationEnNombre", Lecture::Widget, R"({"nom":"a", "type_adresse": 1})",
                  "expected value at line 1 column 29"},
        CasErreur{"TypeWidgetEnTableau", Lecture::Widget, widget_avec(R"("type_widget":["VoyantTor"])"),
                  "expected value at line 1 column 61"},
        CasErreur{"ReglagesEnTexte", Lecture::Widget, widget_avec(R"("type_widget":{"CadreTexte":"V"})"),
                  "invalid type: string \"V\", expected struct variant TypeWidget::CadreTexte at line 1 column 77"},

        // Enregistrements de mauvais type, tableaux trop courts ou trop longs.
        CasErreur{"RacineObjet", Lecture::Projet, R"({"nom":"m"})", "invalid type: map, expected a sequence at line 1 column 1"},
        CasErreur{"MachineEnNombre", Lecture::Projet, "[5]", "invalid type: integer `5`, expected struct Machine at line 1 column 2"},
        CasErreur{"WidgetEnTexte", Lecture::Widget, R"("Sirvane")",
                  "invalid type: string \"Sirvane\", expected struct WidgetSupervision at line 1 column 9"},
        CasErreur{"MachineTableauSansImage", Lecture::Projet, R"([["m","x",502,255,false]])",
                  "invalid length 8, expected struct Machine with 10 elements at line 1 column 24"},
        CasErreur{"MachineTableauSansWidgets", Lecture::Projet, R"([["m","x",502,255,false,[],null,null,null]])",
                  "invalid length 9, expected struct Machine with 10 elements at line 1 column 42"},
        CasErreur{"WidgetTableauCourt", Lecture::Widget, R"(["w","MotMW",3])",
                  "invalid length 3, expected struct WidgetSupervision with 9 elements at line 1 column 15"},
        CasErreur{"BoutonTableauCourt", Lecture::Widget, widget_avec(R"("type_widget":{"BoutonCapteur":["Bouton"]})"),
                  "invalid length 1, expected struct variant TypeWidget::BoutonCapteur with 6 elements at line 1 column 87"},
        CasErreur{"CadreTableauVide", Lecture::Widget, widget_avec(R"("type_widget":{"CadreTexte":[]})"),
                  "invalid length 0, expected struct variant TypeWidget::CadreTexte with 10 elements at line 1 column 76"},
        CasErreur{"SymboleTableauLong", Lecture::Projet, R"([{"nom":"m","ip":"x","symboles":[["%M0","a","b",{"c":[1]},5]],"widgets":[]}])",
                  "invalid length 5, expected struct Symbole with 3 elements at line 1 column 60"},
        // Le nom de chaque enregistrement dans ses refus, avec son nombre de
        // champs en forme positionnelle.
        CasErreur{"SymboleEnNombre", Lecture::Projet, R"([{"nom":"m","ip":"x","symboles":[7],"widgets":[]}])",
                  "invalid type: integer `7`, expected struct Symbole at line 1 column 34"},
        CasErreur{"VoyantEnBooleen", Lecture::Widget, voyant_avec("true"),
                  "invalid type: boolean `true`, expected struct variant TypeWidget::VoyantTor at line 1 column 77"},
        CasErreur{"ConsigneEnNull", Lecture::Widget, widget_avec(R"("type_widget":{"Consigne":null})"),
                  "invalid type: null, expected struct variant TypeWidget::Consigne at line 1 column 76"},
        CasErreur{"SymboleAnimeEnFlottant", Lecture::Widget, widget_avec(R"("type_widget":{"SymboleAnime":1.5})"),
                  "invalid type: floating point `1.5`, expected struct variant TypeWidget::SymboleAnime at line 1 column 79"},
        CasErreur{"BoutonEnTexte", Lecture::Widget, widget_avec(R"("type_widget":{"BoutonCapteur":"Bouton"})"),
                  "invalid type: string \"Bouton\", expected struct variant TypeWidget::BoutonCapteur at line 1 column 85"},
        CasErreur{"SymboleAnimeTableauVide", Lecture::Widget, widget_avec(R"("type_widget":{"SymboleAnime":[]})"),
                  "invalid length 0, expected struct variant TypeWidget::SymboleAnime with 6 elements at line 1 column 78"},
        CasErreur{"VoyantTableauLong", Lecture::Widget,
                  voyant_avec(R"([false,[0,255,0],[70,70,70],true,[1,2,3],0])"),
                  "invalid length 6, expected struct variant TypeWidget::VoyantTor with 5 elements at line 1 column 116"},
        CasErreur{"ConsigneTableauLong", Lecture::Widget,
                  widget_avec(R"("type_widget":{"Consigne":["V",1,0,0,null,null,[1,2,3],true,[1,2,3],{"x":[]}]})"),
                  "invalid length 10, expected struct variant TypeWidget::Consigne with 9 elements at line 1 column 123"},

        // Syntaxe, dans les mots du lecteur JSON.
        CasErreur{"MarqueOrdreOctets", Lecture::Projet, "\xEF\xBB\xBF[]", "Invalid value at line 1 column 1"},
        CasErreur{"TexteApresLaValeur", Lecture::Projet, "[] x", "The document root must not be followed by other values at line 1 column 4"},
        CasErreur{"OctetNulApresLaValeur", Lecture::Projet, std::string("[]\0[]", 5), "The document root must not be followed by other values at line 1 column 3"},
        CasErreur{"TexteVide", Lecture::Projet, "", "The document is empty at line 1 column 1"},
        CasErreur{"VirguleManquante", Lecture::Projet, "[\n  {\"nom\": \"m\"\n   \"ip\": \"x\"}]",
                  "Missing a comma or '}' after an object member at line 3 column 4"},
        CasErreur{"ChaineNonFermee", Lecture::Widget, "{\"nom\": \"abc", "Missing a closing quotation mark in string at line 1 column 13"},
        CasErreur{"UTF8Invalide", Lecture::Widget, "{\"nom\": \"caf\xE9\"}", "Invalid encoding in string at line 1 column 13"},
        CasErreur{"VirguleFinale", Lecture::Projet, "[{\"nom\":\"m\",}]", "Missing a name for object member at line 1 column 13"},
        // Demi-codets de substitution seuls, haut ou bas : même texte, sur la
        // barre oblique inverse de l'échappement.
        CasErreur{"DemiCodetHautSeul", Lecture::Projet, R"([{"nom":"\ud800","ip":"","widgets":[]}])",
                  "The surrogate pair in string is invalid at line 1 column 10"},
        CasErreur{"DemiCodetBasSeul", Lecture::Projet, R"([{"nom":"\udc00","ip":"","widgets":[]}])",
                  "The surrogate pair in string is invalid at line 1 column 10"},
        CasErreur{"DemiCodetBasSeulMajuscules", Lecture::Widget, R"({"nom":"ab\uDFFF"})",
                  "The surrogate pair in string is invalid at line 1 column 11"},
        CasErreur{"DemiCodetBasApresUnePaire", Lecture::Widget, R"({"es":"\ud83d\ude00\u00e9\udc01"})",
                  "The surrogate pair in string is invalid at line 1 column 26"},
        CasErreur{"DemiCodetBasDansUneCle", Lecture::Projet, R"([{"x\udc00":1}])",
                  "The surrogate pair in string is invalid at line 1 column 5"},
        CasErreur{"DemiCodetBasSousUneCleInconnue", Lecture::Projet,
                  "[{\"nom\":\"m\",\n\"inconnu\":[\"\\udcff\"]}]",
                  "The surrogate pair in string is invalid at line 2 column 13"},
        // Texte qui s'arrête dans une chaîne sur l'octet de tête d'une séquence
        // UTF-8 : la vérification ne lit rien au-delà du texte.
        CasErreur{"FinSurTete3Octets", Lecture::Projet, "[{\"nom\":\"Marche \xE2",
                  "Invalid encoding in string at line 1 column 17"},
        CasErreur{"FinSurTete4Octets", Lecture::Projet, "[{\"nom\":\"Pompe \xF0\x9F",
                  "Invalid encoding in string at line 1 column 16"},
        CasErreur{"FinSurTeteF4", Lecture::Projet, "[[\"5555555555B\xF4p",
                  "Invalid encoding in string at line 1 column 15"},
        // Au-delà de 128 niveaux d'imbrication, le texte est refusé sur le
        // crochet de trop, même sous une clé inconnue.
        CasErreur{"ImbricationTropProfonde", Lecture::Projet, R"([{"nom":"m","x":)" + std::string(200, '['),
                  "recursion limit exceeded at line 1 column 143"},
        CasErreur{"ImbricationTropProfondeWidget", Lecture::Widget, R"({"x":)" + std::string(128, '['),
                  "recursion limit exceeded at line 1 column 133"},
        // La première faute du texte l'emporte sur une faute de syntaxe plus loin.
        CasErreur{"RegleAvantSyntaxe", Lecture::Projet, "[{\"nom\":5,\n\"ip\":\"x\", @@@",
                  "invalid type: integer `5`, expected a string at line 1 column 9"},
        // Position sur plusieurs lignes, colonnes comptées en octets.
        CasErreur{"PositionSurPlusieursLignes", Lecture::Projet,
                  "[\n  {\n    \"ip\": \"x\",\n    \"nom\": \"Étuve\", \"port\": 65536,\n    \"widgets\": []\n  }\n]",
                  "invalid value: integer `65536`, expected u16 at line 4 column 34"}),
    [](const testing::TestParamInfo<CasErreur>& info) { return std::string(info.param.nom); });

// Des textes abîmés (octets changés, ôtés, ajoutés) ne font jamais planter le
// lecteur : chacun est lu ou refusé avec un texte qui dit sa position.
TEST(LectureJson, TextesAbimesLusOuRefusesProprement) {
    // Opened in binary so that line endings and other bytes arrive unchanged.
    std::ifstream f(std::string(SIRVANE_DONNEES_TESTS) + "/json/petit_projet.qzt", std::ios::binary);
    std::ostringstream flux;
    flux << f.rdbuf();
    const std::string modele = flux.str();
    // The starting text must be valid, or the damaged copies would prove little. This also stops
    // the test when the file cannot be opened, since the text is then empty and an empty text is
    // refused.
    ASSERT_TRUE(lire_liste_machines(modele).ok());

    // « ... at line L column C », L et C entiers positifs, rien après.
    const auto finit_par_position = [](const std::string& e) {
        // Searches from the end, because a message may quote part of the text read and that part
        // could contain the same words.
        const std::size_t l = e.rfind(" at line ");
        const std::size_t c = e.rfind(" column ");
        // Refuses a message with one of the two markers missing, with nothing before the position,
        // or with the markers in the wrong order; the subtraction below relies on this order.
        if (l == std::string::npos || l == 0 || c == std::string::npos || c < l) return false;
        const std::string ligne = e.substr(l + 9, c - l - 9);
        const std::string colonne = e.substr(c + 8);
        const auto chiffres = [](const std::string& n) {
            // Lines and columns count from 1, so a leading zero is refused; that rules out "0"
            // itself as well as "07".
            return !n.empty() && n[0] != '0' && n.find_first_not_of("0123456789") == std::string::npos;
        };
        return chiffres(ligne) && chiffres(colonne);
    };
    // Mostly bytes that carry meaning in JSON, plus a zero byte and 0xC3, which opens a two-byte
    // UTF-8 sequence and is invalid when the right byte does not follow. The braces add no
    // terminator, so sizeof gives exactly the number of choices, 15.
    const char octets[] = {'{', '}', '[', ']', '"', ',', ':', '\\', '0', '-', 'e', '.', ' ', '\0', '\xC3'};
    // The seed is fixed and the standard defines this generator's sequence, so a failure comes
    // back on the next run with the same texts.
    std::mt19937 alea(20261221);
    for (int essai = 0; essai < 3000; ++essai) {
        std::string t = modele;
        // Runs through 1, 2, 3, then 1 again: attempt 0 makes one change, attempt 2 makes three,
        // attempt 3 makes one.
        const int changements = 1 + essai % 3;
        // The emptiness test protects the remainder below from a division by zero, should
        // deletions use up the whole text.
        for (int k = 0; k < changements && !t.empty(); ++k) {
            // The position, the byte and the kind of change are drawn in separate statements,
            // which fixes their order; within a single expression it could vary from one compiler
            // to another.
            const std::size_t i = alea() % t.size();
            const char c = octets[alea() % sizeof octets];
            switch (alea() % 3) {
                case 0: t[i] = c; break;
                case 1: t.erase(i, 1); break;
                // Inserts before position i, which is at most the last byte, so this case does not
                // append at the very end. The cast gives the signed type that iterator arithmetic
                // expects.
                default: t.insert(t.begin() + static_cast<std::ptrdiff_t>(i), c);
            }
        }
        const auto r = lire_liste_machines(t);
        // Acceptance is a valid outcome: a change may fall inside a string, or replace a byte with
        // the same one.
        if (r.ok()) continue;
        // Fatal, to stop at the first bad message instead of repeating it over the remaining
        // attempts; the damaged text is printed so that it can be replayed.
        ASSERT_TRUE(finit_par_position(r.erreur())) << r.erreur() << "\n" << t;
    }
}

// Une paire de demi-codets reste acceptée, ainsi qu'une barre oblique inverse
// échappée suivie de « udc00 » ; 128 niveaux d'imbrication passent.
TEST(LectureJson, DemiCodetsEtImbricationAdmis) {
    // The two halves join into one character: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, whose
    // UTF-8 form is the four bytes expected.
    EXPECT_EQ(widget_ok(R"({"nom":"\ud83d\ude00","adresse_mw":1,"pos_x":1,"pos_y":2,"type_widget":{"VoyantTor":{}}})").nom,
              "\xF0\x9F\x98\x80");
    EXPECT_EQ(widget_ok(R"({"nom":"\\udc00","adresse_mw":1,"pos_x":1,"pos_y":2,"type_widget":{"VoyantTor":{}}})").nom,
              "\\udc00");
    // 126 niveaux sous la clé inconnue, plus le tableau et l'objet : 128.
    const std::string profond = std::string(126, '[') + std::string(126, ']');
    // The returned system is not needed: machine_ok itself records a failure if the text is
    // refused. One more bracket would make level 129.
    machine_ok(R"([{"nom":"m","ip":"x","inconnu":)" + profond + R"(,"widgets":[]}])");
}

// Un très long texte de crochets ouvrants est refusé au 129e, sans tout lire.
TEST(LectureJson, ImbricationSansFinRefuseeTot) {
    // Eight mebibytes of brackets that are never closed. Handling each one with a nested call
    // would risk exhausting the stack, so the limit has to act during the descent.
    const std::string texte(8 * 1024 * 1024, '[');
    const auto r = lire_liste_machines(R"([{"nom":"m","x":)" + texte);
    ASSERT_FALSE(r.ok());
    // The prefix takes 16 bytes and opens levels 1 and 2, so the 127th bracket is level 129, at
    // column 143. Reporting the depth and not the missing end shows that the limit is met before
    // the end of the text.
    EXPECT_EQ(r.erreur(), "recursion limit exceeded at line 1 column 143");
}
