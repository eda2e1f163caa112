// Outils des essais des fenêtres d'outils : un banc qui dessine un contenu
// dans une fenêtre « Essai » sur ImGui sans fenêtre, relève les textes rendus
// à chaque image (journal de texte d'ImGui), active un élément par son
// identifiant comme le ferait un clic, et cherche une couleur dans ce qui a
// été dessiné.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "application/fenetres/fenetres.hpp"
#include "application/imgui_sans_fenetre.hpp"
#include "modele/horloge.hpp"
#include "plateforme/dialogues.hpp"

namespace sirvane::essais {

// Une date locale : l'heure murale donnée, `decalage` en avance sur UTC.
inline DateLocale date_locale(int an, unsigned mois, unsigned jour, int h, int m, int s, int ms = 0,
                              std::chrono::seconds decalage = std::chrono::seconds(0)) {
    using namespace std::chrono;
    const sys_days jour_j = year{an} / month{mois} / day{jour};
    const auto murale = jour_j + hours(h) + minutes(m) + seconds(s) + milliseconds(ms);
    return DateLocale{time_point_cast<system_clock::duration>(murale - decalage), decalage};
}

inline constexpr const char* nom_fenetre_essai = "Essai";

class BancFenetre {
public:
    explicit BancFenetre(ImVec2 taille = ImVec2(1000.0f, 500.0f)) : taille_(taille) {}

    // Le contenu dessiné dans la fenêtre « Essai » à chaque image.
    std::function<void(ContexteFenetre&)> contenu;
    // Ce qui suit la fenêtre, dans la même image.
    std::function<void()> apres;

    ImGuiSansFenetre ui;
    DialoguesScriptes dialogues;
    HorlogeManuelle horloge{date_locale(2026, 3, 7, 14, 5, 9, 123)};
    // Les textes rendus pendant la dernière image, dans l'ordre du dessin.
    // ImGui ne virtualise rien pendant qu'il relève les textes : sans relevé
    // pour les essais des lignes virtualisées.
    bool relever_textes = true;
    std::string texte;

    ServicesExport services() { return ServicesExport{dialogues, horloge}; }

    void image() {
        ui.image([&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(taille_);
            ImGui::Begin(nom_fenetre_essai, nullptr, ImGuiWindowFlags_NoSavedSettings);
            if (relever_textes) ImGui::LogToBuffer();
            if (contenu) contenu(ui.fenetre());
            if (relever_textes) {
                texte = ImGui::GetCurrentContext()->LogBuffer.c_str();
                ImGui::LogFinish();
            }
            ImGui::End();
            if (apres) apres();
        });
    }
    void images(int n) {
        for (int i = 0; i < n; ++i) image();
    }

    // Active l'élément `id` (bouton, case) à l'image suivante, comme un clic :
    // une image pour que l'élément existe, celle de l'activation, puis une autre.
    void activer(ImGuiID id) {
        image();
        ImGui::SetCurrentContext(ui.contexte_imgui());
        ImGui::ActivateItemByID(id);
        image();
        image();
    }

    ImGuiWindow* fenetre() const { return ImGui::FindWindowByName(nom_fenetre_essai); }
    // L'identifiant d'un élément posé directement dans la fenêtre (dessinée
    // d'abord si elle n'existe pas encore).
    ImGuiID id(const char* libelle) {
        if (fenetre() == nullptr) image();
        return fenetre()->GetID(libelle);
    }
    // L'identifiant d'un élément posé sous PushID(indice).
    ImGuiID id_indice(int indice, const char* libelle, ImGuiID graine) const {
        return ImGui::GetIDWithSeed(libelle, nullptr, ImGui::GetIDWithSeed(indice, graine));
    }
    // La fenêtre enfant `nom` de la fenêtre « Essai ».
    ImGuiWindow* enfant(std::string_view nom) const {
        const std::string motif = std::string(nom_fenetre_essai) + "/" + std::string(nom) + "_";
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (std::string_view(w->Name).starts_with(motif)) return w;
        return nullptr;
    }

    // Vrai quand un sommet de la dernière image porte exactement cette couleur.
    bool couleur_dessinee(Couleur c) const {
        const ImU32 cherchee = IM_COL32(c.r, c.v, c.b, 255);
        const ImDrawData* d = ImGui::GetDrawData();
        if (d == nullptr) return false;
        for (const ImDrawList* liste : d->CmdLists)
            for (const ImDrawVert& v : liste->VtxBuffer)
                if (v.col == cherchee) return true;
        return false;
    }

    // Combien de fois `morceau` figure dans les textes de la dernière image.
    std::size_t occurrences(std::string_view morceau) const {
        std::size_t n = 0;
        for (std::size_t p = texte.find(morceau); p != std::string::npos; p = texte.find(morceau, p + 1)) ++n;
        return n;
    }
    // Vrai quand `a` est rendu avant `b`.
    bool avant(std::string_view a, std::string_view b) const {
        const std::size_t pa = texte.find(a);
        const std::size_t pb = texte.find(b);
        return pa != std::string::npos && pb != std::string::npos && pa < pb;
    }

private:
    ImVec2 taille_;
};

}  // namespace sirvane::essais
