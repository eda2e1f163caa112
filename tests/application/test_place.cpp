// Ce qui doit rester atteignable dans la fenêtre : la barre de menus avec un
// long nom de système et dans une fenêtre étroite, le volet des propriétés à
// la taille par défaut. L'application entière sur ImGui sans fenêtre.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "application/menus/menus.hpp"
#include "application/test_coquille_outils.hpp"
#include "modele/json.hpp"

namespace sirvane {
namespace {

namespace fs = std::filesystem;
using essais::Coquille;

// Un nom de 128 octets : 64 « é ».
std::string nom_long_accentue() {
    std::string n;
    for (int i = 0; i < 64; ++i) n += "é";
    return n;
}

// Les éléments que la souris survole le long de la barre de menus, de
// gauche à droite, point par point.
std::set<ImGuiID> survoles_dans_la_barre(Coquille& c, float largeur) {
    std::set<ImGuiID> vus;
    for (float x = 1.0f; x < largeur; x += 4.0f) {
        c.ui.souris_a(ImVec2(x, ImGui::GetFrameHeight() * 0.5f));
        c.image();
        if (ImGuiID id = ImGui::GetCurrentContext()->HoveredIdPreviousFrame) vus.insert(id);
    }
    return vus;
}

TEST(PlaceBarreMenus, ChaqueMenuEtLaCaseRestentAtteignables) {
    struct Cas {
        const char* quoi;
        std::string nom;
        float largeur;
    };
    const Cas cas[] = {
        {"nom de 128 octets, fenêtre de 640", nom_long_accentue(), 640.0f},
        {"nom accentué, taille par défaut", "Système de régulation de température élevée — four à céramique n°2",
         1150.0f},
        {"nom court, fenêtre de 640", "Four", 640.0f},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.quoi);
        Coquille c(ImVec2(k.largeur, 620.0f));
        ApplicationSupervision& app = c.demarrer();
        Projet p = essais::projet_essai();
        p[0].nom = k.nom;
        const fs::path chemin = c.dossier / "projet_de_travaux_pratiques_de_la_classe_de_premiere.qzt";
        essais::ecrire_fichier(chemin, ecrire_projet(p));
        app.ouvrir_ou_creer_projet(chemin);
        app.mode_edition = true;
        c.images(3);

        const ImGuiID barre = ImGui::FindWindowByName("menu")->GetID("##menubar");
        const auto id = [&](const char* libelle) { return ImGui::GetIDWithSeed(libelle, nullptr, barre); };
        const std::set<ImGuiID> vus = survoles_dans_la_barre(c, k.largeur);
        for (const char* libelle : {"📁 Fichier", "###menu_systemes", "❓ Aide", "###bascule_courbes", "###bascule_inspecteur",
                                    "###bascule_alarmes", "🎓", "🛠 Mode Édition"})
            EXPECT_TRUE(vus.count(id(libelle)) == 1) << libelle << " hors d'atteinte";

        // La case, libellé compris, finit avant le bord : rien n'est coupé.
        float x_case = -1.0f;
        for (float x = k.largeur - 1.0f; x > 0.0f && x_case < 0.0f; x -= 2.0f) {
            c.ui.souris_a(ImVec2(x, ImGui::GetFrameHeight() * 0.5f));
            c.image();
            if (ImGui::GetCurrentContext()->HoveredIdPreviousFrame == id("🛠 Mode Édition")) x_case = x;
        }
        ASSERT_GT(x_case, 0.0f);
        EXPECT_LT(x_case, k.largeur - 4.0f) << "le libellé de la case passe le bord";
        // Un clic la décoche : on peut quitter le mode édition.
        c.cliquer(ImVec2(x_case, ImGui::GetFrameHeight() * 0.5f));
        EXPECT_FALSE(app.mode_edition);
    }
}

// Un titre raccourci montre le texte entier dans sa bulle.
TEST(PlaceBarreMenus, UnTitreRaccourciMontreLeNomEntierEnBulle) {
    Coquille c(ImVec2(640.0f, 620.0f));
    ApplicationSupervision& app = c.demarrer();
    Projet p = essais::projet_essai();
    p[0].nom = nom_long_accentue();
    const fs::path chemin = c.dossier / "usine.qzt";
    essais::ecrire_fichier(chemin, ecrire_projet(p));
    app.ouvrir_ou_creer_projet(chemin);
    c.images(3);
    const ImGuiID titre = ImGui::GetIDWithSeed("###menu_systemes", nullptr, ImGui::FindWindowByName("menu")->GetID("##menubar"));
    bool bulle = false;
    for (float x = 1.0f; x < 640.0f && !bulle; x += 4.0f) {
        c.ui.souris_a(ImVec2(x, ImGui::GetFrameHeight() * 0.5f));
        c.images(1);
        if (ImGui::GetCurrentContext()->HoveredIdPreviousFrame != titre) continue;
        // La bulle paraît après le délai de survol.
        for (int i = 0; i < 120 && !bulle; ++i) {
            c.image();
            const ImGuiWindow* w = ImGui::FindWindowByName("##Tooltip_00");
            bulle = w != nullptr && w->Active && w->Size.x >= ImGui::CalcTextSize(("🖥 " + p[0].nom).c_str()).x;
        }
    }
    EXPECT_TRUE(bulle);
}

TEST(PlaceBarreMenus, TexteRaccourciParLaFinAvecDesPoints) {
    essais::ImGuiSansFenetre ui;
    ui.image([] {
        const std::string nom = nom_long_accentue();
        EXPECT_EQ(texte_tenant("Four", 1000.0f), "Four");
        EXPECT_EQ(texte_tenant("🖥 " + nom, 1.0f, std::string("🖥 ").size()), "🖥 …");
        for (float largeur : {200.0f, 57.0f, 3.0f}) {
            const std::string t = texte_tenant(nom, largeur);
            EXPECT_LE(ImGui::CalcTextSize(t.c_str()).x, std::max(largeur, ImGui::CalcTextSize("…").x)) << largeur;
            ASSERT_GE(t.size(), 3u);
            EXPECT_EQ(t.substr(t.size() - 3), "…");
            // Coupé entre deux caractères : un début du nom, fait de « é » entiers.
            EXPECT_EQ(t.size() % 2, 1u);
            EXPECT_EQ(nom.rfind(t.substr(0, t.size() - 3), 0), 0u);
        }
    });
    // Chacun garde sa largeur entière s'il tient dans sa moitié.
    struct Cas {
        float titre, projet, libre, attendu_titre, attendu_projet;
    };
    const Cas cas[] = {
        {100, 100, 300, 100, 100}, {50, 400, 300, 50, 250}, {400, 50, 300, 250, 50}, {400, 400, 300, 150, 150},
        {400, 400, -20, 0, 0},
    };
    for (const Cas& k : cas) {
        const PartageBarre r = partager_barre(k.titre, k.projet, k.libre);
        EXPECT_EQ(r.titre, k.attendu_titre);
        EXPECT_EQ(r.projet, k.attendu_projet);
    }
}

// --- Volet des propriétés -------------------------------------------------------------

Projet projet_toutes_sortes() {
    Machine m;
    m.nom = "Four";
    m.ip = "127.0.0.1";
    m.recopie_i = 0;
    m.recopie_q = 10;
    m.image_fond = "images/fond.png";
    m.symboles = {Symbole{"%M3", "MARCHE_MOTEUR_CONVOYEUR", "Marche du convoyeur d'entrée"},
                  Symbole{"%MW20", "CONSIGNE_TEMPERATURE", "Consigne du four"}};
    auto composant = [](TypeWidget t, TypeAdresse ta) {
        WidgetSupervision w;
        w.nom = "Composant";
        w.type_widget = std::move(t);
        w.type_adresse = ta;
        return w;
    };
    CadreTexte cadre;
    cadre.alarme_basse = 0.0;
    cadre.alarme_haute = 100.0;
    cadre.unite = "°C";
    Consigne consigne;
    consigne.min = 0.0;
    consigne.max = 100.0;
    BoutonCapteur bouton;
    BoutonCapteur capteur;
    capteur.aspect = Aspect::Capteur;
    capteur.comportement = Comportement::Bistable;
    m.widgets = {composant(VoyantTor{}, TypeAdresse::BitM),   composant(cadre, TypeAdresse::MotMW),
                 composant(consigne, TypeAdresse::MotMW),     composant(SymboleAnime{}, TypeAdresse::BitM),
                 composant(bouton, TypeAdresse::BitM),        composant(capteur, TypeAdresse::BitM)};
    m.widgets[1].format = FormatMot(FormatMot::Bit);
    return Projet{m};
}

// À 1150 × 620, rien du volet ne dépasse sur le côté, pour aucune sorte de
// composant ; ce qui dépasse en bas se fait défiler.
TEST(PlaceVolet, ToutLeVoletEstAtteignableALaTailleParDefaut) {
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    const Projet p = projet_toutes_sortes();
    const fs::path chemin = c.dossier / "usine.qzt";
    essais::ecrire_fichier(chemin, ecrire_projet(p));
    app.ouvrir_ou_creer_projet(chemin);
    app.mode_edition = true;
    for (std::size_t i = 0; i < p[0].widgets.size(); ++i) {
        SCOPED_TRACE(i);
        app.selection = i;
        c.images(3);
        const ImGuiWindow* volet = ImGui::FindWindowByName("proprietes_volet");
        ASSERT_NE(volet, nullptr);
        const float visible = volet->InnerRect.GetWidth() - 2.0f * volet->WindowPadding.x;
        EXPECT_LE(volet->ContentSize.x, visible + 0.5f) << "largeur du contenu " << volet->ContentSize.x;
        if (volet->ContentSize.y > volet->InnerRect.GetHeight()) {
            EXPECT_TRUE(volet->ScrollbarY);
        }
    }
}

}  // namespace
}  // namespace sirvane
