// Essais du volet des propriétés du mode édition, sur ImGui sans fenêtre :
// l'application entière sur un projet réel dans un dossier temporaire, le
// volet dessiné dans une fenêtre « Essai », ses changements enregistrés comme
// le fait l'opération de chaque image, et les dialogues scriptés.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>

#include <imgui.h>
#include <imgui_internal.h>

#include "application/edition/choix.hpp"
#include "application/edition/volet.hpp"
#include "application/mod/libelles.hpp"
#include "annulation/texte_composant.hpp"
#include "application/test_coquille_outils.hpp"
#include "es/textes_symboles.hpp"
#include "modbus/runtime.hpp"
#include "modbus/tache.hpp"
#include "modele/json.hpp"
#include "pair/serveur_modbus.hpp"
#include "symboles/import.hpp"

namespace sirvane {
namespace {

namespace fs = std::filesystem;
using essais::Coquille;

// Sets only the name and the loopback address; the other fields keep the model's own defaults.
// Several tests depend on those defaults, for example port 502 and unit id 255 in the bounds test,
// so giving them other values here would shift expectations elsewhere.
Machine systeme_essai() {
    Machine m;
    m.nom = "Four";
    m.ip = "127.0.0.1";
    return m;
}

// The type decides which properties the panel shows; when no address is passed, the component
// reads a word at address 0. Format, size and position stay at their defaults, and tests that need
// others set them on the returned copy.
WidgetSupervision composant(TypeWidget type, std::string nom = "Essai", TypeAdresse ta = TypeAdresse::MotMW,
                            std::uint16_t adresse = 0) {
    WidgetSupervision w;
    w.nom = std::move(nom);
    w.type_widget = std::move(type);
    w.type_adresse = ta;
    w.adresse_mw = adresse;
    return w;
}

// Only the unit is filled in, so tests on this frame start from gain 1, 0 decimals and no alarm
// threshold, and they expect those values back when an entry is refused.
CadreTexte cadre() {
    CadreTexte c;
    c.unite = "°C";
    return c;
}

// L'application sur un projet enregistré ; le volet dessiné à chaque image.
struct BancVolet {
    // Declaration order matters here: `app` is bound to what `c.demarrer()` returns and `chemin`
    // is built from `c.dossier`, and members are initialised from top to bottom. Being first, `c`
    // is also destroyed last, after everything that refers to it.
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    fs::path chemin = c.dossier / "tp" / "usine.qzt";
    std::string texte;      // textes rendus pendant la dernière image
    int modifications = 0;  // images où le volet a posé `modifie`

    // `ecran` : un écran plus haut montre les rangées du bas du volet.
    explicit BancVolet(const Projet& projet, ImVec2 ecran = ImVec2(1150.0f, 620.0f)) : c(ecran) {
        fs::create_directories(chemin.parent_path());
        essais::ecrire_fichier(chemin, ecrire_projet(projet));
        app.ouvrir_ou_creer_projet(chemin);
        app.mode_edition = true;
    }

    Projet projet() { return app.projet_partage->copie(); }
    Machine& systeme_vivant() { return (*app.projet_partage->verrouiller())[0]; }
    // Waits for the pending save before reading, otherwise the file could still hold the previous
    // state. The result is parsed from disk, so a test using it checks the change and its
    // serialisation together, whereas `projet()` only sees the copy in memory. An unreadable file
    // is reported as a failure and gives an empty project.
    Projet projet_enregistre() {
        app.attendre_enregistrement();
        auto lu = lire_liste_machines(essais::lire_fichier(chemin));
        EXPECT_TRUE(lu.ok());
        return lu.ok() ? lu.valeur() : Projet{};
    }

    // Draws one frame holding only the panel, then stores the text it rendered and counts the
    // frame if the panel reported a change. The validation runs in the same frame, after the
    // window is closed, so a following call to `projet_enregistre()` has a save to wait for.
    void image() {
        c.ui.image([this] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(450.0f, 2000.0f));
            ImGui::Begin("Essai", nullptr, ImGuiWindowFlags_NoSavedSettings);
            // Log capture sends the rendered text to a buffer in memory, which lets a test look
            // for labels without a screen. The buffer has to be copied before `LogFinish`, which
            // empties it.
            ImGui::LogToBuffer();
            bool modifie = false;
            edition::volet_proprietes(app, modifie);
            // Une liste ouverte arrête le relevé à sa fermeture : son contenu
            // s'essaie à part (`BancListe`).
            texte = ImGui::GetCurrentContext()->LogBuffer.c_str();
            ImGui::LogFinish();
            ImGui::End();
            if (modifie) {
                // This counts frames and not edits: one typed value may be reported over several
                // frames. Tests therefore expect zero, or more than zero, unless the exact number
                // of frames is itself the point.
                ++modifications;
                app.valider_modification();
            }
        });
    }
    void images(int n) {
        for (int i = 0; i < n; ++i) image();
    }
    // Les textes d'un contenu de liste dessiné seul dans une fenêtre « Liste ».
    std::string releve(const std::function<void()>& contenu) {
        std::string r;
        c.ui.image([&] {
            ImGui::Begin("Liste", nullptr, ImGuiWindowFlags_NoSavedSettings);
            ImGui::LogToBuffer();
            contenu();
            r = ImGui::GetCurrentContext()->LogBuffer.c_str();
            ImGui::LogFinish();
            ImGui::End();
        });
        return r;
    }
    // A plain substring search in the last frame only: draw again after changing the state by
    // hand, and choose a piece that no other label contains. « Propriétés » alone, for instance,
    // matches both the system title and the component title.
    bool montre(const std::string& morceau) const { return texte.find(morceau) != std::string::npos; }

    // L'identifiant d'un élément sous la pile d'identifiants donnée.
    ImGuiID id(std::initializer_list<const char*> chemin) {
        // The window exists only once it has been drawn, so the first request for an ID draws it.
        // Later calls reuse it without adding frames.
        if (ImGui::FindWindowByName("Essai") == nullptr) images(2);
        ImGuiID graine = ImGui::FindWindowByName("Essai")->ID;
        for (const char* morceau : chemin) graine = ImHashStr(morceau, 0, graine);
        return graine;
    }
    // Un élément de la dernière liste ouverte.
    ImGuiID id_liste(std::initializer_list<const char*> chemin) {
        ImGuiContext& g = *ImGui::GetCurrentContext();
        // A popup has a window only after it has been drawn once, so call this after `activer` has
        // opened the list. Without an open list the result is 0, which `activer` rejects with a
        // failure instead of activating nothing in silence.
        if (g.OpenPopupStack.empty() || g.OpenPopupStack.back().Window == nullptr) return 0;
        ImGuiID graine = g.OpenPopupStack.back().Window->ID;
        for (const char* morceau : chemin) graine = ImHashStr(morceau, 0, graine);
        return graine;
    }
    // Actionne un bouton, une case ou une liste comme la touche Entrée.
    void activer(ImGuiID ident) {
        ASSERT_NE(ident, 0u);
        images(2);
        ImGui::ActivateItemByID(ident);
        images(2);
    }
    // Tape un texte dans un champ (texte ou numérique), puis Entrée.
    void saisir(ImGuiID ident, const char* caracteres, bool tout_remplacer = false) {
        images(2);
        ImGui::ActivateItemByID(ident);
        // Makes a numeric drag field open as a text entry instead of starting a drag. It has to
        // follow `ActivateItemByID`, which resets these flags, and precede the frame that uses
        // them.
        ImGui::GetCurrentContext()->NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
        image();
        if (tout_remplacer) {
            // Selects the present content so that what is typed replaces it. The selection needs a
            // frame of its own, before the characters arrive.
            c.ui.touche(ImGuiKey_A, ImGuiMod_Ctrl);
            image();
        }
        if (*caracteres != '\0')
            c.ui.caracteres(caracteres);
        else
            c.ui.touche(ImGuiKey_Backspace);  // le texte vide : tout effacé
        image();
        // Enter is sent after a frame that has already taken the characters in. The two frames
        // that follow let the field commit its value and the panel redraw with it.
        c.ui.touche(ImGuiKey_Enter);
        images(2);
    }
};

// --- Système ------------------------------------------------------------------------

TEST(VoletSysteme, UnChampModifieArriveDansLeProjetEtLeFichier) {
    BancVolet b({systeme_essai()});
    b.images(2);
    EXPECT_TRUE(b.montre("⚙️ Propriétés Système"));
    EXPECT_TRUE(b.montre("💡 Cliquez sur un voyant ou un texte pour le configurer."));
    EXPECT_EQ(b.modifications, 0);  // dessiner ne change rien

    // The number of undo snapshots is taken before typing; it must have grown afterwards, which
    // shows that a change in the panel also enters the history and not just the project and the
    // file.
    const std::size_t instantanes = b.app.historique.instantanes().size();
    b.saisir(b.id({"##nom_systeme"}), "Atelier", true);
    EXPECT_EQ(b.projet()[0].nom, "Atelier");
    EXPECT_EQ(b.projet_enregistre()[0].nom, "Atelier");
    EXPECT_GT(b.modifications, 0);
    EXPECT_GT(b.app.historique.instantanes().size(), instantanes);

    b.activer(b.id({"%MD / %MF : poids fort en premier"}));
    EXPECT_TRUE(b.projet_enregistre()[0].mots_poids_fort_en_premier);
}

TEST(VoletSysteme, PortEtUnitIdRestentDansLeursBornes) {
    struct Cas {
        const char* champ;
        const char* tape;
        unsigned port;
        unsigned unit_id;
    };
    // Un nombre tapé hors des bornes ou qui n'est pas entier est refusé : la
    // valeur d'avant reste (502 et 255), jamais ramenée à la borne en silence.
    const Cas cas[] = {
        {"##port", "70000", 502, 255},
        {"##port", "0", 502, 255},
        {"##port", "1502", 1502, 255},
        {"##port", "1502,0", 1502, 255},
        {"##port", "1502,5", 502, 255},
        {"##port", "15 02", 502, 255},
        {"##unit_id", "300", 502, 255},
        {"##unit_id", "1", 502, 1},
        {"##unit_id", "1,0", 502, 1},
        {"##unit_id", "abc", 502, 255},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(std::string(k.champ) + " ← " + k.tape);
        // A new bench for each row puts both fields back to 502 and 255, so a refused entry can be
        // told from one accepted in an earlier row.
        BancVolet b({systeme_essai()});
        b.saisir(b.id({k.champ}), k.tape, true);
        EXPECT_EQ(b.projet()[0].port, k.port);
        EXPECT_EQ(b.projet()[0].unit_id, k.unit_id);
    }
}

TEST(VoletSysteme, RecopieDesEsDonneLaBaseParDefautAChaqueCoche) {
    BancVolet b({systeme_essai()});
    const char* entrees = "%I0.x → %M";
    const char* sorties = "%Q0.x → %M";
    // The text appears twice because the row pushes it as an identifier and the checkbox inside
    // carries the same label. The base field shares that first level, hence {entrees, "##base"}
    // further down.
    b.activer(b.id({entrees, entrees}));
    b.activer(b.id({sorties, sorties}));
    EXPECT_EQ(b.projet_enregistre()[0].recopie_i, std::optional<std::uint16_t>(0));
    EXPECT_EQ(b.projet_enregistre()[0].recopie_q, std::optional<std::uint16_t>(10));
    EXPECT_TRUE(b.montre("+ n° de voie"));

    // The base is changed to 50 before unticking so that ticking again can tell a default from a
    // remembered value: the optional goes 0, 50, empty, then 0.
    b.saisir(b.id({entrees, "##base"}), "50", true);
    EXPECT_EQ(b.projet()[0].recopie_i, std::optional<std::uint16_t>(50));
    b.activer(b.id({entrees, entrees}));
    EXPECT_FALSE(b.projet_enregistre()[0].recopie_i);
    b.activer(b.id({entrees, entrees}));
    EXPECT_EQ(b.projet_enregistre()[0].recopie_i, std::optional<std::uint16_t>(0));  // pas de 50 retenu
}

TEST(VoletSysteme, ImportDesSymbolesRemplaceLaTableOuMontreLErreur) {
    Machine m = systeme_essai();
    m.symboles = {Symbole{"%MW99", "Ancien", ""}};
    BancVolet b({m});
    // One ID serves the whole test: it depends on the window and the label only, not on the state
    // of the table.
    const ImGuiID importer = b.id({"📥 Importer (.smbp / .csv)…"});

    // Annulé : rien.
    b.c.dialogues->annuler();
    b.activer(importer);
    EXPECT_EQ(b.projet()[0].symboles, m.symboles);
    ASSERT_EQ(b.c.dialogues->appels_de(AppelDialogue::Genre::Ouvrir).size(), 1u);
    EXPECT_EQ(b.c.dialogues->appels_de(AppelDialogue::Genre::Ouvrir)[0].filtres,
              (std::vector<FiltreFichier>{{"Machine Expert Basic", {"smbp"}}, {"Table des symboles (CSV)", {"csv", "txt"}}}));

    // Un fichier sans symbole : la boîte « Import des symboles » et la table gardée.
    const fs::path vide = b.c.dossier / "vide.csv";
    essais::ecrire_fichier(vide, "rien;ici\n");
    b.c.dialogues->repondre(vide);
    b.activer(importer);
    EXPECT_EQ(b.projet()[0].symboles, m.symboles);
    const auto messages = b.c.dialogues->appels_de(AppelDialogue::Genre::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].titre, std::optional<std::string>("Import des symboles"));
    EXPECT_EQ(messages[0].niveau, NiveauMessage::Avertissement);
    // The expected text comes from the importer run on the same file, so the test requires the
    // panel to pass the error on unchanged without fixing its wording here.
    EXPECT_EQ(messages[0].texte, importer_symboles(vide).erreur());
    // Still zero after a cancelled dialogue and after a failed import: neither may mark the
    // project as changed. The successful import below is the first one allowed to.
    EXPECT_EQ(b.modifications, 0);

    // Une vraie table : elle remplace l'ancienne entière, et elle est enregistrée.
    const fs::path table = fs::path(SIRVANE_DONNEES_TESTS) / "symboles" / "table_bom.csv";
    b.c.dialogues->repondre(table);
    b.activer(importer);
    const auto attendus = importer_symboles(table);
    ASSERT_TRUE(attendus.ok());
    EXPECT_EQ(b.projet_enregistre()[0].symboles, attendus.valeur());
    EXPECT_TRUE(b.montre("Symboles automate : " + std::to_string(attendus.valeur().size())));

    // « ✖ » vide la table, puis disparaît.
    b.activer(b.id({"✖##oublier_symboles"}));
    EXPECT_TRUE(b.projet_enregistre()[0].symboles.empty());
    EXPECT_TRUE(b.montre("Symboles automate : 0"));
    // The button is drawn only while there is something to forget, so its sign must be gone once
    // the count shows 0.
    EXPECT_FALSE(b.montre("✖"));
}

TEST(VoletSysteme, ImageImporteeCopieeDansImagesEtRelative) {
    Machine autre = systeme_essai();
    autre.nom = "Copie";
    BancVolet b({systeme_essai(), autre});
    const fs::path ailleurs = b.c.dossier / "ailleurs";
    // The « sous » folder has to exist because the chosen path goes through it and back with « ..
    // », and some systems resolve such a path only if each folder in it is real.
    fs::create_directories(ailleurs / "sous");
    essais::ecrire_fichier(ailleurs / "ecole.jpg", "nouvelle");
    const fs::path images = b.chemin.parent_path() / "images";
    fs::create_directories(images);
    essais::ecrire_fichier(images / "ecole.jpg", "ancienne");  // remplacée

    const ImGuiID importer = b.id({"📁 Importer une image..."});
    // The answer holds « .. » on purpose: the stored value must still be the plain «
    // images/ecole.jpg », made from the file's name under the project's image folder, with no
    // trace of the path taken.
    b.c.dialogues->repondre(ailleurs / "sous" / ".." / "ecole.jpg");
    b.activer(importer);
    EXPECT_EQ(b.c.dialogues->appels_de(AppelDialogue::Genre::Ouvrir).back().filtres,
              (std::vector<FiltreFichier>{{"Images", {"png", "jpg", "jpeg"}}}));
    EXPECT_EQ(essais::lire_fichier(images / "ecole.jpg"), "nouvelle");
    EXPECT_EQ(b.projet_enregistre()[0].image_fond, std::optional<std::string>("images/ecole.jpg"));
    EXPECT_TRUE(b.montre("Relative : images/ecole.jpg"));
    EXPECT_TRUE(fs::exists(ailleurs / "ecole.jpg"));  // l'original reste

    // Le fichier déjà en place choisi de nouveau : il n'est ni perdu ni abîmé.
    b.c.dialogues->repondre(images / "ecole.jpg");
    b.activer(importer);
    EXPECT_EQ(essais::lire_fichier(images / "ecole.jpg"), "nouvelle");

    // Une autre image : l'ancienne est supprimée, sauf quand un autre système la nomme.
    essais::ecrire_fichier(ailleurs / "plan.png", "plan");
    {
        auto p = b.app.projet_partage->verrouiller();
        (*p)[1].image_fond = "images/ecole.jpg";
    }
    b.c.dialogues->repondre(ailleurs / "plan.png");
    b.activer(importer);
    EXPECT_EQ(b.projet()[0].image_fond, std::optional<std::string>("images/plan.png"));
    // The first system moved from ecole.jpg to plan.png, but the second one still names ecole.jpg,
    // so the file stays. Once that reference is reset below, a replaced image has no other user,
    // and plan.png is deleted when ecole.jpg comes back.
    EXPECT_TRUE(fs::exists(images / "ecole.jpg"));
    {
        auto p = b.app.projet_partage->verrouiller();
        (*p)[1].image_fond.reset();
    }
    b.c.dialogues->repondre(ailleurs / "ecole.jpg");
    b.activer(importer);
    EXPECT_FALSE(fs::exists(images / "plan.png"));
    EXPECT_TRUE(fs::exists(images / "ecole.jpg"));

    // Une copie impossible ne change rien.
    b.c.dialogues->repondre(ailleurs / "absente.png");
    b.activer(importer);
    EXPECT_EQ(b.projet()[0].image_fond, std::optional<std::string>("images/ecole.jpg"));
    EXPECT_FALSE(fs::exists(images / "absente.png"));

    // « ❌ » supprime le fichier et vide le champ.
    b.activer(b.id({"❌##image_fond"}));
    EXPECT_FALSE(b.projet_enregistre()[0].image_fond);
    EXPECT_FALSE(fs::exists(images / "ecole.jpg"));
    EXPECT_FALSE(b.montre("Relative : "));
}

TEST(VoletSysteme, SupprimerLImageNeTouchePasAuxFichiersHorsDuDossierDuProjet) {
    struct Cas {
        const char* image_fond;
        const char* fichier;  // relatif au dossier temporaire
        bool supprime;
    };
    const Cas cas[] = {
        {"images/m221.png", "tp/images/autre.png", false},  // image intégrée : rien sur disque
        {"../secret.txt", "secret.txt", false},
        {"images/../../secret.txt", "secret.txt", false},
        {"file:///images/vue.png", "tp/images/vue.png", true},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.image_fond);
        Machine m = systeme_essai();
        m.image_fond = k.image_fond;
        BancVolet b({m});
        const fs::path fichier = b.c.dossier / k.fichier;
        fs::create_directories(fichier.parent_path());
        essais::ecrire_fichier(fichier, "x");
        b.activer(b.id({"❌##image_fond"}));
        // The field is emptied in all four rows; `supprime` speaks only of the file on disk.
        EXPECT_FALSE(b.projet_enregistre()[0].image_fond);
        EXPECT_EQ(fs::exists(fichier), !k.supprime);
    }
}

// Un dialogue du volet reste ouvert pendant que l'utilisateur choisit : la
// vraie tâche de communication, sur l'automate simulé, doit continuer
// d'interroger l'automate (le verrou du projet n'est pas tenu), puis le
// résultat du dialogue arrive dans le système édité. Le chien de garde bat
// pendant toute l'attente : aucun arrêt ne doit être signalé à la fermeture.
TEST(VoletSysteme, UnDialogueOuvertNArretePasLaCommunication) {
    struct Cas {
        const char* bouton;
        const char* reponse;  // fichier répondu, dans le dossier de l'essai
        AppelDialogue::Genre genre_tenu;
    };
    const Cas cas[] = {
        {"📁 Importer une image...", "vue.png", AppelDialogue::Genre::Ouvrir},
        {"📥 Importer (.smbp / .csv)…", "table.csv", AppelDialogue::Genre::Ouvrir},
        {"📥 Importer (.smbp / .csv)…", "vide.csv", AppelDialogue::Genre::Message},  // la boîte d'erreur tenue ouverte
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(std::string(k.bouton) + " " + k.reponse);
        // The order of these locals counts at the end of each turn: the runtime, declared after
        // the server and the bench, is destroyed first, while the objects and the server its task
        // uses still exist.
        pair::ServeurModbus serveur;
        Machine m = systeme_essai();
        m.port = serveur.port();
        m.unit_id = 1;
        // The component gives the task something to read, bit %M0 of the simulated controller,
        // which is the very bit the dialogue callback flips below.
        m.widgets = {composant(VoyantTor{}, "WATCHDOG", TypeAdresse::BitM, 0)};
        BancVolet b({m});
        essais::ecrire_fichier(b.c.dossier / "vue.png", "image");
        essais::ecrire_fichier(b.c.dossier / "vide.csv", "rien;ici\n");
        fs::copy_file(fs::path(SIRVANE_DONNEES_TESTS) / "symboles" / "table_bom.csv", b.c.dossier / "table.csv");
        const ObjetsPartages& o = b.c.objets;
        Runtime runtime(2);
        // The receiving end of the command channel is moved into the task, so it can be given away
        // once per bench; each row therefore builds its own bench and its own runtime.
        runtime.lancer_tache(tache_communication(o, std::move(b.c.canal.reception_commandes)));

        // Le dialogue tenu ouvert : il attend que l'automate ait reçu huit
        // requêtes de plus (limite large), en faisant battre le chien de garde
        // à chaque requête.
        bool toujours_interroge = false;
        b.c.dialogues->pendant = [&](const AppelDialogue& appel) {
            // The other dialogues answer at once. In the third row the file dialogue goes straight
            // through and it is the message box after it that is held open.
            if (appel.genre != k.genre_tenu) return;
            const std::size_t depart = serveur.requetes_recues();
            const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            std::size_t vues = depart;
            // If 5 requests had been received on entry, the loop ends when 13 are seen. A task
            // stuck on the project's lock would send nothing more, so the loop would run to the
            // 30-second limit and the flag would stay false instead of the test hanging.
            while (vues < depart + 8 && std::chrono::steady_clock::now() < limite) {
                if (serveur.requetes_recues() != vues) {
                    vues = serveur.requetes_recues();
                    // The bit is inverted once for each newly seen count of requests, so the task
                    // keeps reading a changing value. A fixed one would look like a stopped
                    // controller and could raise the alarm that the test expects not to find.
                    serveur.regler_bit(0, !serveur.bit(0));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            toujours_interroge = vues >= depart + 8;
        };
        b.c.dialogues->repondre(b.c.dossier / k.reponse);
        b.activer(b.id({k.bouton}));
        EXPECT_TRUE(toujours_interroge) << "la tâche attendait le verrou du projet pendant le dialogue";
        EXPECT_EQ(compter_actives(o.journal_alarmes_partage->copie()), 0u);

        const Machine apres = b.projet_enregistre()[0];
        if (std::string(k.reponse) == "vue.png") {
            EXPECT_EQ(apres.image_fond, std::optional<std::string>("images/vue.png"));
        } else if (std::string(k.reponse) == "table.csv") {
            EXPECT_EQ(apres.symboles, importer_symboles(b.c.dossier / "table.csv").valeur());
        } else {
            EXPECT_TRUE(apres.symboles.empty());
        }
        // The callback holds references to locals of this turn, such as the server and the flag,
        // so it is detached before they go out of scope.
        b.c.dialogues->pendant = nullptr;
    }
}

// Le système édité a disparu pendant le dialogue : rien n'est appliqué à un
// autre système.
TEST(VoletSysteme, ResultatDuDialogueIgnoreSiLeSystemeADisparu) {
    Machine autre = systeme_essai();
    autre.nom = "Presse";
    BancVolet b({systeme_essai(), autre});
    const fs::path table = fs::path(SIRVANE_DONNEES_TESTS) / "symboles" / "table_bom.csv";
    // The edited system is erased while the dialogue is open, so « Presse » moves from index 1 to
    // index 0. A result applied by the remembered index would land on it, which the empty symbol
    // table below rules out.
    b.c.dialogues->pendant = [&](const AppelDialogue&) {
        b.app.projet_partage->avec([](Projet& p) { p.erase(p.begin()); });
    };
    b.c.dialogues->repondre(table);
    b.activer(b.id({"📥 Importer (.smbp / .csv)…"}));
    // A single call means that the dropped result does not bring up a message box either.
    ASSERT_EQ(b.c.dialogues->appels.size(), 1u);
    const Projet p = b.projet();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_TRUE(p[0].symboles.empty());
    EXPECT_EQ(b.modifications, 0);
}

TEST(VoletSysteme, SansSystemeCourantLeVoletEstVide) {
    BancVolet b({systeme_essai()});
    // Index 3 with a single system. Even the title must be missing, which is why the search uses
    // only the word that both titles share.
    b.app.systeme_courant = 3;
    b.images(2);
    EXPECT_FALSE(b.montre("Propriétés"));
}

// --- Composant --------------------------------------------------------------------------

TEST(VoletComposant, TexteDeLAdresseLue) {
    struct Cas {
        WidgetSupervision w;
        const char* attendu;
    };
    WidgetSupervision voyant = composant(VoyantTor{}, "V", TypeAdresse::BitM, 12);
    voyant.es = "%I0.3";
    WidgetSupervision bouton = composant(BoutonCapteur{}, "B", TypeAdresse::MotMW, 7);
    bouton.format = FormatMot::Flottant;
    WidgetSupervision valeur = composant(cadre(), "C", TypeAdresse::MotMW, 20);
    valeur.format = FormatMot::Flottant;
    WidgetSupervision bit_m = composant(cadre(), "C", TypeAdresse::BitM, 4);
    bit_m.format = FormatMot::Flottant;
    // A Flottant format shows as %MF only for a frame that reads a word: the button reads the
    // plain word and a bit address has no format, although both carry Flottant here. The mention
    // in brackets appears only when `es` is set.
    const Cas cas[] = {
        {voyant, "Adresse lue : %M12 (recopie de %I0.3)"},
        {bouton, "Adresse lue : %MW7"},
        {valeur, "Adresse lue : %MF20"},
        {bit_m, "Adresse lue : %M4"},
    };
    for (const Cas& k : cas) EXPECT_EQ(edition::texte_adresse_lue(k.w), k.attendu);
}

TEST(VoletComposant, FormatOffertSelonLaSorte) {
    struct Cas {
        WidgetSupervision w;
        bool format;              // « Format : » montré
        TypeAdresse apres_clic_m;  // après un clic sur « %M »
    };
    const Cas cas[] = {
        {composant(cadre(), "C", TypeAdresse::MotMW), true, TypeAdresse::BitM},
        {composant(cadre(), "C", TypeAdresse::BitM), false, TypeAdresse::BitM},
        {composant(BoutonCapteur{}, "B", TypeAdresse::MotMW), false, TypeAdresse::BitM},
        {composant(Consigne{}, "K", TypeAdresse::BitM), true, TypeAdresse::MotMW},  // toujours un mot
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.w.nom);
        Machine m = systeme_essai();
        m.widgets = {k.w};
        BancVolet b({m});
        b.app.selection = 0;
        b.images(2);
        EXPECT_TRUE(b.montre("✏️ Propriétés Composant"));
        EXPECT_EQ(b.montre("Format :"), k.format);
        b.activer(b.id({"composant", "%M"}));
        EXPECT_EQ(b.projet()[0].widgets[0].type_adresse, k.apres_clic_m);
    }
}

TEST(VoletComposant, LaConsigneNOffreQueLesDeuxFormatsDeMot) {
    Machine m = systeme_essai();
    WidgetSupervision k = composant(Consigne{}, "K");
    // Flottant is not among the formats offered for this type, yet the closed list must show what
    // the component really holds instead of a blank or the first choice.
    k.format = FormatMot::Flottant;  // écrit à la main dans le fichier
    m.widgets = {k, composant(cadre(), "C")};
    BancVolet b({m});
    b.app.selection = 0;
    b.images(2);
    EXPECT_TRUE(b.montre("%MF flottant"));  // texte fermé

    struct Cas {
        TypeWidget sorte;
        std::vector<const char*> offerts;
        std::vector<const char*> absents;
    };
    const Cas cas[] = {
        {Consigne{}, {"%MW entier non signé", "%MW entier signé"}, {"%MD entier 32 bits non signé", "%MF flottant", "%MW:X bit d'un mot"}},
        {cadre(),
         {"%MW entier non signé", "%MW entier signé", "%MD entier 32 bits non signé", "%MD entier 32 bits signé",
          "%MF flottant", "%MW:X bit d'un mot"},
         {}},
    };
    for (const Cas& c : cas) {
        FormatMot f = FormatMot::Flottant;
        bool modifie = false;
        // The options are drawn outside the panel with the format already at Flottant, so the
        // absence of « %MF flottant » for a Consigne shows that the current value is not added to
        // the choices.
        const std::string liste = b.releve([&] { edition::options_format_mot(c.sorte, f, modifie); });
        for (const char* t : c.offerts) EXPECT_NE(liste.find(t), std::string::npos) << t;
        for (const char* t : c.absents) EXPECT_EQ(liste.find(t), std::string::npos) << t;
    }

    // Un choix dans la liste ouverte du volet.
    b.activer(b.id({"composant", "##format_mot"}));
    b.activer(b.id_liste({"%MW entier signé"}));
    EXPECT_EQ(b.projet_enregistre()[0].widgets[0].format, FormatMot(FormatMot::EntierSigne));

    // Bit : numéro 0 au passage, gardé quand on reprend Bit.
    b.app.selection = 1;
    b.images(2);
    b.activer(b.id({"composant", "##format_mot"}));
    b.activer(b.id_liste({"%MW:X bit d'un mot"}));
    EXPECT_EQ(b.projet_enregistre()[0].widgets[1].format, FormatMot::bit(0));
    b.saisir(b.id({"composant", "##numero_bit"}), "7", true);
    EXPECT_EQ(b.projet()[0].widgets[1].format, FormatMot::bit(7));
    // Choosing the same entry again must not go back to bit 0: the number 7 typed just before has
    // to survive. Only the passage from another format starts at 0.
    b.activer(b.id({"composant", "##format_mot"}));
    b.activer(b.id_liste({"%MW:X bit d'un mot"}));
    EXPECT_EQ(b.projet()[0].widgets[1].format, FormatMot::bit(7));
}

TEST(VoletComposant, LienEsIntrouvableRetireAussitot) {
    Machine m = systeme_essai();
    m.recopie_i = 10;  // %I0.3 → %M13
    WidgetSupervision v = composant(VoyantTor{}, "V", TypeAdresse::BitM, 13);
    v.es = "%I0.3";
    WidgetSupervision perdu = composant(VoyantTor{}, "P", TypeAdresse::BitM, 12);
    perdu.es = "%I0.3";  // le point est sur %M13
    m.widgets = {v, perdu};
    BancVolet b({m});
    b.app.selection = 0;
    b.images(2);
    // The second component already has a broken link at this point, yet nothing has changed: the
    // link is checked only for the selected component.
    EXPECT_EQ(b.modifications, 0);
    EXPECT_TRUE(b.montre("Adresse lue : %M13 (recopie de %I0.3)"));
    b.app.selection = 1;
    b.images(2);
    // Exactly one change for two frames: the first removes the link and the second finds nothing
    // left to correct. A higher count would mean that the panel saves again at each frame.
    EXPECT_EQ(b.modifications, 1);
    EXPECT_FALSE(b.projet_enregistre()[0].widgets[1].es);
    EXPECT_EQ(b.projet_enregistre()[0].widgets[0].es, std::optional<std::string>("%I0.3"));
}

TEST(VoletComposant, CouleurCopieeColleeEtModeleDuVoyant) {
    Machine m = systeme_essai();
    m.widgets = {composant(VoyantTor{}, "V", TypeAdresse::BitM, 1), composant(Consigne{}, "K")};
    BancVolet b({m});
    const VoyantTor modele_avant = std::get<VoyantTor>(b.app.modele_voyant);
    b.app.selection = 0;
    b.images(2);
    EXPECT_FALSE(b.app.couleur_copiee);
    // Nothing has been copied yet, so the paste button is disabled and activating it must have no
    // effect. This also shows that `activer` does not force a disabled item.
    b.activer(b.id({"composant", "Couleur allumé :", "📌"}));  // désactivé
    EXPECT_EQ(b.modifications, 0);

    b.activer(b.id({"composant", "Couleur allumé :", "📋"}));
    EXPECT_EQ(b.app.couleur_copiee, std::optional<Couleur>(Couleur{0, 255, 0}));
    EXPECT_EQ(b.modifications, 0);
    // The green copied from the lit colour is pasted onto the unlit one. The change must reach the
    // component and also `modele_voyant`, which is compared with its earlier state to show that it
    // followed.
    b.activer(b.id({"composant", "Couleur éteint :", "📌"}));
    const VoyantTor voyant = std::get<VoyantTor>(b.projet_enregistre()[0].widgets[0].type_widget);
    EXPECT_EQ(voyant.couleur_inactif, (Couleur{0, 255, 0}));
    EXPECT_EQ(std::get<VoyantTor>(b.app.modele_voyant).couleur_inactif, (Couleur{0, 255, 0}));
    EXPECT_NE(std::get<VoyantTor>(b.app.modele_voyant), modele_avant);

    // Une consigne ne change aucun modèle.
    const TypeWidget cadre_avant = b.app.modele_cadre;
    const TypeWidget voyant_avant = b.app.modele_voyant;
    b.app.selection = 1;
    b.images(2);
    b.activer(b.id({"composant", "Couleur de la valeur :", "📌"}));
    EXPECT_EQ(std::get<Consigne>(b.projet()[0].widgets[1].type_widget).couleur_texte, (Couleur{0, 255, 0}));
    EXPECT_EQ(b.app.modele_cadre, cadre_avant);
    EXPECT_EQ(b.app.modele_voyant, voyant_avant);
}

TEST(VoletComposant, SeuilCocheDonneSaValeurParDefaut) {
    Machine m = systeme_essai();
    m.widgets = {composant(cadre(), "C")};
    BancVolet b({m});
    b.app.selection = 0;
    b.images(2);
    const ImGuiID grille = b.id({"composant", "echelle_cadre"});
    // Each threshold row pushes its label as an identifier and its checkbox carries the same
    // label, hence the double hash seeded by the grid. Rows holding a single field use « ##v » for
    // the inner one instead.
    const auto case_de = [&](const char* texte) { return ImHashStr(texte, 0, ImHashStr(texte, 0, grille)); };
    const auto cadre_enregistre = [&] { return std::get<CadreTexte>(b.projet_enregistre()[0].widgets[0].type_widget); };
    b.activer(case_de("Alarme haute :"));
    EXPECT_EQ(cadre_enregistre().alarme_haute, std::optional<double>(100.0));
    b.activer(case_de("Alarme basse :"));
    EXPECT_EQ(cadre_enregistre().alarme_basse, std::optional<double>(0.0));
    {
        // 42 is written straight into the project, past the panel. Unticking and ticking again
        // must give 100, so the threshold is cleared and not merely hidden.
        auto p = b.app.projet_partage->verrouiller();
        std::get<CadreTexte>((*p)[0].widgets[0].type_widget).alarme_haute = 42.0;
    }
    b.activer(case_de("Alarme haute :"));
    EXPECT_FALSE(cadre_enregistre().alarme_haute);
    b.activer(case_de("Alarme haute :"));
    EXPECT_EQ(cadre_enregistre().alarme_haute, std::optional<double>(100.0));  // pas 42
    // Le modèle des cadres suit.
    EXPECT_EQ(std::get<CadreTexte>(b.app.modele_cadre).alarme_haute, std::optional<double>(100.0));
}

TEST(VoletComposant, DupliquerEtSupprimer) {
    Machine m = systeme_essai();
    WidgetSupervision a = composant(VoyantTor{}, "A", TypeAdresse::BitM, 1);
    // The copy is placed 20 further on each axis: 985 becomes 1005, and the result is not brought
    // back to a round limit such as 1000.
    a.pos_x = 985.0f;
    a.pos_y = 985.0f;
    // The raw value is a live reading. It is set to 1 so that the 0 expected in the copy shows it
    // is reset and not carried over with the settings.
    a.valeur_brute = 1;
    m.widgets = {a, composant(VoyantTor{}, "B", TypeAdresse::BitM, 2)};
    BancVolet b({m});
    b.app.selection = 0;
    b.activer(b.id({"composant", "⧉ Dupliquer"}));
    ASSERT_EQ(b.projet_enregistre()[0].widgets.size(), 3u);
    EXPECT_EQ(b.projet()[0].widgets[2].pos_x, 1005.0f);
    EXPECT_EQ(b.projet()[0].widgets[2].pos_y, 1005.0f);
    EXPECT_EQ(b.projet()[0].widgets[2].valeur_brute, 0u);
    // The copy is added at the end, so with two components it takes index 2, and the selection
    // moves to it. Duplicating leaves `copie_composant` empty: only « Copier » fills it.
    EXPECT_EQ(b.app.selection, std::optional<std::size_t>(2));
    EXPECT_FALSE(b.app.copie_composant);

    b.app.selection = 0;
    b.activer(b.id({"composant", "🗑 Supprimer"}));
    // Deleting shifts the following components down, so « B » takes index 0. The selection has to
    // be emptied, otherwise it would silently point to « B ».
    EXPECT_FALSE(b.app.selection);
    ASSERT_EQ(b.projet_enregistre()[0].widgets.size(), 2u);
    EXPECT_EQ(b.projet()[0].widgets[0].nom, "B");

    b.app.selection = 0;
    b.activer(b.id({"composant", "📋 Copier"}));
    ASSERT_TRUE(b.app.copie_composant);
    EXPECT_EQ(b.app.copie_composant->nom, "B");
    // « Copier » fills two places: the application's own copy and the system clipboard, as text.
    // The expected text is produced from the component itself, and an empty string stands in if
    // that conversion gives nothing.
    EXPECT_EQ(b.c.ui.presse_papiers().texte, texte_composant(b.projet()[0].widgets[0]).value_or(""));
}

TEST(VoletComposant, SelectionHorsDeLaListeNeMontreRien) {
    Machine m = systeme_essai();
    m.widgets = {composant(cadre(), "C")};
    BancVolet b({m});
    // With one component, 1 is the first index past the end. The system properties are shown but
    // without the hint about clicking, and the panel leaves the selection as it is instead of
    // correcting it.
    b.app.selection = 1;
    b.images(2);
    EXPECT_TRUE(b.montre("⚙️ Propriétés Système"));
    EXPECT_FALSE(b.montre("Propriétés Composant"));
    EXPECT_FALSE(b.montre("💡"));
    EXPECT_EQ(b.app.selection, std::optional<std::size_t>(1));
}

TEST(VoletComposant, LaTailleVaALaTailleParDefautDeSonGroupe) {
    struct Cas {
        TypeWidget sorte;
        // The three default sizes expected after typing 2. Only the group the type belongs to
        // moves: SymboleAnime counts as a lamp and Consigne as a frame, while the other two stay
        // at 1.
        float voyant, cadre, bouton;
    };
    const Cas cas[] = {
        {SymboleAnime{}, 2.0f, 1.0f, 1.0f},
        {Consigne{}, 1.0f, 2.0f, 1.0f},
        {BoutonCapteur{}, 1.0f, 1.0f, 2.0f},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(edition::libelle_sorte(k.sorte));
        Machine m = systeme_essai();
        m.widgets = {composant(k.sorte, "W")};
        BancVolet b({m});
        b.app.selection = 0;
        b.saisir(b.id({"composant", "##taille"}), "2", true);
        EXPECT_EQ(b.projet_enregistre()[0].widgets[0].taille, 2.0f);
        EXPECT_EQ(b.app.taille_defaut_voyant, k.voyant);
        EXPECT_EQ(b.app.taille_defaut_cadre, k.cadre);
        EXPECT_EQ(b.app.taille_defaut_bouton, k.bouton);
    }
}

TEST(VoletComposant, LeGainSeRegleAuCentieme) {
    Machine m = systeme_essai();
    m.widgets = {composant(cadre(), "C")};
    BancVolet b({m});
    b.app.selection = 0;
    b.images(2);
    const ImGuiID grille = b.id({"composant", "echelle_cadre"});
    const ImGuiID gain = ImHashStr("##v", 0, ImHashStr("Gain :", 0, grille));
    b.saisir(gain, "0.25", true);
    EXPECT_EQ(std::get<CadreTexte>(b.projet_enregistre()[0].widgets[0].type_widget).gain, 0.25);

    // Tiré à la souris de 40 points : 0,01 par point, sans arrondi au format
    // affiché (qui montrait « 0 » décimale pour 1).
    {
        auto p = b.app.projet_partage->verrouiller();
        std::get<CadreTexte>((*p)[0].widgets[0].type_widget).gain = 1.0;
    }
    // The field's position is not known from outside, so navigation is used to find it: activating
    // the field makes ImGui note its rectangle, and Escape leaves the entry without changing the
    // value. The rectangle is relative to the window, hence the conversion before the mouse is
    // placed.
    ImGui::ActivateItemByID(gain);  // la navigation note le cadre de l'élément
    b.images(2);
    b.c.ui.touche(ImGuiKey_Escape);
    b.images(2);
    ImGuiWindow* w = ImGui::GetCurrentContext()->NavWindow;
    ASSERT_NE(w, nullptr);
    const ImRect cadre_gain = ImGui::WindowRectRelToAbs(w, w->NavRectRel[0]);
    ImVec2 pos = cadre_gain.GetCenter();
    b.c.ui.souris_a(pos);
    b.image();
    b.c.ui.bouton_souris(true);
    b.image();
    // Ten steps of 4 points make 40, so about 0.40 at 0.01 per point: the gain goes from 1.0 to
    // about 1.4. The bounds 1.2 and 1.45 leave some margin, but a value stuck at 1 or rounded to a
    // whole number fails.
    for (int i = 0; i < 10; ++i) {
        pos.x += 4.0f;
        b.c.ui.souris_a(pos);
        b.image();
    }
    b.c.ui.bouton_souris(false);
    b.images(2);
    const double tire = std::get<CadreTexte>(b.projet_enregistre()[0].widgets[0].type_widget).gain;
    EXPECT_GT(tire, 1.2);
    EXPECT_LT(tire, 1.45);
}

// Ce qui est tapé dans un réel du volet : la virgule vaut le point ; un texte
// qui n'est pas un nombre laisse la valeur d'avant, sans rien enregistrer.
TEST(VoletComposant, UnReelTapeLitLaVirguleEtRefuseLeReste) {
    struct Cas {
        const char* tape;
        std::optional<double> lu;  // rien : refusé, le gain reste 1
    };
    // Exponents are accepted with either separator: « 2,5E-1 » is 0.25. A space between thousands,
    // a second comma, a trailing unit or an empty field refuses the whole entry; the part that
    // could be read, such as 0.5 in « 0,5 V », is not kept.
    const Cas cas[] = {
        {"0,5", 0.5},          {"0.5", 0.5},          {"-0,25", -0.25},      {"1e3", 1000.0},      {"2,5E-1", 0.25},
        {"1 234,5", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"1,2,3", std::nullopt},
        {"0,5 V", std::nullopt},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(std::string("« ") + k.tape + " »");
        Machine m = systeme_essai();
        m.widgets = {composant(cadre(), "C")};
        BancVolet b({m});
        b.app.selection = 0;
        b.images(2);
        const ImGuiID grille = b.id({"composant", "echelle_cadre"});
        b.saisir(ImHashStr("##v", 0, ImHashStr("Gain :", 0, grille)), k.tape, true);
        const double gain = std::get<CadreTexte>(b.projet()[0].widgets[0].type_widget).gain;
        EXPECT_EQ(gain, k.lu.value_or(1.0));
        if (k.lu)
            EXPECT_EQ(std::get<CadreTexte>(b.projet_enregistre()[0].widgets[0].type_widget).gain, *k.lu);
        else
            EXPECT_EQ(b.modifications, 0);
    }
}

// Les autres champs numériques du volet lisent de même, chacun dans ses bornes.
TEST(VoletComposant, DecimalesSeuilsEtTailleTapes) {
    struct Cas {
        const char* ligne;  // rangée de la grille, ou « ##taille »
        const char* tape;
        double attendu;
    };
    // When an entry is refused the starting value is expected: 0 decimals, threshold 100, size 1.
    // « 2,0 » passes as a whole number and « 2,5 » does not; « 7 » and « 5 » are numbers outside
    // their field's range; « 8O » ends with the letter O, not a zero.
    const Cas cas[] = {
        {"Décimales :", "2,0", 2},   {"Décimales :", "2,5", 0},     {"Décimales :", "7", 0},
        {"Alarme haute :", "80,5", 80.5}, {"Alarme haute :", "8O", 100},
        {"##taille", "1,5", 1.5},    {"##taille", "5", 1},          {"##taille", "x", 1},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(std::string(k.ligne) + " ← " + k.tape);
        Machine m = systeme_essai();
        CadreTexte c = cadre();
        c.alarme_haute = 100.0;
        m.widgets = {composant(c, "C")};
        BancVolet b({m});
        b.app.selection = 0;
        b.images(2);
        const std::string ligne = k.ligne;
        const ImGuiID grille = b.id({"composant", "echelle_cadre"});
        // The three kinds of field sit at different depths: the size directly under « composant »,
        // the decimals directly in the grid, and a threshold one level deeper, under its row's
        // label.
        const ImGuiID champ = ligne == "##taille"    ? b.id({"composant", "##taille"})
                              : ligne == "Décimales :" ? ImHashStr("##decimales", 0, grille)
                                                       : ImHashStr("##v", 0, ImHashStr(k.ligne, 0, grille));
        b.saisir(champ, k.tape, true);
        const WidgetSupervision w = b.projet()[0].widgets[0];
        const CadreTexte lu = std::get<CadreTexte>(w.type_widget);
        // A threshold that has vanished reads as -1, a value no row expects, so a refused entry
        // that cleared it would fail instead of passing for 100.
        const double obtenu = ligne == "##taille"      ? w.taille
                              : ligne == "Décimales :" ? lu.decimales
                                                       : lu.alarme_haute.value_or(-1.0);
        EXPECT_EQ(obtenu, k.attendu);
    }
}

// Un champ réel tiré à la souris de `points` vers la droite, d'un seul
// mouvement : le cadre du champ vient de la navigation.
void tirer_champ(BancVolet& b, ImGuiID champ, float points) {
    ImGui::ActivateItemByID(champ);
    b.images(2);
    b.c.ui.touche(ImGuiKey_Escape);
    b.images(2);
    ImGuiWindow* w = ImGui::GetCurrentContext()->NavWindow;
    ASSERT_NE(w, nullptr);
    ImVec2 pos = ImGui::WindowRectRelToAbs(w, w->NavRectRel[0]).GetCenter();
    b.c.ui.souris_a(pos);
    b.image();
    b.c.ui.bouton_souris(true);
    b.image();
    pos.x += points;
    b.c.ui.souris_a(pos);
    b.image();
    b.c.ui.bouton_souris(false);
    b.images(2);
}

// Les réels du volet sont des doubles : tirés, ils gardent la décimale
// montrée, sans le bruit de la simple précision d'ImGui.
TEST(VoletComposant, UnReelTireResteUnDoubleExact) {
    struct Cas {
        const char* ligne;
        double depart;
        float points;
        double attendu;
        // A pointer to the member lets the same loop set and read back either the offset or the
        // gain.
        double CadreTexte::*champ;
    };
    // An offset moves by 0.1 per point and a gain by 0.01: 111 points give 11.1, 37 points take 1
    // to 1.37, and 33 points take -2.5 to 0.8.
    const Cas cas[] = {
        {"Offset :", 0.0, 111.0f, 11.1, &CadreTexte::offset},
        {"Gain :", 1.0, 37.0f, 1.37, &CadreTexte::gain},
        {"Offset :", -2.5, 33.0f, 0.8, &CadreTexte::offset},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.ligne);
        Machine m = systeme_essai();
        CadreTexte c = cadre();
        c.*k.champ = k.depart;
        m.widgets = {composant(c, "C")};
        BancVolet b({m});
        b.app.selection = 0;
        b.images(2);
        const ImGuiID grille = b.id({"composant", "echelle_cadre"});
        tirer_champ(b, ImHashStr("##v", 0, ImHashStr(k.ligne, 0, grille)), k.points);
        const CadreTexte lu = std::get<CadreTexte>(b.projet_enregistre()[0].widgets[0].type_widget);
        // The equality is exact on purpose: 11.1 held in single precision and widened to double is
        // about 11.1000004 and would fail here, although it looks the same in the panel.
        EXPECT_EQ(lu.*k.champ, k.attendu);
    }

    // Une borne facultative d'une consigne (« Minimum : », 0 à la coche), de même.
    Machine m = systeme_essai();
    Consigne k;
    k.min = 0.0;
    m.widgets = {composant(k, "K")};
    // The drag needs the mouse to reach the field on screen, and this row lies lower in the panel,
    // hence the taller screen than in the loop above.
    BancVolet b({m}, ImVec2(1150.0f, 1000.0f));
    b.app.selection = 0;
    b.images(2);
    const ImGuiID grille = b.id({"composant", "reglages_consigne"});
    tirer_champ(b, ImHashStr("##v", 0, ImHashStr("Minimum :", 0, grille)), 111.0f);
    const std::optional<double> borne = std::get<Consigne>(b.projet_enregistre()[0].widgets[0].type_widget).min;
    ASSERT_TRUE(borne);
    EXPECT_EQ(*borne, 11.1);
    // Looks at the file's text itself: « 11.1000 » would be the start of a value written with
    // single-precision noise, such as 11.1000003….
    EXPECT_EQ(essais::lire_fichier(b.chemin).find("11.1000"), std::string::npos) << essais::lire_fichier(b.chemin);
}

// --- Listes de choix ---------------------------------------------------------------------

TEST(ChoixSymbole, LaRechercheFiltreLaListeEtSeVideAuChoix) {
    Machine m = systeme_essai();
    m.symboles = {Symbole{"%MW1", "Pompe_1", ""}, Symbole{"%MW2", "Vanne", "pour la POMPE"},
                  Symbole{"%MW3", "Moteur", ""}, Symbole{"%MD4", "PompeDebit", ""}};
    m.widgets = {composant(Consigne{}, "Nouvelle consigne")};
    BancVolet b({m});
    b.app.selection = 0;
    b.app.recherche_symbole = "PoMpE";
    b.images(2);
    EXPECT_TRUE(b.montre("— choisir —"));

    // The candidates depend on the component's type: the %MD symbol is already left out here for a
    // Consigne, before any search text applies.
    const auto candidats = edition::symboles_candidats(m.symboles, m.widgets[0].type_widget);
    std::optional<Symbole> choix;
    // The filter is given lower-case text, while the symbols hold « Pompe » and « POMPE »: both
    // match, the second through its comment and not its name.
    const std::string liste = b.releve([&] { edition::liste_symboles_filtres(std::nullopt, "pompe", candidats, choix); });
    EXPECT_NE(liste.find("Pompe_1"), std::string::npos);
    EXPECT_NE(liste.find("pour la POMPE"), std::string::npos);
    EXPECT_EQ(liste.find("Moteur"), std::string::npos);
    EXPECT_EQ(liste.find("PompeDebit"), std::string::npos);  // pas un mot simple : pas pour une consigne

    // Le choix dans la liste ouverte du volet (la recherche y est mise en minuscules).
    b.activer(b.id({"composant", "##symbole_composant"}));
    EXPECT_EQ(b.modifications, 0);
    ImGuiWindow* fenetre_liste = nullptr;
    // The entries sit in a child window of the popup, whose ID `id_liste` does not give, so that
    // window is found by a part of its name. It exists only because the list was opened just
    // above.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::string_view(w->Name).find("liste_symboles") != std::string_view::npos) fenetre_liste = w;
    ASSERT_NE(fenetre_liste, nullptr);
    const std::string texte = libelle_entier(texte_symbole(m.symboles[1]), "symbole");
    const int rang = 1;  // rang du symbole parmi les candidats
    // Each entry is identified by its rank and then by its label. ImGui hashes an integer
    // identifier by its bytes, hence `ImHashData` for the rank, and the label must be the exact
    // one the list draws.
    ImGui::ActivateItemByID(ImHashStr(texte.c_str(), 0, ImHashData(&rang, sizeof(int), fenetre_liste->ID)));
    b.images(2);
    EXPECT_EQ(b.projet_enregistre()[0].widgets[0].nom, "Vanne");
    EXPECT_EQ(b.projet()[0].widgets[0].adresse_mw, 2u);
    EXPECT_TRUE(b.app.recherche_symbole.empty());
    EXPECT_TRUE(b.montre("%MW2  Vanne"));  // liste refermée, le symbole courant affiché
}

// Un symbole dont le nom tient « ## » se montre entier, dans la liste comme
// dans la liste fermée.
TEST(ChoixSymbole, UnNomAvecDesDiesesSeMontreEntier) {
    Machine m = systeme_essai();
    m.symboles = {Symbole{"%MW1", "Pompe ## 1", ""}, Symbole{"%MW2", "Vanne###B", ""}};
    m.widgets = {composant(Consigne{}, "Pompe ## 1", TypeAdresse::MotMW, 1)};
    BancVolet b({m});
    b.app.selection = 0;
    b.images(2);
    std::string ferme = b.texte;
    // ImGui normally hides what follows « ## » in a label. Carriage returns are removed from the
    // captured text before searching, so one placed inside a label cannot hide a name that is
    // shown in full.
    std::erase(ferme, '\r');
    EXPECT_NE(ferme.find("%MW1  Pompe ## 1"), std::string::npos) << ferme;

    const auto candidats = edition::symboles_candidats(m.symboles, m.widgets[0].type_widget);
    std::optional<Symbole> choix;
    std::string liste = b.releve([&] { edition::liste_symboles_filtres(std::nullopt, "", candidats, choix); });
    std::erase(liste, '\r');
    EXPECT_NE(liste.find("Pompe ## 1"), std::string::npos) << liste;
    EXPECT_NE(liste.find("Vanne###B"), std::string::npos) << liste;
}

TEST(ChoixSymbole, LeNomSuitLeSymboleTantQuIlEstParDefaut) {
    const std::vector<Symbole> table = {Symbole{"%MD20", "Debit", ""}, Symbole{"%MF30", "Pression", ""},
                                        Symbole{"%MW5", "Niveau", ""}, Symbole{"%MW6:X2", "Defaut", ""}};
    WidgetSupervision w = composant(cadre(), "Nouvelle Valeur");
    std::string recherche = "x";
    bool modifie = false;
    const auto choisir = [&](const Symbole& s) {
        const auto candidats = edition::symboles_candidats(table, w.type_widget);
        // The current symbol is looked up from the component before the choice changes it. The
        // name can then be compared with that of the old symbol, which tells a name that followed
        // it from one typed by hand.
        edition::appliquer_choix_symbole(w, s, edition::symbole_courant(candidats, w), recherche, modifie);
    };
    choisir(table[0]);
    EXPECT_EQ(w.nom, "Debit");
    EXPECT_EQ(w.adresse_mw, 20u);
    EXPECT_EQ(w.format, FormatMot(FormatMot::DoubleSigne));
    EXPECT_TRUE(modifie);
    EXPECT_TRUE(recherche.empty());
    // The name is « Debit », that of the symbol being left, so it still counts as a default and
    // becomes « Pression ». The format follows the address: %MD gave DoubleSigne and %MF gives
    // Flottant.
    choisir(table[1]);
    EXPECT_EQ(w.nom, "Pression");
    EXPECT_EQ(w.format, FormatMot(FormatMot::Flottant));
    w.nom = "Mon nom";
    // A name typed by hand stops following, but the address and format still change with the
    // symbol: %MW5 brings the format back to EntierNonSigne.
    choisir(table[2]);
    EXPECT_EQ(w.nom, "Mon nom");
    EXPECT_EQ(w.format, FormatMot(FormatMot::EntierNonSigne));

    // Un bouton garde son format et ne voit ni %MD, ni %MF, ni bit de mot.
    WidgetSupervision bouton = composant(BoutonCapteur{}, "BP / Capteur ", TypeAdresse::BitM);
    bouton.format = FormatMot::Flottant;
    const auto candidats = edition::symboles_candidats(table, bouton.type_widget);
    // Of the four symbols only %MW5 remains for a button. Choosing it turns the address from a bit
    // into a word while the Flottant format, set beforehand, stays untouched.
    ASSERT_EQ(candidats.size(), 1u);
    edition::appliquer_choix_symbole(bouton, candidats[0], std::nullopt, recherche, modifie);
    EXPECT_EQ(bouton.type_adresse, TypeAdresse::MotMW);
    EXPECT_EQ(bouton.adresse_mw, 5u);
    EXPECT_EQ(bouton.format, FormatMot(FormatMot::Flottant));
    EXPECT_EQ(bouton.nom, "BP / Capteur ");  // le blanc final : pas un nom par défaut
}

TEST(ChoixEs, UnPointChoisiDansLaListepuisRetire) {
    Machine m = systeme_essai();
    m.recopie_i = 10;
    m.widgets = {composant(VoyantTor{}, "Nouveau Voyant")};
    // The point's rank and address are taken from the same function on an identical system, not
    // written by hand, so the label and the ID built below stay in step with the list.
    const std::vector<PointEs> points = points_es(m);
    const auto trouve = std::find_if(points.begin(), points.end(), [](const PointEs& p) { return p.nom == "%I0.3"; });
    ASSERT_NE(trouve, points.end());
    BancVolet b({m});
    b.app.selection = 0;
    b.images(2);
    EXPECT_TRUE(b.montre("— %I / %Q —"));
    b.activer(b.id({"composant", "##es_composant"}));
    ImGuiWindow* liste = nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::string_view(w->Name).find("liste_es") != std::string_view::npos) liste = w;
    ASSERT_NE(liste, nullptr);
    const int rang = static_cast<int>(trouve - points.begin());
    // The label must match the drawn entry to the character, both spaces before the arrow
    // included, since it is part of the hash. With the copy based at 10, %I0.3 leads to %M13.
    const std::string texte = "%I0.3  → %M" + std::to_string(trouve->adresse);
    ImGui::ActivateItemByID(ImHashStr(texte.c_str(), 0, ImHashData(&rang, sizeof(int), liste->ID)));
    b.images(2);
    WidgetSupervision w = b.projet_enregistre()[0].widgets[0];
    EXPECT_EQ(w.nom, "%I0.3");
    EXPECT_EQ(w.type_adresse, TypeAdresse::BitM);
    EXPECT_EQ(w.adresse_mw, trouve->adresse);
    EXPECT_EQ(w.es, std::optional<std::string>("%I0.3"));
    EXPECT_TRUE(b.montre(" (recopie de %I0.3)"));  // la liste s'est refermée

    b.activer(b.id({"composant", "✖##retirer_es"}));
    w = b.projet_enregistre()[0].widgets[0];
    EXPECT_FALSE(w.es);
    // Removing the link clears only `es`: the component goes on reading the same bit, but as a
    // plain address no longer tied to the input.
    EXPECT_EQ(w.adresse_mw, trouve->adresse);  // l'adresse reste
    EXPECT_EQ(w.type_adresse, TypeAdresse::BitM);
}

TEST(ChoixEs, LeNomSuitLePointTantQuIlEstParDefaut) {
    WidgetSupervision w = composant(VoyantTor{}, "Nouveau Voyant");
    bool modifie = false;
    edition::appliquer_choix_es(w, PointEs{"%I0.3", 12, true}, modifie);
    EXPECT_EQ(w.nom, "%I0.3");
    EXPECT_EQ(w.type_adresse, TypeAdresse::BitM);
    EXPECT_EQ(w.adresse_mw, 12u);
    EXPECT_EQ(w.es, std::optional<std::string>("%I0.3"));
    EXPECT_TRUE(modifie);
    // The name is « %I0.3 », given by the previous choice, so it is still a default and follows to
    // « %I0.4 ». « Marche », set by hand just after, is kept at the next choice.
    edition::appliquer_choix_es(w, PointEs{"%I0.4", 13, true}, modifie);
    EXPECT_EQ(w.nom, "%I0.4");
    w.nom = "Marche";
    edition::appliquer_choix_es(w, PointEs{"%I0.5", 14, true}, modifie);
    EXPECT_EQ(w.nom, "Marche");
    // The two lists have separate notions of a default name: « Nouvelle consigne » may be replaced
    // by a symbol's name but not by a point's.
    EXPECT_FALSE(edition::nom_par_defaut_es("Nouvelle consigne"));
    EXPECT_TRUE(edition::nom_par_defaut_symbole("Nouvelle consigne"));
}

}  // namespace
}  // namespace sirvane
