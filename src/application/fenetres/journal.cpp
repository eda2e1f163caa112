// La fenêtre du journal des alarmes : barre d'outils (acquitter tout,
// effacer les terminées, export CSV, comptes), texte des sources et tableau
// des entrées, la plus récente en tête.
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "application/fenetres/fenetres.hpp"
#include "application/fenetres/rangee.hpp"
#include "application/menus/texte_fort.hpp"
#include "plateforme/export_csv.hpp"

namespace sirvane {

namespace {

constexpr Couleur rouge_vif{220, 60, 60};
constexpr Couleur rouge_sombre{120, 40, 40};
constexpr Couleur orange{230, 140, 20};
constexpr Couleur gris{160, 160, 160};

constexpr int nombre_colonnes_journal = 7;

ImU32 en_imgui(Couleur c) { return IM_COL32(c.r, c.v, c.b, 255); }

void texte_colore(const std::string& texte, Couleur c) {
    ImGui::PushStyleColor(ImGuiCol_Text, en_imgui(c));
    ImGui::TextUnformatted(texte.c_str());
    ImGui::PopStyleColor();
}

std::string heure_ou_tiret(const std::optional<DateLocale>& date) { return date ? heure_journal(*date) : "—"; }

}  // namespace

EtatEntree etat_entree(const EntreeJournal& entree, bool clignotement) {
    if (!entree.disparue) {
        if (!entree.acquittee) return {"● Active", clignotement ? rouge_vif : rouge_sombre};
        return {"● Active, acquittée", rouge_vif};
    }
    if (!entree.acquittee) return {"○ Disparue, à acquitter", orange};
    return {"○ Terminée", gris};
}

std::string heure_journal(const DateLocale& date) { return formater_date(date, "%d/%m %H:%M:%S"); }

std::string horodatage_csv(const DateLocale& date) { return formater_date(date, "%Y-%m-%d %H:%M:%S"); }

std::string texte_comptes_journal(const JournalAlarmes& journal) {
    return fmt::format("{} active(s) · {} à acquitter · {} au total", compter_actives(journal),
                       compter_a_acquitter(journal), journal.entrees.size());
}

std::string texte_retirees_non_acquittees(const JournalAlarmes& journal) {
    return fmt::format("⚠ {} alarme(s) terminée(s) et non acquittée(s), les plus anciennes, retirée(s) du journal "
                       "(plus de {} entrées).",
                       journal.retirees_non_acquittees, limite_journal);
}

std::optional<ExportCsv> outils_journal(ContexteFenetre& /*ui*/, JournalAlarmes& journal, const DateLocale& maintenant,
                                        const Horloge& horloge) {
    std::optional<ExportCsv> export_demande;
    RangeeEnroulee rangee;

    rangee.avant(RangeeEnroulee::largeur_bouton(texte_acquitter_tout));
    if (ImGui::Button(texte_acquitter_tout)) acquitter_tout(journal, maintenant);

    rangee.avant(RangeeEnroulee::largeur_bouton(texte_effacer_terminees));
    if (ImGui::Button(texte_effacer_terminees)) effacer_terminees(journal);

    rangee.avant(RangeeEnroulee::largeur_bouton(texte_exporter_csv));
    if (ImGui::Button(texte_exporter_csv)) {
        // Le texte est pris maintenant, sous le verrou : le fichier tiendra le
        // journal tel qu'il était au clic.
        export_demande = ExportCsv{"alarmes_" + horodatage_fichier(horloge) + ".csv", journal_csv(journal)};
    }

    // Comptes pris après les boutons de la même image.
    const std::string comptes = texte_comptes_journal(journal);
    rangee.avant(ImGui::CalcTextSize(comptes.c_str()).x);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(comptes.c_str());
    return export_demande;
}

void tableau_journal(ContexteFenetre& /*ui*/, const JournalAlarmes& journal, bool clignotement,
                     std::optional<std::size_t>& demande_acquittement) {
    // 14 points entre les colonnes, 6 entre les rangées. Chaque colonne prend
    // la largeur de son contenu, titre compris : un long message élargit sa
    // colonne seule, et la zone défile alors de côté au lieu de rogner les
    // autres colonnes (titres, heures, boutons « Acquitter »).
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(7.0f, 3.0f));
    const ImGuiTableFlags options = ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit |
                                    ImGuiTableFlags_ScrollX | ImGuiTableFlags_ScrollY;
    if (ImGui::BeginTable(id_tableau_journal, nombre_colonnes_journal, options)) {
        static const char* const entetes[nombre_colonnes_journal] = {"État",      "Apparue",  "Système", "Message",
                                                                     "Acquittée", "Disparue", ""};
        // Une rangée ordinaire, au fond des titres : ImGui ne mesure la
        // largeur d'une rangée de titres que pour ses propres TableHeader.
        ImGui::TableNextRow();
        ImGui::TableSetBgColor(ImGuiTableBgTarget_RowBg0, ImGui::GetColorU32(ImGuiCol_TableHeaderBg));
        const ImU32 couleur_texte = ImGui::GetColorU32(ImGuiCol_Text);
        for (const char* entete : entetes) {
            ImGui::TableNextColumn();
            libelle_fort(entete, couleur_texte);
        }

        // La plus récente en tête : la rangée r montre l'entrée n - 1 - r.
        const std::size_t n = journal.entrees.size();
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(n));
        while (clipper.Step()) {
            for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
                const std::size_t index = n - 1 - static_cast<std::size_t>(r);
                const EntreeJournal& e = journal.entrees[index];
                const EtatEntree etat = etat_entree(e, clignotement);
                ImGui::PushID(static_cast<int>(index));
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                texte_colore(etat.texte, etat.couleur);
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(heure_journal(e.apparue).c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(e.systeme.c_str());
                ImGui::TableNextColumn();
                texte_colore(e.message, etat.couleur);
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(heure_ou_tiret(e.acquittee).c_str());
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(heure_ou_tiret(e.disparue).c_str());
                ImGui::TableNextColumn();
                if (!e.acquittee && ImGui::SmallButton(texte_acquitter)) demande_acquittement = index;
                ImGui::PopID();
            }
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

void zone_journal(ContexteFenetre& ui, const JournalAlarmes& journal, bool clignotement,
                  std::optional<std::size_t>& demande_acquittement) {
    // La zone garde la taille de la fenêtre ; le tableau y défile dans les
    // deux sens.
    if (ImGui::BeginChild("zone_journal", ImVec2(0.0f, 0.0f), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
        tableau_journal(ui, journal, clignotement, demande_acquittement);
    ImGui::EndChild();
}

void fenetre_journal(ContexteFenetre& ui, const PartagePtr<JournalAlarmes>& journal_alarmes, bool clignotement,
                     ServicesExport services) {
    // 1. L'heure de tous les acquittements de l'image.
    const DateLocale maintenant = services.horloge.locale();
    std::optional<ExportCsv> export_demande;
    {
        auto journal = journal_alarmes->verrouiller();

        // 2. Barre d'outils.
        export_demande = outils_journal(ui, *journal, maintenant, services.horloge);

        // 3. et 4. Les sources des alarmes, un séparateur.
        texte_faible(texte_sources_alarmes);
        // Ce que la limite du journal a retiré sans acquittement : dit ici,
        // jusqu'à « Acquitter tout ».
        if (journal->retirees_non_acquittees > 0) {
            ImGui::PushStyleColor(ImGuiCol_Text, en_imgui(orange));
            ImGui::TextWrapped("%s", texte_retirees_non_acquittees(*journal).c_str());
            ImGui::PopStyleColor();
        }
        ImGui::Separator();

        // 5. Le tableau, ou rien à montrer.
        std::optional<std::size_t> demande_acquittement;
        if (journal->entrees.empty()) {
            ImGui::TextUnformatted(texte_aucune_alarme);
        } else {
            zone_journal(ui, *journal, clignotement, demande_acquittement);
        }

        // 6. La demande d'acquittement, si elle désigne encore une entrée à acquitter.
        if (demande_acquittement && *demande_acquittement < journal->entrees.size())
            acquitter(journal->entrees[*demande_acquittement], maintenant);
        // 7. Verrou rendu.
    }

    // Le dialogue d'enregistrement vient verrou rendu : la tâche de
    // communication n'attend pas l'utilisateur.
    if (export_demande)
        exporter_csv(services.dialogues, std::move(export_demande->nom_defaut), std::move(export_demande->contenu));
}

}  // namespace sirvane
