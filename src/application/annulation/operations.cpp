// Annuler, rétablir, restaurer, copier, coller et supprimer un composant.
#include "application/annulation/operations.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include <imgui.h>

#include "annulation/texte_composant.hpp"
#include "modele/json.hpp"
#include "plateforme/presse_papiers.hpp"

namespace sirvane::annulation {

namespace {

// The offset is added before clamping: 975 becomes 995, then 990, and -50 becomes -30, then 10.
float borner(float position) {
    // max d'abord : une position non numérique devient la borne basse.
    return std::min(position_max, std::max(position_min, position + decalage_collage));
}

}  // namespace

// Works on its own copy, so the caller's component keeps its position and values unless it was
// moved in.
WidgetSupervision composant_decale(WidgetSupervision composant) {
    composant.pos_x = borner(composant.pos_x);
    composant.pos_y = borner(composant.pos_y);
    composant.valeur_courante.reset();
    composant.valeur_brute = 0;
    return composant;
}

void annuler_modification(ApplicationSupervision& application) {
    // L'historique est rendu avant la restauration.
    std::optional<std::string> texte = application.historique.instantane_precedent();
    // An empty result means the cursor was already at the oldest snapshot, and the project is
    // neither touched nor saved.
    if (texte) restaurer_instantane(application, *texte);
}

void retablir_modification(ApplicationSupervision& application) {
    std::optional<std::string> texte = application.historique.instantane_suivant();
    if (texte) restaurer_instantane(application, *texte);
}

// The text is parsed in full before the lock is taken, so a failed parse leaves the project and
// the selection as they were.
void restaurer_instantane(ApplicationSupervision& application, const std::string& texte) {
    auto lus = lire_liste_machines(texte);
    if (!lus.ok()) return;  // instantané illisible : rien, sans message
    application.projet_partage->avec([&](Projet& projet) {
        projet = std::move(lus.valeur());
        // The selection is an index into the current system's widgets, and the restored project
        // may have fewer of them. If the system itself is gone, n is 0 and any selection is
        // dropped. An index still in range is kept, whatever component now stands there.
        const std::size_t n =
            application.systeme_courant < projet.size() ? projet[application.systeme_courant].widgets.size() : 0;
        if (application.selection && *application.selection >= n) application.selection.reset();
    });
    // Restaurer enregistre, mais ne pousse jamais d'instantané.
    (void)application.enregistrer_projet();
}

bool copier_composant(ApplicationSupervision& application) {
    if (!application.selection) return false;
    // The component is copied out under the lock, with both indices checked there because they are
    // only valid against the project as it is at that moment. The work that follows uses the copy
    // alone.
    std::optional<WidgetSupervision> copie = application.projet_partage->avec(
        [&](const Projet& projet) -> std::optional<WidgetSupervision> {
            if (application.systeme_courant >= projet.size()) return std::nullopt;
            const auto& widgets = projet[application.systeme_courant].widgets;
            if (*application.selection >= widgets.size()) return std::nullopt;
            return widgets[*application.selection];
        });
    if (!copie) return false;
    // Le texte du presse-papiers, hors du verrou ; sans texte, la copie
    // interne est faite quand même.
    if (ImGui::GetCurrentContext() != nullptr) {
        if (std::optional<std::string> texte = texte_composant(*copie)) copier_dans_presse_papiers(*texte);
    }
    // Moved last, since the clipboard text above still reads from copie.
    application.copie_composant = std::move(copie);
    return true;
}

void coller_composant(ApplicationSupervision& application, SourceCollage source) {
    // The pasted component comes either from the internal copy, which must exist, or from the
    // source itself, which is owned here and can be moved from.
    WidgetSupervision composant;
    if (source.genre == SourceCollage::Genre::CopieInterne) {
        if (!application.copie_composant) return;
        composant = *application.copie_composant;
    } else {
        composant = std::move(source.composant);
    }
    // The shifted component later becomes the internal copy. A source at x = 100 therefore lands
    // at 120, and the next paste from the internal copy at 140, until the bound stops it at 990.
    composant = composant_decale(std::move(composant));

    const bool ajoute = application.projet_partage->avec([&](Projet& projet) {
        if (application.systeme_courant >= projet.size()) return false;
        auto& widgets = projet[application.systeme_courant].widgets;
        widgets.push_back(composant);
        // The new component is the last one, so its index is the size less one. It is set under
        // the lock, while the size cannot change.
        application.selection = widgets.size() - 1;
        return true;
    });
    if (!ajoute) return;  // pas de système : rien, la copie interne reste

    // Les collages successifs s'échelonnent.
    application.copie_composant = std::move(composant);
    // Called once the lambda has returned and the project lock is released.
    application.valider_modification();
}

void supprimer_composant(ApplicationSupervision& application) {
    if (!application.selection) return;
    // The two early returns leave only the lambda: the project is unchanged, but the steps after
    // it still run.
    application.projet_partage->avec([&](Projet& projet) {
        if (application.systeme_courant >= projet.size()) return;
        auto& widgets = projet[application.systeme_courant].widgets;
        if (*application.selection >= widgets.size()) return;
        widgets.erase(widgets.begin() + static_cast<std::ptrdiff_t>(*application.selection));
    });
    // Même quand la sélection ne nommait aucun composant.
    application.selection.reset();
    application.valider_modification();
}

}  // namespace sirvane::annulation

namespace sirvane {

// Les opérations de l'édition, aussi offertes comme méthodes de l'application.
void ApplicationSupervision::annuler_modification() { annulation::annuler_modification(*this); }
// The namespace must be written out: inside the method, the bare name would find the method itself
// and hide the free function.
void ApplicationSupervision::retablir_modification() { annulation::retablir_modification(*this); }
void ApplicationSupervision::restaurer_instantane(const std::string& texte) {
    annulation::restaurer_instantane(*this, texte);
}
bool ApplicationSupervision::copier_composant() { return annulation::copier_composant(*this); }
void ApplicationSupervision::coller_composant(SourceCollage source) {
    annulation::coller_composant(*this, std::move(source));
}
void ApplicationSupervision::supprimer_composant() { annulation::supprimer_composant(*this); }

}  // namespace sirvane
