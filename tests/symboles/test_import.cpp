// Import de la table des symboles : lecteur XML (.smbp), lecteur CSV,
// décodage UTF-8 / Latin-1 et les deux textes d'erreur.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "es/textes_symboles.hpp"
#include "plateforme/chemins.hpp"
#include "plateforme/chemins_utf8.hpp"
#include "symboles/import.hpp"

using namespace sirvane;
namespace fs = std::filesystem;

namespace {

const fs::path donnees = fs::path(SIRVANE_DONNEES_TESTS) / "symboles";
constexpr const char* aucun_symbole = "Aucun symbole %M ou %MW trouvé dans ce fichier";

using Table = std::vector<Symbole>;

}  // namespace

namespace sirvane {
// Affichage lisible des symboles dans les messages d'échec.
void PrintTo(const Symbole& s, std::ostream* os) {
    *os << "{\"" << s.adresse << "\", \"" << s.nom << "\", \"" << s.commentaire << "\"}";
}
}  // namespace sirvane

namespace {

// Un dossier temporaire propre à chaque test, effacé à la fin.
struct ImportFichier : ::testing::Test {
    fs::path dossier;
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dossier = fs::temp_directory_path() / (std::string("sirvane_symboles_") + info->name());
        fs::remove_all(dossier);
        fs::create_directories(dossier);
    }
    void TearDown() override { fs::remove_all(dossier); }

    fs::path ecrire(const std::string& nom, const std::string& octets) const {
        const fs::path chemin = dossier / nom;
        std::ofstream(chemin, std::ios::binary) << octets;
        return chemin;
    }
};

}  // namespace

TEST(ImportSymboles, FichierSmbp) {
    const auto r = importer_symboles(donnees / "station_pompage.smbp");
    ASSERT_TRUE(r.ok()) << r.erreur();
    EXPECT_EQ(*r, (Table{
                      {"%M2", "Défaut_thermique", ""},
                      {"%M7", "Marche_pompe", "Ordre de marche"},
                      // %mw10 vient après %MW10 dans l'ordre et disparaît ;
                      // « &amp;lt; » n'est décodé qu'une fois.
                      {"%MW10", "Consigne_niveau", "Niveau &lt; seuil \"haut\" & bas"},
                      {"%MW12", "", "Vitesse"},
                      {"%MF20", "Débit", "m³/h"},
                      {"%MD100", "Compteur_heures", "Heures de marche"},
                  }));
}

TEST(ImportSymboles, FichiersCsv) {
    struct Cas {
        const char* fichier;
        Table attendu;
    };
    const Cas cas[] = {
        // Marque d'ordre d'octets, fins de ligne CR LF, ligne d'en-tête ignorée.
        {"table_bom.csv", {{"%M3", "Marche", ""}, {"%MW10", "Consigne_four", "Température"}}},
        // Pas de l'UTF-8 : chaque octet est lu en Latin-1 (E9 donne é).
        {"table_latin1.csv", {{"%M1", "Arrêt", ""}, {"%MW4", "Temp_eau", "Température de l'eau"}}},
        // Export à tabulations ; les virgules et points-virgules restent dans les textes.
        {"table_tabulations.txt", {{"%MW1:X3", "Bit_pret", "Prêt, lancé"}, {"%MF8", "Pression", "bar; relative"}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.fichier);
        const auto r = importer_symboles(donnees / c.fichier);
        ASSERT_TRUE(r.ok()) << r.erreur();
        EXPECT_EQ(*r, c.attendu);
    }
}

TEST(ImportSymboles, ChoixDuSeparateur) {
    struct Cas {
        const char* texte;
        char attendu;
    };
    const Cas cas[] = {
        {"", ','},
        {"rien ici\nni là", ','},
        {"a;b;c\nd;e", ';'},
        {"a\tb\tc\nd\te", '\t'},
        {"a;b;c;d;e\nf,g,h,i,j", ','},      // égalité : le dernier candidat
        {"a;b\tc\n", '\t'},                // égalité ; et tabulation
        {"a;b;c\td\te,f,g", ','},          // trois à égalité
        // Seules les cinq premières lignes comptent.
        {"a;b\nc;d\ne\nf\ng\nh,i,j,k,l,m,n", ';'},
        {"a;b\nc;d\ne\nf\ng,h,i,j,k\n", ','},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(choisir_separateur(c.texte), c.attendu);
    }
}

TEST(ImportSymboles, LignesCsv) {
    struct Cas {
        const char* texte;
        Table attendu;
    };
    const Cas cas[] = {
        {"%MW10;Consigne_four;Température", {{"%MW10", "Consigne_four", "Température"}}},
        // Les champs vides ne comptent pas.
        {"%M3;;;Marche", {{"%M3", "Marche", ""}}},
        // Ni nom ni commentaire ; pas d'adresse de cette grammaire.
        {"%M5;;\n%I0.1;Bouton;x\n%S0;Systeme;y\n", {}},
        // L'adresse est le premier champ qui en est une ; le suivant peut être une adresse.
        {"12;Ligne;%mw7;%M1;Commentaire;ignoré", {{"%mw7", "%M1", "Commentaire"}}},
        // Guillemets ôtés, mais ils ne protègent pas le séparateur.
        {"\"%MW1\";\"Nom\";\"a;b\"", {{"%MW1", "Nom", "a"}}},
        {" \"\"%MW2\"\" ; \" Nom \"", {{"%MW2", "Nom", ""}}},
        // Une seule passe de chaque : un blanc entre deux guillemets les garde.
        {"\" \"%MW2\" \";Nom", {}},
        // Retour chariot avant le saut de ligne ; dernière ligne sans saut.
        {"%M1;A\r\n%M2;B", {{"%M1", "A", ""}, {"%M2", "B", ""}}},
        // Blancs Unicode autour des champs (espace insécable, cadratin, idéographique).
        {"\xC2\xA0%MW3\xC2\xA0;\xE2\x80\x83Nom\xE3\x80\x80", {{"%MW3", "Nom", ""}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(lire_symboles_csv(c.texte), c.attendu);
    }
}

TEST(ImportSymboles, BalisesEtEntites) {
    EXPECT_EQ(texte_balise("<a><Address> %M1 </Address></a>", "Address"), " %M1 ");
    EXPECT_EQ(texte_balise("<Address></Address>", "Address"), "");
    // La première balise ouvrante, puis la première fermante qui la suit.
    EXPECT_EQ(texte_balise("</Symbol><Symbol>x</Symbol><Symbol>y</Symbol>", "Symbol"), "x");
    EXPECT_EQ(texte_balise("<Symbol><Comment>c</Comment></Symbol>", "Symbol"), "<Comment>c</Comment>");
    // Ni attributs, ni autre casse, ni balise vide ; balise non fermée.
    EXPECT_FALSE(texte_balise("<Symbol id=\"1\">x</Symbol>", "Symbol"));
    EXPECT_FALSE(texte_balise("<symbol>x</symbol>", "Symbol"));
    EXPECT_FALSE(texte_balise("<Symbol/>", "Symbol"));
    EXPECT_FALSE(texte_balise("<Symbol>x", "Symbol"));

    EXPECT_EQ(decoder_entites_xml("&lt;&gt;&quot;&apos;&amp;"), "<>\"'&");
    EXPECT_EQ(decoder_entites_xml("&amp;lt; &amp;amp; &lt"), "&lt; &amp; &lt");
}

TEST(ImportSymboles, LecteurXml) {
    // Un bloc sans fermante arrête la recherche de cet élément, pas des suivants.
    const std::string texte =
        "<MemoryBit><Address>%M1</Address><Symbol>A</Symbol></MemoryBit>"
        "<MemoryBit><Address>%M2</Address><Symbol>B</Symbol>"
        "<MemoryFloat><Address>%MF4</Address><Comment>C</Comment></MemoryFloat>";
    EXPECT_EQ(lire_symboles_xml(texte), (Table{{"%M1", "A", ""}, {"%MF4", "", "C"}}));
    // Chaque élément dans l'ordre : bits, mots, doubles mots, flottants.
    EXPECT_EQ(lire_symboles_xml("<MemoryWord><Address>%MW1</Address><Symbol>W</Symbol></MemoryWord>"
                                "<MemoryBit><Address>%M9</Address><Symbol>B</Symbol></MemoryBit>"),
              (Table{{"%M9", "B", ""}, {"%MW1", "W", ""}}));
}

TEST(ImportSymboles, Dedoublonnage) {
    Table t{{"%MW10", "a", ""}, {"%mw10", "b", ""}, {"%MW010", "c", ""}, {"%MW10", "d", ""}, {"%M1", "e", ""}};
    dedoublonner_symboles(t);
    // Seuls les voisins comptent ; %MW010 n'est pas le même texte.
    EXPECT_EQ(t, (Table{{"%MW10", "a", ""}, {"%MW010", "c", ""}, {"%MW10", "d", ""}, {"%M1", "e", ""}}));
}

TEST(ImportSymboles, DecodageDesOctets) {
    EXPECT_EQ(decoder_texte_symboles("\xEF\xBB\xBF\xEF\xBB\xBF" "a\xEF\xBB\xBF"), "a\xEF\xBB\xBF");
    EXPECT_EQ(decoder_texte_symboles("caf\xE9"), "caf\xC3\xA9");
    // Un UTF-8 mal formé (forme trop longue, demi-codet) passe tout en Latin-1.
    EXPECT_EQ(decoder_texte_symboles("\xC3\xA9\xC0\xAF"), "\xC3\x83\xC2\xA9\xC3\x80\xC2\xAF");
    EXPECT_EQ(decoder_texte_symboles("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xC2\x80");
    // Dans un texte Latin-1, la marque n'est pas ôtée.
    EXPECT_EQ(decoder_texte_symboles("\xEF\xBB\xBF\xFF"), "\xC3\xAF\xC2\xBB\xC2\xBF\xC3\xBF");
}

TEST_F(ImportFichier, ChoixDuLecteur) {
    const std::string xml = "<MemoryWord><Address>%MW3</Address><Symbol>X</Symbol></MemoryWord>";
    const std::string csv = "%MW5;Y;\n";
    // Extension smbp, quelle que soit la casse : XML, même pour un texte CSV.
    EXPECT_EQ(importer_symboles(ecrire("a.SMBP", xml))->front().adresse, "%MW3");
    EXPECT_EQ(importer_symboles(ecrire("b.smbp", csv)).erreur(), aucun_symbole);
    // Sinon XML seulement si le texte contient « <ProjectDescriptor ».
    EXPECT_EQ(importer_symboles(ecrire("c.csv", "<ProjectDescriptor>" + xml))->front().adresse, "%MW3");
    EXPECT_EQ(importer_symboles(ecrire("d.csv", "<projectdescriptor>" + xml + "\n" + csv))->front().adresse, "%MW5");
}

TEST_F(ImportFichier, Echecs) {
    // Le chemin et le texte du système sont en UTF-8 (sous Windows, le texte
    // de FormatMessageW, pas celui de la bibliothèque C).
    const fs::path absent = dossier / fs::path(u8"absent-é.csv");
    const std::string lecture_absent = importer_symboles(absent).erreur();
    EXPECT_EQ(lecture_absent, "Lecture de " + texte_chemin(absent) + " impossible : " +
                                  texte_erreur(std::make_error_code(std::errc::no_such_file_or_directory)));
    EXPECT_TRUE(utf8::valide(lecture_absent)) << lecture_absent;
    EXPECT_NE(lecture_absent.find("absent-é.csv"), std::string::npos);
#ifdef _WIN32
    // Windows refuse d'ouvrir un dossier comme un fichier : accès refusé.
    const std::errc dossier_ouvert = std::errc::permission_denied;
    EXPECT_EQ(lecture_absent.find(std::generic_category().message(ENOENT)), std::string::npos);
#else
    const std::errc dossier_ouvert = std::errc::is_a_directory;
#endif
    EXPECT_EQ(importer_symboles(dossier).erreur(), "Lecture de " + texte_chemin(dossier) + " impossible : " +
                                                       texte_erreur(std::make_error_code(dossier_ouvert)));

    for (const char* contenu : {"", "\xEF\xBB\xBF", "Adresse;Symbole;Commentaire\r\nAdresse;Nom\r\n"}) {
        SCOPED_TRACE(contenu);
        EXPECT_EQ(importer_symboles(ecrire("vide.csv", contenu)).erreur(), aucun_symbole);
    }
}

TEST_F(ImportFichier, FichierBinaire) {
    std::mt19937 alea(1234);
    std::string octets(4 * 1024 * 1024, '\0');
    for (char& c : octets) c = static_cast<char>(alea());
    for (const char* nom : {"binaire.csv", "binaire.smbp"}) {
        SCOPED_TRACE(nom);
        EXPECT_EQ(importer_symboles(ecrire(nom, octets)).erreur(), aucun_symbole);
    }
}

TEST_F(ImportFichier, FichierTropGrandNonLu) {
    // Une vraie table au début, puis de quoi dépasser la taille admise.
    std::string octets = "%MW1;Nom;Commentaire\n";
    octets.resize(taille_max_fichier_symboles + 1, ' ');
    const fs::path enorme = ecrire("enorme.csv", octets);
    EXPECT_EQ(importer_symboles(enorme).erreur(),
              "Lecture de " + enorme.string() + " impossible : fichier trop volumineux (plus de 64 Mio)");
    // Juste à la limite, le fichier est lu.
    octets.resize(taille_max_fichier_symboles);
    EXPECT_TRUE(importer_symboles(ecrire("limite.csv", octets)).ok());
}

TEST(ImportSymboles, FluxSansFin) {
    // Un périphérique qui ne finit jamais n'est lu que jusqu'à la limite.
    if (!fs::exists("/dev/zero")) GTEST_SKIP();
    EXPECT_EQ(importer_symboles("/dev/zero").erreur(),
              "Lecture de /dev/zero impossible : fichier trop volumineux (plus de 64 Mio)");
}

// Le tri à clés calculées une fois range comme `ordre_symboles` et garde
// l'ordre donné à clé égale (casse, zéros de tête, bits de mot, illisibles).
TEST(ImportSymboles, TriCommeOrdreSymboles) {
    std::mt19937 alea(7);
    const char* formes[] = {"%MW{}", "%mw{}", "%MW0{}", "%M{}", "%MD{}", "%MF{}", "%MW{}:X3", "%MW{}:X12", "x{}"};
    Table t;
    for (int i = 0; i < 3000; ++i) {
        std::string a = formes[alea() % std::size(formes)];
        a.replace(a.find("{}"), 2, std::to_string(alea() % 40));
        t.push_back(Symbole{a, std::to_string(i), ""});
    }
    Table attendu = t;
    std::stable_sort(attendu.begin(), attendu.end(), ordre_symboles);
    trier_symboles(t);
    EXPECT_EQ(t, attendu);
}
