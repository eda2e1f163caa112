// La fenêtre de l'inspecteur Modbus : les échanges du journal de
// l'inspecteur, figés ou vivants, filtrés par genre et par échec, avec leurs
// PDU, leur durée et leur issue ; effacement et export CSV des lignes montrées.
#include <algorithm>
#include <chrono>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "application/fenetres/fenetres.hpp"
#include "application/fenetres/rangee.hpp"
#include "application/menus/texte_fort.hpp"
#include "plateforme/export_csv.hpp"

namespace sirvane {

namespace {

constexpr Couleur orange{230, 140, 20};
constexpr Couleur rouge{220, 60, 60};
constexpr Couleur bleu{70, 140, 230};
constexpr Couleur gris{160, 160, 160};

constexpr float hauteur_entete = 18.0f;

ImU32 couleur_ligne(const EchangeModbus& echange) {
    const std::optional<Couleur> c = couleur_echange(echange);
    return c ? IM_COL32(c->r, c->v, c->b, 255) : ImGui::GetColorU32(ImGuiCol_Text);
}

void separateur_vertical() {
    ImGui::SameLine();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
}

}  // namespace

std::vector<const EchangeModbus*> filtrer_echanges(const std::vector<EchangeModbus>& echanges, bool filtre_lectures,
                                                   bool filtre_ecritures, bool filtre_connexions,
                                                   bool erreurs_seulement) {
    std::vector<const EchangeModbus*> gardes;
    gardes.reserve(echanges.size());
    for (const EchangeModbus& e : echanges) {
        bool genre = false;
        switch (e.sens) {
            case SensEchange::Lecture: genre = filtre_lectures; break;
            case SensEchange::Ecriture: genre = filtre_ecritures; break;
            case SensEchange::Connexion: genre = filtre_connexions; break;
        }
        if (!genre) continue;
        if (erreurs_seulement && e.resultat.est_ok()) continue;
        gardes.push_back(&e);
    }
    return gardes;
}

std::string texte_duree(const std::optional<Duree>& duree) {
    if (!duree) return {};
    return fmt::format("{:.1f} ms", std::chrono::duration<double, std::milli>(*duree).count());
}

std::vector<std::string> cellules_echange(const EchangeModbus& e) {
    return {formater_date(e.heure, "%H:%M:%S%.3f"),
            nom_fonction_modbus(e),
            e.adresses,
            e.valeurs,
            e.requete_pdu,
            e.reponse_pdu,
            texte_duree(e.duree),
            e.resultat.est_ok() ? std::string("OK") : e.resultat.texte};
}

std::optional<Couleur> couleur_echange(const EchangeModbus& e) {
    switch (e.resultat.variante) {
        case ResultatEchange::Exception: return orange;
        case ResultatEchange::Erreur: return rouge;
        case ResultatEchange::Ok: break;
    }
    switch (e.sens) {
        case SensEchange::Ecriture: return bleu;
        case SensEchange::Connexion: return gris;
        case SensEchange::Lecture: break;
    }
    return std::nullopt;
}

std::string texte_comptes_echanges(std::size_t affiches, std::uint64_t total) {
    return fmt::format("{} affichés · {} échanges depuis le lancement", affiches, total);
}

namespace {

// Une cellule de largeur et de hauteur fixes ; `bulle` : le texte entier au survol.
void cellule_fixe(float largeur, float hauteur, const std::string& texte, ImU32 couleur, ImFont* police, bool bulle) {
    ImGuiWindow* fenetre = ImGui::GetCurrentWindow();
    const ImVec2 coin = fenetre->DC.CursorPos;
    const ImRect cadre(coin, ImVec2(coin.x + largeur, coin.y + hauteur));
    ImGui::ItemSize(cadre.GetSize());
    if (!ImGui::ItemAdd(cadre, 0)) return;

    if (police != nullptr) ImGui::PushFont(police);
    const float taille = ImGui::GetFontSize();
    const ImVec2 debut(cadre.Min.x, cadre.Min.y + std::max(0.0f, (hauteur - taille) * 0.5f));
    const char* fin = texte.data() + texte.size();
    const ImVec2 mesure = ImGui::CalcTextSize(texte.data(), fin);
    ImGui::PushStyleColor(ImGuiCol_Text, couleur);
    ImGui::RenderTextEllipsis(fenetre->DrawList, debut, cadre.Max, cadre.Max.x, cadre.Max.x, texte.data(), fin,
                              &mesure);
    ImGui::PopStyleColor();
    if (police != nullptr) ImGui::PopFont();

    if (bulle && !texte.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", texte.c_str());
}

}  // namespace

void cellule_echange(float largeur, float hauteur, const std::string& texte, ImU32 couleur, ImFont* police) {
    cellule_fixe(largeur, hauteur, texte, couleur, police, true);
}

void entete_echanges() {
    const ImU32 couleur = ImGui::GetColorU32(ImGuiCol_Text);
    for (const ColonneEchanges& c : colonnes_echanges) {
        const ImVec2 coin = ImGui::GetCursorScreenPos();
        cellule_fixe(c.largeur, hauteur_entete, c.entete, couleur, nullptr, false);
        const float taille = ImGui::GetFontSize();
        const char* fin = ImGui::FindRenderedTextEnd(c.entete);
        ImGui::GetWindowDrawList()->PushClipRect(coin, ImVec2(coin.x + c.largeur, coin.y + hauteur_entete), true);
        ImGui::GetWindowDrawList()->AddText(
            ImVec2(coin.x + 1.0f, coin.y + std::max(0.0f, (hauteur_entete - taille) * 0.5f)), couleur, c.entete, fin);
        ImGui::GetWindowDrawList()->PopClipRect();
        ImGui::SameLine();
    }
    ImGui::AlignTextToFramePadding();
    libelle_fort(entete_resultat, couleur);
}

void ligne_echange(ContexteFenetre& ui, const EchangeModbus& echange, float hauteur_ligne) {
    const ImU32 couleur = couleur_ligne(echange);
    const std::vector<std::string> textes = cellules_echange(echange);
    std::size_t i = 0;
    for (const ColonneEchanges& c : colonnes_echanges) {
        cellule_echange(c.largeur, hauteur_ligne, textes[i++], couleur, c.mono ? ui.polices().mono : nullptr);
        ImGui::SameLine();
    }
    // « Résultat » : sans largeur fixe, dans la police proportionnelle.
    const float taille = ImGui::GetFontSize();
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, (hauteur_ligne - taille) * 0.5f));
    ImGui::PushStyleColor(ImGuiCol_Text, couleur);
    ImGui::TextUnformatted(textes.back().c_str());
    ImGui::PopStyleColor();
}

void lignes_echanges(ContexteFenetre& ui, const std::vector<const EchangeModbus*>& filtres, std::size_t debut,
                     std::size_t fin, float hauteur_ligne) {
    fin = std::min(fin, filtres.size());
    for (std::size_t i = debut; i < fin; ++i) {
        // Chaque ligne occupe exactement sa hauteur plus l'espacement vertical.
        const float y = ImGui::GetCursorPosY();
        ImGui::PushID(static_cast<int>(i));
        ligne_echange(ui, *filtres[i], hauteur_ligne);
        ImGui::PopID();
        ImGui::SetCursorPosY(y + hauteur_ligne + ImGui::GetStyle().ItemSpacing.y);
    }
}

void outils_inspecteur(const PartagePtr<JournalEchanges>& journal_echanges,
                       const std::vector<EchangeModbus>& echanges_affiches,
                       const std::vector<const EchangeModbus*>& filtres, std::uint64_t total,
                       std::optional<std::vector<EchangeModbus>>& echanges_figes, bool& filtre_lectures,
                       bool& filtre_ecritures, bool& filtre_connexions, bool& erreurs_seulement,
                       ServicesExport services) {
    RangeeEnroulee rangee;

    // 1. Pause ou reprise.
    const char* bouton_pause = echanges_figes ? texte_reprendre : texte_pause;
    rangee.avant(RangeeEnroulee::largeur_bouton(bouton_pause));
    if (ImGui::Button(bouton_pause)) {
        if (echanges_figes) {
            echanges_figes.reset();
        } else {
            echanges_figes = echanges_affiches;
        }
    }

    // 2. Les filtres, entre deux séparateurs.
    separateur_vertical();
    const std::pair<const char*, bool*> cases[] = {{texte_filtre_lectures, &filtre_lectures},
                                                   {texte_filtre_ecritures, &filtre_ecritures},
                                                   {texte_filtre_connexions, &filtre_connexions},
                                                   {texte_erreurs_seulement, &erreurs_seulement}};
    for (const auto& [texte, drapeau] : cases) {
        rangee.avant(RangeeEnroulee::largeur_case(texte));
        ImGui::Checkbox(texte, drapeau);
    }
    separateur_vertical();

    // 3. Effacer : le journal vidé (le total garde sa valeur), retour au direct.
    rangee.avant(RangeeEnroulee::largeur_bouton(texte_effacer_echanges));
    if (ImGui::Button(texte_effacer_echanges)) {
        journal_echanges->avec([](JournalEchanges& j) { j.echanges.clear(); });
        echanges_figes.reset();
    }

    // 4. Export des lignes montrées à cette image, sans aucun verrou.
    rangee.avant(RangeeEnroulee::largeur_bouton(texte_exporter_csv));
    if (ImGui::Button(texte_exporter_csv)) {
        std::vector<EchangeModbus> lignes;
        lignes.reserve(filtres.size());
        for (const EchangeModbus* e : filtres) lignes.push_back(*e);
        exporter_csv(services.dialogues, "echanges_modbus_" + horodatage_fichier(services.horloge) + ".csv",
                     exporter_echanges_csv(lignes));
    }

    // 5. Les comptes.
    const std::string comptes = texte_comptes_echanges(filtres.size(), total);
    rangee.avant(ImGui::CalcTextSize(comptes.c_str()).x);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(comptes.c_str());
}

void fenetre_inspecteur(ContexteFenetre& ui, const PartagePtr<JournalEchanges>& journal_echanges,
                        std::optional<std::vector<EchangeModbus>>& echanges_figes, bool& filtre_lectures,
                        bool& filtre_ecritures, bool& filtre_connexions, bool& erreurs_seulement,
                        ServicesExport services) {
    // 1. Le total, lu dans le journal vivant même quand la vue est figée.
    const std::uint64_t total = journal_echanges->avec([](const JournalEchanges& j) { return j.total_echanges; });

    // 2. La copie de l'image : rien n'est dessiné sous un verrou.
    std::vector<EchangeModbus> echanges_affiches;
    if (echanges_figes) {
        echanges_affiches = *echanges_figes;
    } else {
        journal_echanges->avec([&](const JournalEchanges& j) {
            echanges_affiches.assign(j.echanges.begin(), j.echanges.end());
        });
    }

    // 3. Les filtres tels qu'ils sont avant la barre d'outils.
    const std::vector<const EchangeModbus*> filtres =
        filtrer_echanges(echanges_affiches, filtre_lectures, filtre_ecritures, filtre_connexions, erreurs_seulement);

    // 4. à 6.
    outils_inspecteur(journal_echanges, echanges_affiches, filtres, total, echanges_figes, filtre_lectures,
                      filtre_ecritures, filtre_connexions, erreurs_seulement, services);
    texte_faible(texte_aide_pdu);
    ImGui::Separator();

    // 7. Les en-têtes, hors de la zone défilante.
    entete_echanges();

    // 8. Les lignes : seules celles qui se voient sont construites ; la zone
    // reste en bas quand elle y est.
    if (ImGui::BeginChild(id_lignes_echanges, ImVec2(0.0f, 0.0f), false, ImGuiWindowFlags_HorizontalScrollbar)) {
        const float hauteur_ligne = ui.polices().mono->FontSize + 4.0f;
        const float pas = hauteur_ligne + ImGui::GetStyle().ItemSpacing.y;
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(filtres.size()), pas);
        while (clipper.Step())
            lignes_echanges(ui, filtres, static_cast<std::size_t>(clipper.DisplayStart),
                            static_cast<std::size_t>(clipper.DisplayEnd), hauteur_ligne);
        clipper.End();
        if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
    }
    ImGui::EndChild();
}

}  // namespace sirvane
