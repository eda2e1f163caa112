// Une rangée d'éléments qui passe à la ligne quand la fenêtre est trop
// étroite (barres d'outils des fenêtres d'outils).
#pragma once

#include <imgui.h>

namespace sirvane {

class RangeeEnroulee {
public:
    // À appeler avant chaque élément, avec sa largeur : le met à la suite du
    // précédent quand il tient encore sur la ligne.
    void avant(float largeur) {
        if (premier_) {
            premier_ = false;
            return;
        }
        const float espace = ImGui::GetStyle().ItemSpacing.x;
        const float fin_ligne = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
        if (ImGui::GetItemRectMax().x + espace + largeur <= fin_ligne) ImGui::SameLine();
    }

    // La largeur d'un bouton ordinaire et d'une case à cocher.
    static float largeur_bouton(const char* texte) {
        return ImGui::CalcTextSize(texte, nullptr, true).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    }
    static float largeur_case(const char* texte) {
        const ImGuiStyle& s = ImGui::GetStyle();
        return ImGui::GetFrameHeight() + s.ItemInnerSpacing.x + ImGui::CalcTextSize(texte, nullptr, true).x;
    }

private:
    bool premier_ = true;
};

// Un libellé faible (grisé), renvoyé à la ligne au bord de la fenêtre.
inline void texte_faible(const char* texte) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", texte);
    ImGui::PopStyleColor();
}

}  // namespace sirvane
