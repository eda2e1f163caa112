#include "plateforme/chemins.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "environnement_essai.hpp"
#include "plateforme/dossier_temporaire.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace sirvane {
namespace {

using essais::DossierTemporaire;
using essais::ecrire_tout;
using essais::lire_tout;

// --- Chemins selon l'environnement -------------------------------------------

// Les textes natifs du tableau : octets sous Linux, UTF-16 sous Windows.
#ifdef _WIN32
#define NATIF(texte) L##texte
#else
#define NATIF(texte) texte
#endif

struct CasChemins {
    const char* nom;
    std::optional<ChaineNative> appdata;
    std::optional<ChaineNative> home;
    std::optional<ChaineNative> dernier_projet;
    std::optional<ChaineNative> mot_de_passe;
};

class CheminsSelonEnvironnement : public ::testing::TestWithParam<CasChemins> {};

TEST_P(CheminsSelonEnvironnement, DossierDeLUtilisateur) {
    const auto& cas = GetParam();
    EnvironnementScripte env;
    if (cas.appdata) env.definir("APPDATA", *cas.appdata);
    if (cas.home) env.definir("HOME", *cas.home);

    const auto dernier = chemin_dernier_projet(env);
    ASSERT_EQ(dernier.has_value(), cas.dernier_projet.has_value());
    if (dernier) {
        EXPECT_EQ(*dernier, std::filesystem::path(*cas.dernier_projet)) << dernier->native();
    }
    const auto mdp = chemin_mot_de_passe(env);
    ASSERT_EQ(mdp.has_value(), cas.mot_de_passe.has_value());
    if (mdp) {
        EXPECT_EQ(*mdp, std::filesystem::path(*cas.mot_de_passe)) << mdp->native();
    }
}

#ifdef _WIN32
#define NON_UNICODE L"/u/\xD800"
#else
#define NON_UNICODE "/u/\xff\xfe"
#endif

INSTANTIATE_TEST_SUITE_P(
    Cas, CheminsSelonEnvironnement,
    ::testing::Values(
        CasChemins{"AppdataEtHome", NATIF("/u/AppData"), NATIF("/home/u"), NATIF("/u/AppData/Sirvane Modbus M221/dernier_projet.txt"),
                   NATIF("/u/AppData/Sirvane Modbus M221/enseignant.sha256")},
        CasChemins{"HomeSeul", std::nullopt, NATIF("/home/u"), std::nullopt,
                   NATIF("/home/u/.config/Sirvane Modbus M221/enseignant.sha256")},
        CasChemins{"Aucun", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        // Un APPDATA qui n'est pas de l'Unicode : pas de dernier projet, mais
        // le mot de passe prend la valeur telle quelle (HOME n'est pas consulté).
        CasChemins{"AppdataNonUnicode", NON_UNICODE, NATIF("/home/u"), std::nullopt,
                   NON_UNICODE NATIF("/Sirvane Modbus M221/enseignant.sha256")},
        CasChemins{"AppdataAccentue", NATIF("/u/Données"), std::nullopt,
                   NATIF("/u/Données/Sirvane Modbus M221/dernier_projet.txt"),
                   NATIF("/u/Données/Sirvane Modbus M221/enseignant.sha256")},
        // Les valeurs vides donnent des chemins relatifs.
        CasChemins{"AppdataVide", NATIF(""), NATIF("/home/u"), NATIF("Sirvane Modbus M221/dernier_projet.txt"),
                   NATIF("Sirvane Modbus M221/enseignant.sha256")},
        CasChemins{"HomeVide", std::nullopt, NATIF(""), std::nullopt, NATIF(".config/Sirvane Modbus M221/enseignant.sha256")}),
    [](const auto& info) { return std::string(info.param.nom); });

// --- UTF-8 -------------------------------------------------------------------

TEST(Unicode, ValiditeDesTextesNatifs) {
#ifdef _WIN32
    // Sous Windows, les textes natifs sont de l'UTF-16 : seules les
    // demi-paires isolées sont invalides.
    struct CasLarge {
        std::wstring texte;
        bool valide;
    };
    const std::vector<CasLarge> cas_larges = {
        {L"/tmp/été", true},
        {L"\U0001F4C1 dossier", true},
        {std::wstring(1, wchar_t(0xD800)), false},
        {std::wstring(1, wchar_t(0xDC00)) + L"a", false},
        {L"a" + std::wstring(1, wchar_t(0xD83D)), false},
    };
    for (const auto& c : cas_larges) EXPECT_EQ(unicode_valide(c.texte), c.valide);
#else
    struct Cas {
        std::string texte;
        bool valide;
    };
    const std::vector<Cas> cas = {
        {"", true},
        {"C:\\Users\\élève", true},
        {"\xF0\x9F\x93\x81 dossier", true},       // emoji sur quatre octets
        {"\xF4\x8F\xBF\xBF", true},               // U+10FFFF, le dernier point
        {"\xC0\x80", false},                      // forme trop longue de U+0000
        {"\xE0\x80\xAF", false},                  // forme trop longue sur trois octets
        {"\xED\xA0\x80", false},                  // demi-paire U+D800
        {"\xF4\x90\x80\x80", false},              // au-delà de U+10FFFF
        {"abc\xE2\x82", false},                   // suite coupée à la fin
        {"\x80", false},                          // octet de suite isolé
        {"\xFF", false},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(unicode_valide(c.texte), c.valide) << c.texte;
    }
#endif
}

TEST(Unicode, TexteDuCheminRemplaceLesSuitesInvalides) {
#ifdef _WIN32
    // Sous Windows, un chemin est de l'UTF-16 : seule une demi-paire isolée
    // n'a pas de forme UTF-8.
    EXPECT_EQ(texte_chemin(std::filesystem::path(L"/tmp/été.csv")), "/tmp/été.csv");
    EXPECT_EQ(texte_chemin(std::filesystem::path(std::wstring(L"/tmp/a") + wchar_t(0xD800) + L"b")),
              "/tmp/a\xEF\xBF\xBD" "b");
    GTEST_SKIP() << "les suites d'octets invalides n'existent que dans les chemins de Linux";
#endif
    struct Cas {
        std::string natif;
        std::string affiche;
    };
    const std::vector<Cas> cas = {
        {"/tmp/été.csv", "/tmp/été.csv"},
        {"/tmp/a\xFF" "b", "/tmp/a\xEF\xBF\xBD" "b"},
        // Une suite commencée puis interrompue ne donne qu'un seul U+FFFD.
        {"a\xF0\x9F\x98" "b", "a\xEF\xBF\xBD" "b"},
        {"a\xE2\x82", "a\xEF\xBF\xBD"},
        // Deux octets invalides : deux remplacements.
        {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(texte_chemin(std::filesystem::path(c.natif)), c.affiche) << c.natif;
    }
}

TEST(Unicode, BlancsAutourRetires) {
    struct Cas {
        std::string texte;
        std::string attendu;
    };
    const std::vector<Cas> cas = {
        {"  /p/projet.qzt\r\n", "/p/projet.qzt"},
        {"\t/p/mon projet.qzt ", "/p/mon projet.qzt"},       // les blancs du milieu restent
        {"\xC2\xA0/p/x.qzt\xE3\x80\x80", "/p/x.qzt"},          // U+00A0 et U+3000
        {"\xE2\x80\xA8/p/x.qzt\xE2\x80\x8A", "/p/x.qzt"},      // U+2028 et U+200A
        {"/p/x.qzt\xE2\x80\x8B", "/p/x.qzt\xE2\x80\x8B"},      // U+200B n'est pas un blanc
        {"/p/été", "/p/été"},
        {" \n\t ", ""},
        {"", ""},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(sans_blancs_autour(c.texte), c.attendu) << c.texte;
    }
}

// --- Écriture d'un fichier entier ---------------------------------------------

TEST(EcritureFichier, OctetPourOctetEtRemplaceLAncienContenu) {
    DossierTemporaire dossier;
    const auto fichier = dossier / "sortie.txt";
    ecrire_tout(fichier, std::string(1000, 'x'));

    const std::string contenu("a;b\r\nc\0d\n\xEF\xBB\xBFz", 13);
    ASSERT_TRUE(ecrire_fichier_entier(fichier, contenu).ok());
    EXPECT_EQ(lire_tout(fichier), contenu);

    ASSERT_TRUE(ecrire_fichier_entier(fichier, "").ok());
    EXPECT_EQ(lire_tout(fichier), "");
}

TEST(EcritureFichier, EchecsDonnentLeTexteDuSysteme) {
    DossierTemporaire dossier;
    struct Cas {
        std::filesystem::path chemin;
        int code;
    };
    const std::vector<Cas> cas = {
#ifdef _WIN32
        {dossier / "absent" / "sortie.txt", ERROR_PATH_NOT_FOUND},
        {dossier.chemin(), ERROR_ACCESS_DENIED},
#else
        {dossier / "absent" / "sortie.txt", ENOENT},
        {dossier.chemin(), EISDIR},
#endif
    };
    for (const auto& c : cas) {
        const auto r = ecrire_fichier_entier(c.chemin, "x");
        ASSERT_FALSE(r.ok()) << c.chemin;
        EXPECT_EQ(r.erreur(), texte_erreur_systeme(c.code));
        EXPECT_FALSE(r.erreur().empty());
    }
    EXPECT_FALSE(std::filesystem::exists(dossier / "absent"));
}

// --- Fichier du dernier projet -------------------------------------------------

class DernierProjet : public ::testing::Test {
protected:
    void SetUp() override { env_.definir("APPDATA", (dossier_ / "AppData").native()); }
    std::filesystem::path fichier() const { return dossier_ / "AppData" / "Sirvane Modbus M221" / "dernier_projet.txt"; }

    DossierTemporaire dossier_;
    EnvironnementScripte env_;
};

TEST_F(DernierProjet, EcritCreeLesDossiersEtRelit) {
    ecrire_dernier_projet("/projets/ligne 1/atelier.qzt", env_);
    EXPECT_EQ(lire_tout(fichier()), "/projets/ligne 1/atelier.qzt");  // sans fin de ligne
    EXPECT_EQ(lire_dernier_projet(env_), std::filesystem::path("/projets/ligne 1/atelier.qzt"));

    // Un nouvel enregistrement remplace le précédent en entier.
    ecrire_dernier_projet("/p/b.qzt", env_);
    EXPECT_EQ(lire_tout(fichier()), "/p/b.qzt");
}

TEST_F(DernierProjet, LectureRetireLesBlancsEtRefuseLeNonUtf8) {
    std::filesystem::create_directories(fichier().parent_path());
    ecrire_tout(fichier(), " \t/p/été.qzt\r\n");
    EXPECT_EQ(lire_dernier_projet(env_), chemin_depuis_utf8("/p/été.qzt"));

    ecrire_tout(fichier(), "/p/\xFF.qzt");
    EXPECT_EQ(lire_dernier_projet(env_), std::nullopt);

    ecrire_tout(fichier(), "  \n");
    EXPECT_EQ(lire_dernier_projet(env_), std::nullopt);

    std::filesystem::remove(fichier());
    EXPECT_EQ(lire_dernier_projet(env_), std::nullopt);

    // Un dossier à la place du fichier : rien n'est rouvert, sans exception.
    std::filesystem::create_directories(fichier());
    EXPECT_EQ(lire_dernier_projet(env_), std::nullopt);
}

TEST_F(DernierProjet, CheminNonUtf8EcritAvecRemplacement) {
#ifdef _WIN32
    ecrire_dernier_projet(std::filesystem::path(std::wstring(L"/p/") + wchar_t(0xD800) + L"a.qzt"), env_);
#else
    ecrire_dernier_projet(std::filesystem::path("/p/\xFF" "a.qzt"), env_);
#endif
    EXPECT_EQ(lire_tout(fichier()), "/p/\xEF\xBF\xBD" "a.qzt");
}

TEST_F(DernierProjet, SansAppdataValideRienNEstLuNiEcrit) {
    // Le fichier existe sous un APPDATA qui devient invalide, puis absent.
    ecrire_dernier_projet("/p/a.qzt", env_);
    ASSERT_TRUE(std::filesystem::exists(fichier()));

    EnvironnementScripte sans;
    sans.definir("HOME", dossier_.chemin().native());
    EXPECT_EQ(lire_dernier_projet(sans), std::nullopt);
    ecrire_dernier_projet("/p/b.qzt", sans);
    EXPECT_FALSE(std::filesystem::exists(dossier_ / ".config"));

    EnvironnementScripte invalide;
#ifdef _WIN32
    const ChaineNative suite_invalide(1, wchar_t(0xD800));
#else
    const ChaineNative suite_invalide = "\xFF";
#endif
    invalide.definir("APPDATA", (dossier_ / "AppData").native() + suite_invalide);
    EXPECT_EQ(lire_dernier_projet(invalide), std::nullopt);
    ecrire_dernier_projet("/p/c.qzt", invalide);
    EXPECT_FALSE(std::filesystem::exists((dossier_ / "AppData").native() + suite_invalide));

    EXPECT_EQ(lire_tout(fichier()), "/p/a.qzt");
}

TEST_F(DernierProjet, EchecDEcritureIgnore) {
    // APPDATA nomme un fichier : le dossier ne peut pas être créé.
    ecrire_tout(dossier_ / "AppData", "pas un dossier");
    EXPECT_NO_THROW(ecrire_dernier_projet("/p/a.qzt", env_));
    EXPECT_EQ(lire_tout(dossier_ / "AppData"), "pas un dossier");
    EXPECT_EQ(lire_dernier_projet(env_), std::nullopt);
}

// --- Environnement du système --------------------------------------------------

TEST(EnvironnementSysteme, LitLesVariablesDuProcessus) {
    ASSERT_TRUE(essais::definir_variable("SIRVANE_ESSAI_VARIABLE", "/tmp/\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(environnement_systeme().lire("SIRVANE_ESSAI_VARIABLE"), chemin_depuis_utf8("/tmp/été").native());
    ASSERT_TRUE(essais::retirer_variable("SIRVANE_ESSAI_VARIABLE"));
    EXPECT_EQ(environnement_systeme().lire("SIRVANE_ESSAI_VARIABLE"), std::nullopt);
}

}  // namespace
}  // namespace sirvane

namespace sirvane {
namespace {

TEST(CreationDossiers, CreeLesParentsEtAccepteUnDossierExistant) {
    essais::DossierTemporaire dossier;
    const auto profond = dossier / "a" / "b c" / "d";
    ASSERT_TRUE(creer_dossiers(profond).ok());
    EXPECT_TRUE(std::filesystem::is_directory(profond));
    EXPECT_TRUE(creer_dossiers(profond).ok());
}

TEST(CreationDossiers, UnFichierSurLeCheminDonneLeTexteDuSysteme) {
    essais::DossierTemporaire dossier;
    essais::ecrire_tout(dossier / "fichier", "x");
    for (const auto& cible : {dossier / "fichier", dossier / "fichier" / "sous"}) {
        const auto r = creer_dossiers(cible);
        ASSERT_FALSE(r.ok()) << cible;
        // Le texte du système seul, comme pour les écritures (pas celui
        // d'une exception de la bibliothèque).
        EXPECT_EQ(r.erreur(), texte_erreur(std::make_error_code(std::errc::not_a_directory)));
#ifdef _WIN32
        // Pas le texte anglais de la bibliothèque C.
        EXPECT_NE(r.erreur(), std::generic_category().message(ENOTDIR));
#endif
    }
    EXPECT_EQ(essais::lire_tout(dossier / "fichier"), "x");
}

}  // namespace
}  // namespace sirvane

namespace sirvane {
namespace {

// Les codes de std::filesystem et de la bibliothèque (errno) comme ceux du
// système donnent le texte du système.
TEST(TexteErreur, CodesDeLaBibliothequeEtDuSystemeDonnentLeTexteDuSysteme) {
    struct Cas {
        std::errc code;
        int systeme;  // le code du système qui dit la même chose
    };
    const std::vector<Cas> cas = {
#ifdef _WIN32
        {std::errc::no_such_file_or_directory, ERROR_FILE_NOT_FOUND},
        {std::errc::permission_denied, ERROR_ACCESS_DENIED},
        {std::errc::not_a_directory, ERROR_DIRECTORY},
        {std::errc::file_exists, ERROR_FILE_EXISTS},
        {std::errc::no_space_on_device, ERROR_DISK_FULL},
#else
        {std::errc::no_such_file_or_directory, ENOENT},
        {std::errc::permission_denied, EACCES},
        {std::errc::not_a_directory, ENOTDIR},
        {std::errc::file_exists, EEXIST},
        {std::errc::no_space_on_device, ENOSPC},
#endif
    };
    for (const auto& c : cas) {
        const std::error_code bibliotheque = std::make_error_code(c.code);
        EXPECT_EQ(texte_erreur(bibliotheque), texte_erreur_systeme(c.systeme)) << bibliotheque.message();
        EXPECT_EQ(texte_erreur(std::error_code(c.systeme, std::system_category())), texte_erreur_systeme(c.systeme));
        EXPECT_FALSE(texte_erreur(bibliotheque).empty());
    }
}

}  // namespace
}  // namespace sirvane
