// Essais de la fenêtre de l'inspecteur Modbus : filtres, textes et couleurs
// des lignes, pause et reprise, effacement, export CSV, lignes virtualisées
// collées en bas, cellules coupées avec leur bulle.
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <filesystem>

#include "application/fenetres/fenetres.hpp"
#include "application/test_coquille_outils.hpp"
#include "application/test_fenetres_outils.hpp"
#include "modbus/journal_echanges.hpp"

namespace sirvane {
namespace {

using essais::BancFenetre;
using essais::date_locale;
namespace fs = std::filesystem;

// Builds an exchange with a fixed time, so the texts expected elsewhere can be written out in
// full. The valeurs field doubles as a label by which tests recognise a row. A connection keeps
// the defaults for function, addresses, request and duration.
EchangeModbus echange(SensEchange sens, ResultatEchange resultat, std::string valeurs = "") {
    EchangeModbus e;
    e.heure = date_locale(2026, 3, 7, 14, 5, 9, 123);
    e.automate = "127.0.0.1:502";
    e.sens = sens;
    e.resultat = std::move(resultat);
    e.valeurs = std::move(valeurs);
    if (sens != SensEchange::Connexion) {
        // Function 3 reads holding registers and 6 writes a single one.
        e.fonction = sens == SensEchange::Lecture ? 3 : 6;
        e.adresses = "%MW10..11";
        e.requete_pdu = "03 00 0A 00 02";
        e.duree = std::chrono::microseconds(12340);
    }
    return e;
}

// Deux de chaque genre : réussi puis en échec.
std::vector<EchangeModbus> melange() {
    // The label gives the kind and the outcome, in the order the filter tests expect: six
    // exchanges, two of each kind, three of them failed.
    return {echange(SensEchange::Lecture, ResultatEchange::ok(), "L-ok"),
            echange(SensEchange::Lecture, ResultatEchange::erreur("délai"), "L-err"),
            echange(SensEchange::Ecriture, ResultatEchange::ok(), "E-ok"),
            echange(SensEchange::Ecriture, ResultatEchange::exception("refus"), "E-exc"),
            echange(SensEchange::Connexion, ResultatEchange::ok(), "C-ok"),
            echange(SensEchange::Connexion, ResultatEchange::erreur("refusée"), "C-err")};
}

// Copies the labels in list order, so comparing the result also checks that filtering keeps the
// order. The pointers must still refer to a living source list.
std::vector<std::string> valeurs_de(const std::vector<const EchangeModbus*>& l) {
    std::vector<std::string> v;
    for (const EchangeModbus* e : l) v.push_back(e->valeurs);
    return v;
}

// Holds the state the window works on: the journal, the optional frozen copy and the four filters.
// Tests can set a filter directly or activate its box and then read the same variable. The drawing
// function captures this, so the bench must not be copied or moved once built.
struct BancInspecteur {
    BancFenetre banc;
    PartagePtr<JournalEchanges> journal = partager<JournalEchanges>();
    std::optional<std::vector<EchangeModbus>> echanges_figes;
    bool filtre_lectures = true;
    bool filtre_ecritures = true;
    bool filtre_connexions = true;
    bool erreurs_seulement = false;

    BancInspecteur() {
        banc.contenu = [this](ContexteFenetre& ui) {
            fenetre_inspecteur(ui, journal, echanges_figes, filtre_lectures, filtre_ecritures, filtre_connexions,
                               erreurs_seulement, banc.services());
        };
    }
    void ajouter(const std::vector<EchangeModbus>& l) {
        for (const EchangeModbus& e : l) ajouter_echange(journal, e);
    }
    // Searches the text of the image last drawn, so a change made directly to a variable needs a
    // new image first. It is a plain substring search: "4 affichés" would also match "14
    // affichés".
    bool montre(const std::string& comptes) const { return banc.texte.find(comptes) != std::string::npos; }
};

TEST(InspecteurFenetre, FiltresParGenreEtParEchec) {
    // Kept in a named variable because the filter returns pointers to its elements.
    const std::vector<EchangeModbus> tous = melange();
    struct Cas {
        bool lectures, ecritures, connexions, erreurs;
        std::vector<std::string> attendus;
    };
    // The failure filter narrows the chosen kinds and never brings one back: with no kind ticked,
    // the list stays empty even with failures only. A Modbus exception counts as a failure, like
    // an error.
    const Cas cas[] = {
        {true, true, true, false, {"L-ok", "L-err", "E-ok", "E-exc", "C-ok", "C-err"}},
        {false, false, false, false, {}},
        {false, false, false, true, {}},
        {true, false, false, false, {"L-ok", "L-err"}},
        {false, true, false, false, {"E-ok", "E-exc"}},
        {false, false, true, true, {"C-err"}},  // connexions échouées seulement
        {true, true, true, true, {"L-err", "E-exc", "C-err"}},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(valeurs_de(filtrer_echanges(tous, c.lectures, c.ecritures, c.connexions, c.erreurs)), c.attendus);
}

TEST(InspecteurFenetre, TextesEtCouleursDesLignes) {
    EXPECT_EQ(texte_duree(std::nullopt), "");
    // 0.012345678 s is 12.345678 ms, shown with one decimal.
    EXPECT_EQ(texte_duree(std::chrono::duration_cast<Duree>(std::chrono::duration<double>(0.012345678))), "12.3 ms");
    EXPECT_EQ(texte_duree(std::chrono::microseconds(12340)), "12.3 ms");

    const std::vector<std::string> lecture =
        cellules_echange(echange(SensEchange::Lecture, ResultatEchange::ok(), "5 258"));
    // Eight cells, in column order. The function cell joins the two-digit code and its name; the
    // sixth cell, the reply, is empty because echange() does not set one.
    EXPECT_EQ(lecture, (std::vector<std::string>{"14:05:09.123", "03 Read Holding Registers", "%MW10..11", "5 258",
                                                 "03 00 0A 00 02", "", "12.3 ms", "OK"}));
    const std::vector<std::string> connexion =
        cellules_echange(echange(SensEchange::Connexion, ResultatEchange::erreur("connexion refusée"), "msg"));
    // A connection has no function code, so a dash takes its place, and the last cell carries the
    // error text instead of OK.
    EXPECT_EQ(connexion[1], "—");
    EXPECT_EQ(connexion[6], "");  // sans durée
    EXPECT_EQ(connexion[7], "connexion refusée");

    struct Cas {
        SensEchange sens;
        ResultatEchange resultat;
        std::optional<Couleur> couleur;
    };
    // The outcome comes before the kind: an exception is orange and an error red, whatever was
    // attempted. Only successes are coloured by kind, blue for a write and grey for a connection,
    // and a successful read has no colour of its own.
    const Cas cas[] = {
        {SensEchange::Lecture, ResultatEchange::ok(), std::nullopt},
        {SensEchange::Ecriture, ResultatEchange::ok(), Couleur{70, 140, 230}},
        {SensEchange::Connexion, ResultatEchange::ok(), Couleur{160, 160, 160}},
        {SensEchange::Ecriture, ResultatEchange::exception("x"), Couleur{230, 140, 20}},
        {SensEchange::Lecture, ResultatEchange::erreur("x"), Couleur{220, 60, 60}},
        {SensEchange::Connexion, ResultatEchange::erreur("x"), Couleur{220, 60, 60}},
    };
    for (const Cas& c : cas) EXPECT_EQ(couleur_echange(echange(c.sens, c.resultat)), c.couleur);
}

TEST(InspecteurFenetre, LesCasesFiltrentDesLImageSuivante) {
    BancInspecteur b;
    b.ajouter(melange());
    b.banc.images(2);
    EXPECT_TRUE(b.montre("6 affichés · 6 échanges depuis le lancement")) << b.banc.texte;
    EXPECT_NE(b.banc.texte.find(texte_aide_pdu), std::string::npos);
    for (const ColonneEchanges& c : colonnes_echanges) EXPECT_NE(b.banc.texte.find(c.entete), std::string::npos);
    EXPECT_TRUE(b.banc.couleur_dessinee(Couleur{70, 140, 230}));  // écriture réussie en bleu

    // Activating the box flips the variable held by the bench. The two reads go, leaving 6 - 2 = 4
    // rows, while the total since launch does not depend on the filters.
    b.banc.activer(b.banc.id(texte_filtre_lectures));
    EXPECT_FALSE(b.filtre_lectures);
    EXPECT_TRUE(b.montre("4 affichés · 6 échanges depuis le lancement"));
    EXPECT_EQ(b.banc.texte.find("L-ok"), std::string::npos);

    // With reads already hidden, the failures left are E-exc and C-err. Blue disappears because
    // only a successful write uses it; E-exc is drawn in orange.
    b.banc.activer(b.banc.id(texte_erreurs_seulement));
    EXPECT_TRUE(b.montre("2 affichés"));
    EXPECT_FALSE(b.banc.couleur_dessinee(Couleur{70, 140, 230}));
    b.filtre_ecritures = false;
    b.filtre_connexions = false;
    // The two filters were changed without a click, so an image must be drawn before the text is
    // read.
    b.banc.image();
    EXPECT_TRUE(b.montre("0 affichés · 6 échanges depuis le lancement"));
}

TEST(InspecteurFenetre, PauseFigeLesLignesMaisPasLeTotal) {
    BancInspecteur b;
    b.ajouter(melange());
    // Pausing fills the optional with a copy of the journal, and its presence is what marks the
    // pause. The button then takes the resume label, by which it is found further down.
    b.banc.activer(b.banc.id(texte_pause));
    ASSERT_TRUE(b.echanges_figes);
    EXPECT_EQ(b.echanges_figes->size(), 6u);  // tous les genres, même filtrés
    EXPECT_NE(b.banc.texte.find(texte_reprendre), std::string::npos);

    b.ajouter({echange(SensEchange::Lecture, ResultatEchange::ok(), "nouveau")});
    b.banc.image();
    // The two numbers have different sources: six rows from the frozen copy, seven exchanges from
    // the live journal.
    EXPECT_TRUE(b.montre("6 affichés · 7 échanges depuis le lancement"));
    EXPECT_EQ(b.banc.texte.find("nouveau"), std::string::npos);

    // Les filtres jouent sur la copie figée.
    b.filtre_lectures = false;
    b.banc.image();
    EXPECT_TRUE(b.montre("4 affichés · 7"));
    // The four rows above do not settle the matter alone, since the live journal would also give 7
    // - 3 reads = 4. Ticking reads again does: the frozen copy gives 6 rows, the live journal
    // would give 7.
    b.filtre_lectures = true;
    b.banc.image();
    EXPECT_TRUE(b.montre("6 affichés · 7"));

    b.banc.activer(b.banc.id(texte_reprendre));
    EXPECT_FALSE(b.echanges_figes);
    EXPECT_TRUE(b.montre("7 affichés · 7"));
    EXPECT_NE(b.banc.texte.find("nouveau"), std::string::npos);
}

TEST(InspecteurFenetre, EffacerPendantLaPauseVideLeJournalEtRevientAuDirect) {
    BancInspecteur b;
    b.ajouter(melange());
    b.banc.activer(b.banc.id(texte_pause));
    ASSERT_TRUE(b.echanges_figes);
    // Clearing has to drop the frozen copy as well as the journal, otherwise the window would go
    // on showing rows that were just cleared. The total is kept, so the next exchange is number 7
    // although it is the only row.
    b.banc.activer(b.banc.id(texte_effacer_echanges));
    EXPECT_FALSE(b.echanges_figes);
    const JournalEchanges j = b.journal->copie();
    EXPECT_TRUE(j.echanges.empty());
    EXPECT_EQ(j.total_echanges, 6u);
    b.ajouter({echange(SensEchange::Ecriture, ResultatEchange::ok(), "après")});
    b.banc.image();
    EXPECT_TRUE(b.montre("1 affichés · 7 échanges depuis le lancement"));
    EXPECT_NE(b.banc.texte.find("après"), std::string::npos);
}

TEST(InspecteurFenetre, ExportDesLignesMontreesFigeesEtFiltrees) {
    essais::DossierCoquille dossier;
    const fs::path fichier = dossier / "echanges.csv";
    BancInspecteur b;
    b.ajouter(melange());
    b.banc.activer(b.banc.id(texte_pause));
    // This exchange is a failure, so the failure filter would let it through: only the use of the
    // frozen copy keeps it out of the export.
    b.ajouter({echange(SensEchange::Lecture, ResultatEchange::erreur("vivant seulement"), "vivant")});
    b.erreurs_seulement = true;
    b.banc.image();

    // A copy of its own, because filtrer_echanges returns pointers into the list it is given.
    const std::vector<EchangeModbus> figes = *b.echanges_figes;
    std::vector<EchangeModbus> attendus;
    for (const EchangeModbus* e : filtrer_echanges(figes, true, true, true, true)) attendus.push_back(*e);
    ASSERT_EQ(attendus.size(), 3u);
    // The answer is prepared before the click that opens the dialogue.
    b.banc.dialogues.repondre(fichier);
    b.banc.activer(b.banc.id(texte_exporter_csv));

    const auto appels = b.banc.dialogues.appels_de(AppelDialogue::Genre::Enregistrer);
    ASSERT_EQ(appels.size(), 1u);
    // The proposed name goes down to the minute and uses a dash in the time, as Windows does not
    // allow a colon in file names.
    EXPECT_EQ(appels[0].nom_propose, "echanges_modbus_2026-03-07_14-05.csv");
    EXPECT_EQ(appels[0].filtres, (std::vector<FiltreFichier>{{"CSV", {"csv"}}}));
    const std::string contenu = essais::lire_fichier(fichier);
    EXPECT_EQ(contenu, exporter_echanges_csv(attendus));
    EXPECT_EQ(contenu.find("vivant"), std::string::npos);
    EXPECT_NE(contenu.find("127.0.0.1:502"), std::string::npos);  // l'automate, absent du tableau
    EXPECT_EQ(b.banc.texte.find("127.0.0.1:502"), std::string::npos);
    EXPECT_TRUE(b.echanges_figes);  // l'export ne change pas l'état de la fenêtre
}

TEST(InspecteurFenetre, ExportImpossibleMontreLaBoite) {
    essais::DossierCoquille dossier;
    // The "absent" folder is never created, so the file cannot be opened for writing.
    const fs::path fichier = dossier / "absent" / "echanges.csv";
    BancInspecteur b;
    b.ajouter(melange());
    b.banc.dialogues.repondre(fichier);
    b.banc.activer(b.banc.id(texte_exporter_csv));
    const auto messages = b.banc.dialogues.appels_de(AppelDialogue::Genre::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].titre, "Export impossible");
    // Only the path and separator are fixed here; what follows is left open.
    EXPECT_TRUE(messages[0].texte.starts_with(fichier.string() + " : "));
    EXPECT_EQ(b.journal->copie().echanges.size(), 6u);
}

TEST(InspecteurFenetre, SeulesLesLignesVisiblesSontConstruitesEtLaZoneResteEnBas) {
    BancInspecteur b;
    // ImGui's list clipper stops clipping while text logging runs, so the capture is off wherever
    // the number of rows drawn is measured.
    b.banc.relever_textes = false;
    std::vector<EchangeModbus> l;
    for (int i = 0; i < 1900; ++i)
        l.push_back(echange(SensEchange::Lecture, ResultatEchange::ok(), "v" + std::to_string(i) + "#"));
    // The heights expected below, 1900 then 1950 rows, require the journal to keep all these
    // exchanges without dropping old ones.
    b.ajouter(l);
    b.banc.images(4);

    ImGuiWindow* zone = b.banc.enfant(id_lignes_echanges);
    ASSERT_NE(zone, nullptr);
    // Distance from one row to the next: the height of the fixed-width font, 4 pixels of margin
    // and the vertical spacing. It must stay in step with the row height used by the window.
    const float pas = b.banc.ui.polices().mono->FontSize + 4.0f + ImGui::GetStyle().ItemSpacing.y;
    // La hauteur de toutes les lignes, mais quelques dizaines de lignes dessinées.
    EXPECT_NEAR(zone->ContentSize.y, 1900.0f * pas, pas);
    // Four vertices per character for at most 200 characters, so 800 per row. A zone 30 rows high
    // would allow (30 + 3) * 800 = 26400 vertices, the three extra rows being a margin for those
    // cut at the edges.
    const int sommets_par_ligne_max = 4 * 200;
    const int lignes_visibles = static_cast<int>(zone->Size.y / pas) + 3;
    EXPECT_LT(zone->DrawList->VtxBuffer.Size, lignes_visibles * sommets_par_ligne_max);
    // Collée en bas.
    EXPECT_GT(zone->ScrollMax.y, 0.0f);
    // Means something only because ScrollMax is above zero; without overflow, both values would be
    // 0 and equal.
    EXPECT_FLOAT_EQ(zone->Scroll.y, zone->ScrollMax.y);

    // De nouvelles lignes arrivent : la zone suit.
    for (int i = 0; i < 50; ++i)
        ajouter_echange(b.journal, echange(SensEchange::Ecriture, ResultatEchange::ok(), "nouveau"));
    b.banc.images(3);
    EXPECT_NEAR(zone->ContentSize.y, 1950.0f * pas, pas);
    EXPECT_FLOAT_EQ(zone->Scroll.y, zone->ScrollMax.y);
}

// La bulle d'aide ouverte pendant la dernière image, s'il y en a une.
ImGuiWindow* bulle() {
    // ImGui keeps windows in its list after they stop being shown, so the tooltip flag alone would
    // also find an old bubble; Active limits the search to one in use.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if ((w->Flags & ImGuiWindowFlags_Tooltip) && w->Active) return w;
    return nullptr;
}

TEST(InspecteurFenetre, UnTexteTropLongEstEntierDansSaBulle) {
    BancInspecteur b;
    EchangeModbus e = echange(SensEchange::Lecture, ResultatEchange::ok(), "1 2 3");
    // The final FIN marks the end of the text: it is found once while only the cell is drawn.
    e.reponse_pdu = "03 28 00 01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00 09 00 0A 00 0B 00 0C FIN";
    b.ajouter({e});
    b.banc.images(2);
    EXPECT_EQ(b.banc.occurrences("FIN"), 1u);
    EXPECT_EQ(bulle(), nullptr);

    // Le survol de la cellule « Réponse (PDU) » de la première ligne : la
    // bulle, plus large que la colonne, montre le texte entier.
    ImGuiWindow* zone = b.banc.enfant(id_lignes_echanges);
    ASSERT_NE(zone, nullptr);
    // Starts from the left edge of the content and adds the widths and gaps of the first five
    // columns, which gives the left edge of column index 5. The offsets of 20 and 5 pixels then
    // put the mouse inside the cell of the first row.
    float x = zone->DC.CursorStartPos.x;
    for (int i = 0; i < 5; ++i) x += colonnes_echanges[i].largeur + ImGui::GetStyle().ItemSpacing.x;
    b.banc.relever_textes = false;  // la fin d'une bulle arrête le relevé d'ImGui
    b.banc.ui.souris_a(ImVec2(x + 20.0f, zone->DC.CursorStartPos.y + 5.0f));
    b.banc.images(2);
    ImGuiWindow* w = bulle();
    ASSERT_NE(w, nullptr);
    ImFont* police = b.banc.ui.polices().normale;
    // Measured with no width limit and no wrapping, so this is the width of the whole text on one
    // line. A cut or wrapped bubble would be narrower.
    const float largeur = police->CalcTextSizeA(police->FontSize, FLT_MAX, 0.0f, e.reponse_pdu.c_str()).x;
    EXPECT_GT(w->ContentSize.x, colonnes_echanges[5].largeur);
    EXPECT_NEAR(w->ContentSize.x, largeur, 2.0f);
}

// Les lignes visibles sont copiées après la lecture des filtres : si la tâche
// a ajouté des échanges entre-temps (et poussé les plus anciens dehors), les
// positions glissent d'autant et chaque ligne reste l'échange lu.
TEST(VueInspecteur, LesPositionsSuiventLeJournalQuiAvance) {
    auto journal = partager<JournalEchanges>();
    // Even numbers are reads and odd ones writes, which gives positions 0, 2 and 4 once only reads
    // and connections are kept.
    for (int i = 0; i < 5; ++i)
        ajouter_echange(journal, echange(i % 2 == 0 ? SensEchange::Lecture : SensEchange::Ecriture,
                                         ResultatEchange::ok(), "e" + std::to_string(i)));
    VueEchanges vue;
    // The total and the positions are taken in the same access, so they describe the same state of
    // the journal; the later shift is worked out from it.
    journal->avec([&](const JournalEchanges& j) {
        vue.total = j.total_echanges;
        filtrer_vue(vue, j.echanges, true, false, true, false);  // les lectures : e0, e2, e4
    });
    ASSERT_EQ(vue.positions, (std::vector<std::uint32_t>{0, 2, 4}));
    std::vector<EchangeModbus> lignes;
    // The bounds index the position list, not the journal, and the end is excluded: 1 to 3 covers
    // positions 2 and 4.
    copier_vue(journal, vue, vue.positions, 1, 3, lignes);
    ASSERT_EQ(lignes.size(), 2u);
    EXPECT_EQ(lignes[0].valeurs, "e2");
    EXPECT_EQ(lignes[1].valeurs, "e4");

    // Deux échanges de plus, les deux premiers retirés (comme au-delà de la capacité).
    journal->avec([&](JournalEchanges& j) {
        // Changes the journal directly, so the total must be raised by hand. The journal goes from
        // e0..e4 to e2..e6: old position 2 is now at 0 and old position 4 at 2, while old position
        // 0 falls before the start.
        for (int i = 5; i < 7; ++i) {
            j.echanges.push_back(echange(SensEchange::Lecture, ResultatEchange::ok(), "e" + std::to_string(i)));
            ++j.total_echanges;
            j.echanges.pop_front();
        }
    });
    copier_vue(journal, vue, vue.positions, 0, 3, lignes);
    ASSERT_EQ(lignes.size(), 3u);
    // A lost exchange leaves a default row in its place rather than shortening the list, so the
    // following rows keep their index.
    EXPECT_EQ(lignes[0], EchangeModbus{});  // e0 est sorti du journal
    EXPECT_EQ(lignes[1].valeurs, "e2");
    EXPECT_EQ(lignes[2].valeurs, "e4");

    // Journal vidé : plus rien à copier.
    journal->avec([](JournalEchanges& j) { j.echanges.clear(); });
    // Reuses the list filled by the previous copy, so e2 and e4 must not survive in it.
    copier_vue(journal, vue, vue.positions, 0, 3, lignes);
    for (const EchangeModbus& e : lignes) EXPECT_EQ(e, EchangeModbus{});
}

}  // namespace
}  // namespace sirvane
