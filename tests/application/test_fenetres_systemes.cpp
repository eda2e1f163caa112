// Essais des fenêtres d'import et de suppression d'un système, sur
// l'application entière : projet réel dans un dossier temporaire, choix,
// annulation, suppression, enregistrement et instantané d'annulation.
#include <gtest/gtest.h>

#include <filesystem>

#include "application/fenetres/fenetres.hpp"
#include "application/mod/libelles.hpp"
#include "application/test_coquille_outils.hpp"
#include "modele/json.hpp"

namespace sirvane {
namespace {

namespace fs = std::filesystem;
using essais::Coquille;

// Only the name and the address are set; the other fields keep Machine's defaults. Names may
// repeat within a test, so a distinct address is what tells two machines of the same name apart.
Machine systeme(std::string nom, std::string ip = "127.0.0.1") {
    Machine m;
    m.nom = std::move(nom);
    m.ip = std::move(ip);
    return m;
}

// Keeps the project's order and its duplicates, so one comparison checks content, count and
// position at once.
std::vector<std::string> noms(const Projet& p) {
    std::vector<std::string> n;
    for (const Machine& m : p) n.push_back(m.nom);
    return n;
}

// Une application sur un projet enregistré, et le contenu d'une des deux
// fenêtres dessiné dans une fenêtre « Essai ».
struct BancSystemes {
    // Members are initialised in the order they are declared: the shell first, then the
    // application it starts, then a path inside its folder. Moving `c` below the other two would
    // make them use a shell that is not built yet.
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    fs::path chemin = c.dossier / "usine.qzt";
    // Overwritten at each image drawn by `import()`, so a test reads the answer of the last image
    // only.
    ReponseImportSysteme reponse;

    // The file is written before it is opened, so the application loads an existing project. Tests
    // that compare the history take their starting count after this constructor.
    explicit BancSystemes(const Projet& projet) {
        essais::ecrire_fichier(chemin, ecrire_projet(projet));
        app.ouvrir_ou_creer_projet(chemin);
    }

    Projet projet() { return app.projet_partage->copie(); }
    Projet projet_enregistre() {
        // Without this wait, the file read below could still be the one from before the change
        // under test.
        app.attendre_enregistrement();
        auto lu = lire_liste_machines(essais::lire_fichier(chemin));
        EXPECT_TRUE(lu.ok());
        // An unreadable file gives an empty project instead of reading a missing value. A test
        // that expects an empty project still fails then, because of the check just above.
        return lu.ok() ? lu.valeur() : Projet{};
    }

    // The closure keeps a pointer to the bench, so it must not outlive it.
    std::function<void()> import() {
        return [this] {
            ImGui::Begin("Essai", nullptr, ImGuiWindowFlags_NoSavedSettings);
            reponse = fenetre_import_systeme(c.ui.fenetre(), app.systemes_a_importer);
            ImGui::End();
            // Applied after the window is closed but within the same image: the list is not
            // emptied while its buttons are being drawn, and one image is enough for a click to
            // reach the project.
            appliquer_reponse_import(app, reponse);
        };
    }
    std::function<void()> suppression() {
        return [this] {
            ImGui::Begin("Essai", nullptr, ImGuiWindowFlags_NoSavedSettings);
            // This window receives the application itself and acts on it directly, so there is no
            // answer to carry over as for the import.
            fenetre_suppression_systeme(c.ui.fenetre(), app);
            ImGui::End();
        };
    }
    // Valid only once « Essai » has been drawn, since the window is not found before that.
    ImGuiID id(const char* libelle) { return ImGui::FindWindowByName("Essai")->GetID(libelle); }
    ImGuiID id_indice(int i, const std::string& libelle) {
        // Rebuilds the ID of a button drawn under a numbered level: the window's ID seeds the hash
        // of the row number, which in turn seeds the hash of the label. For row 1 the chain is
        // window, 1, label.
        return ImGui::GetIDWithSeed(libelle.c_str(), nullptr, ImGui::GetIDWithSeed(i, ImGui::FindWindowByName("Essai")->ID));
    }
    // Un clic sur l'élément `id` (calculé pendant que la fenêtre existe).
    void activer(const std::function<void()>& dessin, const std::function<ImGuiID()>& id) {
        // The window has to exist before `id` can be called, which is why `id` is a function and
        // not a value. The activation is only queued by ImGui and takes effect at the next image,
        // hence the third one.
        c.ui.images(2, dessin);
        ImGui::ActivateItemByID(id());
        c.ui.image(dessin);
    }
};

// Des noms avec « ## » et « ### » : chaque bouton montre le nom entier et
// choisit son propre système.
TEST(ImportSysteme, UnNomAvecDesDiesesSeMontreEntier) {
    BancSystemes b({systeme("Four")});
    // In an ImGui label, the text from « ## » on is hidden, and « ### » also restarts the ID. A
    // lone « # » is ordinary text. Each name covers one of these cases.
    b.app.systemes_a_importer = {systeme("Tapis ## 1"), systeme("Tapis ###2"), systeme("#")};
    std::string texte;
    const auto dessin = [&] {
        ImGui::Begin("Essai", nullptr, ImGuiWindowFlags_NoSavedSettings);
        // ImGui copies the text it renders into its log buffer, which shows what the user sees and
        // not the label passed in. The buffer has to be read before `LogFinish`, which empties it.
        ImGui::LogToBuffer();
        // The answer is kept but not applied here, so the list is still whole for the click
        // further down.
        b.reponse = fenetre_import_systeme(b.c.ui.fenetre(), b.app.systemes_a_importer);
        texte = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
    };
    b.c.ui.images(2, dessin);
    // ImGui's log ends its lines with CR LF on Windows; removing the CR gives the same text on
    // each platform.
    std::erase(texte, '\r');
    for (const char* attendu : {"➕  Tapis ## 1", "➕  Tapis ###2", "➕  #"})
        EXPECT_NE(texte.find(attendu), std::string::npos) << attendu << "\n" << texte;

    // The visible part is left empty on purpose: the row and the « systeme » suffix are enough to
    // find the button, whatever the name contains.
    b.activer(b.import(), [&] { return b.id_indice(1, libelle_entier("", "systeme")); });
    EXPECT_EQ(noms(b.projet()), (std::vector<std::string>{"Four", "Tapis ###2"}));
}

TEST(ImportSysteme, ChoisirUnSystemeLAjouteEnFinEtValide) {
    BancSystemes b({systeme("Four"), systeme("Presse")});
    // Set so that the check after the choice can show that the selection is cleared.
    b.app.selection = 0;
    const std::size_t instantanes = b.app.historique.instantanes().size();
    // Trois systèmes offerts, dont un qui porte le nom d'un système existant.
    b.app.systemes_a_importer = {systeme("Four", "10.0.0.1"), systeme("Tapis", "127.0.0.2"), systeme("Robot")};

    b.c.ui.images(2, b.import());
    EXPECT_EQ(b.reponse.genre, ReponseImportSysteme::Genre::Rien);
    EXPECT_EQ(b.app.systemes_a_importer.size(), 3u);  // pas de réponse : rien ne change

    // The label is built from the list while it is still full: the ID is computed before the image
    // that handles the click and empties the list.
    b.activer(b.import(), [&] { return b.id_indice(1, libelle_entier(libelle_systeme_a_importer(b.app.systemes_a_importer[1]), "systeme")); });
    EXPECT_EQ(b.reponse, (ReponseImportSysteme{ReponseImportSysteme::Genre::Choix, 1}));
    EXPECT_EQ(noms(b.projet()), (std::vector<std::string>{"Four", "Presse", "Tapis"}));
    EXPECT_EQ(b.projet().back().ip, "127.0.0.2");
    // Two systems were present at indices 0 and 1, so the one added at the end is at index 2.
    EXPECT_EQ(b.app.systeme_courant, 2u);
    EXPECT_FALSE(b.app.selection);
    EXPECT_TRUE(b.app.systemes_a_importer.empty());  // les autres sont oubliés
    EXPECT_EQ(noms(b.projet_enregistre()), noms(b.projet()));
    EXPECT_EQ(b.app.historique.instantanes().size(), instantanes + 1);

    // Le même nom qu'un système existant : les deux coexistent.
    b.app.systemes_a_importer = {systeme("Four", "10.0.0.1"), systeme("Robot")};
    b.activer(b.import(), [&] { return b.id_indice(0, libelle_entier("➕  Four", "systeme")); });
    EXPECT_EQ(noms(b.projet()), (std::vector<std::string>{"Four", "Presse", "Tapis", "Four"}));
    // The address shows that the last « Four » is the imported one and not a copy of the first.
    EXPECT_EQ(b.projet().back().ip, "10.0.0.1");
    EXPECT_EQ(b.app.systeme_courant, 3u);
}

TEST(ImportSysteme, AnnulerVideLaListeSansToucherAuProjet) {
    BancSystemes b({systeme("Four")});
    const std::string avant = essais::lire_fichier(b.chemin);
    const std::size_t instantanes = b.app.historique.instantanes().size();
    b.app.systemes_a_importer = {systeme("Tapis"), systeme("Robot")};
    // The cancel button sits directly in the window, outside the numbered rows, so its ID has no
    // row level.
    b.activer(b.import(), [&] { return b.id(texte_annuler); });
    EXPECT_EQ(b.reponse.genre, ReponseImportSysteme::Genre::Annuler);
    EXPECT_TRUE(b.app.systemes_a_importer.empty());
    EXPECT_EQ(noms(b.projet()), (std::vector<std::string>{"Four"}));
    // Waits here too: a save started by mistake would otherwise finish after the comparison and go
    // unnoticed.
    b.app.attendre_enregistrement();
    EXPECT_EQ(essais::lire_fichier(b.chemin), avant);
    EXPECT_EQ(b.app.historique.instantanes().size(), instantanes);
}

TEST(SuppressionSysteme, OuiSupprimeLeSystemeCourantEtLePremierDevientCourant) {
    Machine presse = systeme("Presse");
    presse.image_fond = "images/presse.png";
    BancSystemes b({systeme("Four"), presse, systeme("Tapis")});
    fs::create_directories(b.c.dossier / "images");
    essais::ecrire_fichier(b.c.dossier / "images" / "presse.png", "image");
    // The middle system is chosen because index 1 would still be valid after the deletion, but
    // would mean « Tapis ». The expected 0 thus proves a real reset.
    b.app.systeme_courant = 1;
    b.app.selection = 0;
    b.app.confirmer_suppression_systeme = true;
    b.app.journal_alarmes_partage->avec([](JournalAlarmes& j) {
        j.entrees.push_back(EntreeJournal{"Presse", "w:0:voyant", "m", {}, std::nullopt, std::nullopt});
    });

    b.activer(b.suppression(), [&] { return b.id(texte_oui_supprimer); });
    EXPECT_EQ(noms(b.projet()), (std::vector<std::string>{"Four", "Tapis"}));
    EXPECT_EQ(b.app.systeme_courant, 0u);
    EXPECT_FALSE(b.app.selection);
    EXPECT_FALSE(b.app.confirmer_suppression_systeme);
    EXPECT_EQ(noms(b.projet_enregistre()), noms(b.projet()));
    // Le journal et l'image sur le disque restent.
    EXPECT_EQ(b.app.journal_alarmes_partage->copie().entrees.size(), 1u);
    EXPECT_TRUE(fs::exists(b.c.dossier / "images" / "presse.png"));

    // Un instantané de plus : celui d'avant garde les trois systèmes.
    const auto& instantanes = b.app.historique.instantanes();
    // One snapshot comes from opening the project and one from the deletion. Stopping here on
    // another count protects the access to the first element below.
    ASSERT_EQ(instantanes.size(), 2u);
    EXPECT_EQ(b.app.historique.position(), 1u);
    // A snapshot is read with the same function as the project file.
    auto avant = lire_liste_machines(instantanes[0]);
    ASSERT_TRUE(avant.ok());
    EXPECT_EQ(noms(avant.valeur()), (std::vector<std::string>{"Four", "Presse", "Tapis"}));
}

TEST(SuppressionSysteme, LeSeulSystemePuisLeProjetVide) {
    BancSystemes b({systeme("Four")});
    b.app.confirmer_suppression_systeme = true;
    b.activer(b.suppression(), [&] { return b.id(texte_oui_supprimer); });
    EXPECT_TRUE(b.projet().empty());
    EXPECT_TRUE(b.projet_enregistre().empty());
    EXPECT_FALSE(b.app.confirmer_suppression_systeme);

    // Sans système : rien n'est retiré, le projet inchangé est enregistré et la fenêtre se ferme.
    fs::remove(b.chemin);
    b.app.confirmer_suppression_systeme = true;
    b.activer(b.suppression(), [&] { return b.id(texte_oui_supprimer); });
    b.app.attendre_enregistrement();
    EXPECT_TRUE(fs::exists(b.chemin));
    EXPECT_TRUE(b.projet_enregistre().empty());
    EXPECT_FALSE(b.app.confirmer_suppression_systeme);
}

TEST(SuppressionSysteme, AnnulerFermeSansRienChanger) {
    BancSystemes b({systeme("Four"), systeme("Presse")});
    const std::string avant = essais::lire_fichier(b.chemin);
    // Neither this index nor the selection below matches what a deletion leaves (0 and nothing),
    // so finding both unchanged shows that nothing ran.
    b.app.systeme_courant = 1;
    b.app.selection = 0;
    b.app.confirmer_suppression_systeme = true;
    b.activer(b.suppression(), [&] { return b.id(texte_annuler); });
    EXPECT_FALSE(b.app.confirmer_suppression_systeme);
    EXPECT_EQ(noms(b.projet()), (std::vector<std::string>{"Four", "Presse"}));
    EXPECT_EQ(b.app.systeme_courant, 1u);
    EXPECT_EQ(b.app.selection, 0u);
    b.app.attendre_enregistrement();
    EXPECT_EQ(essais::lire_fichier(b.chemin), avant);
}

// Par la mise à jour de chaque image : la fenêtre d'import s'ouvre seule, le
// choix ajoute le système ; la confirmation supprime le système courant.
TEST(ImportSysteme, ParLaMiseAJourDeChaqueImage) {
    BancSystemes b({systeme("Four")});
    b.app.systemes_a_importer = {systeme("Tapis"), systeme("Robot")};
    // These images run the whole application and not the bench's closures, so the window has to
    // open by itself from the filled list.
    b.c.images(2);
    ImGuiWindow* w = ImGui::FindWindowByName("📥 Choisir le système à importer");
    ASSERT_NE(w, nullptr);
    // `id_indice` only looks in « Essai », so the same chain is rebuilt from the real window: its
    // ID, row 1, then the label.
    ImGui::ActivateItemByID(ImGui::GetIDWithSeed(libelle_entier("➕  Robot", "systeme").c_str(), nullptr, ImGui::GetIDWithSeed(1, w->ID)));
    b.c.image();
    EXPECT_EQ(noms(b.projet()), (std::vector<std::string>{"Four", "Robot"}));
    EXPECT_EQ(noms(b.projet_enregistre()), noms(b.projet()));
    EXPECT_TRUE(b.app.systemes_a_importer.empty());
    // One more full image checks that the new index survives the application's own update.
    b.c.image();
    EXPECT_EQ(b.app.systeme_courant, 1u);

    b.app.confirmer_suppression_systeme = true;
    b.c.images(2);
    w = ImGui::FindWindowByName("⚠️ Confirmation de suppression");
    ASSERT_NE(w, nullptr);
    ImGui::ActivateItemByID(w->GetID(texte_oui_supprimer));
    b.c.image();
    // « Robot » was current after the import, so it is the one removed.
    EXPECT_EQ(noms(b.projet_enregistre()), (std::vector<std::string>{"Four"}));
    EXPECT_FALSE(b.app.confirmer_suppression_systeme);
}

}  // namespace
}  // namespace sirvane
