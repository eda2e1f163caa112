// L'échelle de l'écran vue par l'interface : tailles en points, tampon en
// pixels, souris ramenée en points ; et le message d'un OpenGL 3.0 absent.
#include "plateforme/echelle.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "plateforme/echec_fenetre.hpp"

namespace sirvane {
namespace {

TEST(Echelle, UneEchelleQuiNEstPasUnNombrePositifFiniVautUn) {
    const float cas[] = {0.0f, -1.5f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    for (float e : cas) EXPECT_EQ(echelle_valide(e), 1.0f) << e;
    EXPECT_EQ(echelle_valide(1.5f), 1.5f);
}

TEST(Echelle, LaFenetreEnPointsEtLeTamponEntierEnPixels) {
    struct Cas {
        int largeur, hauteur;
        float echelle;
        float points_l, points_h;
    };
    const Cas cas[] = {
        {1150, 620, 1.0f, 1150.0f, 620.0f},
        {1725, 930, 1.5f, 1150.0f, 620.0f},  // 144 dpi : la taille logique du démarrage
        {2300, 1240, 2.0f, 1150.0f, 620.0f},
        {1000, 500, 1.25f, 800.0f, 400.0f},
    };
    for (const Cas& c : cas) {
        const AffichageLogique a = affichage_logique(c.largeur, c.hauteur, c.largeur, c.hauteur, c.echelle);
        EXPECT_FLOAT_EQ(a.largeur, c.points_l) << c.echelle;
        EXPECT_FLOAT_EQ(a.hauteur, c.points_h) << c.echelle;
        EXPECT_EQ(a.souris, c.echelle);
        // Un pixel de la souris à 144 dpi est les deux tiers d'un point.
        EXPECT_FLOAT_EQ(static_cast<float>(c.largeur) / a.souris, c.points_l);
    }
}

// Le moteur OpenGL d'ImGui tronque taille × échelle pour la taille du tampon :
// un pixel de moins étirerait toute l'image d'un pixel.
TEST(Echelle, LaTailleEnPointsFoisLEchelleRedonneChaqueLargeurDeTampon) {
    for (float e : {1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.25f, 3.0f}) {
        for (int pixels = 1; pixels <= 4000; ++pixels) {
            const AffichageLogique a = affichage_logique(pixels, pixels, pixels, pixels, e);
            ASSERT_EQ(static_cast<int>(a.largeur * a.echelle_x), pixels) << "échelle " << e;
            ASSERT_EQ(std::lround(a.hauteur * a.echelle_y), pixels) << "échelle " << e;
        }
    }
}

TEST(Echelle, FenetreSansTailleNulleEtEchelleUn) {
    const AffichageLogique a = affichage_logique(0, 0, 0, 0, 1.5f);
    EXPECT_EQ(a.largeur, 0.0f);
    EXPECT_EQ(a.hauteur, 0.0f);
    EXPECT_EQ(a.echelle_x, 1.0f);
    EXPECT_EQ(a.echelle_y, 1.0f);
}

TEST(EchecFenetre, SeulOpenGLAbsentDonneLeMessageFrancaisAvecLeDetail) {
    for (int code : {code_glfw_api_absente, code_glfw_version_absente}) {
        const auto texte = texte_opengl_absent(code, "WGL: The driver does not appear to support OpenGL.");
        ASSERT_TRUE(texte.has_value()) << code;
        EXPECT_EQ(texte->rfind("OpenGL 3.0 introuvable : ", 0), 0u) << *texte;
        EXPECT_NE(texte->find("WGL: The driver does not appear to support OpenGL."), std::string::npos);
    }
    // Pas d'écran, fenêtre refusée pour une autre raison : pas de boîte.
    for (int code : {0, 0x00010008 /* GLFW_PLATFORM_ERROR */, 0x00010001 /* GLFW_NOT_INITIALIZED */})
        EXPECT_FALSE(texte_opengl_absent(code, "X11: Failed to open display").has_value()) << code;
}

}  // namespace
}  // namespace sirvane
