// La barre d'état : textes de la liaison, fraîcheur, écriture en échec
// (10 s), indicateur des alarmes à acquitter et ses demandes d'image.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "application/menus/barre_etat.hpp"
#include "test_coquille_outils.hpp"

namespace sirvane {
namespace {

using namespace std::chrono_literals;
using essais::Coquille;

// Checks the status bar at two levels. The first tests pass hand-built link states and fixed
// monotonic times to text functions, so no clock, network or screen takes part. The last test runs
// the whole shell image by image, puts entries in the shared alarm journal, reads the delay asked
// for the next image and then clicks the indicator. etat_avec() and entree() build the inputs: a
// link state with or without its target, and a journal entry described by two flags.
EtatCommunication etat_avec(EtatLiaison liaison, bool avec_cible = true) {
    EtatCommunication e;
    e.etat = std::move(liaison);
    if (avec_cible) e.cible = CibleAutomate{"192.0.2.7", 1502, 3};
    return e;
}

TEST(BarreEtat, TexteDeLEtatDeLaLiaison) {
    struct Cas {
        EtatCommunication etat;
        const char* texte;
        Couleur couleur;
    };
    const Cas cas[] = {
        {etat_avec(EtatLiaison::Inactif), "Aucun composant à lire", couleur_gris},
        {etat_avec(EtatLiaison::Connexion), "Connexion à 192.0.2.7:1502…", couleur_gris},
        {etat_avec(EtatLiaison::Connexion, false), "Connexion à …", couleur_gris},
        {etat_avec(EtatLiaison::EnLigne), "✔ Connecté à 192.0.2.7:1502", couleur_vert},
        {etat_avec(EtatLiaison::AutomateArrete), "⚠ 192.0.2.7:1502 : automate à l'arrêt (watchdog figé)",
         couleur_orange},
        {etat_avec(EtatLiaison::refus("Adresse illégale")), "⚠ 192.0.2.7:1502 : Adresse illégale", couleur_orange},
        {etat_avec(EtatLiaison::erreur("délai dépassé")), "🔴 Communication perdue : délai dépassé", couleur_rouge},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.texte);
        const auto [texte, couleur] = texte_etat_liaison(k.etat);
        EXPECT_EQ(texte, k.texte);
        EXPECT_EQ(couleur, k.couleur);
    }
    EXPECT_EQ(couleur_gris, (Couleur{160, 160, 160}));
    EXPECT_EQ(couleur_vert, (Couleur{60, 200, 90}));
    EXPECT_EQ(couleur_orange, (Couleur{240, 150, 30}));
    EXPECT_EQ(couleur_rouge, (Couleur{220, 60, 60}));
}

// The age is the given time minus dernier_echange, shown in seconds with one decimal: 2260 ms
// reads as 2.3 s. It needs both an online link and a recorded exchange; the two other cases each
// remove one of them.
TEST(BarreEtat, FraicheurSeulementEnLigne) {
    const Monotone t0{std::chrono::hours(5)};
    EtatCommunication en_ligne = etat_avec(EtatLiaison::EnLigne);
    en_ligne.dernier_echange = t0;
    en_ligne.nb_requetes = 3;
    const auto e = elements_barre_etat(true, en_ligne, 0, t0 + 2260ms);
    ASSERT_TRUE(e.fraicheur);
    EXPECT_EQ(*e.fraicheur, "(3 requête(s), lu il y a 2.3 s)");

    // The copy keeps the last exchange and the request count, so the link state alone explains why
    // the text disappears.
    EtatCommunication arrete = en_ligne;
    arrete.etat = EtatLiaison::AutomateArrete;
    EXPECT_FALSE(elements_barre_etat(true, arrete, 0, t0 + 2260ms).fraicheur);

    EtatCommunication sans_echange = etat_avec(EtatLiaison::EnLigne);
    EXPECT_FALSE(elements_barre_etat(true, sans_echange, 0, t0).fraicheur);
}

// The display period excludes its upper end: at 9999 ms the failure is still shown, at exactly
// 10000 ms it is gone.
TEST(BarreEtat, EcritureEchoueeMontreeDixSecondes) {
    const Monotone t0{std::chrono::hours(5)};
    EtatCommunication etat = etat_avec(EtatLiaison::EnLigne);
    etat.erreur_ecriture = std::make_pair(t0, std::string("pas de réponse"));
    const std::pair<Duree, bool> cas[] = {
        {0ms, true}, {9900ms, true}, {9999ms, true}, {10000ms, false}, {25s, false},
    };
    for (const auto& [age, montree] : cas) {
        SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(age).count());
        const auto e = elements_barre_etat(true, etat, 0, t0 + age);
        EXPECT_EQ(e.erreur_ecriture.has_value(), montree);
        if (montree) {
            EXPECT_EQ(*e.erreur_ecriture, "⚠ Écriture échouée : pas de réponse");
        }
    }
}

TEST(BarreEtat, SansProjetSeulesLesAlarmesRestent) {
    EtatCommunication etat = etat_avec(EtatLiaison::EnLigne);
    // The failure is dated at the same instant as the time passed below, so its age is zero. With
    // a project it would be shown; the first argument, false, is what hides it.
    etat.erreur_ecriture = std::make_pair(Monotone{}, std::string("x"));
    const auto sans = elements_barre_etat(false, etat, 2, Monotone{});
    EXPECT_FALSE(sans.liaison);
    EXPECT_FALSE(sans.erreur_ecriture);
    ASSERT_TRUE(sans.alarmes);
    EXPECT_EQ(*sans.alarmes, "🔔 2 alarme(s) à acquitter");
    EXPECT_FALSE(elements_barre_etat(true, etat, 0, Monotone{}).alarmes);
}

// The phase is true in the first half of each second and false in the second half: 0.49 gives
// true, 0.5 gives false, and 1.7 falls in the second half of its second.
TEST(BarreEtat, PhaseDuClignotement) {
    const std::pair<double, bool> cas[] = {{0.0, true}, {0.49, true}, {0.5, false}, {0.99, false}, {1.0, true},
                                           {1.7, false}};
    for (const auto& [t, phase] : cas) {
        SCOPED_TRACE(t);
        EXPECT_EQ(phase_clignotement(t), phase);
    }
}

// An empty disparue means that the alarm is still active, and an empty acquittee that nobody has
// acknowledged it. Default dates are enough because these tests depend on presence, not on the
// value.
EntreeJournal entree(bool active, bool acquittee) {
    EntreeJournal e;
    e.systeme = "Four";
    e.cle = "k";
    if (!active) e.disparue = DateLocale{};
    if (acquittee) e.acquittee = DateLocale{};
    return e;
}

TEST(BarreEtat, IndicateurSansProjetOuvreLeJournalEtDemandeDesImages) {
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    c.images(2);
    EXPECT_FALSE(c.ui.fenetre().demandes.delai());  // rien ne demande d'image

    // Acquittées mais actives : ne comptent pas.
    c.objets.journal_alarmes_partage->avec([](JournalAlarmes& j) { j.entrees = {entree(true, true)}; });
    c.image();
    EXPECT_FALSE(c.ui.fenetre().demandes.delai());

    // Terminées sans acquittement : comptent.
    c.objets.journal_alarmes_partage->avec(
        [](JournalAlarmes& j) { j.entrees = {entree(true, true), entree(false, false)}; });
    c.image();
    // An alarm to acknowledge makes the shell ask for another image within 250 ms. That is two
    // images per half second of blinking, even when the user does nothing.
    EXPECT_EQ(c.ui.fenetre().demandes.delai(), 250ms);

    // L'indicateur, après le séparateur, en tête de la barre d'état.
    ImVec2 p;
    // The image is drawn by hand here so that the window and the text width are read while ImGui
    // is inside an image, after the bar has been laid out.
    c.ui.image([&] {
        app.mettre_a_jour(c.ui.fenetre());
        ImGuiWindow* barre = ImGui::FindWindowByName("barre_etat");
        const ImGuiStyle& s = ImGui::GetStyle();
        const float largeur = ImGui::CalcTextSize("🔔 1 alarme(s) à acquitter").x;
        // Horizontally the sum crosses the window padding, two item spacings and one point for the
        // separator, then half the text width. The click therefore lands in the middle of the
        // indicator; a change in the bar's order or spacing must be carried over here.
        p = ImVec2(barre->Pos.x + s.WindowPadding.x + 2.0f * s.ItemSpacing.x + 1.0f + largeur * 0.5f,
                   barre->Pos.y + barre->Size.y * 0.5f);
    });
    EXPECT_FALSE(app.afficher_journal);
    c.cliquer(p);
    EXPECT_TRUE(app.afficher_journal);
    // Sans projet, le journal n'est pas dessiné, mais le drapeau attend.
    ImGuiWindow* journal = ImGui::FindWindowByName("🔔 Journal des alarmes");
    EXPECT_TRUE(journal == nullptr || !journal->Active);
}

}  // namespace
}  // namespace sirvane
