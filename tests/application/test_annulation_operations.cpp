// Les opérations d'édition : annuler, rétablir, copier, coller, supprimer,
// sur l'application réelle avec son fichier projet et son historique.
#include <gtest/gtest.h>

#include "annulation/texte_composant.hpp"
#include "application/annulation/operations.hpp"
#include "application/test_annulation_banc.hpp"

namespace sirvane {
namespace {

using essais::BancEdition;
using essais::composant_essai;
using essais::systeme_essai;

// Ajoute un composant comme le ferait l'interface : changement puis validation.
void ajouter(BancEdition& banc, WidgetSupervision w) {
    banc.projet->avec([&](Projet& p) { p[banc.app->systeme_courant].widgets.push_back(std::move(w)); });
    // push_back put the component at the end, so its index is the new size minus one: 0 for the
    // first one added to an empty system.
    banc.app->selection = banc.copie()[banc.app->systeme_courant].widgets.size() - 1;
    // Validation comes after the change because it records the project as it stands at that moment
    // in the history.
    banc.app->valider_modification();
}

// The history holds the empty system at position 0 and the one with A at position 1. Undo and redo
// only move the position, 1 to 0 to 1, while the count stays at 2: restoring a snapshot must not
// record another.
TEST(AnnulationOperations, AnnulerPuisRetablirUnAjoutSansPousserDInstantane) {
    BancEdition banc({systeme_essai("Four")});
    banc.attendre();
    ajouter(banc, composant_essai("A", 100, 100));
    ASSERT_EQ(banc.app->selection, std::optional<std::size_t>(0));
    ASSERT_EQ(banc.nombre_instantanes(), 2u);

    annulation::annuler_modification(*banc.app);
    EXPECT_TRUE(banc.copie()[0].widgets.empty());
    EXPECT_FALSE(banc.app->selection.has_value()) << "la sélection pointait sur le composant retiré";
    EXPECT_TRUE(banc.sur_disque()[0].widgets.empty()) << "restaurer enregistre le fichier";
    EXPECT_EQ(banc.nombre_instantanes(), 2u);
    EXPECT_EQ(banc.position(), 0u);

    annulation::retablir_modification(*banc.app);
    ASSERT_EQ(banc.copie()[0].widgets.size(), 1u);
    EXPECT_EQ(banc.copie()[0].widgets[0].nom, "A");
    EXPECT_FALSE(banc.app->selection.has_value()) << "rétablir ne choisit rien";
    EXPECT_EQ(banc.sur_disque()[0].widgets.size(), 1u);
    EXPECT_EQ(banc.nombre_instantanes(), 2u);
    EXPECT_EQ(banc.position(), 1u);

    // Aux deux bouts, rien ne change.
    annulation::retablir_modification(*banc.app);
    EXPECT_EQ(banc.position(), 1u);
    // The first call goes from position 1 to 0; the second finds nothing older and must leave
    // everything as it is.
    annulation::annuler_modification(*banc.app);
    annulation::annuler_modification(*banc.app);
    EXPECT_EQ(banc.position(), 0u);
    EXPECT_TRUE(banc.copie()[0].widgets.empty());
}

TEST(AnnulationOperations, AnnulerTermineLaFusionDesValidationsRapprochees) {
    BancEdition banc({systeme_essai("Four")});
    banc.attendre();
    ajouter(banc, composant_essai("A", 100, 100));
    // Without this second on the manual clock, B would fall inside the 800 ms merge window and
    // replace A's snapshot, leaving the position at 1 instead of 2.
    banc.attendre();
    ajouter(banc, composant_essai("B", 200, 100));
    ASSERT_EQ(banc.position(), 2u);

    annulation::annuler_modification(*banc.app);
    // Sans attendre : une nouvelle étape, pas une fusion avec « A ».
    ajouter(banc, composant_essai("C", 300, 100));
    // The history was base, A, A+B, with the position back on A. Adding C drops A+B and appends
    // A+C, hence position 2 and three snapshots again.
    EXPECT_EQ(banc.position(), 2u);
    EXPECT_EQ(banc.nombre_instantanes(), 3u) << "la queue de rétablissement est abandonnée";
    // Going back must give A alone, which shows that C did not overwrite A's step.
    annulation::annuler_modification(*banc.app);
    ASSERT_EQ(banc.copie()[0].widgets.size(), 1u);
    EXPECT_EQ(banc.copie()[0].widgets[0].nom, "A");

    // Pareil après rétablir.
    annulation::retablir_modification(*banc.app);
    // Redo came back to position 2, with A and C. D is added with no time elapsed and still gets
    // its own step, at position 3.
    ajouter(banc, composant_essai("D", 400, 100));
    EXPECT_EQ(banc.position(), 3u);
}

TEST(AnnulationOperations, UneSelectionEncorePresenteApresRestaurationResteChoisie) {
    BancEdition banc({systeme_essai("Four", {composant_essai("A", 1, 1), composant_essai("B", 2, 2)})});
    banc.attendre();
    ajouter(banc, composant_essai("C", 3, 3));
    // The selection is an index, checked against the restored list: undoing C leaves two
    // components, so index 1 (B) still exists and is kept.
    banc.app->selection = 1;
    annulation::annuler_modification(*banc.app);
    EXPECT_EQ(banc.app->selection, std::optional<std::size_t>(1));
    banc.app->selection = 1;
    banc.app->systeme_courant = 5;  // hors liste : aucun composant, la sélection tombe
    annulation::retablir_modification(*banc.app);
    // The check uses the current system, not the first one: index 1 exists in system 0, yet the
    // selection is dropped because system 5 has no components.
    EXPECT_FALSE(banc.app->selection.has_value());
    EXPECT_EQ(banc.app->systeme_courant, 5u) << "le système courant est borné par l'image, pas ici";
}

TEST(AnnulationOperations, UnInstantaneIlisibleNeChangeRien) {
    BancEdition banc({systeme_essai("Four", {composant_essai("A", 1, 1)})});
    banc.app->selection = 0;
    const std::string avant = banc.texte_sur_disque();
    // The JSON stops right after a key, so it cannot be read. The restore must give up before it
    // touches the project, the selection or the file.
    annulation::restaurer_instantane(*banc.app, "[{\"nom\": ");
    EXPECT_EQ(banc.copie()[0].widgets.size(), 1u);
    EXPECT_EQ(banc.app->selection, std::optional<std::size_t>(0));
    // texte_sur_disque waits for requested saves before reading, so altered content written by the
    // failed restore would show here.
    EXPECT_EQ(banc.texte_sur_disque(), avant);
}

TEST(AnnulationOperations, UnCollageDecaleDeVingtDansLesBornes) {
    struct Cas {
        float x, y, attendu_x, attendu_y;
    };
    // Each coordinate is moved by 20, then held between 10 and 990: 985 gives 1005, cut to 990;
    // -50 gives -30, raised to 10; 970 lands exactly on 990.
    const Cas cas[] = {
        {985, 500, 990, 520}, {-50, 3, 10, 23}, {100, 980, 120, 990}, {970, 970, 990, 990}, {0, 0, 20, 20},
    };
    for (const Cas& c : cas) {
        // A fresh bench for each case keeps the expected selection at 0 and the history at two
        // snapshots, the base and the paste.
        BancEdition banc({systeme_essai("Four")});
        WidgetSupervision w = composant_essai("Pression", c.x, c.y);
        // Live values are set on the source so that the test can see the paste clear them.
        w.valeur_courante = 12.5;
        w.valeur_brute = 12;
        annulation::coller_composant(*banc.app, SourceCollage::depuis(w));
        const Projet p = banc.copie();
        ASSERT_EQ(p[0].widgets.size(), 1u);
        const WidgetSupervision& colle = p[0].widgets[0];
        EXPECT_FLOAT_EQ(colle.pos_x, c.attendu_x) << c.x;
        EXPECT_FLOAT_EQ(colle.pos_y, c.attendu_y) << c.y;
        EXPECT_FALSE(colle.valeur_courante.has_value());
        EXPECT_EQ(colle.valeur_brute, 0);
        // Tout le reste est gardé.
        WidgetSupervision attendu = w;
        // The position was checked above, so it is taken from the result. With the live values
        // cleared as well, the comparison covers the remaining fields.
        attendu.pos_x = colle.pos_x;
        attendu.pos_y = colle.pos_y;
        attendu.valeur_courante.reset();
        attendu.valeur_brute = 0;
        EXPECT_EQ(colle, attendu);
        EXPECT_EQ(banc.app->selection, std::optional<std::size_t>(0));
        // The pasted component, at its shifted position, becomes the internal copy, so the next
        // paste starts from there.
        EXPECT_EQ(banc.app->copie_composant, std::optional<WidgetSupervision>(colle));
        EXPECT_EQ(banc.sur_disque()[0].widgets.size(), 1u);
        EXPECT_EQ(banc.nombre_instantanes(), 2u);
    }
}

TEST(AnnulationOperations, TroisCollagesDeLaCopieInterneSEchelonnent) {
    BancEdition banc({systeme_essai("Four", {composant_essai("A", 100, 200)})});
    banc.app->selection = 0;
    ASSERT_TRUE(annulation::copier_composant(*banc.app));
    // Each paste shifts the copy left by the previous one: x goes 100, 120, 140, 160 and y goes
    // 200, 220, 240, 260. If the copy kept the source position, all three would land on 120, 220.
    for (int i = 0; i < 3; ++i) annulation::coller_composant(*banc.app, SourceCollage::copie_interne());
    const auto widgets = banc.copie()[0].widgets;
    ASSERT_EQ(widgets.size(), 4u);
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_FLOAT_EQ(widgets[i].pos_x, 100.0f + 20.0f * static_cast<float>(i));
        EXPECT_FLOAT_EQ(widgets[i].pos_y, 200.0f + 20.0f * static_cast<float>(i));
    }
    ASSERT_TRUE(banc.app->copie_composant.has_value());
    EXPECT_FLOAT_EQ(banc.app->copie_composant->pos_x, 160.0f);
    EXPECT_EQ(banc.app->selection, std::optional<std::size_t>(3));
}

TEST(AnnulationOperations, CopierDansUnSystemeCollerDansUnAutreParLePressePapiers) {
    WidgetSupervision source = composant_essai("Niveau cuve", 300, 400, 42);
    source.valeur_courante = 3.0;
    source.valeur_brute = 3;
    BancEdition banc({systeme_essai("Four", {source}), systeme_essai("Presse")});
    banc.app->selection = 0;
    ASSERT_TRUE(annulation::copier_composant(*banc.app));
    // La copie interne garde tout, valeurs vivantes comprises.
    EXPECT_EQ(banc.app->copie_composant, std::optional<WidgetSupervision>(source));
    const std::string texte = banc.ui.presse_papiers().texte;
    // Searching backwards from position 0 can only match at the very start, so this checks that
    // the text begins with the prefix.
    EXPECT_EQ(texte.rfind("Sirvane-composant:", 0), 0u) << texte;

    banc.app->systeme_courant = 1;
    // The paste is fed from the clipboard text rather than the internal copy, so what reaches the
    // second system was carried by that string.
    auto lu = lire_texte_composant(texte);
    ASSERT_TRUE(lu.has_value());
    annulation::coller_composant(*banc.app, SourceCollage::depuis(*lu));
    const Projet p = banc.copie();
    ASSERT_EQ(p[1].widgets.size(), 1u);
    EXPECT_EQ(p[1].widgets[0].nom, "Niveau cuve");
    EXPECT_EQ(p[1].widgets[0].adresse_mw, 42);
    EXPECT_EQ(p[1].widgets[0].type_widget, source.type_widget);
    EXPECT_EQ(p[1].widgets[0].es, source.es);
    EXPECT_FLOAT_EQ(p[1].widgets[0].taille, 1.5f);
    EXPECT_EQ(p[0].widgets.size(), 1u) << "la source reste";
}

TEST(AnnulationOperations, CopierSansComposantChoisiNeTouchePasAuxCopies) {
    BancEdition banc({systeme_essai("Four", {composant_essai("A", 1, 1)})});
    // Both copies get recognisable contents first, so that a refused copy writing to either of
    // them would be noticed.
    banc.ui.presse_papiers().texte = "avant";
    const WidgetSupervision ancienne = composant_essai("ancienne", 5, 5);
    banc.app->copie_composant = ancienne;

    EXPECT_FALSE(annulation::copier_composant(*banc.app));  // pas de sélection
    banc.app->selection = 1;                                // au-delà de la liste
    EXPECT_FALSE(annulation::copier_composant(*banc.app));
    // The selection is valid again, so only the missing system can cause the third refusal.
    banc.app->selection = 0;
    banc.app->systeme_courant = 3;  // système absent
    EXPECT_FALSE(annulation::copier_composant(*banc.app));

    EXPECT_EQ(banc.ui.presse_papiers().texte, "avant");
    EXPECT_EQ(banc.app->copie_composant, std::optional<WidgetSupervision>(ancienne));
}

TEST(AnnulationOperations, CollerSansSystemeOuSansCopieNeFaitRien) {
    BancEdition banc({systeme_essai("Four")});
    const std::string avant = banc.texte_sur_disque();

    annulation::coller_composant(*banc.app, SourceCollage::copie_interne());  // aucune copie
    EXPECT_TRUE(banc.copie()[0].widgets.empty());

    const WidgetSupervision copie = composant_essai("A", 1, 1);
    // A copy now exists, so only the missing system can stop the two pastes below, one from each
    // kind of source. The refused paste of B must not replace the internal copy either.
    banc.app->copie_composant = copie;
    banc.app->systeme_courant = 1;
    annulation::coller_composant(*banc.app, SourceCollage::copie_interne());
    annulation::coller_composant(*banc.app, SourceCollage::depuis(composant_essai("B", 1, 1)));
    EXPECT_TRUE(banc.copie()[0].widgets.empty());
    EXPECT_EQ(banc.app->copie_composant, std::optional<WidgetSupervision>(copie));
    EXPECT_FALSE(banc.app->selection.has_value());
    EXPECT_EQ(banc.texte_sur_disque(), avant);
    // Only the base snapshot remains: a paste that does nothing must not add an undo step.
    EXPECT_EQ(banc.nombre_instantanes(), 1u);
}

TEST(AnnulationOperations, SupprimerDecaleLesSuivantsEtEffaceLaSelection) {
    BancEdition banc(
        {systeme_essai("Four", {composant_essai("A", 1, 1), composant_essai("B", 2, 2), composant_essai("C", 3, 3)})});
    // Removing B moves C from index 2 to index 1. The selection is cleared rather than left at 1,
    // where it would now designate C.
    banc.app->selection = 1;
    annulation::supprimer_composant(*banc.app);
    auto noms = [&] {
        std::vector<std::string> n;
        // The copy needs a name: before C++23, looping directly over banc.copie()[0].widgets would
        // destroy the temporary project before the first iteration.
        const Projet p = banc.copie();
        for (const auto& w : p[0].widgets) n.push_back(w.nom);
        return n;
    };
    EXPECT_EQ(noms(), (std::vector<std::string>{"A", "C"}));
    EXPECT_FALSE(banc.app->selection.has_value());
    EXPECT_EQ(banc.sur_disque()[0].widgets.size(), 2u);
    EXPECT_EQ(banc.nombre_instantanes(), 2u);

    // Le dernier composant, puis une sélection périmée : la liste ne change
    // plus, la sélection est effacée quand même.
    banc.app->selection = 1;
    annulation::supprimer_composant(*banc.app);
    EXPECT_EQ(noms(), (std::vector<std::string>{"A"}));
    // Index 4 is past the single remaining component, so nothing is removed, but the stale
    // selection must still go.
    banc.app->selection = 4;
    annulation::supprimer_composant(*banc.app);
    EXPECT_EQ(noms(), (std::vector<std::string>{"A"}));
    EXPECT_FALSE(banc.app->selection.has_value());

    // Sans sélection : rien.
    annulation::supprimer_composant(*banc.app);
    EXPECT_EQ(noms(), (std::vector<std::string>{"A"}));
}

}  // namespace
}  // namespace sirvane
