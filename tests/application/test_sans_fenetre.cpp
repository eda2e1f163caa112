// Le contexte ImGui sans fenêtre des tests : clics, touches, presse-papiers
// et demandes d'image.
#include <gtest/gtest.h>

#include <imgui.h>

#include "application/imgui_sans_fenetre.hpp"
#include "plateforme/fenetre.hpp"
#include "plateforme/presse_papiers.hpp"

namespace sirvane {
namespace {

using essais::ImGuiSansFenetre;

// Une fenêtre à position fixe avec un bouton dont on compte les clics.
struct FenetreAvecBouton {
    int clics = 0;
    // Fixed positions let the tests click at known coordinates. The button covers x from 120 to
    // 220 and y from 150 to 180, inside a window that spans x from 100 to 400.
    void operator()() {
        ImGui::SetNextWindowPos(ImVec2(100, 100));
        ImGui::SetNextWindowSize(ImVec2(300, 200));
        ImGui::Begin("essai_bouton");
        ImGui::SetCursorScreenPos(ImVec2(120, 150));
        // ImGui returns true in the single frame where the click completes, so the counter equals
        // the number of clicks.
        if (ImGui::Button("Valider", ImVec2(100, 30))) ++clics;
        ImGui::End();
    }
};

TEST(SansFenetre, UnClicSurUnBoutonEstVuUneFoisEtUnClicAcoteNonVu) {
    ImGuiSansFenetre ui;
    FenetreAvecBouton f;
    // Captures by reference: a copy of f would count the clicks in its own counter and leave
    // f.clics at 0.
    auto dessin = [&] { f(); };
    // (170, 165) is the centre of the button.
    ui.cliquer(ImVec2(170, 165), dessin);
    EXPECT_EQ(f.clics, 1);
    // Further frames with the pointer still over the button must not count the same click again.
    ui.images(3, dessin);
    EXPECT_EQ(f.clics, 1);
    // (350, 165) is inside the window but to the right of the button, so the click reaches the
    // window without touching the counter.
    ui.cliquer(ImVec2(350, 165), dessin);
    EXPECT_EQ(f.clics, 1);
}

TEST(SansFenetre, LaTailleDEcranEtLesPolicesSontCellesDemandees) {
    ImGuiSansFenetre ui(ImVec2(500, 300));
    ImVec2 taille;
    ImFont* police = nullptr;
    // The viewport size and the current font are read inside the frame, while ImGui is running
    // one, and checked after it.
    ui.image([&] {
        taille = ImGui::GetMainViewport()->Size;
        police = ImGui::GetFont();
    });
    EXPECT_EQ(taille.x, 500.0f);
    EXPECT_EQ(taille.y, 300.0f);
    EXPECT_EQ(police, ui.polices().normale);
    // Time advances by a fixed step and not by the real clock, which keeps time-dependent
    // behaviour reproducible.
    EXPECT_FLOAT_EQ(ui.io().DeltaTime, ImGuiSansFenetre::pas_de_temps);
}

TEST(SansFenetre, UnTexteTapeArriveDansLeChampQuiALeClavier) {
    ImGuiSansFenetre ui;
    // ImGui edits this buffer in place. Its size is in bytes, and the é takes two of them in
    // UTF-8.
    char texte[64] = "";
    auto dessin = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(400, 100));
        ImGui::Begin("essai_texte");
        ImGui::SetCursorScreenPos(ImVec2(10, 40));
        ImGui::SetNextItemWidth(200);
        ImGui::InputText("##nom", texte, sizeof texte);
        ImGui::End();
    };
    // The click falls inside the field, which starts at (10, 40) and is 200 wide. It must come
    // before the characters, since ImGui gives typed text to the active field.
    ui.cliquer(ImVec2(50, 48), dessin);
    ui.caracteres("Pompe é");
    ui.images(2, dessin);
    EXPECT_STREQ(texte, "Pompe é");
    // Still true after typing: the field has kept the keyboard.
    EXPECT_TRUE(ui.io().WantTextInput);
}

// Les événements Copier / Couper / Coller d'une image, par touche.
TEST(PressePapiers, LesRaccourcisDonnentLesEvenementsDeLImage) {
    using Genre = EvenementPressePapiers::Genre;
    struct Cas {
        const char* nom;
        ImGuiKey touche;
        ImGuiKeyChord mods;
        std::vector<EvenementPressePapiers> attendus;
    };
    // A paste carries the clipboard text, whereas copy and cut carry an empty one. An extra Shift
    // on Ctrl+C, a missing Ctrl or an unrelated key gives no event.
    const std::vector<Cas> cas = {
        {"Ctrl+C", ImGuiKey_C, ImGuiMod_Ctrl, {{Genre::Copier, ""}}},
        {"Ctrl+X", ImGuiKey_X, ImGuiMod_Ctrl, {{Genre::Couper, ""}}},
        {"Ctrl+V", ImGuiKey_V, ImGuiMod_Ctrl, {{Genre::Coller, "Sirvane-composant:{}"}}},
        {"C seul", ImGuiKey_C, 0, {}},
        {"Ctrl+Maj+C", ImGuiKey_C, ImGuiMod_Ctrl | ImGuiMod_Shift, {}},
        {"Ctrl+Z", ImGuiKey_Z, ImGuiMod_Ctrl, {}},
    };
    for (const Cas& c : cas) {
        ImGuiSansFenetre ui;
        ui.presse_papiers().texte = "Sirvane-composant:{}";
        std::vector<EvenementPressePapiers> vus;
        // An empty frame first, so that the key arrives in a context that has already run.
        ui.image({});
        ui.touche(c.touche, c.mods);
        // Events are collected over three frames and compared as a whole, so one reported again on
        // a later frame would appear as an extra entry.
        ui.images(3, [&] {
            auto e = evenements_presse_papiers();
            vus.insert(vus.end(), e.begin(), e.end());
        });
        EXPECT_EQ(vus, c.attendus) << c.nom;
    }
}

TEST(PressePapiers, CopierEcritDansLePressePapiersInstalle) {
    ImGuiSansFenetre ui;
    ui.image([] { copier_dans_presse_papiers("Sirvane-composant:{\"nom\":\"é\"}"); });
    EXPECT_EQ(ui.presse_papiers().texte, "Sirvane-composant:{\"nom\":\"é\"}");
    std::string lu;
    // The text is replaced behind the function's back: reading "autre" proves that it queries the
    // clipboard instead of remembering the last copy.
    ui.presse_papiers().texte = "autre";
    ui.image([&] { lu = texte_presse_papiers(); });
    EXPECT_EQ(lu, "autre");
}

TEST(DemandesImage, LaPlusCourteDesDemandesLEmporte) {
    using std::chrono::milliseconds;
    struct Cas {
        const char* nom;
        std::vector<int> demandes;  // -1 : tout de suite
        std::optional<milliseconds> attendu;
    };
    // The smallest delay wins, whatever the order of the requests. An immediate request counts as
    // 0 and beats 100, and a negative delay such as -50 is raised to 0.
    const Cas cas[] = {
        {"aucune", {}, std::nullopt},
        {"une", {100}, milliseconds(100)},
        {"la plus courte", {250, 100, 400}, milliseconds(100)},
        {"tout de suite", {100, -1, 250}, milliseconds(0)},
        {"négative", {-50}, milliseconds(0)},
    };
    for (const Cas& c : cas) {
        ImGuiSansFenetre ui;
        ui.image([&] {
            for (int d : c.demandes) {
                if (d == -1)
                    ui.fenetre().demander_image();
                else
                    ui.fenetre().demander_image_dans(milliseconds(d));
            }
        });
        // Read after the frame has ended: the requests stay available until the next one begins.
        // No request gives an empty optional, which differs from a delay of 0.
        EXPECT_EQ(ui.fenetre().demandes.delai(), c.attendu) << c.nom;
    }
    // Les demandes ne valent que pour l'image où elles sont faites.
    ImGuiSansFenetre ui;
    ui.image([&] { ui.fenetre().demander_image_dans(milliseconds(100)); });
    // A frame without any request must erase the 100 ms asked for just before.
    ui.image({});
    EXPECT_FALSE(ui.fenetre().demandes.delai().has_value());
}

TEST(SansFenetre, LesTexturesSontLibereesAvecLeurDernierDetenteur) {
    ImGuiSansFenetre ui;
    // Two pixels by one at four bytes each, hence 8 bytes.
    ImageRvba image{2, 1, std::vector<std::uint8_t>(8, 255)};
    TexturePtr t = ui.fenetre().creer_texture(image);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->largeur, 2.0f);
    EXPECT_EQ(ui.fenetre().textures_vivantes(), 1);
    // A second holder of the same texture, not a second texture: the count stays at 1 when the
    // first holder lets go and falls to 0 with the last.
    TexturePtr copie = t;
    t.reset();
    EXPECT_EQ(ui.fenetre().textures_vivantes(), 1);
    copie.reset();
    EXPECT_EQ(ui.fenetre().textures_vivantes(), 0);
    // An image with no pixels gives a null pointer, which callers have to expect.
    EXPECT_EQ(ui.fenetre().creer_texture(ImageRvba{}), nullptr);
}

}  // namespace
}  // namespace sirvane
