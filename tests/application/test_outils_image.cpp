// La barre d'outils dans l'image entière de l'application : le panneau
// « outils_edition » n'existe qu'en mode édition et ses boutons agissent.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "application/test_annulation_banc.hpp"
#include "application/test_coquille_outils.hpp"

namespace sirvane {
namespace {

using essais::Coquille;
using essais::systeme_essai;

// Active un bouton du panneau « outils_edition », comme un clic.
void activer(Coquille& c, const char* libelle) {
    // The mode may have just changed: these frames let the panel appear before it is looked up.
    c.images(2);
    // The window lookup reads the current ImGui context, so it must be the one of this
    // application.
    ImGui::SetCurrentContext(c.ui.contexte_imgui());
    ImGuiWindow* w = ImGui::FindWindowByName("outils_edition");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Active);
    // The activation is queued and takes effect in a following frame, hence the frames after it.
    // The identifier comes from the label, which must match the button exactly.
    ImGui::ActivateItemByID(w->GetID(libelle));
    c.images(2);
}

TEST(OutilsImage, AjouterUnSystemePuisAnnulerDepuisLePanneau) {
    Coquille c;
    const auto chemin = c.dossier / "essai.qzt";
    essais::ecrire_fichier(chemin, ecrire_projet({systeme_essai("Four")}));
    ApplicationSupervision& app = c.demarrer();
    app.ouvrir_ou_creer_projet(chemin);
    c.images(2);
    ImGui::SetCurrentContext(c.ui.contexte_imgui());
    const ImGuiWindow* panneau = ImGui::FindWindowByName("outils_edition");
    // ImGui keeps a window it no longer draws, so a missing window and an inactive one both count
    // as no panel.
    EXPECT_TRUE(panneau == nullptr || !panneau->Active) << "hors du mode édition, pas de panneau";

    app.mode_edition = true;
    activer(c, "➕ Ajouter Système");
    Projet p = c.objets.projet_partage->copie();
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1].nom, "Nouveau Système 2");
    EXPECT_EQ(c.objets.systeme_courant_partage->copie(), 1u) << "le nouveau système est publié pour la tâche";

    activer(c, "↶ Annuler");
    EXPECT_EQ(c.objets.projet_partage->copie().size(), 1u);
    // Index 1 pointed to the system that was undone. With one system left, it must come back to 0.
    EXPECT_EQ(app.systeme_courant, 0u) << "l'image borne le système courant après l'annulation";
}

}  // namespace
}  // namespace sirvane
