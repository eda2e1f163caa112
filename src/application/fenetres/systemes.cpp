// Les deux petites fenêtres qui terminent deux commandes de systèmes de la
// barre d'édition : le choix du système à importer d'un projet qui en tient
// plusieurs, et la confirmation de la suppression du système courant.
#include <utility>

#include <imgui.h>

#include "application/fenetres/fenetres.hpp"
#include "application/mod/application.hpp"
#include "application/mod/libelles.hpp"

namespace sirvane {

std::string libelle_systeme_a_importer(const Machine& machine) { return "➕  " + machine.nom; }

ReponseImportSysteme fenetre_import_systeme(ContexteFenetre& /*ui*/, const std::vector<Machine>& systemes_a_importer) {
    ReponseImportSysteme reponse;
    ImGui::TextUnformatted(texte_question_import);
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    for (std::size_t i = 0; i < systemes_a_importer.size(); ++i) {
        // Deux systèmes du même nom restent deux boutons distincts ; le nom
        // se montre entier, même avec « ## ».
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Button(libelle_entier(libelle_systeme_a_importer(systemes_a_importer[i]), "systeme").c_str()))
            reponse = {ReponseImportSysteme::Genre::Choix, i};
        ImGui::PopID();
    }
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    ImGui::Separator();
    if (ImGui::Button(texte_annuler)) reponse = {ReponseImportSysteme::Genre::Annuler, 0};
    return reponse;
}

void appliquer_reponse_import(ApplicationSupervision& application, const ReponseImportSysteme& reponse) {
    switch (reponse.genre) {
        case ReponseImportSysteme::Genre::Rien: return;
        case ReponseImportSysteme::Genre::Annuler: application.systemes_a_importer.clear(); return;
        case ReponseImportSysteme::Genre::Choix: break;
    }
    if (reponse.index >= application.systemes_a_importer.size()) return;
    Machine choisi = std::move(application.systemes_a_importer[reponse.index]);
    application.projet_partage->avec([&](Projet& projet) {
        projet.push_back(std::move(choisi));
        application.systeme_courant = projet.size() - 1;
    });
    application.selection.reset();
    // Enregistré verrou rendu.
    application.valider_modification();
    // Les systèmes non choisis sont oubliés.
    application.systemes_a_importer.clear();
}

void boutons_suppression_systeme(ApplicationSupervision& application) {
    if (ImGui::Button(texte_oui_supprimer)) {
        application.projet_partage->avec([&](Projet& projet) {
            // L'indice est borné au début de chaque image ; un indice hors de
            // la liste n'efface rien plutôt qu'un autre système.
            if (application.systeme_courant >= projet.size()) return;
            projet.erase(projet.begin() + static_cast<std::ptrdiff_t>(application.systeme_courant));
            application.systeme_courant = 0;
        });
        application.valider_modification();
        application.selection.reset();
        application.confirmer_suppression_systeme = false;
    }
    ImGui::SameLine();
    if (ImGui::Button(texte_annuler)) application.confirmer_suppression_systeme = false;
}

void fenetre_suppression_systeme(ContexteFenetre& /*ui*/, ApplicationSupervision& application) {
    ImGui::TextUnformatted(texte_question_suppression);
    boutons_suppression_systeme(application);
}

}  // namespace sirvane
