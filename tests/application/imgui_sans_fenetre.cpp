/*
 * Runs a full ImGui context without a window or renderer: the constructor builds it on a font
 * atlas shared by the whole program, and each image() call runs one cycle of NewFrame, drawing and
 * Render. The mouse and keyboard methods only queue events in the ImGui IO, so their effect shows
 * in frames drawn afterwards. ImGui's current context is global: the constructor, the destructor
 * and image() select their own, while the input methods write to whichever context is current when
 * they are called.
 */
#include "application/imgui_sans_fenetre.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace sirvane::essais {

namespace {

struct AtlasCommun {
    ImFontAtlas atlas;
    Polices polices;
    AtlasCommun() {
        auto p = charger_polices(atlas);
        if (!p.ok()) throw std::runtime_error(p.erreur());
        polices = p.valeur();
        // Sans moteur de rendu, les pixels sont demandés quand même pour
        // vérifier que l'atlas entier se construit.
        unsigned char* pixels = nullptr;
        int l = 0, h = 0;
        atlas.GetTexDataAsAlpha8(&pixels, &l, &h);
        // No renderer uploads the atlas, so the texture identifier is simply the number 1.
        atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(1)));
    }
};

// The local static is built on the first call only; if loading the fonts throws, the next call
// tries again.
AtlasCommun& atlas_commun_() {
    static AtlasCommun commun;
    return commun;
}

}  // namespace

ImFontAtlas& atlas_commun() { return atlas_commun_().atlas; }
const Polices& polices_communes() { return atlas_commun_().polices; }

// fenetre_ keeps a reference to polices_, so polices_ must stay declared before it in the class.
ImGuiSansFenetre::ImGuiSansFenetre(ImVec2 taille_ecran)
    : polices_(polices_communes()), fenetre_(polices_) {
    contexte_ = ImGui::CreateContext(&atlas_commun());
    ImGui::SetCurrentContext(contexte_);
    ImGuiIO& io = ImGui::GetIO();
    // Null names stop ImGui from reading or writing its settings and log files, so no state passes
    // from one run to the next through the disk.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = taille_ecran;
    io.DeltaTime = pas_de_temps;
    io.FontDefault = polices_.normale;
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    ImGui::StyleColorsDark();
    presse_papiers_ = std::make_unique<PressePapiersMemoire>(io);
}

ImGuiSansFenetre::~ImGuiSansFenetre() {
    // The clipboard was built from this context's IO, so it is released while that context is
    // current and still exists.
    ImGui::SetCurrentContext(contexte_);
    presse_papiers_.reset();
    ImGui::DestroyContext(contexte_);
}

void ImGuiSansFenetre::image(const std::function<void()>& dessin) {
    ImGui::SetCurrentContext(contexte_);
    fenetre_.demandes.effacer();
    fenetre_.curseur_attente = false;
    io().DeltaTime = pas_de_temps;
    ImGui::NewFrame();
    if (dessin) dessin();
    ImGui::Render();
}

void ImGuiSansFenetre::images(int nombre, const std::function<void()>& dessin) {
    for (int i = 0; i < nombre; ++i) image(dessin);
}

void ImGuiSansFenetre::souris_a(ImVec2 position) { io().AddMousePosEvent(position.x, position.y); }

void ImGuiSansFenetre::bouton_souris(bool enfonce, ImGuiMouseButton bouton) {
    io().AddMouseButtonEvent(bouton, enfonce);
}

void ImGuiSansFenetre::touche(ImGuiKey t, ImGuiKeyChord modificateurs) {
    const ImGuiKey mods[] = {ImGuiMod_Ctrl, ImGuiMod_Shift, ImGuiMod_Alt, ImGuiMod_Super};
    // Modifiers go down before the key and up after it: Ctrl+Z queues Ctrl down, Z down, Z up,
    // Ctrl up.
    for (ImGuiKey m : mods)
        if (modificateurs & m) io().AddKeyEvent(m, true);
    io().AddKeyEvent(t, true);
    io().AddKeyEvent(t, false);
    for (ImGuiKey m : mods)
        if (modificateurs & m) io().AddKeyEvent(m, false);
}

void ImGuiSansFenetre::caracteres(const char* texte_utf8) { io().AddInputCharactersUTF8(texte_utf8); }

void ImGuiSansFenetre::cliquer(ImVec2 position, const std::function<void()>& dessin) {
    images(2, dessin);
    souris_a(position);
    bouton_souris(true);
    bouton_souris(false);
    images(2, dessin);
}

}  // namespace sirvane::essais
