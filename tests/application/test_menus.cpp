// La barre de menus : menu des systèmes, bascule des alarmes, menu Fichier
// avec ses dialogues, Aide et Quitter.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "application/menus/menus.hpp"
#include "application/mod/libelles.hpp"
#include "test_coquille_outils.hpp"

namespace sirvane {
namespace {

namespace fs = std::filesystem;
using essais::Coquille;

TEST(Menus, TextesDuMenuDesSystemes) {
    EXPECT_EQ(libelle_systeme("Four", true), "✔ Four");
    // Four spaces stand where the current system has its tick.
    EXPECT_EQ(libelle_systeme("Presse", false), "    Presse");
    const Projet p = essais::projet_essai();
    EXPECT_EQ(titre_menu_systemes(p, 1), "🖥 Presse");
    // The test project has two systems, so index 2 is just past the end and gives the dash, as
    // does an empty project.
    EXPECT_EQ(titre_menu_systemes(p, 2), "🖥 —");
    EXPECT_EQ(titre_menu_systemes({}, 0), "🖥 —");
}

TEST(Menus, BasculeDesAlarmes) {
    // An entry is active as long as disparue is empty, and waits for acknowledgement as long as
    // acquittee is empty. The dates are left at their default because their presence is what tells
    // the cases apart. All entries share one system and one key.
    auto entree = [](bool active, bool acquittee) {
        EntreeJournal e;
        e.systeme = "Four";
        e.cle = "k";
        if (!active) e.disparue = DateLocale{};
        if (acquittee) e.acquittee = DateLocale{};
        return e;
    };
    struct Cas {
        const char* nom;
        std::vector<EntreeJournal> entrees;
        const char* texte;
        bool rouge;
    };
    // The number counts active entries, acknowledged or not, and the red flag follows
    // unacknowledged ones, active or not. In the last case the first entry is active and
    // unacknowledged, the second ended and acknowledged: count 1, red. The three entries with the
    // same key still count as 3.
    const Cas cas[] = {
        {"vide", {}, "🔔 Alarmes (0)", false},
        {"trois actives acquittées", {entree(true, true), entree(true, true), entree(true, true)}, "🔔 Alarmes (3)",
         false},
        {"une terminée à acquitter", {entree(false, false)}, "🔔 Alarmes (0)", true},
        {"une active à acquitter", {entree(true, false), entree(false, true)}, "🔔 Alarmes (1)", true},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        const BasculeAlarmes b = bascule_alarmes(JournalAlarmes{k.entrees});
        EXPECT_EQ(b.texte, k.texte);
        EXPECT_EQ(b.a_acquitter, k.rouge);
    }
}

TEST(Menus, FiltreEtNomDuProjet) {
    EXPECT_EQ(filtre_projet(), (FiltreFichier{"Projet Sirvane", {"qzt"}}));
    EXPECT_EQ(texte_projet("/dossier/usine.qzt"), "Projet : usine.qzt");
}

// Les éléments de la barre, de gauche à droite, avec un projet ouvert.
std::vector<std::string> elements_barre(const std::string& systeme) {
    // Click positions are computed from these texts, so they must match the bar in order and
    // wording. The alarm label assumes an empty journal: another number could change its width and
    // move what follows.
    return {"📁 Fichier", "🖥 " + systeme, "❓ Aide", "📈 Courbes", "🔍 Inspecteur Modbus", "🔔 Alarmes (0)", "🎓"};
}

// Un clic au centre d'un élément de la barre de menus.
void cliquer_barre(Coquille& c, const std::vector<std::string>& textes, std::size_t k) {
    float x = 0.0f;
    // The texts are measured inside a frame, where ImGui has a current font and style. The click
    // is sent afterwards, at half the height of the bar.
    c.ui.image([&] {
        x = essais::centre_element_barre(textes, k);
        c.application->mettre_a_jour(c.ui.fenetre());
    });
    c.cliquer(ImVec2(x, ImGui::GetFrameHeight() * 0.5f));
}

void cliquer_ligne_menu(Coquille& c, int ligne, int separateurs_avant = 0) {
    ImVec2 p;
    c.ui.image([&] {
        c.application->mettre_a_jour(c.ui.fenetre());
        // Computed after the application has drawn, since the position depends on the menu open in
        // this frame. Separators are counted apart from the lines.
        p = essais::centre_ligne_menu(ligne, separateurs_avant);
    });
    // A negative x means that no menu was found. The assertion leaves this helper before the
    // click, but the calling test goes on.
    ASSERT_GE(p.x, 0.0f) << "aucun menu ouvert";
    c.cliquer(p);
}

bool menu_ouvert() { return !ImGui::GetCurrentContext()->OpenPopupStack.empty(); }

// « ## » et « ### » dans un nom de système : le titre du menu et ses lignes
// le montrent entier, à sa largeur entière, et chaque ligne reste cliquable.
TEST(Menus, UnNomDeSystemeAvecDesDiesesSeMontreEntier) {
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    // ImGui hides what follows « ## » in a label and restarts the identifier at « ### », so this
    // name would be cut after « Four » if it were passed as it is.
    const std::string nom = "Four ## A ###B";
    Projet p = essais::projet_essai();
    p[0].nom = nom;
    p[1].nom = "Presse##";
    const fs::path projet = c.dossier / "usine.qzt";
    // Written before opening, so that the project is read with these names instead of being
    // created with a default system.
    essais::ecrire_fichier(projet, ecrire_projet(p));
    app.ouvrir_ou_creer_projet(projet);
    c.images(2);
    // Two signs plus three in the title. The second system, « Presse## », is not shown while the
    // menu is closed.
    EXPECT_EQ(essais::dieses_dessines(*ImGui::FindWindowByName("menu")->DrawList), 5u);

    // « ❓ Aide » est là où le titre entier le laisse.
    const auto barre = elements_barre(texte_entier(nom));
    cliquer_barre(c, barre, 2);
    ASSERT_TRUE(menu_ouvert());
    // Comparing the identifier shows which menu opened, not just that one did. It is the label
    // hashed with the identifier of the menu bar as seed.
    EXPECT_EQ(ImGui::GetCurrentContext()->OpenPopupStack.back().PopupId,
              ImGui::GetIDWithSeed("❓ Aide", nullptr, ImGui::FindWindowByName("menu")->GetID("##menubar")));
    cliquer_barre(c, barre, 2);  // refermé
    ASSERT_FALSE(menu_ouvert());

    cliquer_barre(c, barre, 1);
    ASSERT_TRUE(menu_ouvert());
    // One more frame draws the open menu, so that its window and size can be read.
    c.image();
    const ImGuiWindow* menu = ImGui::GetCurrentContext()->OpenPopupStack.back().Window;
    ASSERT_NE(menu, nullptr);
    // Both lines are in the list: 5 signs for the first system and 2 for « Presse## ».
    EXPECT_EQ(essais::dieses_dessines(*menu->DrawList), 5u + 2u);
    EXPECT_GE(menu->Size.x, ImGui::CalcTextSize("✔ Four ## A ###B").x);
    cliquer_ligne_menu(c, 1);
    EXPECT_EQ(app.systeme_courant, 1u);
    EXPECT_FALSE(menu_ouvert());
}

// ImGui montre tout le texte d'un libellé entier, à la largeur du texte.
TEST(Menus, LibelleEntierMontreToutLeTexte) {
    essais::ImGuiSansFenetre ui;
    ui.image([] {
        for (const char* texte : {"Four ## A ###B", "#", "a#", "##", "###x", "Presse##", "sans dièse"}) {
            const std::string libelle = libelle_entier(texte, "id");
            const std::string montre = texte_entier(texte);
            // ImGui stops drawing at the first « ## ». The end it finds must fall right after the
            // shown text, leaving just « ###id » hidden.
            EXPECT_EQ(ImGui::FindRenderedTextEnd(libelle.c_str()), libelle.c_str() + montre.size()) << texte;
            EXPECT_EQ(ImGui::CalcTextSize(libelle.c_str(), nullptr, true).x, ImGui::CalcTextSize(texte).x) << texte;
            // L'identifiant ne vient que de « ###id ».
            EXPECT_EQ(ImHashStr(libelle.c_str()), ImHashStr("###id")) << texte;
        }
    });
}

TEST(Menus, OuvrirEtNouveauPassentParLesDialogues) {
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    const std::vector<std::string> barre = {"📁 Fichier"};

    // Ouvrir : le fichier choisi prend l'extension du projet.
    c.dialogues->repondre(c.dossier / "essai.json");
    cliquer_barre(c, barre, 0);
    cliquer_ligne_menu(c, 0);
    auto ouvertures = c.dialogues->appels_de(AppelDialogue::Genre::Ouvrir);
    ASSERT_EQ(ouvertures.size(), 1u);
    EXPECT_EQ(ouvertures[0].filtres, std::vector<FiltreFichier>{filtre_projet()});
    EXPECT_FALSE(ouvertures[0].titre);
    EXPECT_FALSE(menu_ouvert());
    c.images(2);  // déplacée puis ouverte : le projet est créé
    EXPECT_EQ(app.chemin_projet, c.dossier / "essai.qzt");
    // Saving does not finish within the frame, so the test waits for it before looking on the
    // disk.
    app.attendre_enregistrement();
    EXPECT_TRUE(fs::exists(c.dossier / "essai.qzt"));

    // Nouveau : nom proposé, même filtre.
    c.dialogues->repondre(c.dossier / "autre");
    // A project is now open, so the bar has all its elements and carries the name of the system
    // created by default.
    cliquer_barre(c, elements_barre("Système Principal"), 0);
    cliquer_ligne_menu(c, 1);
    auto enregistrements = c.dialogues->appels_de(AppelDialogue::Genre::Enregistrer);
    ASSERT_EQ(enregistrements.size(), 1u);
    EXPECT_EQ(enregistrements[0].nom_propose, "nouveau_projet.qzt");
    EXPECT_EQ(enregistrements[0].filtres, std::vector<FiltreFichier>{filtre_projet()});
    c.images(2);
    EXPECT_EQ(app.chemin_projet, c.dossier / "autre.qzt");

    // Annuler : rien ne change et le menu se ferme.
    c.dialogues->annuler();
    cliquer_barre(c, elements_barre("Système Principal"), 0);
    cliquer_ligne_menu(c, 0);
    EXPECT_FALSE(menu_ouvert());
    // Checked before the next frames, which would consume a pending request. The path is compared
    // again after them.
    EXPECT_FALSE(app.ouverture_demandee);
    c.images(2);
    EXPECT_EQ(app.chemin_projet, c.dossier / "autre.qzt");
}

TEST(Menus, QuitterFermeLaFenetreEtAideOuvreLaPriseEnMain) {
    Coquille c;
    c.demarrer();
    cliquer_barre(c, {"📁 Fichier"}, 0);
    cliquer_ligne_menu(c, 2, 1);  // après le séparateur
    EXPECT_TRUE(c.ui.fenetre().fermeture_demandee);

    // Without a project, Aide comes straight after Fichier: the systems menu is not in the bar.
    cliquer_barre(c, {"📁 Fichier", "❓ Aide"}, 1);
    cliquer_ligne_menu(c, 0);
    EXPECT_EQ(c.navigateur->adresses, std::vector<std::string>{adresse_prise_en_main()});
}

TEST(Menus, BasculesDesFenetres) {
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    // The file does not exist, so a project is created with its default system, the one named in
    // the bar below.
    app.ouvrir_ou_creer_projet(c.dossier / "p.qzt");
    const auto barre = elements_barre("Système Principal");
    cliquer_barre(c, barre, 3);
    EXPECT_TRUE(app.afficher_courbes);
    cliquer_barre(c, barre, 4);
    EXPECT_TRUE(app.afficher_inspecteur);
    cliquer_barre(c, barre, 5);
    EXPECT_TRUE(app.afficher_journal);
    cliquer_barre(c, barre, 6);
    EXPECT_TRUE(app.afficher_enseignant);
    // A second click on the same element closes the window: each of these flags is toggled, not
    // just set.
    cliquer_barre(c, barre, 3);
    EXPECT_FALSE(app.afficher_courbes);
}

}  // namespace
}  // namespace sirvane
