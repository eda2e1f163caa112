// La comparaison de deux images : identiques, rien à rendre ; un seul sommet,
// une texture ou une coupe changés, une zone qui couvre le changement.
#include "plateforme/image_rendue.hpp"

#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <imgui.h>

namespace sirvane {
namespace {

// Gives each test a fresh ImGui context of 400 by 300 with no renderer behind it: frames are built
// as draw data and compared, not shown.
class ImageRendueTest : public ::testing::Test {
protected:
    void SetUp() override {
        contexte_ = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Without this, ImGui would load and save its settings file in the working directory.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(400, 300);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int l = 0, h = 0;
        // NewFrame needs a built font atlas. Asking for its pixels builds it; the pixels
        // themselves are not used.
        io.Fonts->GetTexDataAsAlpha8(&pixels, &l, &h);
    }
    void TearDown() override { ImGui::DestroyContext(contexte_); }

    // Une image dont le contenu est dessiné par `dessin` au premier plan.
    ImDrawData& image(const std::function<void(ImDrawList&)>& dessin) {
        // The returned data belongs to the context and holds only until the next NewFrame, so a
        // test must finish with one image before drawing another.
        ImGui::NewFrame();
        dessin(*ImGui::GetForegroundDrawList());
        ImGui::Render();
        return *ImGui::GetDrawData();
    }

    ImGuiContext* contexte_ = nullptr;
};

// Deux rectangles ; le second est celui que les cas changent.
struct Scene {
    ImVec2 a0{10, 10}, a1{60, 40};
    ImVec2 b0{200, 150}, b1{240, 190};
    ImU32 couleur_b = IM_COL32(255, 0, 0, 255);
    // An arbitrary identifier: with no renderer it is compared but not used as a texture.
    ImTextureID texture_b = reinterpret_cast<ImTextureID>(7);
    ImVec4 coupe_b{0, 0, 400, 300};
};

// The pushed texture puts the second rectangle in a draw command of its own. Popping clip and
// texture gives the line the state of the first rectangle again, so changes to the second one do
// not reach it.
void dessiner(ImDrawList& l, const Scene& s) {
    l.AddRectFilled(s.a0, s.a1, IM_COL32(0, 255, 0, 255));
    l.PushClipRect(ImVec2(s.coupe_b.x, s.coupe_b.y), ImVec2(s.coupe_b.z, s.coupe_b.w));
    l.PushTextureID(s.texture_b);
    l.AddRectFilled(s.b0, s.b1, s.couleur_b);
    l.PopTextureID();
    l.PopClipRect();
    l.AddLine(ImVec2(5, 290), ImVec2(395, 290), IM_COL32(255, 255, 255, 255));
}

// The zone may be larger than the rectangle but not smaller by a fraction: an edge at 240.25 is
// not covered by a zone ending at 240.
bool couvre(const ZonePixels& z, ImVec2 p0, ImVec2 p1) {
    return z.x0 <= p0.x && z.y0 <= p0.y && z.x1 >= p1.x && z.y1 >= p1.y;
}

// The third comparison shows that an unchanged image is still kept as the reference. After oublier
// there is nothing to compare with, so the whole window comes back as on the first call.
TEST_F(ImageRendueTest, PremiereImageEntiereIdentiqueVideEtOublierRendTout) {
    ImageRendue r;
    const Scene s;
    EXPECT_EQ(r.comparer_et_garder(image([&](ImDrawList& l) { dessiner(l, s); })), (ZonePixels{0, 0, 400, 300}));
    EXPECT_TRUE(r.comparer_et_garder(image([&](ImDrawList& l) { dessiner(l, s); })).vide());
    EXPECT_TRUE(r.comparer_et_garder(image([&](ImDrawList& l) { dessiner(l, s); })).vide());
    r.oublier();
    EXPECT_EQ(r.comparer_et_garder(image([&](ImDrawList& l) { dessiner(l, s); })), (ZonePixels{0, 0, 400, 300}));
}

TEST_F(ImageRendueTest, UnChangementDonneUneZoneQuiLeCouvreSansToutPrendre) {
    struct Cas {
        const char* nom;
        std::function<void(Scene&)> changer;
    };
    // Each case alters only the second rectangle, some by very little: one step of blue, or a
    // quarter of a pixel. The clip case cuts its right edge from 240 to 220, and the strip given
    // up must still be redrawn to erase it.
    const Cas cas[] = {
        {"couleur d'un sommet", [](Scene& s) { s.couleur_b = IM_COL32(255, 0, 1, 255); }},
        {"position", [](Scene& s) { s.b1.x += 0.25f; }},
        {"texture", [](Scene& s) { s.texture_b = reinterpret_cast<ImTextureID>(8); }},
        {"coupe", [](Scene& s) { s.coupe_b.z = 220; }},
        {"rectangle déplacé", [](Scene& s) { s.b0 = ImVec2(300, 20); s.b1 = ImVec2(320, 40); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        ImageRendue r;
        Scene avant;
        Scene apres = avant;
        c.changer(apres);
        (void)r.comparer_et_garder(image([&](ImDrawList& l) { dessiner(l, avant); }));
        const ZonePixels z = r.comparer_et_garder(image([&](ImDrawList& l) { dessiner(l, apres); }));
        ASSERT_FALSE(z.vide());
        // L'ancien et le nouveau rectangle, dans leur coupe.
        EXPECT_TRUE(couvre(z, ImVec2(avant.b0.x, avant.b0.y), ImVec2(avant.b1.x, avant.b1.y)));
        EXPECT_TRUE(couvre(z, ImVec2(apres.b0.x, apres.b0.y),
                           ImVec2(std::min(apres.b1.x, apres.coupe_b.z), apres.b1.y)));
        // Ni le premier rectangle ni la ligne du bas, inchangés.
        EXPECT_GT(z.x0, 60);
        // The moved rectangle is the widest case: (200,150)-(240,190) joined with
        // (300,20)-(320,40) gives (200,20)-(320,190), still right of the first rectangle and above
        // the line at 290.
        EXPECT_LT(z.y1, 289);
        // Et la même image ensuite : plus rien.
        EXPECT_TRUE(r.comparer_et_garder(image([&](ImDrawList& l) { dessiner(l, apres); })).vide());
    }
}

TEST_F(ImageRendueTest, UnTriangleDeMoinsOuDePlusEstUnChangement) {
    ImageRendue r;
    const Scene s;
    (void)r.comparer_et_garder(image([&](ImDrawList& l) { dessiner(l, s); }));
    const ZonePixels z = r.comparer_et_garder(image([&](ImDrawList& l) {
        dessiner(l, s);
        // Drawn with the line's texture and clip, this rectangle joins the line's command. The
        // number of commands stays the same; only that command's index count grows, by 6.
        l.AddRectFilled(ImVec2(100, 100), ImVec2(110, 110), IM_COL32(1, 2, 3, 255));
    }));
    EXPECT_TRUE(couvre(z, ImVec2(100, 100), ImVec2(110, 110)));
    // The rectangle is now missing from the new image, so its zone can come only from the image
    // kept before.
    const ZonePixels retour = r.comparer_et_garder(image([&](ImDrawList& l) { dessiner(l, s); }));
    EXPECT_TRUE(couvre(retour, ImVec2(100, 100), ImVec2(110, 110)));
}

TEST_F(ImageRendueTest, UneAutreTailleDeFenetreRendTout) {
    ImageRendue r;
    const Scene s;
    (void)r.comparer_et_garder(image([&](ImDrawList& l) { dessiner(l, s); }));
    // The new size takes effect at the next NewFrame. The shapes do not move, yet the zone must
    // span all 500 pixels of width.
    ImGui::GetIO().DisplaySize = ImVec2(500, 300);
    EXPECT_EQ(r.comparer_et_garder(image([&](ImDrawList& l) { dessiner(l, s); })), (ZonePixels{0, 0, 500, 300}));
}

TEST_F(ImageRendueTest, RestreindreCoupeChaqueCommandeALaZone) {
    const Scene s;
    ImDrawData& d = image([&](ImDrawList& l) { dessiner(l, s); });
    // The zone leaves 10 pixels around the second rectangle. The clips in the draw data are
    // changed in place, including those of shapes that lie wholly outside the zone.
    restreindre_a_zone(d, ZonePixels{190, 140, 250, 200});
    for (int i = 0; i < d.CmdListsCount; ++i) {
        for (const ImDrawCmd& c : d.CmdLists[i]->CmdBuffer) {
            EXPECT_GE(c.ClipRect.x, 190);
            EXPECT_GE(c.ClipRect.y, 140);
            EXPECT_LE(c.ClipRect.z, 250);
            EXPECT_LE(c.ClipRect.w, 200);
            // An inverted clip would give a renderer a negative width or height.
            EXPECT_LE(c.ClipRect.x, c.ClipRect.z);
            EXPECT_LE(c.ClipRect.y, c.ClipRect.w);
        }
    }
}

// À l'échelle 1,5, un texte placé à une position impaire en points tombe à
// un demi-pixel : chaque lettre est ramenée sur les pixels, d'un bloc (même
// taille), et les formes pleines restent où elles sont.
TEST_F(ImageRendueTest, LesLettresSontAligneesSurLesPixelsEtLesFormesPasTouchees) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplayFramebufferScale = ImVec2(1.5f, 1.5f);
    const ImVec2 r0(11.0f, 7.0f), r1(61.0f, 31.0f);
    ImDrawData& d = image([&](ImDrawList& l) {
        l.AddRectFilled(r0, r1, IM_COL32(0, 255, 0, 255));
        l.AddText(ImVec2(11.0f, 7.0f), IM_COL32(255, 255, 255, 255), "Fichier Édition");
    });
    const ImDrawList& liste = *d.CmdLists[d.CmdListsCount - 1];
    // Le rectangle : ses quatre premiers sommets.
    const ImDrawVert rectangle = liste.VtxBuffer[0];
    const std::vector<ImDrawVert> avant(liste.VtxBuffer.begin(), liste.VtxBuffer.end());
    aligner_texte_sur_pixels(d, io.Fonts->TexID, io.Fonts->TexUvWhitePixel);
    EXPECT_EQ(liste.VtxBuffer[0].pos.x, rectangle.pos.x);
    EXPECT_EQ(liste.VtxBuffer[0].pos.y, rectangle.pos.y);
    int lettres = 0, deplacees = 0;
    for (int s = 0; s + 4 <= liste.VtxBuffer.Size; ++s) {
        const ImDrawVert* v = liste.VtxBuffer.Data + s;
        const bool blanc = v[0].uv.x == io.Fonts->TexUvWhitePixel.x && v[0].uv.y == io.Fonts->TexUvWhitePixel.y;
        if (blanc || !(v[0].pos.y == v[1].pos.y && v[0].pos.x < v[1].pos.x)) continue;
        ++lettres;
        // Le coin haut-gauche sur un pixel ; la police de l'essai n'est pas
        // pixellisée à l'échelle, ses lettres n'ont pas une largeur entière en pixels.
        const float px = v[0].pos.x * 1.5f, py = v[0].pos.y * 1.5f;
        EXPECT_NEAR(px, std::round(px), 1e-3f) << "lettre " << lettres;
        EXPECT_NEAR(py, std::round(py), 1e-3f) << "lettre " << lettres;
        // Même largeur et même hauteur qu'avant.
        const ImDrawVert* a = avant.data() + s;
        EXPECT_FLOAT_EQ(v[1].pos.x - v[0].pos.x, a[1].pos.x - a[0].pos.x);
        EXPECT_FLOAT_EQ(v[3].pos.y - v[0].pos.y, a[3].pos.y - a[0].pos.y);
        if (v[0].pos.x != a[0].pos.x || v[0].pos.y != a[0].pos.y) ++deplacees;
        s += 3;
    }
    EXPECT_GE(lettres, 12);
    // Des lettres étaient à un demi-pixel, et elles seules ont bougé.
    EXPECT_GT(deplacees, 0);
}

}  // namespace
}  // namespace sirvane
