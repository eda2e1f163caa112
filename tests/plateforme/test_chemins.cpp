#include "plateforme/chemins.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "plateforme/dossier_temporaire.hpp"

namespace sirvane {
namespace {

using essais::DossierTemporaire;
using essais::ecrire_tout;
using essais::lire_tout;

// --- Chemins selon l'environnement -------------------------------------------

struct CasChemins {
    const char* nom;
    std::optional<std::string> appdata;
    std::optional<std::string> home;
    std::optional<std::string> dernier_projet;
    std::optional<std::string> mot_de_passe;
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
        EXPECT_EQ(dernier->native(), *cas.dernier_projet);
    }
    const auto mdp = chemin_mot_de_passe(env);
    ASSERT_EQ(mdp.has_value(), cas.mot_de_passe.has_value());
    if (mdp) {
        EXPECT_EQ(mdp->native(), *cas.mot_de_passe);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cas, CheminsSelonEnvironnement,
    ::testing::Values(
        CasChemins{"AppdataEtHome", "/u/AppData", "/home/u", "/u/AppData/Sirvane Modbus M221/dernier_projet.txt",
                   "/u/AppData/Sirvane Modbus M221/enseignant.sha256"},
        CasChemins{"HomeSeul", std::nullopt, "/home/u", std::nullopt,
                   "/home/u/.config/Sirvane Modbus M221/enseignant.sha256"},
        CasChemins{"Aucun", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        // Un APPDATA qui n'est pas de l'Unicode : pas de dernier projet, mais
        // le mot de passe prend la valeur telle quelle (HOME n'est pas consulté).
        CasChemins{"AppdataNonUnicode", "/u/\xff\xfe", "/home/u", std::nullopt,
                   "/u/\xff\xfe/Sirvane Modbus M221/enseignant.sha256"},
        CasChemins{"AppdataAccentue", "/u/Données", std::nullopt,
                   "/u/Données/Sirvane Modbus M221/dernier_projet.txt",
                   "/u/Données/Sirvane Modbus M221/enseignant.sha256"},
        // Les valeurs vides donnent des chemins relatifs.
        CasChemins{"AppdataVide", "", "/home/u", "Sirvane Modbus M221/dernier_projet.txt",
                   "Sirvane Modbus M221/enseignant.sha256"},
        CasChemins{"HomeVide", std::nullopt, "", std::nullopt, ".config/Sirvane Modbus M221/enseignant.sha256"}),
    [](const auto& info) { return std::string(info.param.nom); });

// --- UTF-8 -------------------------------------------------------------------

TEST(Unicode, ValiditeDesTextesNatifs) {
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
}

TEST(Unicode, TexteDuCheminRemplaceLesSuitesInvalides) {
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
        {dossier / "absent" / "sortie.txt", ENOENT},
        {dossier.chemin(), EISDIR},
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
    EXPECT_EQ(lire_dernier_projet(env_), std::filesystem::path("/p/été.qzt"));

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
    ecrire_dernier_projet(std::filesystem::path("/p/\xFF" "a.qzt"), env_);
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
    invalide.definir("APPDATA", (dossier_ / "AppData").native() + "\xFF");
    EXPECT_EQ(lire_dernier_projet(invalide), std::nullopt);
    ecrire_dernier_projet("/p/c.qzt", invalide);
    EXPECT_FALSE(std::filesystem::exists((dossier_ / "AppData").native() + "\xFF"));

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
    ASSERT_EQ(::setenv("SIRVANE_ESSAI_VARIABLE", "/tmp/\xC3\xA9t\xC3\xA9", 1), 0);
    EXPECT_EQ(environnement_systeme().lire("SIRVANE_ESSAI_VARIABLE"), ChaineNative("/tmp/été"));
    ASSERT_EQ(::unsetenv("SIRVANE_ESSAI_VARIABLE"), 0);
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
        EXPECT_EQ(r.erreur(), texte_erreur_systeme(ENOTDIR));
    }
    EXPECT_EQ(essais::lire_tout(dossier / "fichier"), "x");
}

}  // namespace
}  // namespace sirvane
