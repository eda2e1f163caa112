// Essais de la fenêtre du journal des alarmes : états et couleurs, ordre
// des rangées, acquittements, effacement des terminées et export CSV.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "application/fenetres/fenetres.hpp"
#include "application/test_coquille_outils.hpp"
#include "application/test_fenetres_outils.hpp"
#include "modbus/journal_alarmes.hpp"

namespace sirvane {
namespace {

using essais::BancFenetre;
using essais::date_locale;
namespace fs = std::filesystem;

// The tests compare these colours exactly: couleur_dessinee looks for a vertex whose packed value
// matches all three channels at full opacity, so a shade that differs by one step in the window
// makes them fail.
constexpr Couleur rouge_vif{220, 60, 60};
constexpr Couleur rouge_sombre{120, 40, 40};
constexpr Couleur orange{230, 140, 20};
constexpr Couleur gris{160, 160, 160};

// Every entry gets the same key, "w:0:voyant", so tests tell entries apart by index, system or
// message. Leaving out both optional times gives an active alarm that nobody has acknowledged.
EntreeJournal entree(std::string systeme, std::string message, DateLocale apparue,
                     std::optional<DateLocale> acquittee = std::nullopt,
                     std::optional<DateLocale> disparue = std::nullopt) {
    return EntreeJournal{std::move(systeme), "w:0:voyant", std::move(message), apparue, acquittee, disparue};
}

// Three distinct instants one second apart, in increasing order and with no offset from UTC. They
// all differ from the bench clock, set at 14:05:09.123 the same day, so a time written by an
// acknowledgement can't be mistaken for one of them.
const DateLocale t1 = date_locale(2026, 3, 7, 10, 0, 1);
const DateLocale t2 = date_locale(2026, 3, 7, 10, 0, 2);
const DateLocale t3 = date_locale(2026, 3, 7, 10, 0, 3);

// La fenêtre du journal sur le banc, avec son journal partagé.
struct BancJournal {
    BancFenetre banc;
    PartagePtr<JournalAlarmes> journal = partager<JournalAlarmes>();
    // Read again at each image through the captured pointer, so a test changes the blink phase by
    // assigning it and then drawing.
    bool clignotement = true;

    explicit BancJournal(std::vector<EntreeJournal> entrees = {}) {
        journal->avec([&](JournalAlarmes& j) { j.entrees = std::move(entrees); });
        // The lambda keeps the address of this object, so a BancJournal must stay where it was
        // built: a copy or a move would leave the drawing tied to the old one.
        banc.contenu = [this](ContexteFenetre& ui) {
            fenetre_journal(ui, journal, clignotement, banc.services());
        };
    }
    JournalAlarmes copie() { return journal->copie(); }
    // Le bouton « Acquitter » de la rangée de l'entrée `index`.
    ImGuiID id_acquitter(std::size_t index) {
        // The image is drawn first so that the child window exists and reflects the current
        // entries. The index is the position in entrees, not the displayed row, which runs from
        // the most recent down.
        banc.image();
        ImGuiWindow* zone = banc.enfant("zone_journal");
        EXPECT_NE(zone, nullptr);
        if (zone == nullptr) return 0;
        // The identifier is rebuilt as ImGui hashes it: child window, then table, then PushID of
        // the index, then the label. Changing one of those levels in the window breaks this
        // lookup.
        return banc.id_indice(static_cast<int>(index), texte_acquitter, zone->GetID(id_tableau_journal));
    }
};

TEST(JournalFenetre, EtatEtCouleurSuiventLesDeuxHeures) {
    struct Cas {
        bool acquittee;
        bool disparue;
        bool clignotement;
        const char* texte;
        Couleur couleur;
    };
    // Only the active, unacknowledged state depends on the blink phase, hence its two rows with
    // different reds. The acknowledged one is tried in both phases to show that its colour stays
    // put.
    const Cas cas[] = {
        {false, false, true, "● Active", rouge_vif},
        {false, false, false, "● Active", rouge_sombre},
        {true, false, true, "● Active, acquittée", rouge_vif},
        {true, false, false, "● Active, acquittée", rouge_vif},
        {false, true, false, "○ Disparue, à acquitter", orange},
        {true, true, true, "○ Terminée", gris},
    };
    for (const Cas& c : cas) {
        const EntreeJournal e = entree("Four", "m", t1, c.acquittee ? std::optional(t2) : std::nullopt,
                                       c.disparue ? std::optional(t3) : std::nullopt);
        const EtatEntree etat = etat_entree(e, c.clignotement);
        EXPECT_STREQ(etat.texte, c.texte);
        EXPECT_EQ(etat.couleur, c.couleur) << c.texte << " clignotement " << c.clignotement;
    }
}

TEST(JournalFenetre, HeuresLocalesSansAnneeEtCsvComplet) {
    // 14:05:09 à l'heure locale, une heure d'avance sur UTC.
    const DateLocale d = date_locale(2026, 3, 7, 14, 5, 9, 450, std::chrono::hours(1));
    // The stored instant is 13:05:09.450 UTC with an offset of one hour, so a format that forgot
    // the offset would print 13:05:09. The milliseconds appear in neither format.
    EXPECT_EQ(heure_journal(d), "07/03 14:05:09");
    EXPECT_EQ(horodatage_csv(d), "2026-03-07 14:05:09");
    // Le texte CSV du journal écrit ses heures ainsi.
    JournalAlarmes j;
    j.entrees = {entree("Four", "m", d)};
    // The leading line break ties the date to the start of a row after the header, and the
    // semicolon closes it as a whole first column.
    EXPECT_NE(journal_csv(j).find("\n" + horodatage_csv(d) + ";"), std::string::npos);
}

TEST(JournalFenetre, JournalVideMontreLesComptesEtAucuneAlarme) {
    BancJournal b;
    b.banc.images(2);
    EXPECT_NE(b.banc.texte.find("0 active(s) · 0 à acquitter · 0 au total"), std::string::npos);
    EXPECT_NE(b.banc.texte.find(texte_sources_alarmes), std::string::npos) << b.banc.texte;
    EXPECT_NE(b.banc.texte.find(texte_aucune_alarme), std::string::npos);
    // An empty journal draws no table at all: neither a column title nor the child window that
    // would hold it.
    EXPECT_EQ(b.banc.texte.find("Apparue"), std::string::npos);
    EXPECT_EQ(b.banc.enfant("zone_journal"), nullptr);
}

TEST(JournalFenetre, RangeesDeTousLesSystemesLaPlusRecenteEnTete) {
    BancJournal b({entree("Four", "Alarme A", t1, t2, t3), entree("Presse", "Alarme B", t2)});
    b.banc.images(2);
    const std::string& t = b.banc.texte;
    for (const char* entete : {"État", "Apparue", "Système", "Message", "Acquittée", "Disparue"})
        EXPECT_NE(t.find(entete), std::string::npos) << entete;
    // Alarm A comes first in entrees but is older, so finding B ahead of it proves that the
    // display order doesn't simply follow storage order.
    EXPECT_TRUE(b.banc.avant("Alarme B", "Alarme A")) << t;
    EXPECT_TRUE(b.banc.avant("Presse", "Four"));
    EXPECT_NE(t.find("● Active"), std::string::npos);
    EXPECT_NE(t.find("○ Terminée"), std::string::npos);
    EXPECT_NE(t.find("07/03 10:00:01"), std::string::npos);
    EXPECT_EQ(t.find("2026"), std::string::npos);  // jamais l'année
    // Alarm A has both its times, so the two dashes can only come from the empty cells of B.
    EXPECT_EQ(b.banc.occurrences("—"), 2u);         // B : ni acquittée ni disparue
    EXPECT_EQ(b.banc.occurrences(texte_acquitter), 1u + 1u);  // « Acquitter tout » et le bouton de B
    // B is active and unacknowledged and therefore counts in both of the first two figures, while
    // the finished A counts only in the total.
    EXPECT_NE(t.find("1 active(s) · 1 à acquitter · 2 au total"), std::string::npos);
}

TEST(JournalFenetre, UneAlarmeActiveNonAcquitteeClignote) {
    BancJournal b({entree("Four", "Alarme A", t1)});
    b.clignotement = true;
    b.banc.images(2);
    EXPECT_TRUE(b.banc.couleur_dessinee(rouge_vif));
    EXPECT_FALSE(b.banc.couleur_dessinee(rouge_sombre));
    b.clignotement = false;
    b.banc.image();
    EXPECT_TRUE(b.banc.couleur_dessinee(rouge_sombre));
    EXPECT_FALSE(b.banc.couleur_dessinee(rouge_vif));

    // Acquittée, elle reste rouge vif quelle que soit la phase.
    b.journal->avec([](JournalAlarmes& j) { j.entrees[0].acquittee = t2; });
    // The blink flag is still false here, the phase that gave dark red just before, so bright red
    // shows that the acknowledgement itself stopped the blinking.
    b.banc.image();
    EXPECT_TRUE(b.banc.couleur_dessinee(rouge_vif));
    EXPECT_FALSE(b.banc.couleur_dessinee(rouge_sombre));
    EXPECT_NE(b.banc.texte.find("● Active, acquittée"), std::string::npos);
}

TEST(JournalFenetre, AcquitterUneRangeeNeTouchePasLesAutres) {
    BancJournal b({entree("Four", "A", t1), entree("Four", "B", t2, std::nullopt, t3)});
    b.banc.activer(b.id_acquitter(0));
    const JournalAlarmes j = b.copie();
    ASSERT_TRUE(j.entrees[0].acquittee);
    // The manual clock doesn't advance by itself, which allows an exact comparison with the time
    // the window recorded.
    EXPECT_EQ(*j.entrees[0].acquittee, b.banc.horloge.locale());
    EXPECT_FALSE(j.entrees[1].acquittee);
    // A is still active but acknowledged, and B is gone but still waiting: one in each count, for
    // two entries.
    EXPECT_NE(b.banc.texte.find("1 active(s) · 1 à acquitter · 2 au total"), std::string::npos);
    EXPECT_EQ(b.banc.occurrences(texte_acquitter), 2u);  // plus que le bouton de B
}

// Un long message (une perte de liaison) : chaque colonne garde la largeur
// de son contenu, titre compris, la zone défile de côté, et le bouton
// « Acquitter » de la rangée reste entier et cliquable à la souris.
TEST(JournalFenetre, UnLongMessageNeRogneNiLesTitresNiLesBoutons) {
    std::string long_message = "Perte de communication avec l'automate : ";
    for (int i = 0; i < 12; ++i) long_message += "délai de réponse dépassé, nouvelle tentative dans 2 s ; ";
    BancJournal b({entree("Four", "court", t1), entree("Presse", long_message, t2)});
    // ImGui fits columns to the content measured in earlier images, so widths are only read after
    // a few of them.
    b.banc.images(3);
    ImGuiWindow* zone = b.banc.enfant("zone_journal");
    ASSERT_NE(zone, nullptr);
    ImGuiTable* table = ImGui::TableFindByID(zone->GetID(id_tableau_journal));
    ASSERT_NE(table, nullptr);

    // Les titres entiers, même sans entrée acquittée ni disparue.
    const char* const titres[] = {"État", "Apparue", "Système", "Message", "Acquittée", "Disparue"};
    for (int k = 0; k < 6; ++k)
        EXPECT_GE(table->Columns[k].WidthGiven, ImGui::CalcTextSize(titres[k]).x) << titres[k];
    EXPECT_GE(table->Columns[1].WidthGiven, ImGui::CalcTextSize("07/03 10:00:02").x);
    EXPECT_GE(table->Columns[3].WidthGiven, ImGui::CalcTextSize(long_message.c_str()).x);

    // La zone défile de côté jusqu'au bouton de la rangée du long message.
    ImGuiWindow* defilement = table->InnerWindow;
    // A table that scrolls sideways gets an inner window of its own; without scrolling,
    // InnerWindow would be the zone itself.
    ASSERT_NE(defilement, zone) << "le tableau ne défile pas de côté";
    ASSERT_GT(defilement->ScrollMax.x, 0.0f);
    // The new scroll position is only applied when the window is next drawn, hence the images that
    // follow.
    ImGui::SetScrollX(defilement, defilement->ScrollMax.x);
    b.banc.images(2);
    const ImGuiID bouton = b.id_acquitter(1);
    ImGui::SetFocusID(bouton, defilement);  // la navigation note le cadre du bouton
    b.banc.images(2);
    // If the button were no longer drawn, the focus would not hold and the rectangle read below
    // could belong to something else.
    ASSERT_EQ(ImGui::GetFocusID(), bouton);
    // The rectangle is kept relative to the window, whereas the clip rectangle and the mouse work
    // in screen coordinates.
    const ImRect cadre = ImGui::WindowRectRelToAbs(defilement, defilement->NavRectRel[0]);
    // An uncut button is as wide as its label plus the padding on both sides; the half pixel below
    // absorbs rounding.
    const float largeur = ImGui::CalcTextSize(texte_acquitter).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    EXPECT_GE(cadre.GetWidth(), largeur - 0.5f);
    EXPECT_TRUE(defilement->InnerClipRect.Contains(cadre)) << "bouton hors de la vue";

    // A real mouse click is used instead of activer, which works by identifier and would succeed
    // even on a button out of view. ImGui fires the button on release, after a press on it.
    b.banc.ui.souris_a(cadre.GetCenter());
    b.banc.ui.bouton_souris(true);
    b.banc.ui.bouton_souris(false);
    b.banc.images(3);
    const JournalAlarmes j = b.copie();
    EXPECT_TRUE(j.entrees[1].acquittee);
    EXPECT_FALSE(j.entrees[0].acquittee);
}

TEST(JournalFenetre, AcquitterToutTermineDansLaMemeImageEtGardeLesHeures) {
    const DateLocale deja = date_locale(2026, 3, 7, 9, 0, 0);
    BancJournal b({entree("Four", "A", t1, deja), entree("Four", "B", t2, std::nullopt, t3),
                   entree("Presse", "C", t3)});
    b.banc.image();
    // Activation is done by hand because activer draws a further image after the click. The text
    // checked here must come from the very image that handles it, so counts and states have to be
    // up to date at once.
    ImGui::ActivateItemByID(b.banc.id(texte_acquitter_tout));
    b.banc.image();  // l'image du clic
    // A and C remain active and B becomes finished, which gives 2, 0 and 3.
    EXPECT_NE(b.banc.texte.find("2 active(s) · 0 à acquitter · 3 au total"), std::string::npos) << b.banc.texte;
    EXPECT_NE(b.banc.texte.find("○ Terminée"), std::string::npos);
    EXPECT_EQ(b.banc.texte.find("○ Disparue, à acquitter"), std::string::npos);
    const JournalAlarmes j = b.copie();
    EXPECT_EQ(j.entrees[0].acquittee, deja);  // jamais réécrite
    EXPECT_EQ(j.entrees[1].acquittee, b.banc.horloge.locale());
    EXPECT_EQ(j.entrees[2].acquittee, b.banc.horloge.locale());
}

TEST(JournalFenetre, LesAlarmesRetireesSansAcquittementSontDitesJusquAAcquitterTout) {
    // Une entrée de plus que la limite, toutes disparues sans acquittement :
    // la fusion suivante en retire et la fenêtre le dit, en orange.
    std::vector<EntreeJournal> entrees(limite_journal, entree("Four", "vu une fois", t1, std::nullopt, t2));
    BancJournal b(entrees);
    b.banc.image();
    // The journal is exactly at its limit, which isn't yet enough to remove anything.
    EXPECT_EQ(b.banc.texte.find("retirée(s) du journal"), std::string::npos);
    b.journal->avec([](JournalAlarmes& j) {
        // Two new keys bring 5000 entries to 5002, so the two oldest finished ones leave. As they
        // were never acknowledged, the counter shown by the window goes to 2.
        fusionner_alarmes(j, "Presse", "w:", {{"w:0:voyant", "a"}, {"w:1:voyant", "b"}}, t3);
    });
    b.banc.image();
    EXPECT_NE(b.banc.texte.find("⚠ 2 alarme(s) terminée(s) et non acquittée(s), les plus anciennes, retirée(s) du "
                                "journal (plus de 5000 entrées)."),
              std::string::npos)
        << b.banc.texte;
    b.banc.activer(b.banc.id(texte_acquitter_tout));
    b.banc.image();
    EXPECT_EQ(b.banc.texte.find("retirée(s) du journal"), std::string::npos);
    EXPECT_EQ(b.copie().retirees_non_acquittees, 0u);
}

TEST(JournalFenetre, EffacerGardeLesActivesEtLesTermineesAAcquitter) {
    BancJournal b({entree("Four", "fini", t1, t2, t3), entree("Four", "actif", t2),
                   entree("Four", "a acquitter", t2, std::nullopt, t3), entree("Four", "actif acquitte", t3, t3)});
    // Only "fini" has both an acknowledgement and an end time, so it alone goes; the other three
    // keep their relative order.
    b.banc.activer(b.banc.id(texte_effacer_terminees));
    const JournalAlarmes j = b.copie();
    ASSERT_EQ(j.entrees.size(), 3u);
    EXPECT_EQ(j.entrees[0].message, "actif");
    EXPECT_EQ(j.entrees[1].message, "a acquitter");
    EXPECT_EQ(j.entrees[2].message, "actif acquitte");
}

TEST(JournalFenetre, ExportEcritLeJournalEntierSousLeNomPropose) {
    essais::DossierCoquille dossier;
    const fs::path fichier = dossier / "alarmes.csv";
    essais::ecrire_fichier(fichier, "ancien contenu bien plus long que le nouveau, à remplacer entièrement");
    BancJournal b({entree("Four", "A;\"guillemets\"", t1), entree("Presse", "B", t2, t2, t3)});
    // The expected text is computed before the export and compared with the whole file, so any
    // remainder of the previous content would show.
    const std::string attendu = journal_csv(b.copie());
    // The answer has to be ready before the click, because the dialog is opened while the button
    // is being handled.
    b.banc.dialogues.repondre(fichier);
    b.banc.activer(b.banc.id(texte_exporter_csv));

    const auto appels = b.banc.dialogues.appels_de(AppelDialogue::Genre::Enregistrer);
    ASSERT_EQ(appels.size(), 1u);
    // The proposed name takes the bench clock down to the minute, 14:05:09.123 becoming 14-05.
    EXPECT_EQ(appels[0].nom_propose, "alarmes_2026-03-07_14-05.csv");
    EXPECT_EQ(appels[0].filtres, (std::vector<FiltreFichier>{{"CSV", {"csv"}}}));
    EXPECT_EQ(essais::lire_fichier(fichier), attendu);
    EXPECT_TRUE(b.banc.dialogues.appels_de(AppelDialogue::Genre::Message).empty());
}

TEST(JournalFenetre, ExportDuJournalVideNeContientQueLEntete) {
    essais::DossierCoquille dossier;
    const fs::path fichier = dossier / "vide.csv";
    BancJournal b;
    b.banc.dialogues.repondre(fichier);
    b.banc.activer(b.banc.id(texte_exporter_csv));
    EXPECT_EQ(essais::lire_fichier(fichier), "Apparue;Acquittée;Disparue;Système;Message\n");
}

TEST(JournalFenetre, ExportImpossibleMontreLaBoiteEtNeChangeRien) {
    essais::DossierCoquille dossier;
    // The folder "absent" is never created, so the file cannot be opened for writing.
    const fs::path fichier = dossier / "absent" / "alarmes.csv";
    BancJournal b({entree("Four", "A", t1)});
    const JournalAlarmes avant = b.copie();
    b.banc.dialogues.repondre(fichier);
    b.banc.activer(b.banc.id(texte_exporter_csv));

    const auto messages = b.banc.dialogues.appels_de(AppelDialogue::Genre::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].titre, "Export impossible");
    EXPECT_EQ(messages[0].niveau, NiveauMessage::Erreur);
    EXPECT_TRUE(messages[0].texte.starts_with(fichier.string() + " : ")) << messages[0].texte;
    // The 3 is the length of " : ", so this requires a reason after the path and separator.
    EXPECT_GT(messages[0].texte.size(), fichier.string().size() + 3);
    EXPECT_FALSE(fs::exists(fichier));
    EXPECT_EQ(b.copie().entrees, avant.entrees);

    // Annuler le dialogue n'écrit rien et ne montre rien.
    b.banc.dialogues.annuler();
    b.banc.activer(b.banc.id(texte_exporter_csv));
    // The bench keeps its list of calls, so the single message is still that of the failed export
    // above.
    EXPECT_EQ(b.banc.dialogues.appels_de(AppelDialogue::Genre::Message).size(), 1u);
}

// Des dialogues qui, pendant le choix du fichier, regardent si le journal est
// libre : un autre fil essaie de le verrouiller, une seconde au plus.
class DialoguesQuiVerifientLeVerrou final : public Dialogues {
public:
    explicit DialoguesQuiVerifientLeVerrou(PartagePtr<JournalAlarmes> journal) : journal_(std::move(journal)) {}
    std::optional<fs::path> ouvrir_fichier(const std::vector<FiltreFichier>&, const std::optional<std::string>&) override {
        return std::nullopt;
    }
    std::optional<fs::path> enregistrer_fichier(const std::vector<FiltreFichier>&, const std::string&,
                                                const std::optional<std::string>&) override {
        // The attempt runs on another thread, since the current one is inside the window's drawing
        // and would be the holder of any lock. Copying the journal needs that lock, so finishing
        // within a second means it was free.
        auto essai = std::async(std::launch::async, [j = journal_] { return j->copie().entrees.size(); });
        journal_libre = essai.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
        return std::nullopt;  // annulé
    }
    void boite_message(NiveauMessage, const std::string&, const std::string&) override {}
    // Stays empty until the save dialog is opened, which separates "never asked" from "asked while
    // the journal was locked".
    std::optional<bool> journal_libre;

private:
    PartagePtr<JournalAlarmes> journal_;
};

TEST(JournalFenetre, LeDialogueDExportNAttendPasSousLeVerrou) {
    BancJournal b({entree("Four", "A", t1)});
    DialoguesQuiVerifientLeVerrou dialogues(b.journal);
    // Replaces the content set by the constructor, to pass these dialogs in place of the scripted
    // ones while keeping the same journal and clock.
    b.banc.contenu = [&](ContexteFenetre& ui) {
        fenetre_journal(ui, b.journal, true, ServicesExport{dialogues, b.banc.horloge});
    };
    b.banc.activer(b.banc.id(texte_exporter_csv));
    ASSERT_TRUE(dialogues.journal_libre.has_value());
    EXPECT_TRUE(*dialogues.journal_libre);
}

}  // namespace
}  // namespace sirvane
