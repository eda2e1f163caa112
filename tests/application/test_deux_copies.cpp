// Deux copies du programme sur un même projet : celle qui le trouve tenu par
// un autre processus vivant l'ouvre en lecture seule (la boîte le dit, la
// barre d'état en garde la raison, pas de mode Édition, rien n'est écrit) ;
// un verrou laissé par un processus tué ne bloque rien ; le verrou suit le
// projet ouvert. L'autre copie est un vrai processus (tenir-verrou).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "../plateforme/processus_enfant.hpp"
#include "application/menus/barre_etat.hpp"
#include "plateforme/verrou_projet.hpp"
#include "test_coquille_outils.hpp"

namespace sirvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using essais::Coquille;
using essais::ecrire_fichier;
using essais::lire_fichier;
using essais::ProcessusEnfant;
using testing::HasSubstr;

// L'autre copie : un processus qui tient le verrou du projet.
struct AutreCopie {
    explicit AutreCopie(const fs::path& projet)
        : processus(essais::programme_appoint("tenir-verrou"), {projet}) {
        EXPECT_EQ(processus.lire_ligne(), "pris");
    }
    ProcessusEnfant processus;
};

// Ce que la barre d'état a dessiné en orange à la dernière image : la
// largeur de la zone (0 : rien).
float largeur_orange_dans_la_barre() { return essais::largeur_couleur_dans_la_barre(couleur_orange); }

std::vector<AppelDialogue> messages(const Coquille& c) { return c.dialogues->appels_de(AppelDialogue::Genre::Message); }

// Déplace le premier composant et valide, comme un glisser dans le synoptique.
void deplacer_premier(Coquille& c, float dx) {
    c.objets.projet_partage->avec([&](Projet& p) { p[0].widgets[0].pos_x += dx; });
    c.application->valider_modification();
    c.application->attendre_enregistrement();
}

TEST(DeuxCopies, ProjetTenuParUnAutreProcessusOuvertEnLectureSeule) {
    Coquille c;
    const fs::path fichier = c.dossier / "atelier.qzt";
    const std::string texte = ecrire_projet(essais::projet_essai());
    ecrire_fichier(fichier, texte);
    AutreCopie autre(fichier);

    ApplicationSupervision& app = c.demarrer();
    app.ouvrir_ou_creer_projet(fichier);
    // Le projet est montré...
    EXPECT_EQ(app.chemin_projet, fichier);
    EXPECT_EQ(c.objets.projet_partage->copie()[0].nom, "Four");
    // ... en lecture seule, et la boîte l'a dit une fois, avec qui le tient.
    ASSERT_TRUE(app.lecture_seule);
    EXPECT_EQ(*app.lecture_seule, "projet déjà ouvert dans une autre fenêtre");
    ASSERT_EQ(messages(c).size(), 1u);
    EXPECT_EQ(messages(c)[0].niveau, NiveauMessage::Avertissement);
    EXPECT_EQ(messages(c)[0].titre, titre_projet_tenu);
    EXPECT_THAT(messages(c)[0].texte, HasSubstr("lecture seule"));
    EXPECT_THAT(messages(c)[0].texte, HasSubstr(std::to_string(autre.processus.numero())));

    // Pas de mode Édition, même demandé ; la raison reste dans la barre d'état.
    app.mode_edition = true;
    c.images(3);
    EXPECT_FALSE(app.mode_edition);
    EXPECT_GT(largeur_orange_dans_la_barre(), 0.0f);
    const ElementsBarreEtat e = elements_barre_etat(true, EtatCommunication{}, 0, Monotone{}, std::nullopt,
                                                    std::nullopt, app.lecture_seule);
    EXPECT_EQ(e.lecture_seule, "🔒 Lecture seule : projet déjà ouvert dans une autre fenêtre");

    // Rien n'est écrit : le fichier reste celui de l'autre copie.
    deplacer_premier(c, 40.0f);
    EXPECT_FALSE(app.enregistrer_projet());
    EXPECT_EQ(lire_fichier(fichier), texte);
    EXPECT_EQ(messages(c).size(), 1u);

    // L'autre copie fermée, rouvrir le projet le rend modifiable.
    autre.processus.fermer_entree();
    ASSERT_EQ(autre.processus.attendre_fin(30s), 0);
    app.ouvrir_ou_creer_projet(fichier);
    EXPECT_FALSE(app.lecture_seule);
    ASSERT_TRUE(app.verrou_projet);
    deplacer_premier(c, 5.0f);
    EXPECT_NE(lire_fichier(fichier), texte);
    c.images(2);
    EXPECT_EQ(largeur_orange_dans_la_barre(), 0.0f);
}

// Le processus qui tenait le projet a été tué net : la copie suivante
// l'ouvre normalement, sans boîte.
TEST(DeuxCopies, VerrouDUnProcessusTueNeBloquePasLaCopieSuivante) {
    Coquille c;
    const fs::path fichier = c.dossier / "atelier.qzt";
    ecrire_fichier(fichier, ecrire_projet(essais::projet_essai()));
    {
        AutreCopie autre(fichier);
        autre.processus.tuer();
        ASSERT_TRUE(autre.processus.attendre_fin(30s));
    }
    ASSERT_TRUE(fs::exists(chemin_verrou_projet(chemin_reel_projet(fichier))));

    ApplicationSupervision& app = c.demarrer();
    app.ouvrir_ou_creer_projet(fichier);
    EXPECT_FALSE(app.lecture_seule);
    EXPECT_TRUE(app.verrou_projet);
    EXPECT_TRUE(messages(c).empty());
    deplacer_premier(c, 5.0f);
    EXPECT_FLOAT_EQ(lire_liste_machines(lire_fichier(fichier)).valeur()[0].widgets[0].pos_x, 5.0f);
}

// Le verrou suit le projet ouvert : rendu quand un autre projet s'ouvre,
// gardé quand le même se rouvre ou quand l'ouverture échoue.
TEST(DeuxCopies, LeVerrouSuitLeProjetOuvert) {
    Coquille c;
    const fs::path premier = c.dossier / "premier.qzt";
    const fs::path second = c.dossier / "second.qzt";
    const fs::path invalide = c.dossier / "invalide.qzt";
    ecrire_fichier(premier, ecrire_projet(essais::projet_essai()));
    ecrire_fichier(second, ecrire_projet(essais::projet_essai()));
    ecrire_fichier(invalide, "pas du JSON");
    const auto verrou_de = [](const fs::path& p) { return chemin_verrou_projet(chemin_reel_projet(p)); };

    ApplicationSupervision& app = c.demarrer();
    app.ouvrir_ou_creer_projet(premier);
    ASSERT_TRUE(fs::exists(verrou_de(premier)));
    // Rouvert : toujours le nôtre, pas de lecture seule.
    app.ouvrir_ou_creer_projet(premier);
    EXPECT_FALSE(app.lecture_seule);
    EXPECT_TRUE(fs::exists(verrou_de(premier)));
    // Une ouverture qui échoue ne touche à rien.
    app.ouvrir_ou_creer_projet(invalide);
    EXPECT_EQ(app.chemin_projet, premier);
    EXPECT_TRUE(fs::exists(verrou_de(premier)));
    EXPECT_FALSE(fs::exists(verrou_de(invalide)));
    // Un autre projet : le premier est rendu, une autre copie peut le prendre.
    app.ouvrir_ou_creer_projet(second);
    EXPECT_FALSE(fs::exists(verrou_de(premier)));
    EXPECT_TRUE(fs::exists(verrou_de(second)));
    AutreCopie autre(premier);
    // Fin du programme : rendu.
    c.application.reset();
    EXPECT_FALSE(fs::exists(verrou_de(second)));
}

// Créer un projet sous un nom qu'une autre copie tient : rien n'est créé, la
// boîte le dit, le projet ouvert reste.
TEST(DeuxCopies, CreationSousUnNomTenuRefusee) {
    Coquille c;
    const fs::path ouvert = c.dossier / "ouvert.qzt";
    const fs::path tenu = c.dossier / "neuf.qzt";
    ecrire_fichier(ouvert, ecrire_projet(essais::projet_essai()));
    AutreCopie autre(tenu);

    ApplicationSupervision& app = c.demarrer();
    app.ouvrir_ou_creer_projet(ouvert);
    app.ouvrir_ou_creer_projet(tenu);
    EXPECT_FALSE(fs::exists(tenu));
    EXPECT_EQ(app.chemin_projet, ouvert);
    EXPECT_FALSE(app.lecture_seule);
    ASSERT_EQ(messages(c).size(), 1u);
    EXPECT_THAT(messages(c)[0].texte, HasSubstr("n'est pas créé"));
}

}  // namespace
}  // namespace sirvane
