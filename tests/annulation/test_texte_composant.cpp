// Texte d'un composant dans le presse-papiers : aller-retour, tolérance du
// lecteur et textes refusés.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "annulation/texte_composant.hpp"
#include "modele/json.hpp"

using namespace sirvane;

namespace {

// Quelques composants de sortes et de réglages différents.
std::vector<WidgetSupervision> composants() {
    WidgetSupervision voyant;
    voyant.nom = "Défaut \"moteur\" ⚠️";
    voyant.type_adresse = TypeAdresse::BitM;
    voyant.adresse_mw = 65535;
    voyant.pos_x = 12.5f;
    voyant.pos_y = -3.25f;
    voyant.type_widget = VoyantTor{true, {255, 0, 0}, {1, 2, 3}, false, {9, 9, 9}};

    WidgetSupervision cadre;
    cadre.nom = "Température";
    cadre.adresse_mw = 100;
    CadreTexte reglages;
    reglages.unite = "°C";
    reglages.gain = 0.1;
    reglages.alarme_haute = 85.0;
    cadre.type_widget = reglages;
    cadre.taille = 1.75f;
    cadre.format = FormatMot::Flottant;
    cadre.es = "%Q0.2";

    WidgetSupervision bouton;
    bouton.nom = "Bit prêt";
    bouton.adresse_mw = 7;
    bouton.format = FormatMot::bit(15);
    bouton.type_widget = BoutonCapteur{Aspect::Capteur, Comportement::Bistable};
    bouton.es = "";

    return {voyant, cadre, bouton, WidgetSupervision{}};
}

const char* const prefixe = "Sirvane-composant:";

}  // namespace

TEST(TexteComposant, AllerRetour) {
    for (WidgetSupervision c : composants()) {
        SCOPED_TRACE(c.nom);
        // Les valeurs vivantes ne voyagent pas.
        WidgetSupervision vivant = c;
        vivant.valeur_courante = 42.0;
        vivant.valeur_brute = 42;
        const auto texte = texte_composant(vivant);
        ASSERT_TRUE(texte);
        EXPECT_EQ(*texte, prefixe + ecrire_widget(c));
        const auto lu = lire_texte_composant(*texte);
        ASSERT_TRUE(lu);
        EXPECT_EQ(*lu, c);
        EXPECT_FALSE(lu->valeur_courante);
        EXPECT_EQ(lu->valeur_brute, 0);
    }
}

TEST(TexteComposant, BlancsAutourAcceptes) {
    const WidgetSupervision c = composants()[1];
    const std::string texte = *texte_composant(c);
    for (const std::string& colle : {texte + "\n", "  " + texte, "\t" + texte + " \r\n",
                                     "\xC2\xA0" + texte + "\xE3\x80\x80"}) {
        SCOPED_TRACE(colle);
        const auto lu = lire_texte_composant(colle);
        ASSERT_TRUE(lu);
        EXPECT_EQ(*lu, c);
    }
}

TEST(TexteComposant, FormesToleres) {
    // Composant d'une version plus ancienne : ni format ni es.
    const auto ancien = lire_texte_composant(
        std::string(prefixe) +
        R"({"nom":"Pompe","type_adresse":"BitM","adresse_mw":3,"pos_x":10.0,"pos_y":20,"type_widget":{"VoyantTor":{}},"taille":1.0,"inconnu":[1,2]})");
    ASSERT_TRUE(ancien);
    EXPECT_EQ(ancien->nom, "Pompe");
    EXPECT_EQ(ancien->type_adresse, TypeAdresse::BitM);
    EXPECT_EQ(ancien->pos_y, 20.0f);
    EXPECT_EQ(ancien->format, FormatMot::EntierNonSigne);
    EXPECT_FALSE(ancien->es);

    // Forme tableau, jusqu'à type_widget ; des valeurs vivantes écrites à la
    // main sont des clés inconnues.
    const auto tableau = lire_texte_composant(std::string(prefixe) +
                                              R"(["Vanne","MotMW",5,1.0,2.0,{"SymboleAnime":["Vanne"]}])");
    ASSERT_TRUE(tableau);
    EXPECT_EQ(std::get<SymboleAnime>(tableau->type_widget).forme, Forme::Vanne);
    const auto vivant = lire_texte_composant(
        std::string(prefixe) +
        R"({"nom":"X","type_adresse":"MotMW","adresse_mw":1,"pos_x":0,"pos_y":0,"type_widget":{"VoyantTor":{}},"valeur_courante":5.0,"valeur_brute":5})");
    ASSERT_TRUE(vivant);
    EXPECT_FALSE(vivant->valeur_courante);
    EXPECT_EQ(vivant->valeur_brute, 0);
}

TEST(TexteComposant, TextesRefuses) {
    const std::string json = ecrire_widget(composants()[0]);
    const std::string texte = prefixe + json;
    const std::string refuses[] = {
        "",
        "Bonjour",
        json,                                // JSON sans préfixe
        "sirvane-composant:" + json,         // autre casse
        "SIRVANE-COMPOSANT:" + json,
        "Sirvane-composant :" + json,        // blanc dans le préfixe
        "x" + texte,                         // texte avant
        prefixe,                             // préfixe seul
        std::string(prefixe) + "  \n",
        texte + texte,                       // deux composants
        texte + " mot",                      // un mot après
        texte + "}",
        texte.substr(0, texte.size() - 1),   // JSON tronqué
        std::string(prefixe) + "null",
        std::string(prefixe) + "[]",
        std::string(prefixe) + R"({"nom":"X"})",  // champs obligatoires absents
        std::string(prefixe) + "\xEF\xBB\xBF" + json,
        // Coupé sur l'octet de tête d'une séquence UTF-8 : refusé sans rien
        // lire au-delà du texte.
        "Sirvane-composant:{\"nom\":\"Marche \xE2",
        "Sirvane-composant:{\"nom\":\"Pompe \xF0\x9F",
        // Un demi-codet bas seul.
        std::string(prefixe) +
            R"({"nom":"\udc00","adresse_mw":1,"pos_x":0,"pos_y":0,"type_widget":{"VoyantTor":{}}})",
    };
    for (const std::string& t : refuses) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(lire_texte_composant(t));
    }
}
