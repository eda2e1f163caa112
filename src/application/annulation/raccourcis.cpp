// Lecture des raccourcis de l'édition dans les entrées d'une image ImGui.
#include "application/annulation/raccourcis.hpp"

#include <algorithm>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "annulation/texte_composant.hpp"

namespace sirvane::annulation {

namespace {

// Interdit la touche au reste de l'image : les lectures sans propriétaire
// explicite ne la voient plus.
void retirer_touche(ImGuiKey touche) { ImGui::SetKeyOwner(touche, ImGuiKeyOwner_Any, ImGuiInputFlags_LockThisFrame); }

// Un appui (sans répétition) de `touche` quand `condition` tient ; consommé.
bool consommer_appui(ImGuiKey touche, bool condition) {
    if (!condition || !ImGui::IsKeyPressed(touche, false)) return false;
    retirer_touche(touche);
    return true;
}

// Rend le contexte ImGui courant le temps d'un appel.
class ContexteCourant {
public:
    explicit ContexteCourant(ImGuiContext& contexte) : avant_(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(&contexte);
    }
    ~ContexteCourant() { ImGui::SetCurrentContext(avant_); }
    ContexteCourant(const ContexteCourant&) = delete;
    ContexteCourant& operator=(const ContexteCourant&) = delete;

private:
    ImGuiContext* avant_;
};

}  // namespace

void capter_presse_papiers(std::vector<EvenementPressePapiers>& evenements, bool& copier, bool& couper,
                           std::optional<SourceCollage>& composant_colle) {
    using Genre = EvenementPressePapiers::Genre;
    auto fin = std::remove_if(evenements.begin(), evenements.end(), [&](const EvenementPressePapiers& e) {
        switch (e.genre) {
            case Genre::Copier:
                copier = true;
                return true;
            case Genre::Couper:
                couper = true;
                return true;
            case Genre::Coller:
                if (std::optional<WidgetSupervision> w = lire_texte_composant(e.texte)) {
                    composant_colle = SourceCollage::depuis(std::move(*w));
                } else {
                    composant_colle = SourceCollage::copie_interne();
                }
                return true;
        }
        return false;
    });
    evenements.erase(fin, evenements.end());
}

RaccourcisEdition raccourcis_edition(ImGuiContext& contexte) {
    ContexteCourant courant(contexte);
    RaccourcisEdition r;

    // 1. Les événements du presse-papiers, retirés des entrées de l'image.
    std::vector<EvenementPressePapiers> evenements = evenements_presse_papiers();
    capter_presse_papiers(evenements, r.copier, r.couper, r.composant_colle);
    if (r.copier) retirer_touche(ImGuiKey_C);
    if (r.couper) retirer_touche(ImGuiKey_X);
    if (r.composant_colle) retirer_touche(ImGuiKey_V);

    // 2 à 5. Dans cet ordre : une touche consommée n'est plus vue ensuite,
    // Ctrl+Maj+Z rétablit donc et n'annule jamais.
    const ImGuiIO& io = ImGui::GetIO();
    const bool ctrl = io.KeyCtrl;
    r.retablir = consommer_appui(ImGuiKey_Z, ctrl && io.KeyShift) || consommer_appui(ImGuiKey_Y, ctrl);
    r.annuler = consommer_appui(ImGuiKey_Z, ctrl);
    r.dupliquer = consommer_appui(ImGuiKey_D, ctrl);
    r.supprimer = consommer_appui(ImGuiKey_Delete, !ctrl);
    return r;
}

}  // namespace sirvane::annulation
