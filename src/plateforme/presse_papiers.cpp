/*
 * Goes through ImGui for clipboard access: plain text copy and read, and detection of the copy,
 * cut and paste shortcuts as a list of events. PressePapiersMemoire swaps the clipboard callbacks
 * of an ImGuiIO for ones that use its own string, then puts the former ones back when destroyed.
 * While it is installed on the current context, the other functions work on that string without
 * any change.
 */
#include "plateforme/presse_papiers.hpp"

#include <imgui.h>

namespace sirvane {

void copier_dans_presse_papiers(std::string_view texte) {
    // A string_view need not end with a zero, which ImGui expects.
    const std::string avec_zero(texte);
    ImGui::SetClipboardText(avec_zero.c_str());
}

std::string texte_presse_papiers() {
    const char* texte = ImGui::GetClipboardText();
    return texte != nullptr ? std::string(texte) : std::string();
}

std::vector<EvenementPressePapiers> evenements_presse_papiers() {
    using Genre = EvenementPressePapiers::Genre;
    std::vector<EvenementPressePapiers> evenements;
    // Ctrl exactement (ImGui fait de Cmd le Ctrl sous macOS) ; Ctrl+Maj+C
    // n'est pas un Copier.
    if (ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_C)) evenements.push_back({Genre::Copier, {}});
    if (ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_X)) evenements.push_back({Genre::Couper, {}});
    if (ImGui::IsKeyChordPressed(ImGuiMod_Ctrl | ImGuiKey_V)) {
        const char* texte = ImGui::GetClipboardText();
        // Without clipboard text, Ctrl+V yields no event at all.
        if (texte != nullptr) evenements.push_back({Genre::Coller, texte});
    }
    return evenements;
}

namespace {

const char* lire_memoire(void* donnees) {
    return static_cast<PressePapiersMemoire*>(donnees)->texte.c_str();
}

void ecrire_memoire(void* donnees, const char* texte) {
    static_cast<PressePapiersMemoire*>(donnees)->texte = texte != nullptr ? texte : "";
}

}  // namespace

PressePapiersMemoire::PressePapiersMemoire(ImGuiIO& io)
    : io_(io),
      donnees_avant_(io.ClipboardUserData),
      lire_avant_(io.GetClipboardTextFn),
      ecrire_avant_(io.SetClipboardTextFn) {
    // ImGui now holds this object's address: it must not move, and `io` must outlive it.
    io_.ClipboardUserData = this;
    io_.GetClipboardTextFn = lire_memoire;
    io_.SetClipboardTextFn = ecrire_memoire;
}

PressePapiersMemoire::~PressePapiersMemoire() {
    // Restores only if still the one installed; otherwise a later replacement would be
    // overwritten. Nested instances therefore unwind in reverse order.
    if (io_.ClipboardUserData == this) {
        io_.ClipboardUserData = donnees_avant_;
        io_.GetClipboardTextFn = lire_avant_;
        io_.SetClipboardTextFn = ecrire_avant_;
    }
}

}  // namespace sirvane
