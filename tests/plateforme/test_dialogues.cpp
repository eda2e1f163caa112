/*
 * Checks file dialogs and message boxes without opening a window. The scripted version is loaded
 * with answers first, hands them out as calls come in, and keeps a record that the tests read back
 * afterwards. The system version is tested outside Windows with the display taken away, so its
 * calls fail and must still return as if the user had cancelled.
 */
#include "plateforme/dialogues.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace sirvane {
namespace {

using Genre = AppelDialogue::Genre;

TEST(DialoguesScriptes, ReponsesDansLOrdreEtFileVideAnnule) {
    DialoguesScriptes d;
    d.repondre("/p/a.qzt");
    d.annuler();
    d.repondre("/p/b.csv");
    const std::vector<FiltreFichier> projet = {{"Projet Sirvane", {"qzt"}}};

    // Answers come out in the order they were queued, whichever kind of dialog asks. A cancel
    // holds its own place, so the second call gets nothing and the third still gets /p/b.csv.
    EXPECT_EQ(d.ouvrir_fichier(projet, std::nullopt), std::filesystem::path("/p/a.qzt"));
    EXPECT_EQ(d.enregistrer_fichier(projet, "nouveau_projet.qzt", std::nullopt), std::nullopt);
    EXPECT_EQ(d.enregistrer_fichier({{"CSV", {"csv"}}}, "x.csv", "Titre"), std::filesystem::path("/p/b.csv"));
    EXPECT_EQ(d.ouvrir_fichier(projet, std::nullopt), std::nullopt);  // plus de réponse : annulé

    // The call made on the empty queue is recorded too, hence four entries for three queued
    // answers.
    ASSERT_EQ(d.appels.size(), 4u);
    EXPECT_EQ(d.appels[1].genre, Genre::Enregistrer);
    EXPECT_EQ(d.appels[1].filtres, projet);
    EXPECT_EQ(d.appels[1].nom_propose, "nouveau_projet.qzt");
    EXPECT_EQ(d.appels[1].titre, std::nullopt);
    EXPECT_EQ(d.appels[2].titre, std::optional<std::string>("Titre"));
    EXPECT_EQ(d.appels_de(Genre::Ouvrir).size(), 2u);
}

TEST(DialoguesScriptes, BoiteDeMessageRetenueSansPrendreDeReponse) {
    DialoguesScriptes d;
    d.repondre("/p/a.smbp");
    d.boite_message(NiveauMessage::Avertissement, "Import des symboles", "Aucun symbole");
    ASSERT_EQ(d.appels.size(), 1u);
    EXPECT_EQ(d.appels[0].genre, Genre::Message);
    EXPECT_EQ(d.appels[0].niveau, NiveauMessage::Avertissement);
    EXPECT_EQ(d.appels[0].titre, std::optional<std::string>("Import des symboles"));
    EXPECT_EQ(d.appels[0].texte, "Aucun symbole");
    EXPECT_EQ(d.reponses.size(), 1u);
}

// Les vrais dialogues sans affichage : annulés, l'échec sur la sortie
// d'erreur, rien ne bloque ; et démarrer GTK ne touche pas à la locale des
// nombres du programme.
TEST(DialoguesSysteme, SansAffichageSeComportentCommeAnnules) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows a toujours un affichage : ses dialogues s'ouvriraient et attendraient l'utilisateur";
#else
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::setenv("LC_ALL", "C.UTF-8", 1);
    // The environment must be set before this call, since GTK takes its display and locale from it
    // when it starts.
    auto d = creer_dialogues_systeme();

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(d->ouvrir_fichier({{"Projet Sirvane", {"qzt"}}}, std::nullopt), std::nullopt);
    EXPECT_EQ(d->enregistrer_fichier({{"CSV", {"csv"}}}, "alarmes.csv", std::nullopt), std::nullopt);
    d->boite_message(NiveauMessage::Erreur, "Export impossible", "/x.csv : raison");
    const std::string erreurs = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(erreurs.find("Dialogue d'ouverture impossible"), std::string::npos) << erreurs;
    EXPECT_NE(erreurs.find("Dialogue d'enregistrement impossible"), std::string::npos) << erreurs;
    EXPECT_NE(erreurs.find("Export impossible : /x.csv : raison"), std::string::npos) << erreurs;

    // A program starts in the "C" locale. Had the environment been applied, LC_ALL would make both
    // queries return "C.UTF-8".
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
#endif
}

}  // namespace
}  // namespace sirvane
