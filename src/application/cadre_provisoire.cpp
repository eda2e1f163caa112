/*
 * Draws one empty, undecorated window over the whole work area on each update, and supplies the
 * factory that creates this placeholder.
 */
#include "application/cadre_provisoire.hpp"

#include <imgui.h>

namespace sirvane {

void CadreProvisoire::mettre_a_jour(ContexteFenetre& /*contexte*/) {
    const ImGuiViewport* ecran = ImGui::GetMainViewport();
    // Position and size apply to the next Begin, so they are set again each time to follow a
    // resized main window.
    ImGui::SetNextWindowPos(ecran->WorkPos);
    ImGui::SetNextWindowSize(ecran->WorkSize);
    constexpr ImGuiWindowFlags options = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings |
                                         ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("centre", nullptr, options);
    ImGui::End();
}

std::unique_ptr<ApplicationFenetre> fabrique_cadre_provisoire(ContexteFenetre& /*contexte*/) {
    return std::make_unique<CadreProvisoire>();
}

}  // namespace sirvane
