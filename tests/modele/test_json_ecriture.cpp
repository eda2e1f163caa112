// Écriture du projet en JSON : mise en page exacte, largeur des flottants,
// valeurs non finies, échappement des textes et aller-retour octet pour octet.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "modele/json.hpp"

using namespace sirvane;

namespace {

// Checks that projects and single components are written as JSON with an exact layout and read
// back unchanged. Records built in memory go through the writer, the text is compared with
// literals or a reference file, and the reader takes it back for a second writing that must match
// byte for byte. Values that JSON or the model can't hold, such as NaN, unknown enumeration values
// and broken UTF-8, must turn into text the reader accepts. Live values are set on purpose in
// several records, because they must not reach the text.
std::string lire_fichier(const std::string& nom) {
    std::ifstream f(std::string(SIRVANE_DONNEES_TESTS) + "/json/" + nom, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The position and address are ordinary values, so each test changes only the field it is about.
WidgetSupervision composant(std::string nom, TypeWidget t) {
    WidgetSupervision w;
    w.nom = std::move(nom);
    w.adresse_mw = 7;
    w.pos_x = 500.0f;
    w.pos_y = 250.0f;
    w.type_widget = std::move(t);
    return w;
}

// Un projet qui tient chaque sorte de composant, chaque champ facultatif
// absent et présent, des textes accentués, des émojis, des guillemets et des
// caractères de contrôle.
std::vector<Machine> projet_complet() {
    Machine vide;
    vide.nom = "Système vide";
    vide.ip = "automate.local";

    Machine m;
    m.nom = "Station « Tessaly » 🏭";
    m.ip = " 10.0.0.5 ";
    // The port and copy addresses sit at the ends of the 16-bit range. A unit or address of 0 must
    // survive as a value and not be taken for an absent field.
    m.port = 65535;
    m.unit_id = 0;
    m.mots_poids_fort_en_premier = true;
    // The last comment is built with an explicit length of 10, since a plain literal would stop at
    // the embedded NUL.
    m.symboles = {{"%M0", "MARCHE", "Départ cycle \"auto\""},
                  {"%MW10:X3", "", ""},
                  {"%MF20", "Tempé\tratu\nre", std::string("nul\0fin\x01\x1f\x7f", 10)}};
    m.recopie_i = 0;
    m.recopie_q = 65535;
    m.image_fond = "images/fond \\ clé.png";

    VoyantTor v;
    v.alarme = true;
    v.couleur_actif = {255, 0, 0};
    v.afficher_label = false;
    auto voyant = composant("⚠️ Défaut", v);
    voyant.type_adresse = TypeAdresse::BitM;
    voyant.es = "%Q0.1";
    m.widgets.push_back(voyant);

    CadreTexte c;
    c.unite = "°C";
    c.afficher_unite = false;
    c.gain = 0.1;
    c.offset = -273.15;
    c.decimales = 2;
    c.alarme_basse = -5.5;
    c.alarme_haute = 1e300;
    auto cadre = composant("Température", c);
    cadre.format = FormatMot::Flottant;
    cadre.pos_x = 0.1f;
    // Small enough to be written with an exponent, unlike the other positions.
    cadre.pos_y = 1e-7f;
    cadre.taille = 2.75f;
    // Present but empty, which must stay distinct from the components where this field is never
    // set.
    cadre.es = "";
    m.widgets.push_back(cadre);

    // Both thresholds stay absent, so the text has to hold null for them.
    CadreTexte sans_seuils;
    sans_seuils.unite = "";
    auto cadre2 = composant("Compteur", sans_seuils);
    // A bit number above 15 lies outside a single word but must still come back unchanged.
    cadre2.format = FormatMot::bit(20);
    m.widgets.push_back(cadre2);

    Consigne k;
    k.unite = "tr/min";
    // A minimum of 0.0 is a real limit and must not be confused with no limit, as in the free
    // setpoint added next.
    k.min = 0.0;
    k.max = 1500.0;
    auto consigne = composant("Vitesse", k);
    consigne.format = FormatMot::EntierSigne;
    m.widgets.push_back(consigne);
    m.widgets.push_back(composant("Consigne libre", Consigne{}));

    for (Forme f : {Forme::Moteur, Forme::Pompe, Forme::Ventilateur, Forme::Verin, Forme::Vanne,
                    Forme::Convoyeur}) {
        SymboleAnime s;
        s.forme = f;
        s.rotation = 270;
        auto w = composant("Symbole", s);
        w.format = FormatMot::DoubleNonSigne;
        m.widgets.push_back(w);
    }

    BoutonCapteur b1;
    b1.aspect = Aspect::Capteur;
    b1.comportement = Comportement::Bistable;
    auto bouton = composant("Capteur", b1);
    bouton.format = FormatMot::DoubleSigne;
    m.widgets.push_back(bouton);
    m.widgets.push_back(composant("Bouton", BoutonCapteur{}));

    // Des valeurs vivantes, qui ne doivent pas passer dans le texte.
    for (auto& w : m.widgets) {
        w.valeur_courante = 42.5;
        w.valeur_brute = 9;
    }
    // The empty system comes first, so the components are found at index 1.
    return {vide, m};
}

}  // namespace

TEST(EcritureJson, ProjetVideEstDeuxCrochets) { EXPECT_EQ(ecrire_projet({}), "[]"); }

TEST(EcritureJson, PetitProjetMisEnPageExacte) {
    Machine poste;
    poste.nom = "Poste 1";
    poste.ip = "192.168.0.10";
    poste.unit_id = 1;

    Machine cuve;
    cuve.nom = "Cuve";
    cuve.ip = "127.0.0.1";
    cuve.port = 5020;
    cuve.mots_poids_fort_en_premier = true;
    cuve.symboles = {{"%M0", "MARCHE", ""}};
    cuve.recopie_q = 10;
    cuve.image_fond = "images/cuve.png";
    CadreTexte c;
    c.unite = "%";
    c.afficher_label = false;
    c.gain = 0.5;
    c.offset = -3.0;
    c.decimales = 1;
    c.alarme_haute = 90.0;
    WidgetSupervision w;
    w.nom = "Niveau";
    w.adresse_mw = 12;
    w.pos_x = 120.0f;
    w.pos_y = 0.1f;
    w.type_widget = c;
    w.taille = 1.5f;
    w.format = FormatMot::bit(3);
    w.es = "%I0.3";
    w.valeur_courante = 3.0;
    cuve.widgets.push_back(w);

    // Whole texts are compared, so indentation, key order and line ends all count. The reference
    // is read in binary mode to keep its bytes as they are, and a missing file would read as empty
    // and fail here.
    EXPECT_EQ(ecrire_projet({poste, cuve}), lire_fichier("petit_projet.qzt"));
}

TEST(EcritureJson, ComposantEnFormeCompacte) {
    Consigne k;
    k.unite = "bar";
    k.max = 6.5;
    WidgetSupervision w;
    w.nom = "Pression \"P1\"";
    w.type_adresse = TypeAdresse::MotMW;
    w.adresse_mw = 100;
    w.pos_x = 10.0f;
    w.pos_y = 990.5f;
    w.type_widget = k;
    w.format = FormatMot::EntierSigne;
    w.valeur_courante = 1.0;
    w.valeur_brute = 1;
    // The compact form has no spaces. A missing minimum is written as null, while the unset "es"
    // key is left out entirely, and neither live value appears. Whole floats keep their decimal,
    // as in 10.0.
    EXPECT_EQ(ecrire_widget(w),
              R"({"nom":"Pression \"P1\"","type_adresse":"MotMW","adresse_mw":100,"pos_x":10.0,"pos_y":990.5,)"
              R"("type_widget":{"Consigne":{"unite":"bar","gain":1.0,"offset":0.0,"decimales":0,"min":null,)"
              R"("max":6.5,"couleur_texte":[255,200,60],"afficher_label":true,"couleur_label":[128,128,128]}},)"
              R"("taille":1.0,"format":"EntierSigne"})");

    // Un texte vide reste écrit ; la clé est absente seulement sans texte.
    w.es = "";
    EXPECT_NE(ecrire_widget(w).find(R"("format":"EntierSigne","es":""})"), std::string::npos);
}

// Le texte le plus court qui relit la même valeur à la largeur du champ.
TEST(EcritureJson, FlottantsALaLargeurDuChamp) {
    struct Cas {
        // Goes through pos_x, a float field, while the double next to it goes through the gain.
        float f32;
        double f64;
        const char* texte_f32;
        const char* texte_f64;
    };
    // The change to an exponent falls between 1e15 and 1e16 for large numbers, and between 0.00001
    // and 1e-7 for small ones. The mantissa always keeps a decimal, so the smallest double, about
    // 4.94e-324, becomes 5.0e-324, one digit being enough to find it again. Widening 0.1f to a
    // double before writing would give 0.10000000149011612.
    const Cas cas[] = {
        {0.1f, 0.1, "0.1", "0.1"},
        {120.0f, 120.0, "120.0", "120.0"},
        {-0.0f, -0.0, "-0.0", "-0.0"},
        {1.0f / 3.0f, 1.0 / 3.0, "0.33333334", "0.3333333333333333"},
        {16777216.0f, 9007199254740992.0, "16777216.0", "9007199254740992.0"},
        {1e15f, 1e15, "1000000000000000.0", "1000000000000000.0"},
        {1e16f, 1e16, "1.0e16", "1.0e16"},
        {0.00001f, 0.00001, "0.00001", "0.00001"},
        {1e-7f, 2.5e-7, "1.0e-7", "2.5e-7"},
        {std::numeric_limits<float>::max(), std::numeric_limits<double>::max(), "3.4028235e38",
         "1.7976931348623157e308"},
        {std::numeric_limits<float>::denorm_min(), std::numeric_limits<double>::denorm_min(), "1.0e-45",
         "5.0e-324"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.texte_f32);
        CadreTexte r;
        r.gain = c.f64;
        auto w = composant("x", r);
        w.pos_x = c.f32;
        const std::string t = ecrire_widget(w);
        // The key in front and the comma behind pin the whole number; without the comma, 0.1 would
        // also match a longer text starting with 0.1.
        EXPECT_NE(t.find(std::string("\"pos_x\":") + c.texte_f32 + ","), std::string::npos) << t;
        EXPECT_NE(t.find(std::string("\"gain\":") + c.texte_f64 + ","), std::string::npos) << t;

        const auto relu = lire_widget(t);
        ASSERT_TRUE(relu.ok()) << relu.erreur();
        // Compares bits and not values, because -0.0 == 0.0 would hide a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(relu->pos_x), std::bit_cast<std::uint32_t>(c.f32));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(std::get<CadreTexte>(relu->type_widget).gain),
                  std::bit_cast<std::uint64_t>(c.f64));
    }
}

// Les flottants obligatoires non finis s'écrivent en valeur finie que le
// lecteur accepte ; les facultatifs non finis s'écrivent null.
TEST(EcritureJson, ValeursNonFiniesToujoursRelisibles) {
    const float nan32 = std::numeric_limits<float>::quiet_NaN();
    const float inf32 = std::numeric_limits<float>::infinity();
    const double nan64 = std::numeric_limits<double>::quiet_NaN();
    const double inf64 = std::numeric_limits<double>::infinity();

    // The two components spread NaN and both infinities over required and optional fields, so each
    // replacement rule is met at least once.
    CadreTexte c;
    c.gain = nan64;
    c.offset = -inf64;
    c.alarme_basse = nan64;
    c.alarme_haute = inf64;
    auto w = composant("x", c);
    w.pos_x = nan32;
    w.pos_y = inf32;
    w.taille = nan32;

    Consigne k;
    k.gain = inf64;
    k.offset = nan64;
    k.min = -inf64;
    k.max = nan64;
    auto w2 = composant("y", k);
    w2.pos_x = -inf32;

    Machine m;
    m.nom = "m";
    m.ip = "127.0.0.1";
    m.widgets = {w, w2};
    const std::string texte = ecrire_projet({m});
    const auto relu = lire_liste_machines(texte);
    ASSERT_TRUE(relu.ok()) << relu.erreur();
    // The replacements are stable: reading the text and writing it again changes nothing more.
    EXPECT_EQ(ecrire_projet(relu.valeur()), texte);

    const auto& r = relu->at(0).widgets;
    // NaN takes a neutral value that depends on the field: 0 for a position or an offset, 1 for a
    // size or a gain. An infinity becomes the largest finite value of the field's own width, with
    // its sign kept.
    EXPECT_EQ(r[0].pos_x, 0.0f);
    EXPECT_EQ(r[0].pos_y, std::numeric_limits<float>::max());
    EXPECT_EQ(r[0].taille, 1.0f);
    const auto& rc = std::get<CadreTexte>(r[0].type_widget);
    EXPECT_EQ(rc.gain, 1.0);
    EXPECT_EQ(rc.offset, -std::numeric_limits<double>::max());
    // An optional limit that isn't finite is written as null, so it comes back as no limit at all.
    EXPECT_FALSE(rc.alarme_basse.has_value());
    EXPECT_FALSE(rc.alarme_haute.has_value());
    EXPECT_EQ(r[1].pos_x, -std::numeric_limits<float>::max());
    const auto& rk = std::get<Consigne>(r[1].type_widget);
    EXPECT_EQ(rk.gain, std::numeric_limits<double>::max());
    EXPECT_EQ(rk.offset, 0.0);
    EXPECT_FALSE(rk.min.has_value());
    EXPECT_FALSE(rk.max.has_value());
}

// Une énumération forgée hors de ses variantes s'écrit quand même en un texte
// que le lecteur accepte.
TEST(EcritureJson, EnumerationHorsVariantes) {
    SymboleAnime s;
    s.forme = static_cast<Forme>(42);
    auto w = composant("x", s);
    w.type_adresse = static_cast<TypeAdresse>(7);
    w.format = static_cast<FormatMot::Variante>(9);
    // Each unknown value falls back on one fixed variant: motor, %MW word and unsigned integer.
    // Reading the text back shows which one was written.
    const auto relu = lire_widget(ecrire_widget(w));
    ASSERT_TRUE(relu.ok()) << relu.erreur();
    EXPECT_EQ(std::get<SymboleAnime>(relu->type_widget).forme, Forme::Moteur);
    EXPECT_EQ(relu->type_adresse, TypeAdresse::MotMW);
    EXPECT_EQ(relu->format, FormatMot::EntierNonSigne);
}

TEST(EcritureJson, EchappementDesTextes) {
    struct Cas {
        std::string texte;
        std::string ecrit;
    };
    const Cas cas[] = {
        {"simple", "\"simple\""},
        {"a\"b\\c/d", R"("a\"b\\c/d")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x7f", "\"\x7f\""},
        {"Électricité ⚡ 🟢", "\"Électricité ⚡ 🟢\""},
        // Octets qui ne sont pas de l'UTF-8 : remplacés, le fichier reste lisible.
        {"caf\xe9", "\"caf\xEF\xBF\xBD\""},
        {"\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80|\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD"
                                                            "\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                                                            "\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.ecrit);
        auto w = composant(c.texte, VoyantTor{});
        const std::string t = ecrire_widget(w);
        // The 7 is the length of {"nom": and the name is the first key, so the comparison covers
        // the start of the text up to the closing quote of the name.
        EXPECT_EQ(t.substr(0, 7 + c.ecrit.size()), "{\"nom\":" + c.ecrit);
        const auto relu = lire_widget(t);
        ASSERT_TRUE(relu.ok()) << relu.erreur();
        // The name read back isn't compared with the original, since replaced bytes are lost; only
        // the second writing must be identical.
        EXPECT_EQ(ecrire_widget(relu.valeur()), t);
    }
}

// Écrire, relire, réécrire : mêmes octets ; et les enregistrements relus sont
// ceux d'origine, sans leurs valeurs vivantes.
TEST(EcritureJson, AllerRetourOctetPourOctet) {
    const auto projet = projet_complet();
    const std::string texte = ecrire_projet(projet);
    const auto relu = lire_liste_machines(texte);
    ASSERT_TRUE(relu.ok()) << relu.erreur();
    EXPECT_EQ(ecrire_projet(relu.valeur()), texte);

    // The expected records are the originals with their live values cleared, since the reader
    // gives a component no current value and a raw image of 0.
    auto attendu = projet;
    for (auto& m : attendu)
        for (auto& w : m.widgets) {
            w.valeur_courante.reset();
            w.valeur_brute = 0;
        }
    // Equal texts alone wouldn't prove this: a field forgotten by both the writer and the reader
    // would pass the byte comparison but fail here.
    EXPECT_EQ(relu.valeur(), attendu);

    // Même chose pour la forme compacte de chaque composant.
    for (const auto& w : projet[1].widgets) {
        const std::string t = ecrire_widget(w);
        const auto r = lire_widget(t);
        ASSERT_TRUE(r.ok()) << r.erreur();
        EXPECT_EQ(ecrire_widget(r.valeur()), t);
        EXPECT_FALSE(r->valeur_courante.has_value());
        EXPECT_EQ(r->valeur_brute, 0);
    }

    // Les clés absentes ou null de la forme indentée.
    EXPECT_EQ(texte.find("\"valeur_"), std::string::npos);
    EXPECT_NE(texte.find("\"alarme_basse\": null"), std::string::npos);
    EXPECT_NE(texte.find("\"min\": null"), std::string::npos);
    // The text ends on the closing bracket with no final newline, and its lines end without a
    // carriage return on every platform.
    EXPECT_EQ(texte.back(), ']');
    EXPECT_EQ(texte.find('\r'), std::string::npos);
}
