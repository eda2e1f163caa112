#include "application/menus/menus.hpp"

#include <imgui.h>

#include "application/menus/barre_etat.hpp"
#include "application/menus/texte_fort.hpp"
#include "application/mod/application.hpp"
#include "application/mod/libelles.hpp"
#include "modbus/journal_alarmes.hpp"
#include "plateforme/chemins.hpp"

namespace sirvane {

namespace {

ImU32 vers_imgui(Couleur c) { return couleur_imgui(c.r, c.v, c.b); }

// Une bascule de la barre : sélectionnée tant que `drapeau` tient, un clic
// l'inverse.
void bascule(const char* texte, bool& drapeau, const char* aide) {
    if (ImGui::MenuItem(texte, nullptr, drapeau)) drapeau = !drapeau;
    ImGui::SetItemTooltip("%s", aide);
}

}  // namespace

FiltreFichier filtre_projet() { return FiltreFichier{"Projet Sirvane", {"qzt"}}; }

std::string titre_menu_systemes(const Projet& projet, std::size_t systeme_courant) {
    if (systeme_courant < projet.size()) return "🖥 " + projet[systeme_courant].nom;
    return "🖥 —";
}

std::string libelle_systeme(const std::string& nom, bool courant) { return (courant ? "✔ " : "    ") + nom; }

void choisir_systeme(ApplicationSupervision& application, std::size_t index) {
    application.systeme_courant = index;
    if (application.systeme_courant_partage) {
        auto partage = (*application.systeme_courant_partage)->verrouiller();
        *partage = index;
    }
    application.selection.reset();
}

BasculeAlarmes bascule_alarmes(const JournalAlarmes& journal) {
    return BasculeAlarmes{"🔔 Alarmes (" + std::to_string(compter_actives(journal)) + ")",
                          compter_a_acquitter(journal) > 0};
}

std::string texte_projet(const std::filesystem::path& chemin_projet) {
    return "Projet : " + texte_chemin(chemin_projet.filename());
}

void menu_fichier(ApplicationSupervision& application, ContexteFenetre& contexte) {
    if (ImGui::MenuItem("📂 Ouvrir un projet...")) {
        if (application.services.dialogues) {
            if (auto chemin = application.services.dialogues->ouvrir_fichier({filtre_projet()}, std::nullopt))
                application.demander_ouverture_projet(*chemin);
        }
    }
    if (ImGui::MenuItem("📄 Nouveau projet...")) {
        if (application.services.dialogues) {
            if (auto chemin = application.services.dialogues->enregistrer_fichier({filtre_projet()},
                                                                                   "nouveau_projet.qzt", std::nullopt))
                application.demander_ouverture_projet(*chemin);
        }
    }
    ImGui::Separator();
    if (ImGui::MenuItem("❌ Quitter")) contexte.fermer();
}

void menu_systemes(ApplicationSupervision& application) {
    // Le verrou du projet couvre tout le menu ; l'indice partagé est écrit
    // dedans (projet d'abord, indice ensuite).
    auto projet = application.projet_partage->verrouiller();
    for (std::size_t i = 0; i < projet->size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        // Le nom entier, même avec « ## » ; l'identifiant vient de l'indice.
        const std::string texte =
            libelle_entier(libelle_systeme((*projet)[i].nom, i == application.systeme_courant), "systeme");
        if (ImGui::MenuItem(texte.c_str())) choisir_systeme(application, i);
        ImGui::PopID();
    }
}

void menu_aide(ApplicationSupervision& application) {
    if (ImGui::MenuItem("📖 Prise en main")) {
        // Sans interpréteur de commandes : l'adresse ne peut rien lancer
        // d'autre que le navigateur. Un échec est ignoré.
        if (application.services.navigateur) application.services.navigateur->ouvrir(adresse_prise_en_main());
    }
}

void case_mode_edition(ApplicationSupervision& application) {
    // Projet tenu par une autre copie : la case reste grisée, la raison en bulle.
    ImGui::BeginDisabled(application.lecture_seule.has_value());
    ImGui::Checkbox("🛠 Mode Édition", &application.mode_edition);
    ImGui::EndDisabled();
    if (application.lecture_seule &&
        ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled | ImGuiHoveredFlags_ForTooltip))
        ImGui::SetTooltip("%s", texte_lecture_seule(*application.lecture_seule).c_str());
}

void barre_menus(ApplicationSupervision& application, ContexteFenetre& contexte) {
    if (ImGui::BeginMenu("📁 Fichier")) {
        menu_fichier(application, contexte);
        ImGui::EndMenu();
    }

    if (application.chemin_projet) {
        // Le titre est lu sous le verrou, relâché avant le menu.
        const std::string titre = application.projet_partage->avec(
            [&](const Projet& p) { return titre_menu_systemes(p, application.systeme_courant); });
        if (ImGui::BeginMenu(libelle_entier(titre, "menu_systemes").c_str())) {
            menu_systemes(application);
            ImGui::EndMenu();
        }
    }

    if (ImGui::BeginMenu("❓ Aide")) {
        menu_aide(application);
        ImGui::EndMenu();
    }

    bascule("📈 Courbes", application.afficher_courbes, "Évolution des valeurs dans le temps");
    bascule("🔍 Inspecteur Modbus", application.afficher_inspecteur,
            "Voir les échanges avec l'automate : fonctions, adresses, valeurs, trames");

    const BasculeAlarmes alarmes =
        application.journal_alarmes_partage->avec([](const JournalAlarmes& j) { return bascule_alarmes(j); });
    const std::string id_alarmes = alarmes.texte + "###bascule_alarmes";
    if (alarmes.a_acquitter) {
        const ImU32 rouge = vers_imgui(couleur_alarme_menu);
        // Là où l'élément de barre pose son texte (voir ImGui::MenuItemEx).
        const ImGuiWindow* fenetre = ImGui::GetCurrentWindow();
        const ImVec2 debut = fenetre->DC.CursorPos;
        const ImVec2 position_texte(debut.x + IM_TRUNC(ImGui::GetStyle().ItemSpacing.x * 0.5f) + 1.0f,
                                    debut.y + fenetre->DC.CurrLineTextBaseOffset);
        ImGui::PushStyleColor(ImGuiCol_Text, rouge);
        if (ImGui::MenuItem(id_alarmes.c_str(), nullptr, application.afficher_journal))
            application.afficher_journal = !application.afficher_journal;
        ImGui::PopStyleColor();
        ImGui::GetWindowDrawList()->AddText(position_texte, rouge, alarmes.texte.c_str());
    } else {
        if (ImGui::MenuItem(id_alarmes.c_str(), nullptr, application.afficher_journal))
            application.afficher_journal = !application.afficher_journal;
    }
    ImGui::SetItemTooltip("Journal des alarmes : apparition, acquittement, disparition");

    bascule("🎓", application.afficher_enseignant, "Espace enseignant (pannes simulées)");

    ImGui::Separator();

    if (!application.chemin_projet) {
        ImGui::PushStyleColor(ImGuiCol_Text, vers_imgui(couleur_avertissement_menu));
        ImGui::TextUnformatted("⚠️ Veuillez ouvrir ou créer un projet pour commencer.");
        ImGui::PopStyleColor();
        return;
    }

    const std::string projet = texte_projet(*application.chemin_projet);
    libelle_fort(projet.c_str(), ImGui::GetColorU32(ImGuiCol_Text));
    ImGui::Separator();
    case_mode_edition(application);
}

}  // namespace sirvane
