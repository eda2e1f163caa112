// Texte fort (gras) : les polices chargées n'ont pas de graisse grasse ; le
// texte est redessiné une seconde fois décalé d'un point.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

namespace sirvane {

// Repasse le texte de l'élément qui vient d'être posé, à `decalage` de son
// coin, un point plus à droite.
inline void repasser_en_gras(const char* texte, ImU32 couleur, ImVec2 decalage = ImVec2(0.0f, 0.0f)) {
    const ImVec2 coin = ImGui::GetItemRectMin();
    const char* fin = ImGui::FindRenderedTextEnd(texte);
    ImGui::GetWindowDrawList()->AddText(ImVec2(coin.x + decalage.x + 1.0f, coin.y + decalage.y), couleur, texte,
                                        fin);
}

// Un libellé fort de la couleur donnée.
inline void libelle_fort(const char* texte, ImU32 couleur) {
    ImGui::PushStyleColor(ImGuiCol_Text, couleur);
    ImGui::TextUnformatted(texte);
    ImGui::PopStyleColor();
    repasser_en_gras(texte, couleur);
}

inline ImU32 couleur_imgui(unsigned char r, unsigned char v, unsigned char b) { return IM_COL32(r, v, b, 255); }

}  // namespace sirvane
