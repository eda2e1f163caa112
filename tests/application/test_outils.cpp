// La barre d'outils du mode édition, dessinée sur ImGui sans fenêtre, ses
// boutons activés comme par un clic.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "application/annulation/operations.hpp"
#include "application/edition/outils.hpp"
#include "application/test_annulation_banc.hpp"
#include "modele/json.hpp"

namespace sirvane {
namespace {

using essais::BancEdition;
using essais::composant_essai;
using essais::systeme_essai;

// The returned function keeps a reference to the bench, which must outlive it. The bench calls it
// to draw the bar when it activates a button.
std::function<void()> barre(BancEdition& banc) {
    return [&banc] { edition::barre_outils_edition(*banc.app); };
}

TEST(OutilsEdition, ChaqueBoutonAjouteSonComposantAvecLesModeles) {
    // The models get distinctive values, so that a component built from defaults instead of its
    // model would be noticed.
    VoyantTor voyant;
    voyant.couleur_actif = Couleur{1, 2, 3};
    voyant.alarme = true;
    CadreTexte cadre;
    cadre.unite = "kPa";
    cadre.decimales = 3;
    BoutonCapteur capteur;
    capteur.aspect = Aspect::Capteur;
    capteur.comportement = Comportement::Bistable;
    // The bench receives no model for the symbol or the setpoint: these two expected values are
    // fixed ones that the buttons must produce by themselves.
    SymboleAnime symbole_fixe{Forme::Moteur, 0, Couleur{0, 255, 0}, Couleur{210, 210, 210}, true,
                              Couleur{128, 128, 128}};
    Consigne consigne_fixe;
    consigne_fixe.couleur_texte = Couleur{255, 200, 60};

    struct Cas {
        const char* bouton;
        const char* nom;
        TypeAdresse type_adresse;
        float taille;
        TypeWidget genre;
    };
    const Cas cas[] = {
        {"⚙ Symbole animé", "Moteur", TypeAdresse::BitM, 2.0f, symbole_fixe},
        {"🟢 Voyant TOR", "Nouveau Voyant", TypeAdresse::MotMW, 2.0f, voyant},
        {"✏ Consigne (saisie)", "Nouvelle consigne", TypeAdresse::MotMW, 1.5f, consigne_fixe},
        {"🔤 Texte / Cadre", "Nouvelle Valeur", TypeAdresse::MotMW, 1.5f, cadre},
        {"🟦/🟧 Bouton ou Capteur", "BP / Capteur", TypeAdresse::MotMW, 0.5f, capteur},
    };
    for (const Cas& c : cas) {
        // A fresh bench for each button, with one component already there: the new one must come
        // after it, at index 1.
        BancEdition banc({systeme_essai("Four", {composant_essai("existant", 1, 1)})});
        ApplicationSupervision& app = *banc.app;
        app.modele_voyant = voyant;
        app.modele_cadre = cadre;
        app.modele_bouton_capteur = capteur;
        // Three different sizes show which default each button uses. The symbol follows the
        // indicator at 2.0, and the setpoint follows the frame at 1.5.
        app.taille_defaut_voyant = 2.0f;
        app.taille_defaut_cadre = 1.5f;
        app.taille_defaut_bouton = 0.5f;
        banc.activer(c.bouton, barre(banc));

        const Projet p = banc.copie();
        ASSERT_EQ(p[0].widgets.size(), 2u) << c.bouton;
        const WidgetSupervision& w = p[0].widgets[1];
        EXPECT_EQ(w.nom, c.nom);
        EXPECT_EQ(w.type_adresse, c.type_adresse) << c.bouton;
        EXPECT_FLOAT_EQ(w.taille, c.taille) << c.bouton;
        EXPECT_EQ(w.type_widget, c.genre) << c.bouton;
        EXPECT_EQ(w.adresse_mw, 0);
        EXPECT_EQ(w.format, FormatMot(FormatMot::EntierNonSigne));
        EXPECT_FALSE(w.es.has_value());
        EXPECT_FALSE(w.valeur_courante.has_value());
        EXPECT_EQ(w.valeur_brute, 0);
        // The exact position is not part of the contract; what is checked is that both coordinates
        // stay between 10 and 990.
        EXPECT_TRUE(w.pos_x >= 10.0f && w.pos_x <= 990.0f && w.pos_y >= 10.0f && w.pos_y <= 990.0f)
            << c.bouton << " : " << w.pos_x << ", " << w.pos_y;
        EXPECT_EQ(app.selection, std::optional<std::size_t>(1));
        EXPECT_EQ(banc.sur_disque(), p);
        // One snapshot for the starting state and one for the addition, so a single undo removes
        // the component.
        EXPECT_EQ(banc.nombre_instantanes(), 2u);
    }
}

TEST(OutilsEdition, SansSystemeUnBoutonDeComposantNAjouteRien) {
    BancEdition banc({});
    const std::string avant = banc.texte_sur_disque();
    banc.activer("🟢 Voyant TOR", barre(banc));
    banc.activer("⧉ Dupliquer Système", barre(banc));
    EXPECT_TRUE(banc.copie().empty());
    EXPECT_FALSE(banc.app->selection.has_value());
    // The raw text is compared, which is stricter than comparing projects: a rewrite that changed
    // just the layout would also show.
    EXPECT_EQ(banc.texte_sur_disque(), avant);
    EXPECT_EQ(banc.nombre_instantanes(), 1u);
}

TEST(OutilsEdition, AjouterUnSystemeLeNumeroteEtLeRendCourant) {
    // The number is the count of systems plus one, here 2 + 1 = 3, and not the first free one: the
    // new name repeats that of the first system.
    BancEdition banc({systeme_essai("Nouveau Système 3"), systeme_essai("Presse")});
    // Index 4 matches no component. It is a marker that shows whether the addition touches the
    // selection.
    banc.app->selection = 4;
    banc.activer("➕ Ajouter Système", barre(banc));
    const Projet p = banc.copie();
    ASSERT_EQ(p.size(), 3u);
    // The fields not set here keep their defaults, and the comparison covers them too.
    Machine attendu;
    attendu.nom = "Nouveau Système 3";
    attendu.ip = "127.0.0.1";
    attendu.port = 502;
    attendu.unit_id = 255;
    EXPECT_EQ(p[2], attendu);
    EXPECT_EQ(banc.app->systeme_courant, 2u);
    EXPECT_EQ(banc.app->selection, std::optional<std::size_t>(4)) << "la sélection reste";
    EXPECT_EQ(banc.sur_disque(), p);
    EXPECT_EQ(banc.nombre_instantanes(), 2u);
}

TEST(OutilsEdition, DupliquerUnSystemeLeCopieALaFin) {
    WidgetSupervision w = composant_essai("Temp", 50, 60);
    // The current and raw values are both non-zero, because the copy treats them differently: 7.0
    // is kept and 7 goes back to 0.
    w.valeur_courante = 7.0;
    w.valeur_brute = 7;
    Machine four = systeme_essai("Four", {w});
    four.symboles = {Symbole{"%MW7", "TEMP", "sonde"}};
    four.image_fond = "images/four.png";
    four.recopie_i = 0;
    BancEdition banc({four, systeme_essai("Presse")});
    banc.app->selection = 0;
    banc.activer("⧉ Dupliquer Système", barre(banc));

    const Projet p = banc.copie();
    ASSERT_EQ(p.size(), 3u);
    // Starting from the source makes the comparison cover the symbols, the background image and
    // the copy setting as well as the component.
    Machine attendu = four;
    attendu.nom = "Four (copie)";
    attendu.widgets[0].valeur_brute = 0;  // la valeur courante est gardée
    EXPECT_EQ(p[2], attendu);
    EXPECT_EQ(banc.app->systeme_courant, 2u);
    // The selection is an index into the current system. It is cleared when the copy becomes
    // current, unlike after a plain addition.
    EXPECT_FALSE(banc.app->selection.has_value());
    EXPECT_EQ(banc.sur_disque().size(), 3u);
}

TEST(OutilsEdition, SupprimerUnSystemeNeFaitQueDemanderConfirmation) {
    BancEdition banc({systeme_essai("Four")});
    banc.activer("🗑 Supprimer Système", barre(banc));
    // The button raises a flag and stops there: the project and the history stay as they were
    // until the user confirms.
    EXPECT_TRUE(banc.app->confirmer_suppression_systeme);
    EXPECT_EQ(banc.copie().size(), 1u);
    EXPECT_EQ(banc.nombre_instantanes(), 1u);
}

TEST(OutilsEdition, ImporterDepuisUnProjet) {
    const std::string un = ecrire_projet({systeme_essai("Ligne", {composant_essai("A", 1, 1)})});
    const std::string trois = ecrire_projet({systeme_essai("X"), systeme_essai("Y"), systeme_essai("Z")});
    struct Cas {
        const char* nom;
        std::optional<std::string> contenu;  // rien : l'utilisateur annule
        std::size_t systemes_apres;
        // Number of systems held back until the user chooses one of them.
        std::size_t en_attente;
    };
    // A single system is added at once, so 1 + 1 = 2. With three, the project stays at 1 and the
    // three wait for a choice. An empty array, unreadable content or a cancelled dialog leaves 1
    // system and nothing waiting.
    const Cas cas[] = {
        {"un système", un, 2, 0},
        {"tableau vide", std::string("[]"), 1, 0},
        {"trois systèmes", trois, 1, 3},
        {"JSON abîmé", std::string("[{\"nom\": "), 1, 0},
        {"pas de l'UTF-8", std::string("[\"\xff\xfe\"]"), 1, 0},
        {"annulé", std::nullopt, 1, 0},
    };
    for (const Cas& c : cas) {
        BancEdition banc({systeme_essai("Four", {composant_essai("B", 2, 2)})});
        // Serves as a witness: a successful import clears it, and the other outcomes must leave it
        // at 0.
        banc.app->selection = 0;
        if (c.contenu) {
            const auto chemin = banc.dossier / "autre.qzt";
            // Binary mode keeps the bytes exactly as given, including the invalid UTF-8 ones. The
            // temporary stream closes at the end of the statement, so the file is complete before
            // the import reads it.
            std::ofstream(chemin, std::ios::binary) << *c.contenu;
            banc.dialogues->repondre(chemin);
        } else {
            banc.dialogues->annuler();
        }
        banc.activer("📥 Importer depuis un projet...", barre(banc));

        const auto appels = banc.dialogues->appels_de(AppelDialogue::Genre::Ouvrir);
        // Holds for the cancelled case too: the dialog was shown once and returned nothing.
        ASSERT_EQ(appels.size(), 1u) << c.nom;
        EXPECT_EQ(appels[0].filtres, (std::vector<FiltreFichier>{{"Projet Sirvane", {"qzt"}}}));
        EXPECT_FALSE(appels[0].titre.has_value());

        const Projet p = banc.copie();
        EXPECT_EQ(p.size(), c.systemes_apres) << c.nom;
        EXPECT_EQ(banc.app->systemes_a_importer.size(), c.en_attente) << c.nom;
        // Of these cases, the single system alone reaches 2, so this branch holds the checks for a
        // completed import.
        if (c.systemes_apres == 2) {
            EXPECT_EQ(p[1].nom, "Ligne");
            EXPECT_EQ(banc.app->systeme_courant, 1u);
            EXPECT_FALSE(banc.app->selection.has_value());
            EXPECT_EQ(banc.sur_disque(), p);
            EXPECT_EQ(banc.nombre_instantanes(), 2u);
        } else {
            EXPECT_EQ(banc.app->systeme_courant, 0u) << c.nom;
            EXPECT_EQ(banc.app->selection, std::optional<std::size_t>(0)) << c.nom;
            EXPECT_EQ(banc.nombre_instantanes(), 1u) << c.nom;
        }
    }
}

TEST(OutilsEdition, AnnulerRetablirEtCollerParLesBoutons) {
    BancEdition banc({systeme_essai("Four")});
    banc.attendre();
    banc.activer("🟢 Voyant TOR", barre(banc));
    ASSERT_EQ(banc.copie()[0].widgets.size(), 1u);

    banc.activer("↶ Annuler", barre(banc));
    EXPECT_TRUE(banc.copie()[0].widgets.empty());
    banc.activer("↷ Rétablir", barre(banc));
    EXPECT_EQ(banc.copie()[0].widgets.size(), 1u);

    // Collage de la copie interne : actif une fois un composant copié.
    banc.activer("📌 Coller le composant", barre(banc));
    EXPECT_EQ(banc.copie()[0].widgets.size(), 1u) << "rien à coller encore";
    // The copy works on the selected component, and the undo and redo above are no guarantee of a
    // selection, so it is set explicitly.
    banc.app->selection = 0;
    ASSERT_TRUE(annulation::copier_composant(*banc.app));
    banc.activer("📌 Coller le composant", barre(banc));
    const Projet p = banc.copie();
    ASSERT_EQ(p[0].widgets.size(), 2u);
    // The pasted component is shifted by 20 so that it does not hide the original, and it becomes
    // the selected one.
    EXPECT_FLOAT_EQ(p[0].widgets[1].pos_x, p[0].widgets[0].pos_x + 20.0f);
    EXPECT_EQ(banc.app->selection, std::optional<std::size_t>(1));
}

TEST(OutilsEdition, BoutonsAnnulerRetablirSuiventLeursDrapeaux) {
    BancEdition banc({systeme_essai("Four")});
    banc.attendre();
    banc.activer("🟢 Voyant TOR", barre(banc));
    banc.attendre();
    banc.activer("🟢 Voyant TOR", barre(banc));
    annulation::annuler_modification(*banc.app);
    // The states are 0 at the start, 1 after the first addition and 2 after the second; one undo
    // leads to 1. A step remains on each side, so either button would move the position if it were
    // not disabled.
    ASSERT_EQ(banc.position(), 1u);

    // Désactivés : un clic ne fait rien.
    auto rangee = [&](bool a, bool r) {
        return [&banc, a, r] { edition::boutons_annuler_retablir(*banc.app, a, r); };
    };
    banc.activer("↶ Annuler", rangee(false, false));
    banc.activer("↷ Rétablir", rangee(false, false));
    EXPECT_EQ(banc.position(), 1u);
    // The same button, now enabled, goes from 1 to 0. This shows that the clicks above failed
    // because of the flags.
    banc.activer("↶ Annuler", rangee(true, false));
    EXPECT_EQ(banc.position(), 0u);
    banc.activer("↷ Rétablir", rangee(false, true));
    EXPECT_EQ(banc.position(), 1u);
}

}  // namespace
}  // namespace sirvane
