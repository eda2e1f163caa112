#include "plateforme/navigateur.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plateforme/dossier_temporaire.hpp"

namespace sirvane {
namespace {

TEST(Navigateur, AdresseDeDemarrageEstUneAdresseHttps) {
    const std::string adresse = adresse_prise_en_main();
    EXPECT_EQ(adresse.rfind("https://", 0), 0u) << adresse;
}

TEST(Navigateur, AdresseArriveEnUnSeulArgumentSansInterpreteur) {
#ifdef _WIN32
    GTEST_SKIP() << "sous Windows, l'adresse va à ShellExecuteW, sans programme lancé";
#else
    const std::vector<std::string> adresses = {
        "https://exemple.test/prise-en-main",
        "https://exemple.test/a?b=1&c=2;rm -rf ~ | cat $(id) `uname` > /tmp/x",
        "https://exemple.test/\"guillemets\" 'simples' %20 \\ ^&|<>",
    };
    for (const auto& adresse : adresses) {
        auto lanceur = std::make_shared<LanceurScripte>();
        NavigateurSysteme navigateur(lanceur);
        navigateur.ouvrir(adresse);
        ASSERT_EQ(lanceur->appels.size(), 1u);
        EXPECT_EQ(lanceur->appels[0], (std::vector<std::string>{"xdg-open", adresse}));
    }
#endif
}

TEST(Navigateur, EchecDuLancementIgnoreSansMessage) {
#ifdef _WIN32
    GTEST_SKIP() << "sous Windows, l'adresse va à ShellExecuteW, sans programme lancé";
#else
    auto lanceur = std::make_shared<LanceurScripte>();
    lanceur->echec = "programme introuvable";
    NavigateurSysteme navigateur(lanceur);
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(navigateur.ouvrir("https://exemple.test/"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
#endif
}

// Le vrai lanceur : « touch » reçoit un nom plein de caractères de
// l'interpréteur et doit créer exactement ce fichier.
TEST(LanceurSysteme, ArgumentsPassesTelsQuels) {
#ifdef _WIN32
    GTEST_SKIP() << "le lanceur de programmes (xdg-open) n'existe que sous Linux";
#else
    essais::DossierTemporaire dossier;
    const auto cible = dossier / "a;b $(echo x) `id` & c|d";
    LanceurSysteme lanceur;
    ASSERT_TRUE(lanceur.lancer({"touch", cible.native()}).ok());

    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(cible) && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(std::filesystem::exists(cible));
    // Rien d'autre n'a été créé (pas de découpage ni de substitution).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dossier.chemin()),
                            std::filesystem::directory_iterator{}),
              1);
#endif
}

TEST(LanceurSysteme, ProgrammeIntrouvableOuListeVide) {
#ifdef _WIN32
    GTEST_SKIP() << "le lanceur de programmes (xdg-open) n'existe que sous Linux";
#else
    LanceurSysteme lanceur;
    const auto absent = lanceur.lancer({"sirvane-programme-qui-n-existe-pas"});
    ASSERT_FALSE(absent.ok());
    EXPECT_FALSE(absent.erreur().empty());
    EXPECT_FALSE(lanceur.lancer({}).ok());
#endif
}

}  // namespace
}  // namespace sirvane

#ifndef _WIN32
#include <poll.h>
#include <unistd.h>
#endif

namespace sirvane {
namespace {

// Le programme lancé n'hérite pas de nos descripteurs : sans cela, un tube
// (ou une liaison Modbus) ouvert sans O_CLOEXEC resterait ouvert chez lui.
TEST(LanceurSysteme, DescripteursDuProgrammeNonHerites) {
#ifdef _WIN32
    GTEST_SKIP() << "le lanceur de programmes (xdg-open) n'existe que sous Linux";
#else
    int tube[2];
    ASSERT_EQ(::pipe(tube), 0);  // sans O_CLOEXEC, exprès
    LanceurSysteme lanceur;
    ASSERT_TRUE(lanceur.lancer({"sleep", "3"}).ok());
    ::close(tube[1]);
    // Plus aucun bout d'écriture ouvert : la lecture voit la fin du tube
    // tout de suite, sans attendre la fin de « sleep ».
    pollfd attente{tube[0], POLLIN, 0};
    ASSERT_EQ(::poll(&attente, 1, 1000), 1);
    char octet = 0;
    EXPECT_EQ(::read(tube[0], &octet, 1), 0);
    ::close(tube[0]);
#endif
}

}  // namespace
}  // namespace sirvane

#include <cstdlib>
#include <fstream>

#include "environnement_essai.hpp"

namespace sirvane {
namespace {

// PATH remplacé le temps d'un essai, puis rendu.
class CheminDeRecherche {
public:
    explicit CheminDeRecherche(const std::string& valeur) {
        if (const char* avant = std::getenv("PATH")) avant_ = avant;
        essais::definir_variable("PATH", valeur);
    }
    ~CheminDeRecherche() {
        if (avant_) {
            essais::definir_variable("PATH", *avant_);
        } else {
            essais::retirer_variable("PATH");
        }
    }
    CheminDeRecherche(const CheminDeRecherche&) = delete;
    CheminDeRecherche& operator=(const CheminDeRecherche&) = delete;

private:
    std::optional<std::string> avant_;
};

// Sans xdg-open dans PATH : le vrai navigateur du système ne dit rien.
TEST(NavigateurSysteme, SansXdgOpenRienSurLaSortieDErreur) {
#ifdef _WIN32
    GTEST_SKIP() << "sous Windows, l'adresse va à ShellExecuteW, sans xdg-open";
#else
    essais::DossierTemporaire dossier;  // vide : aucun programme à trouver
    ::testing::internal::CaptureStderr();
    {
        CheminDeRecherche chemin(dossier.chemin().native());
        NavigateurSysteme navigateur;
        navigateur.ouvrir("https://exemple.test/prise-en-main");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
#endif
}

// Un xdg-open qui démarre mais ne trouve aucun navigateur se plaint sur sa
// sortie d'erreur : rien n'en arrive sur la nôtre.
TEST(NavigateurSysteme, LesPlaintesDeXdgOpenNeViennentPasSurLaSortieDErreur) {
#ifdef _WIN32
    GTEST_SKIP() << "sous Windows, l'adresse va à ShellExecuteW, sans xdg-open";
#else
    essais::DossierTemporaire dossier;
    const auto marque = dossier / "fini";
    const auto script = dossier / "xdg-open";
    {
        std::ofstream f(script);
        f << "#!/bin/sh\necho \"xdg-open: aucun navigateur pour $1\" >&2\necho sortie\n: > \"$(dirname \"$0\")/fini\"\nexit 3\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ::testing::internal::CaptureStderr();
    {
        CheminDeRecherche chemin(dossier.chemin().native() + ":/usr/bin:/bin");
        NavigateurSysteme navigateur;
        navigateur.ouvrir("https://exemple.test/prise-en-main");
    }
    // La marque n'est posée qu'après la plainte : une fois là, tout ce que le
    // script devait écrire l'est déjà, il n'y a rien de plus à attendre.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(marque) && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string erreurs = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(std::filesystem::exists(marque)) << "le faux xdg-open n'a pas été lancé";
    EXPECT_EQ(erreurs, "");
#endif
}

}  // namespace
}  // namespace sirvane
