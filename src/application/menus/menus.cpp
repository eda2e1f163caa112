#include "application/menus/menus.hpp"

#include <algorithm>
#include <optional>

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
    // MenuItem receives the flag by value here and only reports the click, so the inversion has to
    // be done by hand.
    if (ImGui::MenuItem(texte, nullptr, drapeau)) drapeau = !drapeau;
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    ImGui::SetItemTooltip("%s", aide);
}

// Les deux bascules au long texte, entières ou réduites à leur icône quand la
// barre est trop étroite (leur bulle dit toujours ce qu'elles ouvrent).
struct TextesBascules {
    std::string courbes = "📈 Courbes";
    std::string inspecteur = "🔍 Inspecteur Modbus";
};
const TextesBascules bascules_entieres{};
const TextesBascules bascules_reduites{"📈", "🔍"};

}  // namespace

FiltreFichier filtre_projet() { return FiltreFichier{"Projet Sirvane", {"qzt"}}; }

std::string titre_menu_systemes(const Projet& projet, std::size_t systeme_courant) {
    // The index may be out of range: with two systems, index 2 gives the dash, as does any index
    // on an empty project.
    if (systeme_courant < projet.size()) return "🖥 " + projet[systeme_courant].nom;
    return "🖥 —";
}

std::string libelle_systeme(const std::string& nom, bool courant) { return (courant ? "✔ " : "    ") + nom; }

void choisir_systeme(ApplicationSupervision& application, std::size_t index) {
    application.systeme_courant = index;
    if (application.systeme_courant_partage) {
        auto partage = application.systeme_courant_partage->verrouiller();
        *partage = index;
    }
    application.selection.reset();
}

// The number shown and the flag come from two separate counts, so neither can be deduced from the
// other.
BasculeAlarmes bascule_alarmes(const JournalAlarmes& journal) {
    return BasculeAlarmes{"🔔 Alarmes (" + std::to_string(compter_actives(journal)) + ")",
                          compter_a_acquitter(journal) > 0};
}

std::string texte_projet(const std::filesystem::path& chemin_projet) {
    return "Projet : " + texte_chemin(chemin_projet.filename());
}

std::string texte_tenant(const std::string& texte, float largeur, std::size_t garder) {
    if (ImGui::CalcTextSize(texte.c_str()).x <= largeur) return texte;
    static constexpr const char* points = "…";
    const float reste = largeur - ImGui::CalcTextSize(points).x;
    // Le plus long début, coupé entre deux caractères UTF-8, qui tient avec « … ».
    std::size_t garde = std::min(garder, texte.size());
    for (std::size_t i = garde + 1; i <= texte.size(); ++i) {
        if (i < texte.size() && (static_cast<unsigned char>(texte[i]) & 0xC0) == 0x80) continue;
        if (ImGui::CalcTextSize(texte.data(), texte.data() + i).x > reste) break;
        garde = i;
    }
    return texte.substr(0, garde) + points;
}

PartageBarre partager_barre(float titre, float projet, float libre) {
    libre = std::max(libre, 0.0f);
    if (titre + projet <= libre) return {titre, projet};
    const float moitie = libre * 0.5f;
    if (titre <= moitie) return {titre, libre - titre};
    if (projet <= moitie) return {libre - projet, projet};
    return {moitie, moitie};
}

void menu_fichier(ApplicationSupervision& application, ContexteFenetre& contexte) {
    if (ImGui::MenuItem("📂 Ouvrir un projet...")) {
        if (application.services.dialogues) {
            // Without a chosen path, nothing is requested.
            if (auto chemin = application.services.dialogues->ouvrir_fichier({filtre_projet()}, std::nullopt))
                application.demander_ouverture_projet(*chemin);
        }
    }
    if (ImGui::MenuItem("📄 Nouveau projet...")) {
        if (application.services.dialogues) {
            // No file is created here: the path follows the same request as an opening.
            if (auto chemin = application.services.dialogues->enregistrer_fichier({filtre_projet()},
                                                                                   "nouveau_projet.qzt", std::nullopt))
                application.demander_ouverture_projet(*chemin);
        }
    }
    ImGui::Separator();
    if (ImGui::MenuItem("❌ Quitter")) contexte.fermer();
}

void menu_systemes(ApplicationSupervision& application) {
    // Les noms sont copiés sous le verrou du projet, relâché avant le menu :
    // l'indice partagé s'écrit donc hors de ce verrou.
    const std::vector<std::string> noms = application.projet_partage->avec([](const Projet& projet) {
        std::vector<std::string> n;
        n.reserve(projet.size());
        for (const Machine& m : projet) n.push_back(m.nom);
        return n;
    });
    for (std::size_t i = 0; i < noms.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        // Le nom entier, même avec « ## » ; l'identifiant vient de l'indice.
        const std::string texte =
            libelle_entier(libelle_systeme(noms[i], i == application.systeme_courant), "systeme");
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

namespace {

// La place d'un élément de texte dans la barre, marges comprises (ImGui pose
// un élément de barre avec un demi-espacement de chaque côté, puis l'espace
// entre deux éléments).
float place_element(const std::string& texte) {
    return ImGui::CalcTextSize(texte.c_str(), nullptr, true).x + 2.0f * ImGui::GetStyle().ItemSpacing.x;
}

// La place d'un séparateur vertical de la barre.
float place_separateur() { return 1.0f + 2.0f * ImGui::GetStyle().ItemSpacing.x; }

// Un texte de l'utilisateur raccourci : le texte entier dans sa bulle.
void bulle_texte_entier(const std::string& montre, const std::string& entier) {
    if (montre != entier) ImGui::SetItemTooltip("%s", entier.c_str());
}

}  // namespace

void barre_menus(ApplicationSupervision& application, ContexteFenetre& contexte) {
    // Le titre est lu sous le verrou, relâché avant le menu ; le compte des
    // alarmes sous le verrou du journal, seul.
    std::optional<std::string> titre;
    if (application.chemin_projet)
        titre = application.projet_partage->avec(
            [&](const Projet& p) { return titre_menu_systemes(p, application.systeme_courant); });
    const BasculeAlarmes alarmes =
        application.journal_alarmes_partage->avec([](const JournalAlarmes& j) { return bascule_alarmes(j); });
    const std::optional<std::string> projet =
        application.chemin_projet ? std::optional<std::string>(texte_projet(*application.chemin_projet)) : std::nullopt;

    // Les menus, les bascules et la case gardent leur texte entier ; le titre
    // du menu des systèmes et le nom du projet se partagent ce qui reste, pour
    // que « 🛠 Mode Édition » reste toujours dans la barre.
    // Quand même leur plus court (« 🖥 … », « Projet : … ») n'y tient pas, les
    // bascules « Courbes » et « Inspecteur Modbus » se réduisent à leur icône.
    std::string titre_montre = titre.value_or("");
    std::string projet_montre = projet.value_or("");
    const TextesBascules* textes_bascules = &bascules_entieres;
    if (titre && projet) {
        static const std::size_t prefixe_titre = std::string("🖥 ").size();
        static const std::size_t prefixe_projet = std::string("Projet : ").size();
        const ImGuiStyle& style = ImGui::GetStyle();
        float fixe = place_element("📁 Fichier") + place_element("❓ Aide") + place_element(alarmes.texte) +
                     place_element("🎓") + 2.0f * place_separateur();
        fixe += ImGui::GetFrameHeight() + style.ItemInnerSpacing.x + place_element("🛠 Mode Édition");
        fixe += 4.0f * style.ItemSpacing.x + 1.0f;  // les marges des deux textes, le décalage du gras
        const float fin = ImGui::GetWindowPos().x + ImGui::GetWindowWidth() - style.WindowPadding.x;
        const float place = fin - ImGui::GetCursorScreenPos().x - fixe;
        const auto bascules = [](const TextesBascules& t) {
            return place_element(t.courbes) + place_element(t.inspecteur);
        };
        const float plus_court = ImGui::CalcTextSize((titre->substr(0, prefixe_titre) + "…").c_str()).x +
                                 ImGui::CalcTextSize((projet->substr(0, prefixe_projet) + "…").c_str()).x;
        if (place - bascules(bascules_entieres) < plus_court) textes_bascules = &bascules_reduites;
        const float libre = place - bascules(*textes_bascules);
        const PartageBarre partage = partager_barre(ImGui::CalcTextSize(titre->c_str()).x,
                                                    ImGui::CalcTextSize(projet->c_str()).x, libre);
        titre_montre = texte_tenant(*titre, partage.titre, prefixe_titre);
        projet_montre = texte_tenant(*projet, partage.projet, prefixe_projet);
    }

    if (ImGui::BeginMenu("📁 Fichier")) {
        menu_fichier(application, contexte);
        ImGui::EndMenu();
    }

    if (titre) {
        const bool ouvert = ImGui::BeginMenu(libelle_entier(titre_montre, "menu_systemes").c_str());
        bulle_texte_entier(titre_montre, *titre);
        if (ouvert) {
            menu_systemes(application);
            ImGui::EndMenu();
        }
    }

    if (ImGui::BeginMenu("❓ Aide")) {
        menu_aide(application);
        ImGui::EndMenu();
    }

    bascule((textes_bascules->courbes + "###bascule_courbes").c_str(), application.afficher_courbes,
            "Évolution des valeurs dans le temps");
    bascule((textes_bascules->inspecteur + "###bascule_inspecteur").c_str(), application.afficher_inspecteur,
            "Voir les échanges avec l'automate : fonctions, adresses, valeurs, trames");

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

    if (!projet) {
        ImGui::PushStyleColor(ImGuiCol_Text, vers_imgui(couleur_avertissement_menu));
        ImGui::TextUnformatted("⚠️ Veuillez ouvrir ou créer un projet pour commencer.");
        ImGui::PopStyleColor();
        return;
    }

    libelle_fort(projet_montre.c_str(), ImGui::GetColorU32(ImGuiCol_Text));
    bulle_texte_entier(projet_montre, *projet);
    ImGui::Separator();
    case_mode_edition(application);
}

}  // namespace sirvane
