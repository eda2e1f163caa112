// Outils communs des essais de la coquille : un dossier temporaire, une
// application complète sur ImGui sans fenêtre avec des services scriptés, et
// la position des éléments de la barre de menus.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "application/demarrage/demarrage.hpp"
#include "application/imgui_sans_fenetre.hpp"
#include "application/mod/application.hpp"
#include "modbus/commandes.hpp"
#include "modele/json.hpp"
#include "plateforme/chemins.hpp"
#include "plateforme/dialogues.hpp"
#include "plateforme/navigateur.hpp"

namespace sirvane::essais {

class DossierCoquille {
public:
    DossierCoquille() {
        static std::atomic<int> compteur{0};
        chemin_ = std::filesystem::temp_directory_path() /
                  ("sirvane-coquille-" + std::to_string(::getpid()) + "-" + std::to_string(compteur++));
        std::filesystem::remove_all(chemin_);
        std::filesystem::create_directories(chemin_);
    }
    ~DossierCoquille() {
        std::error_code ec;
        std::filesystem::permissions(chemin_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(chemin_, ec);
    }
    DossierCoquille(const DossierCoquille&) = delete;
    DossierCoquille& operator=(const DossierCoquille&) = delete;

    const std::filesystem::path& chemin() const { return chemin_; }
    std::filesystem::path operator/(const std::string& nom) const { return chemin_ / nom; }

private:
    std::filesystem::path chemin_;
};

inline std::string lire_fichier(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline void ecrire_fichier(const std::filesystem::path& p, const std::string& contenu) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << contenu;
}

// Un projet de deux systèmes, reconnaissable.
inline Projet projet_essai() {
    Machine a;
    a.nom = "Four";
    a.ip = "127.0.0.1";
    a.port = 1502;
    WidgetSupervision w;
    w.nom = "Temperature";
    CadreTexte cadre;
    cadre.unite = "°C";
    w.type_widget = cadre;
    a.widgets.push_back(w);
    Machine b;
    b.nom = "Presse";
    b.ip = "127.0.0.2";
    return Projet{a, b};
}

// L'application entière, construite par la fabrique, sur ImGui sans fenêtre.
class Coquille {
public:
    explicit Coquille(ImVec2 ecran = ImVec2(1150.0f, 620.0f), bool avec_appdata = true) : ui(ecran) {
        if (avec_appdata) environnement->definir("APPDATA", (dossier / "appdata").native());
    }

    // Construit l'application (relit le dernier projet à ce moment).
    ApplicationSupervision& demarrer() {
        ServicesApplication s;
        s.dialogues = dialogues;
        s.navigateur = navigateur;
        s.environnement = environnement;
        s.horloge = horloge;
        s.ecriture_projet = ecriture_projet;
        auto app = fabrique_application(ui.fenetre(), objets, canal.envoi_commandes, s);
        application.reset(static_cast<ApplicationSupervision*>(app.release()));
        return *application;
    }

    std::function<void()> dessin() {
        return [this] { application->mettre_a_jour(ui.fenetre()); };
    }
    void image() { ui.image(dessin()); }
    void images(int n) { ui.images(n, dessin()); }
    void cliquer(ImVec2 p) { ui.cliquer(p, dessin()); }

    std::filesystem::path fichier_dernier_projet() const { return dossier / "appdata" / nom_dossier_utilisateur / nom_fichier_dernier_projet; }

    DossierCoquille dossier;
    ImGuiSansFenetre ui;
    std::shared_ptr<DialoguesScriptes> dialogues = std::make_shared<DialoguesScriptes>();
    std::shared_ptr<NavigateurScripte> navigateur = std::make_shared<NavigateurScripte>();
    std::shared_ptr<EnvironnementScripte> environnement = std::make_shared<EnvironnementScripte>();
    std::shared_ptr<HorlogeManuelle> horloge = std::make_shared<HorlogeManuelle>();
    // Vide : le vrai remplacement du fichier projet.
    EnregistreurProjet::Ecriture ecriture_projet;
    CanalCommandes canal = canal_commandes();
    ObjetsPartages objets;
    std::unique_ptr<ApplicationSupervision> application;
};

// Le centre (x) du k-ième élément de la barre de menus, d'après la mise en
// page d'ImGui : chaque élément avance de la largeur de son texte plus deux
// espacements ; le premier commence après la marge de la barre. À appeler
// pendant une image (la police doit être chargée).
inline float centre_element_barre(const std::vector<std::string>& textes, std::size_t k) {
    const ImGuiStyle& style = ImGui::GetStyle();
    float x = std::max(style.WindowPadding.x, style.ItemSpacing.x);
    for (std::size_t i = 0; i < k; ++i) x += ImGui::CalcTextSize(textes[i].c_str(), nullptr, true).x + 2.0f * style.ItemSpacing.x;
    return x + IM_TRUNC(style.ItemSpacing.x * 0.5f) + ImGui::CalcTextSize(textes[k].c_str(), nullptr, true).x * 0.5f;
}

// Le centre de la ligne i d'un menu ouvert (la fenêtre surgissante ouverte la
// plus récente).
// `separateurs_avant` : les séparateurs au-dessus de la ligne.
inline ImVec2 centre_ligne_menu(int ligne, int separateurs_avant = 0) {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.OpenPopupStack.empty() || g.OpenPopupStack.back().Window == nullptr) return ImVec2(-1, -1);
    const ImGuiWindow* menu = g.OpenPopupStack.back().Window;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float hauteur = g.FontSize + style.ItemSpacing.y;
    return ImVec2(menu->Pos.x + style.WindowPadding.x + 10.0f,
                  menu->Pos.y + style.WindowPadding.y + hauteur * static_cast<float>(ligne) +
                      (1.0f + style.ItemSpacing.y) * static_cast<float>(separateurs_avant) + g.FontSize * 0.5f);
}

// Combien de « # » la liste de dessin d'une fenêtre porte, dans la police
// par défaut : chaque glyphe est un quadrilatère dont le premier sommet a les
// coordonnées de texture du coin de la glyphe. Un libellé qu'ImGui coupe à
// « ## » n'en dessine pas la suite.
inline std::size_t dieses_dessines(const ImDrawList& liste) {
    const ImFontGlyph* glyphe = ImGui::GetDefaultFont()->FindGlyph('#');
    std::size_t n = 0;
    for (const ImDrawVert& v : liste.VtxBuffer)
        if (v.uv.x == glyphe->U0 && v.uv.y == glyphe->V0) ++n;
    return n;
}

// La largeur de ce que la barre d'état a dessiné dans la couleur `c` à la
// dernière image (0 : rien) : un texte de la barre se reconnaît à sa couleur
// et à sa largeur.
inline float largeur_couleur_dans_la_barre(Couleur c) {
    ImGuiWindow* barre = ImGui::FindWindowByName("barre_etat");
    if (barre == nullptr) return 0.0f;
    const ImU32 couleur = IM_COL32(c.r, c.v, c.b, 255);
    float gauche = FLT_MAX, droite = -FLT_MAX;
    for (const ImDrawVert& v : barre->DrawList->VtxBuffer) {
        if (v.col != couleur) continue;
        gauche = std::min(gauche, v.pos.x);
        droite = std::max(droite, v.pos.x);
    }
    return droite > gauche ? droite - gauche : 0.0f;
}

// Le centre du bouton de fermeture d'une fenêtre.
inline ImVec2 centre_fermeture(const char* nom) {
    ImGuiWindow* w = ImGui::FindWindowByName(nom);
    if (w == nullptr) return ImVec2(-1, -1);
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImRect barre = w->TitleBarRect();
    const float cote = ImGui::GetCurrentContext()->FontSize;
    return ImVec2(barre.Max.x - style.FramePadding.x - cote * 0.5f, barre.Min.y + style.FramePadding.y + cote * 0.5f);
}

}  // namespace sirvane::essais
