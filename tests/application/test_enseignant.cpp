// L'espace enseignant sur ImGui sans fenêtre : formulaire du mot de passe
// (premier choix, refus, déverrouillage) sur de vrais fichiers d'un dossier
// temporaire, puis la grille des pannes, la coupure et « Tout rétablir »
// vérifiés dans le magasin partagé des pannes.
//
// Les éléments sont actionnés par leur identifiant ImGui (comme le ferait la
// navigation au clavier), et le texte dessiné est relevé par le journal
// d'ImGui (les champs masqués n'y écrivent rien).
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "plateforme/dossier_temporaire.hpp"
#include "application/enseignant/enseignant.hpp"
#include "application/enseignant/mot_de_passe.hpp"
#include "application/imgui_sans_fenetre.hpp"
#include "application/test_coquille_outils.hpp"

namespace sirvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Serves both as the displayed title and as the ImGui window name. The bench opens its window
// under it, and the whole-application test looks the real window up by it, so the text must match
// the application's exactly.
constexpr const char* titre = "🎓 Espace enseignant : pannes simulées";
// Host and port of four() joined by a colon. Faults are filed per system under this key, so a
// change to the machine's ip or port must be repeated here.
constexpr const char* cle = "127.0.0.1:1502";

using essais::DossierTemporaire;

// Sets only what every test needs. Format, I/O point and values keep their defaults, and the tests
// that need others assign them afterwards.
WidgetSupervision composant(std::string nom, TypeAdresse type, std::uint16_t adresse, TypeWidget genre) {
    WidgetSupervision w;
    w.nom = std::move(nom);
    w.type_adresse = type;
    w.adresse_mw = adresse;
    w.type_widget = std::move(genre);
    return w;
}

// Le système des essais ; les positions servent d'identifiants de ligne.
Machine four() {
    // The order of the widgets matters: choisir() and id_ligne() take these positions as row
    // numbers, so new components belong at the end. Positions 0 and 1 share %MW10, which leaves a
    // single row for both, held by position 0.
    Machine m;
    m.nom = "Four";
    m.ip = " 127.0.0.1 ";  // les blancs ne font pas partie de la clé
    m.port = 1502;
    CadreTexte cadre;
    cadre.unite = "°C";
    cadre.gain = 0.1;
    cadre.decimales = 1;
    m.widgets.push_back(composant("Temperature", TypeAdresse::MotMW, 10, cadre));                    // 0
    m.widgets.push_back(composant("Copie temperature", TypeAdresse::MotMW, 10, VoyantTor{}));         // 1 (même mot)
    m.widgets.push_back(composant("Voyant", TypeAdresse::BitM, 5, VoyantTor{}));                      // 2
    m.widgets.push_back(composant("Marche", TypeAdresse::BitM, 20, BoutonCapteur{}));                 // 3 monostable
    m.widgets.push_back(composant("Reglage", TypeAdresse::MotMW, 30, Consigne{}));                    // 4
    // With the gain of 0.1 and one decimal set above, this reading is displayed as 247.5 °C.
    m.widgets[0].valeur_courante = 2475.0;
    return m;
}

// Takes a local time and stores it as UTC plus offset: a_l_heure(9, 30, 15) holds 08:30:15 UTC and
// 3600 s, which the window shows as 09:30:15.
DateLocale a_l_heure(int h, int min, int s) {
    // Le 21/12/2026 en UTC, une heure de décalage pour l'heure locale.
    const auto jour = std::chrono::sys_days{std::chrono::year{2026} / 12 / 21};
    return DateLocale{jour + std::chrono::hours(h - 1) + std::chrono::minutes(min) + std::chrono::seconds(s),
                      std::chrono::seconds(3600)};
}

// Draws the teacher window alone, without the rest of the application, and keeps the text of the
// last frame for the checks. Members are destroyed in reverse order, so the application goes
// before the clock, the environment, the folder and the ImGui bench it runs on.
struct BancEnseignant {
    essais::ImGuiSansFenetre ui;
    DossierTemporaire dossier;
    std::shared_ptr<EnvironnementScripte> env = std::make_shared<EnvironnementScripte>();
    std::shared_ptr<HorlogeManuelle> horloge = std::make_shared<HorlogeManuelle>(a_l_heure(9, 30, 15));
    ApplicationSupervision app;
    std::string texte;  // ce que la dernière image a écrit

    BancEnseignant() {
        // Redirects the application data folder into the temporary one, so each bench starts with
        // no password file and leaves the user's own untouched. The variable has to be set before
        // the first frame, which already depends on whether the file exists.
        env->definir("APPDATA", (dossier.chemin() / "appdata").native());
        app.projet_partage = partager<Projet>(Projet{four()});
        app.pannes_partagees = partager<PannesSimulees>();
        // Environment and clock are shared with the services, so a test that changes b.env or
        // b.horloge acts on what the window reads.
        app.services.environnement = env;
        app.services.horloge = horloge;
        app.afficher_enseignant = true;
    }

    // Rebuilds by hand the path the application derives from APPDATA; the two must stay in step,
    // or the checks that no file exists would pass for the wrong reason.
    fs::path fichier() const { return dossier.chemin() / "appdata" / "Sirvane Modbus M221" / "enseignant.sha256"; }

    void image() {
        ui.image([this] {
            // Position and size are imposed at each frame, so the layout does not depend on what
            // earlier frames or a settings file left behind.
            ImGui::SetNextWindowPos(ImVec2(10.0f, 10.0f));
            ImGui::SetNextWindowSize(ImVec2(1100.0f, 590.0f));
            const bool ouverte = ImGui::Begin(titre, nullptr, ImGuiWindowFlags_NoSavedSettings);
            // Le journal s'arrête à la fin de la première fenêtre terminée :
            // une liste déroulante ouverte coupe donc le relevé.
            ImGui::LogToBuffer();
            if (ouverte) fenetre_enseignant(app, app.services);
            // The text must be copied before LogFinish, which empties ImGui's log buffer.
            texte = ImGui::GetCurrentContext()->LogBuffer.c_str();
            ImGui::LogFinish();
            // Called even when Begin returned false: ImGui requires one End for each Begin.
            ImGui::End();
        });
    }
    void images(int n) {
        for (int i = 0; i < n; ++i) image();
    }
    // Searches the last frame only, and by substring: a longer text containing the piece also
    // counts.
    bool affiche(const std::string& morceau) const { return texte.find(morceau) != std::string::npos; }

    ImGuiWindow* fenetre() const { return ImGui::FindWindowByName(titre); }
    // Hashes the label from the root of the window, so it finds only elements drawn outside any
    // child window or pushed identifier. The window must have been drawn once, otherwise fenetre()
    // is null.
    ImGuiID id(const char* libelle) const { return fenetre()->GetID(libelle); }

    // Identifiant d'un élément de la ligne de la grille tenue par le composant p.
    ImGuiID id_ligne(int p, const char* libelle) const {
        // ImGui builds a child window's full name from its parent's name, the given name and a
        // hash, hence the search by parent and by fragment rather than by exact name.
        ImGuiWindow* zone = nullptr;
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
            if (w->ParentWindow == fenetre() && std::string(w->Name).find("zone_pannes") != std::string::npos) zone = w;
        // Zero is no valid ImGui identifier; activer() and saisir() turn it into a test failure.
        if (zone == nullptr) return 0;
        // Replays the identifier stack of the grid: "pannes" in the zone, then the row number,
        // then the label. The integer is hashed by its bytes, as PushID(int) does, so p must
        // remain an int.
        const ImGuiID grille = zone->GetID("pannes");
        const ImGuiID ligne = ImHashData(&p, sizeof(p), grille);
        return ImHashStr(libelle, 0, ligne);
    }

    // Actionne un bouton ou une case comme la touche Entrée le ferait.
    void activer(ImGuiID ident) {
        // A fatal assertion leaves only this helper: the calling test is marked as failed but
        // carries on with its next line.
        ASSERT_NE(ident, 0u);
        ImGui::ActivateItemByID(ident);
        // Activation is queued for the next frame. The first frame carries out the action, the
        // second draws its outcome, so the recorded text already shows the new state.
        images(2);
    }
    // Tape un texte dans un champ (pris au clavier), Entrée pour finir si demandé.
    void saisir(ImGuiID ident, const char* caracteres, bool entree) {
        ASSERT_NE(ident, 0u);
        ImGui::ActivateItemByID(ident);
        // Must come after ActivateItemByID, which resets these flags. PreferInput opens the field
        // for typing, including numeric fields that would otherwise react as a slider or a button.
        ImGui::GetCurrentContext()->NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
        // The field has to be active before characters arrive, so one frame gives it the keyboard
        // and the next one consumes the text.
        image();
        ui.caracteres(caracteres);
        image();
        if (entree) {
            ui.touche(ImGuiKey_Enter);
            images(2);
        }
    }
    // Choisit une sorte de panne dans la liste d'une ligne.
    void choisir(int p, int indice) {
        // Opens the drop-down list of the row; its entries can only be activated once the popup
        // has been drawn.
        activer(id_ligne(p, "##panne"));
        // ImGui names combo popups after their nesting depth, so every first-level list has this
        // same name, whichever row opened it.
        ImGuiWindow* liste = ImGui::FindWindowByName("##Combo_00");
        ASSERT_NE(liste, nullptr);
        // A window stays known to ImGui after it closes, so finding it by name does not prove that
        // the list is open.
        ASSERT_TRUE(liste->Active || liste->WasActive);
        // The label is the entry's identifier. If the list does not offer this kind of fault,
        // nothing answers to it, no fault is set and the list stays open.
        ImGui::ActivateItemByID(liste->GetID(libelles_pannes[static_cast<std::size_t>(indice)]));
        images(2);
    }

    // Looks in the shared store rather than at the screen, and yields nullopt when the address has
    // no fault.
    std::optional<Panne> panne(TypeAdresse type, std::uint16_t adresse) {
        return app.pannes_partagees->avec([&](const PannesSimulees& p) { return chercher_panne(p, cle, type, adresse); });
    }

    // La couleur (220, 60, 60) a-t-elle servi dans la fenêtre ?
    bool rouge_present() const {
        // Compares the exact packed colour, opacity included. Only the window's own draw list is
        // read: a child window such as the grid zone has its own, so red inside the grid would not
        // count.
        const ImU32 rouge = IM_COL32(220, 60, 60, 255);
        for (const ImDrawVert& v : fenetre()->DrawList->VtxBuffer)
            if (v.col == rouge) return true;
        return false;
    }

    // Déverrouille par un premier mot de passe.
    void deverrouiller() {
        // Raises the flag directly, without going through the form or writing a password file. The
        // frames that follow draw the grid, whose identifiers the tests then need.
        app.enseignant_deverrouille = true;
        images(3);
    }
};

// Reads the bytes as they are, with no newline conversion. A file that cannot be opened gives an
// empty string.
std::string lire(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// --- Fonctions de la grille ---------------------------------------------------

TEST(GrillePannes, SortesOffertesSelonLeComposant) {
    BoutonCapteur bistable;
    bistable.comportement = Comportement::Bistable;
    struct Cas {
        const char* nom;
        WidgetSupervision w;
        std::vector<int> attendu;
    };
    // The numbers index libelles_pannes: 0 no fault, 1 frozen, 2 forced, 3 inverted bit, 4
    // inoperative command. Inversion needs a bit, so the bistable button loses 3 when moved to a
    // word; the monostable button accepts only 4. The order is compared too.
    const Cas cas[] = {
        {"bouton monostable", composant("b", TypeAdresse::BitM, 1, BoutonCapteur{}), {0, 4}},
        {"voyant %M", composant("v", TypeAdresse::BitM, 5, VoyantTor{}), {0, 1, 2, 3}},
        {"cadre %MW", composant("c", TypeAdresse::MotMW, 10, CadreTexte{}), {0, 1, 2}},
        {"consigne %MW", composant("s", TypeAdresse::MotMW, 30, Consigne{}), {0, 1, 2, 4}},
        {"bouton bistable %M", composant("b", TypeAdresse::BitM, 2, bistable), {0, 1, 2, 3, 4}},
        {"bouton bistable %MW", composant("b", TypeAdresse::MotMW, 2, bistable), {0, 1, 2, 4}},
    };
    for (const Cas& c : cas) EXPECT_EQ(options_type_panne(c.w), c.attendu) << c.nom;
}

TEST(GrillePannes, UneLigneParAdresseEtTextesDesColonnes) {
    Machine m = four();
    m.widgets.push_back(composant("Temperature bits", TypeAdresse::BitM, 10, VoyantTor{}));  // %M10 ≠ %MW10
    // Six components give five rows: position 1 repeats the %MW10 of position 0, while position 5
    // keeps its row because %M10 and %MW10 are different addresses despite the same number.
    EXPECT_EQ(lignes_pannes(m.widgets), (std::vector<std::size_t>{0, 2, 3, 4, 5}));

    WidgetSupervision mot_double = composant("Debit", TypeAdresse::MotMW, 40, CadreTexte{});
    mot_double.format = FormatMot::Flottant;
    WidgetSupervision bouton_mot = composant("Bouton", TypeAdresse::MotMW, 41, BoutonCapteur{});
    bouton_mot.format = FormatMot::bit(3);
    WidgetSupervision avec_point = composant("Entree", TypeAdresse::BitM, 7, VoyantTor{});
    avec_point.es = "%I0.2";
    EXPECT_EQ(texte_adresse_panne(mot_double), "%MF40");
    // The bit chosen inside the word does not appear: the address shown is that of the whole word.
    EXPECT_EQ(texte_adresse_panne(bouton_mot), "%MW41");
    EXPECT_EQ(texte_adresse_panne(avec_point), "%I0.2 (%M7)");

    EXPECT_EQ(texte_valeur_panne(m.widgets[0]), "247.5 °C");  // valeur mise à l'échelle et unité
    WidgetSupervision sans_valeur = composant("c", TypeAdresse::MotMW, 1, CadreTexte{});
    sans_valeur.valeur_brute = 12;
    EXPECT_EQ(texte_valeur_panne(sans_valeur), "12 ");  // la valeur brute, le blanc même sans unité
    m.widgets[3].valeur_brute = 1;
    // The dash replaces the value even though a raw value of 1 is present.
    EXPECT_EQ(texte_valeur_panne(m.widgets[3]), "—");  // bouton monostable
    m.widgets[2].valeur_brute = 1;
    EXPECT_EQ(texte_valeur_panne(m.widgets[2]), "1");
}

TEST(GrillePannes, IndiceDeLaPanne) {
    // Only the kind of fault varies here; the other fields are fillers. The index must not depend
    // on the value carried: a frozen value gives 1 whether it has been captured or not.
    const auto avec = [](TypePanne etat) { return std::optional<Panne>(Panne{std::move(etat), {}, 0, TypeAdresse::BitM}); };
    EXPECT_EQ(indice_panne(std::nullopt), 0);
    EXPECT_EQ(indice_panne(avec(ValeurFigee{})), 1);
    EXPECT_EQ(indice_panne(avec(ValeurFigee{7})), 1);
    EXPECT_EQ(indice_panne(avec(ValeurForcee{3})), 2);
    EXPECT_EQ(indice_panne(avec(BitInverse{})), 3);
    EXPECT_EQ(indice_panne(avec(CommandeInoperante{})), 4);
}

// --- Mot de passe par la fenêtre ---------------------------------------------------

TEST(FenetreEnseignant, PremierChoixRefusPuisEnregistrementParEntree) {
    // The temporary folder holds no password file yet, so the form asks for a choice with
    // confirmation.
    BancEnseignant b;
    b.images(3);
    EXPECT_TRUE(b.affiche("Choisissez le mot de passe enseignant (il protège les pannes simulées) :"));
    EXPECT_TRUE(b.affiche("Confirmation :"));
    EXPECT_TRUE(b.affiche("Enregistrer"));

    // Deux saisies différentes, dans des champs masqués.
    b.saisir(b.id("##mot_de_passe"), "abcd", false);
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // The field keeps the keyboard because saisir() did not send Enter, which lets its flags be
    // read from ImGui's editing state.
    EXPECT_EQ(g.InputTextState.ID, b.id("##mot_de_passe"));
    EXPECT_NE(g.InputTextState.Flags & ImGuiInputTextFlags_Password, 0);
    b.saisir(b.id("##confirmation"), "abce", false);
    EXPECT_EQ(g.InputTextState.ID, b.id("##confirmation"));
    EXPECT_NE(g.InputTextState.Flags & ImGuiInputTextFlags_Password, 0);
    b.activer(b.id("Enregistrer"));
    EXPECT_EQ(b.app.message_enseignant, "Les deux saisies sont différentes");
    // Both entries are emptied after a refusal, so the next attempt starts from blank fields
    // instead of adding to the rejected text.
    EXPECT_TRUE(b.app.mot_de_passe_saisi.empty());
    EXPECT_TRUE(b.app.confirmation_saisie.empty());
    EXPECT_TRUE(b.rouge_present());
    EXPECT_FALSE(fs::exists(b.fichier()));

    // Trop court, validé par Entrée dans la confirmation.
    b.saisir(b.id("##mot_de_passe"), "abc", false);
    b.saisir(b.id("##confirmation"), "abc", true);
    EXPECT_EQ(b.app.message_enseignant, "Le mot de passe doit comporter au moins 4 caractères");
    EXPECT_TRUE(b.app.mot_de_passe_saisi.empty());
    EXPECT_TRUE(b.app.confirmation_saisie.empty());
    EXPECT_FALSE(b.app.enseignant_deverrouille);
    EXPECT_FALSE(fs::exists(b.fichier()));

    // Accepté : l'espace s'ouvre, le message part, l'empreinte est écrite.
    b.saisir(b.id("##mot_de_passe"), "été!", false);
    b.saisir(b.id("##confirmation"), "été!", true);
    EXPECT_TRUE(b.app.enseignant_deverrouille);
    EXPECT_FALSE(b.app.message_enseignant.has_value());
    EXPECT_TRUE(b.app.mot_de_passe_saisi.empty());
    EXPECT_EQ(lire(b.fichier()), empreinte_mot_de_passe("été!"));
    b.image();
    // The address appears without the blanks that surround it in four().
    EXPECT_TRUE(b.affiche("Système : Four  (127.0.0.1:1502)"));
}

TEST(FenetreEnseignant, DeverrouillageRefuseAvecLeMauvaisMotPuisAccepte) {
    BancEnseignant b;
    // Written before the first frame, so the window finds an existing file and asks for one
    // password instead of offering a first choice.
    ASSERT_TRUE(definir_mot_de_passe("secret1", *b.env).ok());
    b.images(3);
    EXPECT_TRUE(b.affiche("Mot de passe enseignant :"));
    EXPECT_FALSE(b.affiche("Confirmation :"));
    EXPECT_FALSE(b.affiche("Choisissez"));

    b.saisir(b.id("##mot_de_passe"), "secret2", true);
    EXPECT_FALSE(b.app.enseignant_deverrouille);
    EXPECT_EQ(b.app.message_enseignant, "Mot de passe incorrect");
    EXPECT_TRUE(b.affiche("Mot de passe incorrect"));
    EXPECT_TRUE(b.rouge_present());
    EXPECT_TRUE(b.app.mot_de_passe_saisi.empty());
    EXPECT_FALSE(b.affiche("secret"));  // jamais écrit en clair

    b.saisir(b.id("##mot_de_passe"), "secret1", false);
    b.activer(b.id("🔓 Déverrouiller"));
    EXPECT_TRUE(b.app.enseignant_deverrouille);
    EXPECT_FALSE(b.app.message_enseignant.has_value());
    EXPECT_FALSE(b.rouge_present());
    EXPECT_TRUE(b.app.mot_de_passe_saisi.empty());
    // Le fichier n'a pas bougé.
    EXPECT_EQ(lire(b.fichier()), empreinte_mot_de_passe("secret1"));

    // ImGui ne garde plus de copie du mot tapé.
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // ImGui keeps its editing buffers after a field loses the keyboard, so emptying the
    // application's own string is not enough. Data is null as long as a buffer has never been
    // allocated.
    const std::string reste_a(g.InputTextState.TextA.Data ? g.InputTextState.TextA.Data : "");
    const std::string quitte(g.InputTextDeactivatedState.TextA.Data ? g.InputTextDeactivatedState.TextA.Data : "");
    EXPECT_EQ(reste_a.find("secret"), std::string::npos);
    EXPECT_EQ(quitte.find("secret"), std::string::npos);
    // The wide-character copy is searched for the first letter of the password over its whole
    // allocated size, beyond the end of the text too.
    for (int i = 0; i < g.InputTextState.TextW.Size; ++i) EXPECT_NE(g.InputTextState.TextW[i], ImWchar('s'));
}

TEST(FenetreEnseignant, UnFichierVideRefuseToutMotDePasse) {
    BancEnseignant b;
    // The file exists but is empty, so the window asks for the password rather than a first
    // choice, and even an empty entry must not match it.
    fs::create_directories(b.fichier().parent_path());
    std::ofstream(b.fichier()).close();
    b.images(3);
    EXPECT_TRUE(b.affiche("Mot de passe enseignant :"));
    b.saisir(b.id("##mot_de_passe"), "", false);
    b.activer(b.id("🔓 Déverrouiller"));
    EXPECT_EQ(b.app.message_enseignant, "Mot de passe incorrect");
    EXPECT_FALSE(b.app.enseignant_deverrouille);
}

// --- Espace déverrouillé -------------------------------------------------------------

TEST(FenetreEnseignant, ChaquePanneSePoseEtSeRetireParLaGrille) {
    struct Cas {
        int ligne;
        TypeAdresse type;
        std::uint16_t adresse;
        int indice;
        TypePanne attendu;
    };
    // A new forced value starts at 0 for a word and at 1 for a bit. A frozen value starts without
    // any captured value.
    const Cas cas[] = {
        {0, TypeAdresse::MotMW, 10, 1, ValeurFigee{}},
        {0, TypeAdresse::MotMW, 10, 2, ValeurForcee{0}},
        {2, TypeAdresse::BitM, 5, 2, ValeurForcee{1}},
        {2, TypeAdresse::BitM, 5, 3, BitInverse{}},
        {3, TypeAdresse::BitM, 20, 4, CommandeInoperante{}},
        {4, TypeAdresse::MotMW, 30, 4, CommandeInoperante{}},
    };
    BancEnseignant b;
    b.deverrouiller();
    for (const Cas& c : cas) {
        SCOPED_TRACE(libelles_pannes[static_cast<std::size_t>(c.indice)] + std::string(" ligne ") +
                     std::to_string(c.ligne));
        // Row and kind become the minutes and seconds, so each case has its own time: row 2 with
        // kind 3 gives 10:02:03. A date left over from an earlier case cannot pass the check.
        b.horloge->regler_locale(a_l_heure(10, c.ligne, c.indice));
        b.choisir(c.ligne, c.indice);
        const auto p = b.panne(c.type, c.adresse);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->etat, c.attendu);
        EXPECT_EQ(p->depuis, a_l_heure(10, c.ligne, c.indice));
        EXPECT_TRUE(b.affiche(formater_date(p->depuis, "%H:%M:%S")));
        EXPECT_TRUE(b.affiche(libelles_pannes[static_cast<std::size_t>(c.indice)]));

        // Choosing entry 0 removes the fault, which also leaves the shared bench free of faults
        // for the next case.
        b.choisir(c.ligne, 0);
        EXPECT_FALSE(b.panne(c.type, c.adresse).has_value());
    }
    // Le second composant du mot %MW10 n'a pas de ligne à lui.
    EXPECT_TRUE(b.affiche("Temperature"));
    EXPECT_FALSE(b.affiche("Copie temperature"));
}

TEST(FenetreEnseignant, LaListeNOffreQueLesSortesDuComposant) {
    BancEnseignant b;
    b.deverrouiller();
    // Une sorte que la liste n'offre pas ne peut pas être choisie.
    b.choisir(3, 2);  // bouton monostable : pas de valeur forcée
    EXPECT_FALSE(b.panne(TypeAdresse::BitM, 20).has_value());
    // The list is still open since nothing was chosen; it has to be closed before another row
    // opens its own under the same popup name.
    b.ui.touche(ImGuiKey_Escape);
    b.images(2);
    b.choisir(0, 3);  // cadre sur un mot : pas de bit inversé
    EXPECT_FALSE(b.panne(TypeAdresse::MotMW, 10).has_value());
    b.ui.touche(ImGuiKey_Escape);
    b.images(2);
    // Shows that choisir() does set an inverted bit where it is offered, so the two absences above
    // come from the lists and not from the helper.
    b.choisir(2, 3);  // voyant sur un bit : oui
    EXPECT_TRUE(b.panne(TypeAdresse::BitM, 5).has_value());
}

TEST(FenetreEnseignant, ValeurForceeModifieeDansLaGrille) {
    BancEnseignant b;
    b.deverrouiller();
    // Un mot : la valeur brute tapée dans le champ, datée du changement.
    b.choisir(0, 2);
    // The clock moves between setting the fault and editing it: 11:00:00 can only come from the
    // edit, as the fault was set at 09:30:15.
    b.horloge->regler_locale(a_l_heure(11, 0, 0));
    b.saisir(b.id_ligne(0, "##valeur"), "1234", true);
    auto p = b.panne(TypeAdresse::MotMW, 10);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->etat, TypePanne(ValeurForcee{1234}));
    EXPECT_EQ(p->depuis, a_l_heure(11, 0, 0));

    // Un bit : la case « 1 », cochée au départ, décochée puis recochée.
    b.choisir(2, 2);
    EXPECT_EQ(b.panne(TypeAdresse::BitM, 5)->etat, TypePanne(ValeurForcee{1}));
    // The box's visible label "1" is also its identifier within the row.
    b.activer(b.id_ligne(2, "1"));
    EXPECT_EQ(b.panne(TypeAdresse::BitM, 5)->etat, TypePanne(ValeurForcee{0}));
    b.activer(b.id_ligne(2, "1"));
    EXPECT_EQ(b.panne(TypeAdresse::BitM, 5)->etat, TypePanne(ValeurForcee{1}));
}

// Le mot forcé tapé : « 4321,0 » est 4321 ; ce qui n'est pas un entier de 0
// à 65535 laisse la panne telle quelle au lieu d'en forcer un autre.
TEST(FenetreEnseignant, ValeurForceeTapeeLueOuRefusee) {
    BancEnseignant b;
    b.deverrouiller();
    b.choisir(0, 2);
    b.saisir(b.id_ligne(0, "##valeur"), "1234", true);
    struct Cas {
        const char* tape;
        std::uint16_t attendu;
    };
    const Cas cas[] = {
        {"12,5", 1234}, {"70000", 1234}, {"1 000", 1234}, {"abc", 1234}, {"-1", 1234}, {"4321,0", 4321}, {"+7", 7},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.tape);
        b.saisir(b.id_ligne(0, "##valeur"), c.tape, true);
        EXPECT_EQ(b.panne(TypeAdresse::MotMW, 10)->etat, TypePanne(ValeurForcee{c.attendu}));
    }
}

TEST(FenetreEnseignant, ValeurFigeeMontreeUneFoisCapturee) {
    BancEnseignant b;
    b.deverrouiller();
    b.choisir(0, 1);
    // Nothing has been read since the choice, so there is no value to show yet.
    EXPECT_FALSE(b.affiche("figée à"));
    // La tâche de communication capture la valeur à la lecture suivante.
    b.app.pannes_partagees->avec([](PannesSimulees& p) { (void)mot_impose(p, cle, 10, 2475); });
    b.image();
    EXPECT_TRUE(b.affiche("figée à 2475"));
}

TEST(FenetreEnseignant, CoupureDeLaCommunicationParLaCase) {
    BancEnseignant b;
    b.deverrouiller();
    // Establishes that the unlocked window has no red of its own, so the red seen later comes from
    // the cut.
    EXPECT_FALSE(b.rouge_present());
    b.activer(b.id("✂ Couper la communication"));
    auto depuis = b.app.pannes_partagees->avec([](PannesSimulees& p) { return coupure_depuis(p, cle); });
    ASSERT_TRUE(depuis.has_value());
    EXPECT_EQ(*depuis, a_l_heure(9, 30, 15));
    EXPECT_TRUE(b.affiche("depuis 09:30:15"));
    EXPECT_TRUE(b.rouge_present());
    // The cut counts as a fault in the footer, although no row of the grid carries one.
    EXPECT_TRUE(b.affiche("1 panne(s) active(s) sur ce système"));

    b.activer(b.id("✂ Couper la communication"));
    depuis = b.app.pannes_partagees->avec([](PannesSimulees& p) { return coupure_depuis(p, cle); });
    EXPECT_FALSE(depuis.has_value());
    EXPECT_FALSE(b.affiche("depuis"));
}

TEST(FenetreEnseignant, ToutRetablirNeTouchePasAuxAutresSystemes) {
    BancEnseignant b;
    // Planted under another key before the first frame. The footer must ignore it, and the reset
    // must leave it in place.
    b.app.pannes_partagees->avec([](PannesSimulees& p) {
        definir_panne(p, "10.0.0.9:502", TypeAdresse::BitM, 1, BitInverse{});
    });
    b.deverrouiller();
    EXPECT_TRUE(b.affiche("0 panne(s) active(s) sur ce système"));
    b.activer(b.id("🔧 Tout rétablir"));  // sans panne : désactivé
    EXPECT_EQ(b.app.pannes_partagees->copie().par_systeme.count("10.0.0.9:502"), 1u);

    b.choisir(0, 2);
    b.choisir(2, 3);
    b.activer(b.id("✂ Couper la communication"));
    // One forced word, one inverted bit and the cut make three.
    EXPECT_TRUE(b.affiche("3 panne(s) active(s) sur ce système"));
    b.activer(b.id("🔧 Tout rétablir"));
    const PannesSimulees apres = b.app.pannes_partagees->copie();
    EXPECT_EQ(compter_pannes(apres, cle), 0u);
    EXPECT_FALSE(coupure_depuis(apres, cle).has_value());
    EXPECT_EQ(compter_pannes(apres, "10.0.0.9:502"), 1u);
    EXPECT_TRUE(b.affiche("0 panne(s) active(s) sur ce système"));
}

TEST(FenetreEnseignant, VerrouillerFermeLaFenetreEtGardeLesPannes) {
    BancEnseignant b;
    b.deverrouiller();
    // Leaves a fault on %M20, to prove that locking hides the space without clearing the store.
    b.choisir(3, 4);
    b.activer(b.id("🔒 Verrouiller"));
    EXPECT_FALSE(b.app.enseignant_deverrouille);
    EXPECT_FALSE(b.app.afficher_enseignant);
    EXPECT_TRUE(b.panne(TypeAdresse::BitM, 20).has_value());
}

TEST(FenetreEnseignant, LaGrilleDefileAuDelaDe380Points) {
    BancEnseignant b;
    b.app.projet_partage->avec([](Projet& p) {
        // Addresses 100 to 139 clash with none of those in four(), so each of the forty components
        // gets its own row.
        for (std::uint16_t i = 0; i < 40; ++i)
            p[0].widgets.push_back(composant("Voyant " + std::to_string(i), TypeAdresse::BitM, 100 + i, VoyantTor{}));
    });
    b.deverrouiller();
    ImGuiWindow* zone = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (w->ParentWindow == b.fenetre() && std::string(w->Name).find("zone_pannes") != std::string::npos) zone = w;
    // ImGui derives the scroll range from the content measured on an earlier frame; the three
    // frames drawn by deverrouiller() make it usable here.
    ASSERT_NE(zone, nullptr);
    EXPECT_LE(zone->Size.y, 380.0f);
    EXPECT_GT(zone->ScrollMax.y, 0.0f);
    // Le pied reste sous la zone, visible.
    EXPECT_TRUE(b.affiche("0 panne(s) active(s) sur ce système"));
}

TEST(FenetreEnseignant, SansSystemeRienQueLeTexte) {
    BancEnseignant b;
    // Empties the project before the first frame, so the window never has a system to select.
    b.app.projet_partage->avec([](Projet& p) { p.clear(); });
    b.deverrouiller();
    EXPECT_TRUE(b.affiche("Aucun système."));
    EXPECT_FALSE(b.affiche("Système :"));
    EXPECT_FALSE(b.affiche("panne(s) active(s)"));
}

// --- Dans l'application entière --------------------------------------------------------

// La zone de la grille de la fenêtre enseignant a-t-elle été dessinée à la dernière image ?
bool grille_dessinee() {
    ImGuiWindow* fenetre = ImGui::FindWindowByName(titre);
    // ImGui keeps windows in its list once they are no longer drawn. Active tells whether the last
    // frame drew them, and it must hold for the child zone too, since the form and the grid share
    // the same parent window.
    if (fenetre == nullptr || !fenetre->Active) return false;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (w->ParentWindow == fenetre && w->Active && std::string(w->Name).find("zone_pannes") != std::string::npos)
            return true;
    return false;
}

TEST(FenetreEnseignant, FermerGardeLEspaceOuvertVerrouillerLeReferme) {
    // Here the frames go through mettre_a_jour of the whole application, so opening, closing and
    // locking are checked on the real window and not on the bench's substitute.
    essais::Coquille c;
    ApplicationSupervision& app = c.demarrer();
    // Must precede the display of the window, so that the form asks for this password.
    ASSERT_TRUE(definir_mot_de_passe("secret1", *c.environnement).ok());
    app.projet_partage->avec([](Projet& p) { p = Projet{four()}; });
    app.chemin_projet = c.dossier / "essai.qzt";
    app.afficher_enseignant = true;
    c.images(3);
    ASSERT_NE(ImGui::FindWindowByName(titre), nullptr);
    EXPECT_FALSE(grille_dessinee());

    ImGui::ActivateItemByID(ImGui::FindWindowByName(titre)->GetID("##mot_de_passe"));
    // Same sequence as BancEnseignant::saisir, with the flag set after the activation that resets
    // it.
    ImGui::GetCurrentContext()->NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
    c.image();
    c.ui.caracteres("secret1");
    c.image();
    c.ui.touche(ImGuiKey_Enter);
    c.images(2);
    ASSERT_TRUE(app.enseignant_deverrouille);
    EXPECT_TRUE(grille_dessinee());
    // La fenêtre a pris la hauteur du formulaire : l'enseignant l'agrandit.
    ImGui::SetWindowSize(titre, ImVec2(760.0f, 480.0f));

    // La croix ferme la fenêtre sans reverrouiller l'espace.
    ImVec2 croix;
    // The position of the cross is taken inside the frame, after the window has been drawn at the
    // size just given; a position measured earlier would make the click miss.
    c.ui.image([&] {
        app.mettre_a_jour(c.ui.fenetre());
        croix = essais::centre_fermeture(titre);
    });
    c.cliquer(croix);
    EXPECT_FALSE(app.afficher_enseignant);
    // Closing hides the window only: reopening it below leads straight to the grid, without a
    // password.
    EXPECT_TRUE(app.enseignant_deverrouille);
    app.afficher_enseignant = true;
    c.images(2);
    EXPECT_TRUE(grille_dessinee());

    // « 🔒 Verrouiller » ferme et verrouille : la fenêtre suivante demande le mot.
    ImGui::ActivateItemByID(ImGui::FindWindowByName(titre)->GetID("🔒 Verrouiller"));
    c.images(2);
    EXPECT_FALSE(app.afficher_enseignant);
    EXPECT_FALSE(app.enseignant_deverrouille);
    app.afficher_enseignant = true;
    c.images(2);
    // The window is shown again but without its grid, since locking brought back the password
    // form.
    EXPECT_FALSE(grille_dessinee());
}

}  // namespace
}  // namespace sirvane
