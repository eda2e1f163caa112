// Les raccourcis de l'édition menés par l'image entière de l'application :
// seulement en mode édition, dans l'ordre rétablir/annuler, copier, couper,
// coller, dupliquer, supprimer.
#include <gtest/gtest.h>

#include <imgui.h>

#include "annulation/texte_composant.hpp"
#include "application/test_annulation_banc.hpp"
#include "application/test_coquille_outils.hpp"

namespace sirvane {
namespace {

using essais::composant_essai;
using essais::Coquille;
using essais::systeme_essai;

// L'application démarrée sur un projet ouvert, en mode édition.
struct BancImage {
    Coquille c;
    // Points at the application returned by the shell and does not own it, so it must not be used
    // after c is gone.
    ApplicationSupervision* app = nullptr;

    // The project goes through a real file: it is written first, so that opening finds existing
    // content rather than creating a new project. Edit mode is switched on after opening, and two
    // frames run before a test sends its first key.
    explicit BancImage(Projet depart) {
        const auto chemin = c.dossier / "essai.qzt";
        essais::ecrire_fichier(chemin, ecrire_projet(depart));
        app = &c.demarrer();
        app->ouvrir_ou_creer_projet(chemin);
        app->mode_edition = true;
        c.images(2);
    }
    // Returns a copy, so a result obtained before a key press does not show its effect; call it
    // again afterwards.
    Projet projet() { return c.objets.projet_partage->copie(); }
    // Lists the widget names of the first system, in project order. The project must contain at
    // least one system.
    std::vector<std::string> noms() {
        std::vector<std::string> n;
        const Projet p = projet();
        for (const auto& w : p[0].widgets) n.push_back(w.nom);
        return n;
    }
    // Une touche avec ses modificateurs, vue à l'image suivante.
    void touche(ImGuiKey t, ImGuiKeyChord mods) {
        c.ui.touche(t, mods);
        // Several frames, so that the press and the release are both processed before the test
        // looks at the project.
        c.images(3);
    }
    // Valide un ajout, à une seconde du précédent.
    void ajouter(const std::string& nom) {
        c.horloge->avancer(std::chrono::seconds(1));
        // The widget is added straight into the shared project, bypassing the interface. The
        // validation that follows is what turns the change into a history step, so it has to come
        // second.
        c.objets.projet_partage->avec([&](Projet& p) { p[0].widgets.push_back(composant_essai(nom, 100, 100)); });
        app->valider_modification();
    }
};

// Undoes and redoes one addition, first outside edit mode and then inside it.
TEST(RaccourcisImage, CtrlZAnnuleEtCtrlYRetablitEnModeEditionSeulement) {
    BancImage b({systeme_essai("Four")});
    b.ajouter("A");
    b.app->mode_edition = false;
    b.touche(ImGuiKey_Z, ImGuiMod_Ctrl);
    EXPECT_EQ(b.noms(), (std::vector<std::string>{"A"})) << "hors du mode édition, rien";

    // The press made outside edit mode must have been dropped, not postponed. One new Ctrl+Z is
    // then enough to remove A.
    b.app->mode_edition = true;
    b.touche(ImGuiKey_Z, ImGuiMod_Ctrl);
    EXPECT_TRUE(b.noms().empty());
    b.touche(ImGuiKey_Y, ImGuiMod_Ctrl);
    EXPECT_EQ(b.noms(), (std::vector<std::string>{"A"}));
    // Undoes again so that Ctrl+Shift+Z has something to redo; A coming back shows that it is
    // equivalent to Ctrl+Y.
    b.touche(ImGuiKey_Z, ImGuiMod_Ctrl);
    b.touche(ImGuiKey_Z, ImGuiMod_Ctrl | ImGuiMod_Shift);
    EXPECT_EQ(b.noms(), (std::vector<std::string>{"A"}));
}

TEST(RaccourcisImage, CtrlZEtCtrlYDansLaMemeImageNeFontQueRetablir) {
    BancImage b({systeme_essai("Four")});
    b.ajouter("A");
    b.ajouter("B");
    b.touche(ImGuiKey_Z, ImGuiMod_Ctrl);
    // The starting project is position 0, A is 1 and B is 2, so one undo leads to 1. Both an undo
    // and a redo are possible from there, which the rest of the test depends on.
    ASSERT_EQ(b.app->historique.position(), 1u);

    // The events are sent by hand because touche() handles a single key, while here Z and Y must
    // go down together under the same Ctrl.
    ImGuiIO& io = b.c.ui.io();
    io.AddKeyEvent(ImGuiMod_Ctrl, true);
    io.AddKeyEvent(ImGuiKey_Z, true);
    io.AddKeyEvent(ImGuiKey_Y, true);
    b.c.image();
    // Both keys are released before more frames run, so that neither is held any longer than
    // needed.
    io.AddKeyEvent(ImGuiKey_Z, false);
    io.AddKeyEvent(ImGuiKey_Y, false);
    io.AddKeyEvent(ImGuiMod_Ctrl, false);
    b.c.images(2);
    // Redo alone goes from 1 to 2. Had undo run as well, the two would have cancelled out in
    // either order and the position would still be 1.
    EXPECT_EQ(b.app->historique.position(), 2u);
    EXPECT_EQ(b.noms(), (std::vector<std::string>{"A", "B"}));
}

TEST(RaccourcisImage, CtrlXCopieEtSupprimeDansLaMemeImage) {
    BancImage b({systeme_essai("Four", {composant_essai("A", 1, 1), composant_essai("B", 2, 2)})});
    // A known text in the clipboard makes an unwanted write visible: cutting with no selection
    // must leave both the widgets and this text alone.
    b.c.ui.presse_papiers().texte = "avant";
    b.touche(ImGuiKey_X, ImGuiMod_Ctrl);  // rien de choisi
    EXPECT_EQ(b.noms(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(b.c.ui.presse_papiers().texte, "avant");

    // Selects A, the widget at index 0.
    b.app->selection = 0;
    b.touche(ImGuiKey_X, ImGuiMod_Ctrl);
    EXPECT_EQ(b.noms(), (std::vector<std::string>{"B"}));
    // The selection is an index, so keeping 0 after the removal would silently designate B.
    EXPECT_FALSE(b.app->selection.has_value());
    // Reads the clipboard back through the parser: the cut must have written a text that can be
    // pasted, not just the name.
    const auto lu = lire_texte_composant(b.c.ui.presse_papiers().texte);
    ASSERT_TRUE(lu.has_value());
    EXPECT_EQ(lu->nom, "A");
    // The cut also fills the internal copy, which is the fallback when the clipboard later holds
    // some other text.
    ASSERT_TRUE(b.app->copie_composant.has_value());
    EXPECT_EQ(b.app->copie_composant->nom, "A");
}

TEST(RaccourcisImage, CtrlVCollerUnComposantVenuDAilleurs) {
    BancImage b({systeme_essai("Four")});
    b.c.ui.presse_papiers().texte = "une phrase quelconque";
    b.touche(ImGuiKey_V, ImGuiMod_Ctrl);  // ni composant, ni copie interne
    EXPECT_TRUE(b.noms().empty());
    // The one snapshot is the starting project: a paste that adds nothing must not create an undo
    // step.
    EXPECT_EQ(b.app->historique.instantanes().size(), 1u);

    b.c.ui.presse_papiers().texte = *texte_composant(composant_essai("Venu d'ailleurs", 500, 985));
    b.touche(ImGuiKey_V, ImGuiMod_Ctrl);
    const Projet p = b.projet();
    ASSERT_EQ(p[0].widgets.size(), 1u);
    EXPECT_EQ(p[0].widgets[0].nom, "Venu d'ailleurs");
    // A paste is shifted by 20 on each axis, then kept within the canvas: 500 + 20 gives 520,
    // while 985 + 20 = 1005 is brought back to 990.
    EXPECT_FLOAT_EQ(p[0].widgets[0].pos_x, 520.0f);
    EXPECT_FLOAT_EQ(p[0].widgets[0].pos_y, 990.0f);
    // The pasted widget becomes the selection, here index 0 because the system was empty.
    EXPECT_EQ(b.app->selection, std::optional<std::size_t>(0));
}

TEST(RaccourcisImage, CtrlVDUnAutreTexteColleLaCopieInterne) {
    BancImage b({systeme_essai("Four")});
    // The internal copy is set directly, without going through Ctrl+C, so the clipboard and the
    // copy hold unrelated contents.
    b.app->copie_composant = composant_essai("Copie", 300, 400);
    b.c.ui.presse_papiers().texte = "une phrase quelconque";
    b.touche(ImGuiKey_V, ImGuiMod_Ctrl);
    const Projet p = b.projet();
    ASSERT_EQ(p[0].widgets.size(), 1u);
    EXPECT_EQ(p[0].widgets[0].nom, "Copie");
    // The internal copy gets the same shift of 20 as a component read from text: (300, 400)
    // becomes (320, 420).
    EXPECT_FLOAT_EQ(p[0].widgets[0].pos_x, 320.0f);
    EXPECT_FLOAT_EQ(p[0].widgets[0].pos_y, 420.0f);
}

TEST(RaccourcisImage, CtrlDDupliqueLeComposantChoisiEtSupprSupprime) {
    BancImage b({systeme_essai("Four", {composant_essai("A", 100, 100)})});
    // An older copy lies in wait: if duplication pasted whatever was copied last, "ancienne" would
    // show up in the project.
    b.app->copie_composant = composant_essai("ancienne", 1, 1);
    b.touche(ImGuiKey_D, ImGuiMod_Ctrl);  // rien de choisi : pas de collage de l'ancienne copie
    EXPECT_EQ(b.noms(), (std::vector<std::string>{"A"}));

    b.app->selection = 0;
    b.touche(ImGuiKey_D, ImGuiMod_Ctrl);
    Projet p = b.projet();
    ASSERT_EQ(p[0].widgets.size(), 2u);
    // The duplicate is appended after the original, keeps its name, moves from x = 100 to 120 and
    // takes over the selection at index 1.
    EXPECT_EQ(p[0].widgets[1].nom, "A");
    EXPECT_FLOAT_EQ(p[0].widgets[1].pos_x, 120.0f);
    EXPECT_EQ(b.app->selection, std::optional<std::size_t>(1));
    // Duplicating leaves a readable component in the clipboard, as a copy would.
    EXPECT_TRUE(lire_texte_composant(b.c.ui.presse_papiers().texte).has_value());

    b.touche(ImGuiKey_Delete, ImGuiMod_Ctrl);  // Ctrl+Suppr : rien
    EXPECT_EQ(b.projet()[0].widgets.size(), 2u);
    // Delete without Ctrl removes the selected duplicate and clears the selection, so that no
    // index points past the one widget left.
    b.touche(ImGuiKey_Delete, 0);
    EXPECT_EQ(b.projet()[0].widgets.size(), 1u);
    EXPECT_FALSE(b.app->selection.has_value());
}

}  // namespace
}  // namespace sirvane
