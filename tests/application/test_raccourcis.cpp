// Les raccourcis de l'édition lus dans une image ImGui : touches, événements
// du presse-papiers, et retrait de ce qui a été lu.
#include <gtest/gtest.h>

#include <imgui.h>

#include "annulation/texte_composant.hpp"
#include "application/annulation/raccourcis.hpp"
#include "application/imgui_sans_fenetre.hpp"

namespace sirvane {
namespace {

using annulation::RaccourcisEdition;
using essais::ImGuiSansFenetre;
using Genre = EvenementPressePapiers::Genre;

// Les demandes, sans le composant collé, pour les comparer d'un bloc.
struct Drapeaux {
    // The field order is a contract: drapeaux() and the case tables fill these six bools by
    // position, so two swapped fields would still compile and would silently compare the wrong
    // requests.
    bool annuler, retablir, copier, couper, dupliquer, supprimer;
    bool operator==(const Drapeaux&) const = default;
};
// Projects a RaccourcisEdition onto its six flags, in the field order of Drapeaux. The pasted
// component is left behind, so a test has to check composant_colle separately.
Drapeaux drapeaux(const RaccourcisEdition& r) {
    return {r.annuler, r.retablir, r.copier, r.couper, r.dupliquer, r.supprimer};
}
// Lets GoogleTest print the flags by name when an EXPECT_EQ fails. It sits in the same namespace
// as Drapeaux so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& o, const Drapeaux& d) {
    return o << "annuler=" << d.annuler << " retablir=" << d.retablir << " copier=" << d.copier
             << " couper=" << d.couper << " dupliquer=" << d.dupliquer << " supprimer=" << d.supprimer;
}

// Une touche appuyée, les demandes lues à l'image où l'appui arrive, et ce
// que le reste de l'image voit encore de la touche.
struct Lecture {
    RaccourcisEdition r;
    bool touche_encore_vue = false;
};
// Queues the key, then reads it twice inside one frame: first through raccourcis_edition(), then
// through ImGui itself. The order matters, because the second reading shows whether the first one
// took the key out of the frame.
Lecture lire(ImGuiSansFenetre& ui, ImGuiKey touche, ImGuiKeyChord mods) {
    Lecture l;
    ui.touche(touche, mods);
    ui.image([&] {
        l.r = annulation::raccourcis_edition(*ImGui::GetCurrentContext());
        // The false argument turns key repeat off, so this reports the initial press and not a key
        // that is merely held.
        l.touche_encore_vue = ImGui::IsKeyPressed(touche, false);
    });
    ui.images(2, nullptr);  // relâchements
    return l;
}

// Each row names a key, its modifiers and the exact set of requests. Comparing the whole set also
// catches a key that triggers a second request, such as Ctrl+Shift+Z undoing as well as redoing.
TEST(Raccourcis, ToucheEtModificateursDonnentLaDemande) {
    struct Cas {
        const char* nom;
        ImGuiKey touche;
        ImGuiKeyChord mods;
        Drapeaux attendu;
    };
    const Cas cas[] = {
        {"Ctrl+Z", ImGuiKey_Z, ImGuiMod_Ctrl, {true, false, false, false, false, false}},
        {"Ctrl+Maj+Z rétablit, n'annule pas", ImGuiKey_Z, ImGuiMod_Ctrl | ImGuiMod_Shift,
         {false, true, false, false, false, false}},
        {"Ctrl+Y", ImGuiKey_Y, ImGuiMod_Ctrl, {false, true, false, false, false, false}},
        {"Ctrl+D", ImGuiKey_D, ImGuiMod_Ctrl, {false, false, false, false, true, false}},
        {"Suppr", ImGuiKey_Delete, 0, {false, false, false, false, false, true}},
        {"Maj+Suppr", ImGuiKey_Delete, ImGuiMod_Shift, {false, false, false, false, false, true}},
        {"Ctrl+Suppr", ImGuiKey_Delete, ImGuiMod_Ctrl, {false, false, false, false, false, false}},
        {"Z seul", ImGuiKey_Z, 0, {false, false, false, false, false, false}},
        {"D seul", ImGuiKey_D, 0, {false, false, false, false, false, false}},
        {"Ctrl+C", ImGuiKey_C, ImGuiMod_Ctrl, {false, false, true, false, false, false}},
        {"Ctrl+X", ImGuiKey_X, ImGuiMod_Ctrl, {false, false, false, true, false, false}},
    };
    for (const Cas& c : cas) {
        // A fresh context per row, so that no held key or modifier leaks from one case into the
        // next.
        ImGuiSansFenetre ui;
        const Lecture l = lire(ui, c.touche, c.mods);
        EXPECT_EQ(drapeaux(l.r), c.attendu) << c.nom;
        // None of the keys in this table is Ctrl+V, so a paste source must stay absent even when
        // another request is raised.
        EXPECT_FALSE(l.r.composant_colle.has_value()) << c.nom;
        // Drapeaux{} has all six flags false, so lue means that at least one request was raised.
        // For Ctrl+Z annuler is true and ImGui must no longer see the key; for Z alone nothing is
        // raised and the key must remain visible to the rest of the frame.
        const bool lue = !(drapeaux(l.r) == Drapeaux{});
        EXPECT_EQ(l.touche_encore_vue, !lue) << c.nom << " : une touche lue est retirée de l'image";
    }
}

TEST(Raccourcis, CollerLitLeTexteDuPressePapiers) {
    WidgetSupervision w;
    w.nom = "Vanne V2";
    w.adresse_mw = 12;
    w.pos_x = 40.0f;
    w.type_widget = SymboleAnime{Forme::Vanne, 90};
    // The text comes from the production serialiser, so the test checks a round trip rather than a
    // hand-written format.
    const std::string texte = *texte_composant(w);

    struct Cas {
        std::string presse_papiers;
        bool composant;
    };
    // Spaces and a newline around the text are tolerated. An ordinary phrase, an empty clipboard
    // and a bare "sirvane-composant:{}" are not read as a component, yet they still count as a
    // paste request.
    const Cas cas[] = {{texte, true}, {"  " + texte + "\n", true}, {"bonjour", false}, {"", false},
                       {"sirvane-composant:{}", false}};
    for (const Cas& c : cas) {
        ImGuiSansFenetre ui;
        ui.presse_papiers().texte = c.presse_papiers;
        const Lecture l = lire(ui, ImGuiKey_V, ImGuiMod_Ctrl);
        // Ctrl+V yields a source whatever the clipboard holds. The assertion also stops the test
        // before the optional is dereferenced below.
        ASSERT_TRUE(l.r.composant_colle.has_value()) << c.presse_papiers;
        EXPECT_FALSE(l.touche_encore_vue);
        if (c.composant) {
            ASSERT_EQ(l.r.composant_colle->genre, SourceCollage::Genre::Composant);
            // Compares the whole widget, so the name, address, position and symbol type must all
            // survive the trip through text.
            EXPECT_EQ(l.r.composant_colle->composant, w);
        } else {
            // Unreadable text selects the internal copy as the source instead of cancelling the
            // paste.
            EXPECT_EQ(l.r.composant_colle->genre, SourceCollage::Genre::CopieInterne) << c.presse_papiers;
        }
    }
}

// Calls capter_presse_papiers() directly on event lists, without ImGui, to cover sequences that a
// single key press cannot produce.
TEST(Raccourcis, CapterRetireLesEvenementsEtGardeLeDernierCollage) {
    WidgetSupervision w;
    w.nom = "Moteur";
    const std::string texte = *texte_composant(w);
    struct Cas {
        std::vector<EvenementPressePapiers> evenements;
        bool copier, couper;
        // nullopt means that no paste is expected; otherwise this is the kind of source kept.
        std::optional<SourceCollage::Genre> colle;
    };
    // The last paste wins even when it is the less useful one: a component followed by "autre"
    // gives CopieInterne, and the reverse order gives Composant. Copies and cuts accumulate
    // independently, whatever their order.
    const Cas cas[] = {
        {{}, false, false, std::nullopt},
        {{{Genre::Copier, {}}}, true, false, std::nullopt},
        {{{Genre::Couper, {}}, {Genre::Copier, {}}}, true, true, std::nullopt},
        {{{Genre::Coller, texte}}, false, false, SourceCollage::Genre::Composant},
        {{{Genre::Coller, texte}, {Genre::Coller, "autre"}}, false, false, SourceCollage::Genre::CopieInterne},
        {{{Genre::Coller, "autre"}, {Genre::Copier, {}}, {Genre::Coller, texte}}, true, false,
         SourceCollage::Genre::Composant},
    };
    for (const Cas& c : cas) {
        // The table is const and the function empties the list it receives, so each case works on
        // its own copy.
        std::vector<EvenementPressePapiers> evenements = c.evenements;
        bool copier = false, couper = false;
        std::optional<SourceCollage> colle;
        annulation::capter_presse_papiers(evenements, copier, couper, colle);
        EXPECT_TRUE(evenements.empty());
        EXPECT_EQ(copier, c.copier);
        EXPECT_EQ(couper, c.couper);
        // Both optionals must agree before either is dereferenced; a mismatch stops the test here.
        ASSERT_EQ(colle.has_value(), c.colle.has_value());
        if (colle) {
            EXPECT_EQ(colle->genre, *c.colle);
        }
    }
}

}  // namespace
}  // namespace sirvane
