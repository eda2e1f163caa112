// Texte fort (gras) : les polices chargées n'ont pas de graisse grasse ; le
// texte est redessiné une seconde fois décalé d'un point.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace sirvane {

// Un libellé fort de la couleur donnée. Le texte est montré entier (un nom
// de système peut tenir « ## ») : la seconde passe aussi.
inline void libelle_fort(const char* texte, ImU32 couleur) {
    ImGui::PushStyleColor(ImGuiCol_Text, couleur);
    ImGui::TextUnformatted(texte);
    ImGui::PopStyleColor();
    const ImVec2 coin = ImGui::GetItemRectMin();
    ImGui::GetWindowDrawList()->AddText(ImVec2(coin.x + 1.0f, coin.y), couleur, texte);
}

inline ImU32 couleur_imgui(unsigned char r, unsigned char v, unsigned char b) { return IM_COL32(r, v, b, 255); }

}  // namespace sirvane
