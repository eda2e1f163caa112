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

// Shared by the cell and the clip rectangle in entete_echanges, so that both drawings of a heading
// are centred and cut alike.
constexpr float hauteur_entete = 18.0f;

// Packs the row colour at full opacity. A row without a colour of its own takes the theme's text
// colour as it stands at the time of the call.
ImU32 couleur_ligne(const EchangeModbus& echange) {
    const std::optional<Couleur> c = couleur_echange(echange);
    return c ? IM_COL32(c->r, c->v, c->b, 255) : ImGui::GetColorU32(ImGuiCol_Text);
}

// SameLine comes first, otherwise the bar would start a new row. SeparatorEx belongs to ImGui's
// internal header, hence that include.
void separateur_vertical() {
    ImGui::SameLine();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
}

}  // namespace

namespace {

// The error filter narrows the kind filters and does not override them: a failed read stays hidden
// while filtre_lectures is off. A kind outside the three cases would be hidden too, since genre
// starts false.
bool passe_filtres(const EchangeModbus& e, bool filtre_lectures, bool filtre_ecritures, bool filtre_connexions,
                   bool erreurs_seulement) {
    bool genre = false;
    switch (e.sens) {
        case SensEchange::Lecture: genre = filtre_lectures; break;
        case SensEchange::Ecriture: genre = filtre_ecritures; break;
        case SensEchange::Connexion: genre = filtre_connexions; break;
    }
    return genre && !(erreurs_seulement && e.resultat.est_ok());
}

// One body for both the live deque and the frozen vector. It keeps indices rather than pointers
// because the live journal may change once its lock is released; copier_vue later turns the
// indices back into exchanges.
template <typename Suite>
void filtrer_positions(VueEchanges& vue, const Suite& echanges, bool filtre_lectures, bool filtre_ecritures,
                       bool filtre_connexions, bool erreurs_seulement) {
    vue.positions.clear();
    // Counts the exchanges before filtering. copier_vue needs this full size to work out how far
    // the live journal has moved since.
    vue.taille = echanges.size();
    std::uint32_t i = 0;
    for (const EchangeModbus& e : echanges) {
        if (passe_filtres(e, filtre_lectures, filtre_ecritures, filtre_connexions, erreurs_seulement))
            vue.positions.push_back(i);
        // Advances for rejected exchanges too, so positions refer to the unfiltered sequence. With
        // read, write, read and only reads wanted, positions becomes {0, 2} and taille is 3.
        ++i;
    }
}

}  // namespace

// The returned pointers aim into the caller's vector: they hold only as long as it is neither
// destroyed nor changed in a way that moves its elements.
std::vector<const EchangeModbus*> filtrer_echanges(const std::vector<EchangeModbus>& echanges, bool filtre_lectures,
                                                   bool filtre_ecritures, bool filtre_connexions,
                                                   bool erreurs_seulement) {
    std::vector<const EchangeModbus*> gardes;
    gardes.reserve(echanges.size());
    for (const EchangeModbus& e : echanges) {
        if (passe_filtres(e, filtre_lectures, filtre_ecritures, filtre_connexions, erreurs_seulement))
            gardes.push_back(&e);
    }
    return gardes;
}

void filtrer_vue(VueEchanges& vue, const std::deque<EchangeModbus>& echanges, bool filtre_lectures,
                 bool filtre_ecritures, bool filtre_connexions, bool erreurs_seulement) {
    filtrer_positions(vue, echanges, filtre_lectures, filtre_ecritures, filtre_connexions, erreurs_seulement);
}

void filtrer_vue(VueEchanges& vue, const std::vector<EchangeModbus>& echanges, bool filtre_lectures,
                 bool filtre_ecritures, bool filtre_connexions, bool erreurs_seulement) {
    filtrer_positions(vue, echanges, filtre_lectures, filtre_ecritures, filtre_connexions, erreurs_seulement);
}

void copier_vue(const PartagePtr<JournalEchanges>& journal_echanges, const VueEchanges& vue,
                const std::vector<std::uint32_t>& positions, std::size_t debut, std::size_t fin,
                std::vector<EchangeModbus>& sortie) {
    // Bounding fin first, then debut by fin, guarantees debut <= fin <= positions.size(), so the
    // unsigned difference below cannot wrap. With 10 positions, a request for [12, 15) becomes
    // [10, 10) and yields an empty result.
    fin = std::min(fin, positions.size());
    debut = std::min(debut, fin);
    // Les échanges gardent la place de leurs textes d'une image à l'autre.
    if (sortie.size() < fin - debut) sortie.resize(fin - debut);
    // A frozen copy does not move, so its positions index it directly and no lock is taken.
    if (vue.figes != nullptr) {
        for (std::size_t k = debut; k < fin; ++k) sortie[k - debut] = (*vue.figes)[positions[k]];
    } else {
        // The shift is computed and the exchanges are read under a single lock; releasing it in
        // between would let the journal move again and make the shift wrong.
        journal_echanges->avec([&](const JournalEchanges& j) {
            // Depuis la lecture, le journal a pu gagner des échanges à la fin
            // et en perdre autant en tête : les positions glissent d'autant.
            const std::uint64_t ajoutes = j.total_echanges >= vue.total ? j.total_echanges - vue.total : 0;
            // The size the journal would have had if nothing had left it. Example: 500 exchanges
            // seen at total 1000, now total 1003 and still 500 held: ajoutes is 3, avant 503,
            // partis 3. Position 10 is then read at index 7, and position 2 has gone. After a
            // clear with nothing added, avant and partis are both 500, so no position survives.
            const std::uint64_t avant = vue.taille + ajoutes;
            const std::uint64_t partis = avant > j.echanges.size() ? avant - j.echanges.size() : 0;
            for (std::size_t k = debut; k < fin; ++k) {
                const std::uint64_t p = positions[k];
                // The comparison with partis must come first: the values are unsigned, and p -
                // partis would wrap to a huge number for an exchange that has left.
                if (p >= partis && p - partis < j.echanges.size()) {
                    sortie[k - debut] = j.echanges[static_cast<std::size_t>(p - partis)];
                } else {
                    sortie[k - debut] = EchangeModbus{};
                }
            }
        });
    }
    // Drops what a longer earlier call left behind. lignes_echanges walks the whole vector, so its
    // size must equal the number of rows requested.
    sortie.resize(fin - debut);
}

// Converting to a floating-point duration keeps the fraction of a millisecond: 12.34 ms gives
// "12.3 ms".
std::string texte_duree(const std::optional<Duree>& duree) {
    if (!duree) return {};
    return fmt::format("{:.1f} ms", std::chrono::duration<double, std::milli>(*duree).count());
}

// The order must follow colonnes_echanges, with the result last: ligne_echange pairs texts and
// columns by rank and takes the final text for "Résultat". A column added to one must be added to
// the other at the same place.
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

// The outcome is tested before the kind, so a failed write is orange or red, not blue. A
// successful read falls through both switches and keeps the theme's colour.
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
    // Moves the layout on before the visibility test below, so that a cell outside the visible
    // area still takes up its room and its neighbours stay aligned.
    ImGui::ItemSize(cadre.GetSize());
    // Leaves before anything is pushed, which keeps ImGui's font and colour stacks balanced.
    if (!ImGui::ItemAdd(cadre, 0)) return;

    // The font must be in place before the size is read and the text measured; otherwise centring
    // and ellipsis would be computed for another font.
    if (police != nullptr) ImGui::PushFont(police);
    const float taille = ImGui::GetFontSize();
    // Centres the text vertically: a height of 18 with a font of 14 gives an offset of 2. A font
    // taller than the cell starts at its top edge instead of above it.
    const ImVec2 debut(cadre.Min.x, cadre.Min.y + std::max(0.0f, (hauteur - taille) * 0.5f));
    const char* fin = texte.data() + texte.size();
    const ImVec2 mesure = ImGui::CalcTextSize(texte.data(), fin);
    ImGui::PushStyleColor(ImGuiCol_Text, couleur);
    ImGui::RenderTextEllipsis(fenetre->DrawList, debut, cadre.Max, cadre.Max.x, cadre.Max.x, texte.data(), fin,
                              &mesure);
    ImGui::PopStyleColor();
    if (police != nullptr) ImGui::PopFont();

    // Hovering concerns the last item added, which is this cell. The "%s" format keeps a percent
    // sign in the text from being read as a format directive.
    if (bulle && !texte.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", texte.c_str());
}

}  // namespace

void cellule_echange(float largeur, float hauteur, const std::string& texte, ImU32 couleur, ImFont* police) {
    cellule_fixe(largeur, hauteur, texte, couleur, police, true);
}

void entete_echanges() {
    const ImU32 couleur = ImGui::GetColorU32(ImGuiCol_Text);
    // Headings look bold because the text is drawn twice, the second time one pixel to the right.
    // The corner is taken before cellule_fixe, which moves the cursor.
    for (const ColonneEchanges& c : colonnes_echanges) {
        const ImVec2 coin = ImGui::GetCursorScreenPos();
        cellule_fixe(c.largeur, hauteur_entete, c.entete, couleur, nullptr, false);
        const float taille = ImGui::GetFontSize();
        const char* fin = ImGui::FindRenderedTextEnd(c.entete);
        // The second drawing goes straight to the draw list, without the cell's ellipsis, so it
        // needs its own clipping to stay out of the next column.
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
        // Also applied after the last fixed column, which puts the result text on the same row.
        ImGui::SameLine();
    }
    // « Résultat » : sans largeur fixe, dans la police proportionnelle.
    const float taille = ImGui::GetFontSize();
    // This text is not a fixed cell, so it is lowered by hand to line up with them.
    // lignes_echanges resets the vertical position afterwards.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + std::max(0.0f, (hauteur_ligne - taille) * 0.5f));
    ImGui::PushStyleColor(ImGuiCol_Text, couleur);
    ImGui::TextUnformatted(textes.back().c_str());
    ImGui::PopStyleColor();
}

void lignes_echanges(ContexteFenetre& ui, const std::vector<EchangeModbus>& lignes, std::size_t premier,
                     float hauteur_ligne) {
    for (std::size_t k = 0; k < lignes.size(); ++k) {
        // Chaque ligne occupe exactement sa hauteur plus l'espacement vertical.
        const float y = ImGui::GetCursorPosY();
        // The identifier is the rank in the filtered list, not in the visible slice, so it does
        // not depend on where the slice begins.
        ImGui::PushID(static_cast<int>(premier + k));
        ligne_echange(ui, lignes[k], hauteur_ligne);
        ImGui::PopID();
        // Set from the row's starting y, so the offset applied to the result text does not build
        // up. This advance must equal the step given to the clipper in fenetre_inspecteur, or rows
        // and scrolling would drift apart.
        ImGui::SetCursorPosY(y + hauteur_ligne + ImGui::GetStyle().ItemSpacing.y);
    }
}

void outils_inspecteur(const PartagePtr<JournalEchanges>& journal_echanges, const VueEchanges& vue,
                       std::uint64_t total, std::optional<std::vector<EchangeModbus>>& echanges_figes,
                       bool& filtre_lectures, bool& filtre_ecritures, bool& filtre_connexions,
                       bool& erreurs_seulement, ServicesExport services) {
    RangeeEnroulee rangee;

    // 1. Pause ou reprise : la copie de tous les échanges montrés à cette image.
    const char* bouton_pause = echanges_figes ? texte_reprendre : texte_pause;
    rangee.avant(RangeeEnroulee::largeur_bouton(bouton_pause));
    if (ImGui::Button(bouton_pause)) {
        // Only the presence of the optional matters here: while paused, fenetre_inspecteur has
        // moved its contents out and left an empty vector inside.
        if (echanges_figes) {
            echanges_figes.reset();
        } else {
            // Takes every position and not vue.positions, so that filters can still be changed
            // during the pause and reveal exchanges hidden when it began.
            std::vector<std::uint32_t> toutes(vue.taille);
            for (std::size_t i = 0; i < toutes.size(); ++i) toutes[i] = static_cast<std::uint32_t>(i);
            std::vector<EchangeModbus> copie;
            copier_vue(journal_echanges, vue, toutes, 0, toutes.size(), copie);
            echanges_figes = std::move(copie);
        }
    }

    // 2. Les filtres, entre deux séparateurs.
    separateur_vertical();
    // The boxes write directly into the caller's flags. The view is already filtered by then, so a
    // change shows at the next image.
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
        // If the view is live, the rows still to be drawn in this image come back empty from
        // copier_vue, unless new exchanges arrive meanwhile and shift nothing back into range. A
        // frozen view still has its own copy.
        journal_echanges->avec([](JournalEchanges& j) { j.echanges.clear(); });
        echanges_figes.reset();
    }

    // 4. Export des lignes montrées à cette image, sans aucun verrou.
    rangee.avant(RangeeEnroulee::largeur_bouton(texte_exporter_csv));
    if (ImGui::Button(texte_exporter_csv)) {
        std::vector<EchangeModbus> lignes;
        // Unlike the pause, this uses the filtered positions. The copy is complete before the
        // dialog opens, so the journal can go on filling while the user picks a file.
        copier_vue(journal_echanges, vue, vue.positions, 0, vue.positions.size(), lignes);
        exporter_csv(services.dialogues, "echanges_modbus_" + horodatage_fichier(services.horloge) + ".csv",
                     exporter_echanges_csv(lignes));
    }

    // 5. Les comptes.
    const std::string comptes = texte_comptes_echanges(vue.positions.size(), total);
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

    // 2. et 3. Les échanges de l'image et ceux qui passent les filtres (tels
    // qu'ils sont avant la barre d'outils) : leurs seules positions, sans
    // copie ; seules les lignes visibles seront copiées. La vue garde sa
    // place d'une image à l'autre (fil de l'interface).
    static VueEchanges vue;
    // La copie figée passe (sans recopie) dans `figes_image` le temps de
    // l'image : si la barre d'outils en sort (reprise, effacement), les lignes
    // de cette image restent celles lues avant elle, comme ses filtres.
    std::optional<std::vector<EchangeModbus>> figes_image;
    if (echanges_figes) {
        figes_image.emplace(std::move(*echanges_figes));
        // Empties the moved-from vector but leaves the optional engaged, since that is how the
        // toolbar knows the display is paused. A reset here would look like a resume.
        echanges_figes->clear();
        // Aims at a local variable, which is acceptable because both branches set this pointer
        // again at each call before it is read.
        vue.figes = &*figes_image;
        vue.total = total;
        filtrer_vue(vue, *figes_image, filtre_lectures, filtre_ecritures, filtre_connexions, erreurs_seulement);
    } else {
        vue.figes = nullptr;
        journal_echanges->avec([&](const JournalEchanges& j) {
            // Read under the same lock as the list, so total and taille describe the same instant.
            // The total read in step 1 may already be older, and using it would falsify the shift
            // in copier_vue.
            vue.total = j.total_echanges;
            filtrer_vue(vue, j.echanges, filtre_lectures, filtre_ecritures, filtre_connexions, erreurs_seulement);
        });
    }

    // 4. à 6.
    outils_inspecteur(journal_echanges, vue, total, echanges_figes, filtre_lectures, filtre_ecritures,
                      filtre_connexions, erreurs_seulement, services);
    // Toujours figé : la copie reprend sa place.
    if (figes_image && echanges_figes) {
        *echanges_figes = std::move(*figes_image);
        // The move has just emptied figes_image, so the view must follow the data to its new place
        // before the rows are copied. After a resume this block is skipped and figes_image serves
        // until the end of the image.
        vue.figes = &*echanges_figes;
    }
    texte_faible(texte_aide_pdu);
    ImGui::Separator();

    // 7. Les en-têtes, hors de la zone défilante.
    entete_echanges();

    // 8. Les lignes : seules celles qui se voient sont construites ; la zone
    // reste en bas quand elle y est.
    if (ImGui::BeginChild(id_lignes_echanges, ImVec2(0.0f, 0.0f), false, ImGuiWindowFlags_HorizontalScrollbar)) {
        // Derived from the monospaced font, with 4 points of margin shared above and below the
        // text: a font of 16 at scale 1 gives rows of 20.
        const float hauteur_ligne = ui.polices().mono->FontSize * ui.polices().mono->Scale + 4.0f;
        const float pas = hauteur_ligne + ImGui::GetStyle().ItemSpacing.y;
        ImGuiListClipper clipper;
        static std::vector<EchangeModbus> visibles;
        clipper.Begin(static_cast<int>(vue.positions.size()), pas);
        // A step may cover just part of the visible rows. Each one copies its own range, so the
        // journal is locked briefly per range and not during drawing.
        while (clipper.Step()) {
            const auto debut = static_cast<std::size_t>(clipper.DisplayStart);
            copier_vue(journal_echanges, vue, vue.positions, debut, static_cast<std::size_t>(clipper.DisplayEnd),
                       visibles);
            lignes_echanges(ui, visibles, debut, hauteur_ligne);
        }
        clipper.End();
        // The cursor is now at the end of the list, so this aligns the last row with the bottom.
        // Scrolling up makes the test false and stops the following; a list that fits entirely
        // satisfies it with 0 >= 0.
        if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
    }
    // Outside the condition because ImGui requires EndChild even when BeginChild returns false.
    ImGui::EndChild();
}

}  // namespace sirvane
