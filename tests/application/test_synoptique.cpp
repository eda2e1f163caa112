// Le synoptique sans écran : toile et zoom, image de fond (cache, fichiers à
// côté du projet, images intégrées), sélection, glisser, flèches, boutons,
// consignes et bandeau de la liaison.
#include <gtest/gtest.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <thread>

#include <imgui.h>
#include <imgui_internal.h>

#include "plateforme/dossier_temporaire.hpp"
#include "application/imgui_sans_fenetre.hpp"
#include "application/mod/application.hpp"
#include "application/synoptique/symboles_animes.hpp"
#include "application/synoptique/synoptique.hpp"
#include "plateforme/images.hpp"

namespace sirvane {
namespace {

namespace fs = std::filesystem;
using essais::ImGuiSansFenetre;
using namespace std::chrono_literals;

using essais::DossierTemporaire;

// Le panneau central des essais : 1000 × 1000 points à partir de (100, 50).
constexpr ImVec2 origine_panneau(100.0f, 50.0f);
// Without a background image the canvas fills this square, so one of its 1000 units is one screen
// point. That is why the tests can click a component placed at (500, 500) with ecran(500, 500).
constexpr float cote_panneau = 1000.0f;

// Turns a point relative to the panel into a screen point by adding the panel origin: ecran(500,
// 500) is (600, 550). With a background image the canvas can be smaller than the panel, and then
// canvas units and these coordinates no longer match.
ImVec2 ecran(float x, float y) { return ImVec2(origine_panneau.x + x, origine_panneau.y + y); }

// Leaves the current value, the size and the address type at their defaults. Tests that depend on
// one of these set it on the returned widget before handing it to the Banc.
WidgetSupervision composant(TypeWidget genre, float x, float y, std::uint16_t adresse = 10) {
    WidgetSupervision w;
    w.nom = "composant";
    w.type_widget = std::move(genre);
    w.pos_x = x;
    w.pos_y = y;
    w.adresse_mw = adresse;
    return w;
}

// Both the push button and the sensor look are carried by BoutonCapteur. The aspect is set to
// Bouton here, and a test that wants the other look overwrites it afterwards.
BoutonCapteur bouton(Comportement comportement) {
    BoutonCapteur b;
    b.aspect = Aspect::Bouton;
    b.comportement = comportement;
    return b;
}

// L'application réelle sur un projet d'un système, dessinée dans le panneau.
struct Banc {
    // The window is larger than the panel, which spans 100 to 1100 horizontally and 50 to 1050
    // vertically. The 95-point strip used by the text field test therefore fits on the left
    // without overlapping the panel.
    ImGuiSansFenetre ui{ImVec2(1200.0f, 1100.0f)};
    // Members are built in declaration order: the channel must exist before its receiving end is
    // moved out on the next line, and its sending end is handed to the application in the
    // constructor. Keep the order of these members.
    CanalCommandes canal = canal_commandes();
    ReceptionCommandes reception = std::move(canal.reception_commandes);
    PartagePtr<Projet> projet = partager<Projet>();
    PartagePtr<EtatCommunication> etat = partager<EtatCommunication>();
    DossierTemporaire dossier;
    std::unique_ptr<ApplicationSupervision> app;
    // Empty by default, and read again by dessin() at each frame. The monostable test fills it to
    // have the delayed write go through an asio executor; left empty, the drawing code gets no
    // executor.
    std::optional<asio::any_io_executor> executeur;

    explicit Banc(std::vector<WidgetSupervision> composants = {}) {
        Machine m;
        m.nom = "Banc";
        m.ip = "127.0.0.1";
        m.port = 1502;
        m.unit_id = 7;
        m.widgets = std::move(composants);
        projet->avec([&](Projet& p) { p.push_back(std::move(m)); });
        // The link starts online so that values count as up to date and no banner is drawn. Tests
        // on stale values or on the banner replace this state after construction.
        etat->avec([](EtatCommunication& e) { e.etat = EtatLiaison::EnLigne; });
        app = creer_application(ui.fenetre(), ObjetsPartages{.projet_partage = projet, .etat_communication_partage = etat},
                                canal.envoi_commandes, ServicesApplication{});
        // The project file lives in the temporary folder, so a test that triggers a save writes
        // there. After the history restarts it holds one snapshot, hence the tests read a count of
        // 1 as "nothing validated" and 2 as "one change validated".
        app->chemin_projet = dossier.chemin() / "essai.qzt";
        app->recommencer_historique();
    }

    // Draws one frame of the synoptic in a window pinned to the panel rectangle. Padding and
    // border are set to zero because either would shrink or shift the drawing area and break the
    // exact positions the tests compute. The two pushed style variables are popped together after
    // End.
    void dessin() {
        ImGui::SetNextWindowPos(origine_panneau);
        ImGui::SetNextWindowSize(ImVec2(cote_panneau, cote_panneau));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        ImGui::Begin("centre", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBringToFrontOnFocus);
        dessiner_synoptique(*app, ui.fenetre(), executeur);
        ImGui::End();
        ImGui::PopStyleVar(2);
    }
    std::function<void()> dessinateur() {
        return [this] { dessin(); };
    }
    void images(int n) { ui.images(n, dessinateur()); }
    void cliquer(ImVec2 p) { ui.cliquer(p, dessinateur()); }

    // Returns a copy taken through avec, so what a test reads no longer changes with later frames;
    // call it again after a frame to see the new state. An index out of range throws because of
    // at().
    WidgetSupervision widget(std::size_t i) {
        return projet->avec([&](Projet& p) { return p[0].widgets.at(i); });
    }
    // Empties the channel and returns what it held, in order of arrival. A second call therefore
    // reports just the commands sent since the first, which is how the tests separate the effect
    // of each click.
    std::vector<CommandeEcriture> commandes() {
        std::vector<CommandeEcriture> c;
        while (auto x = reception.essayer_recevoir()) c.push_back(*x);
        return c;
    }
    std::size_t instantanes() const { return app->historique.instantanes().size(); }
};

// La zone ImGui d'un composant (fenêtre enfant « widget_area_<i> »).
ImGuiWindow* zone(std::size_t i) {
    // The trailing underscore closes the number, so looking for component 1 does not match the
    // area of component 10. A substring search is needed because ImGui builds a child window's
    // name from its parent's name and adds an identifier after it.
    const std::string nom = "widget_area_" + std::to_string(i) + "_";
    // ImGui keeps windows from earlier frames in its list, so the name alone is not enough: Active
    // rejects those not submitted in the current frame. The result is null when no area matches,
    // and callers check it before reading the position.
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::string_view(w->Name).find(nom) != std::string_view::npos && w->Active) return w;
    return nullptr;
}

// --- Toile, zoom, tailles -----------------------------------------------------

TEST(ToileSynoptique, ImageLargeDansUnPanneauCarreCentreeVerticalementAvecLeZoomUn) {
    Banc banc({composant(VoyantTor{}, 500, 500)});
    // Naming the image in the project and filling the cache under the matching "embedded:" key
    // makes the drawing code find the texture without decoding a file. The handle 42 is a mere
    // marker; the width and height are what the layout uses.
    banc.projet->avec([](Projet& p) { p[0].image_fond = "fond.png"; });
    // Une image de 2000 × 1000 déjà en cache sous la clé de l'image intégrée.
    banc.app->textures_fond["embedded:fond.png"] =
        std::make_shared<const Texture>(Texture{reinterpret_cast<void*>(42), 2000.0f, 1000.0f});
    banc.images(3);

    // The 2000 × 1000 image is reduced by 0.5 to fit the panel width, giving 1000 × 500. The
    // remaining 500 points of height are split in two margins of 250, so the canvas runs from y =
    // 300 to y = 800 on screen.
    const TransformationToile t = rectangle_toile(ecran(0, 0), ecran(1000, 1000),
                                                  banc.app->textures_fond["embedded:fond.png"].get());
    EXPECT_FLOAT_EQ(t.min.x, 100.0f);
    EXPECT_FLOAT_EQ(t.min.y, 50.0f + 250.0f);
    EXPECT_FLOAT_EQ(t.max.x, 1100.0f);
    EXPECT_FLOAT_EQ(t.max.y, 50.0f + 750.0f);

    // Le composant à (500, 500) est centré sur le panneau.
    ImGuiWindow* z = zone(0);
    ASSERT_NE(z, nullptr);
    // The canvas starts at x = 100 and is 1000 wide, so position 500 gives 600. Vertically it
    // starts at 300 and is 500 high, so position 500 gives 300 + 250 = 550.
    EXPECT_FLOAT_EQ(z->Pos.x + z->Size.x / 2.0f, 600.0f);
    EXPECT_FLOAT_EQ(z->Pos.y + z->Size.y / 2.0f, 550.0f);
    EXPECT_FALSE(banc.ui.fenetre().curseur_attente);  // tout vient du cache
}

TEST(ToileSynoptique, LeRectangleGardeLesProportionsDeLImage) {
    struct Cas {
        float l, h;
        ImVec2 min, max;
    };
    const Cas cas[] = {
        {2000, 1000, ImVec2(0, 250), ImVec2(1000, 750)},  // plus large que le panneau
        {500, 1000, ImVec2(250, 0), ImVec2(750, 1000)},   // plus haute
        {300, 300, ImVec2(0, 0), ImVec2(1000, 1000)},     // mêmes proportions
    };
    for (const Cas& c : cas) {
        const Texture image{nullptr, c.l, c.h};
        const TransformationToile t = rectangle_toile(ImVec2(0, 0), ImVec2(1000, 1000), &image);
        EXPECT_FLOAT_EQ(t.min.x, c.min.x) << c.l << "×" << c.h;
        EXPECT_FLOAT_EQ(t.min.y, c.min.y) << c.l << "×" << c.h;
        EXPECT_FLOAT_EQ(t.max.x, c.max.x) << c.l << "×" << c.h;
        EXPECT_FLOAT_EQ(t.max.y, c.max.y) << c.l << "×" << c.h;
    }
    // A null image gives the whole rectangle. Positions are fractions of 1000: with a canvas from
    // x = 10 to x = 30, position 500 lands at 10 + 0.5 × 20 = 20.
    const TransformationToile sans = rectangle_toile(ImVec2(10, 20), ImVec2(30, 40), nullptr);
    EXPECT_FLOAT_EQ(sans.min.x, 10.0f);
    EXPECT_FLOAT_EQ(sans.max.y, 40.0f);
    EXPECT_FLOAT_EQ(sans.vers_ecran(500, 1000).x, 20.0f);
}

TEST(ToileSynoptique, TailleDesZonesParSorteEtParTaille) {
    SymboleAnime verin;
    verin.forme = Forme::Verin;
    SymboleAnime verin_tourne = verin;
    // A quarter turn swaps the sides of the area: the cylinder goes from 110 × 36 to 36 × 110, so
    // that the clickable area follows the drawn shape.
    verin_tourne.rotation = 270;
    SymboleAnime vanne;
    vanne.forme = Forme::Vanne;
    VoyantTor voyant_nu;
    // Without its label the indicator takes a square area. The case below uses size 2, hence 64 ×
    // 64, where the labelled one at size 1 is 140 × 32.
    voyant_nu.afficher_label = false;
    BoutonCapteur capteur = bouton(Comportement::Bistable);
    // The same type with the sensor look takes the 140 × 32 area of a labelled indicator instead
    // of the 100 × 32 of a push button, so the size depends on the aspect and not just on the
    // widget type.
    capteur.aspect = Aspect::Capteur;
    struct Cas {
        TypeWidget genre;
        float taille;
        ImVec2 attendu;
    };
    const Cas cas[] = {
        {VoyantTor{}, 1.0f, ImVec2(140, 32)},   {voyant_nu, 2.0f, ImVec2(64, 64)},
        {CadreTexte{}, 0.5f, ImVec2(60, 20)},   {Consigne{}, 1.0f, ImVec2(120, 40)},
        {verin, 1.0f, ImVec2(110, 36)},         {verin_tourne, 1.0f, ImVec2(36, 110)},
        {vanne, 1.0f, ImVec2(64, 56)},          {bouton(Comportement::Monostable), 1.0f, ImVec2(100, 32)},
        {capteur, 1.0f, ImVec2(140, 32)},
    };
    for (const Cas& c : cas) {
        WidgetSupervision w = composant(c.genre, 0, 0);
        w.taille = c.taille;
        const ImVec2 t = taille_zone(w);
        EXPECT_FLOAT_EQ(t.x, c.attendu.x) << "sorte " << c.genre.index();
        EXPECT_FLOAT_EQ(t.y, c.attendu.y) << "sorte " << c.genre.index();
    }
}

// --- Image de fond -------------------------------------------------------------

TEST(ImageFond, CheminNettoyeEtClesDuDisqueEtDeLImageIntegree) {
    struct Cas {
        const char* stocke;
        const char* nettoye;
        const char* nom_integre;
        const char* disque;  // la clé du fichier : un seul séparateur, celui du système
    };
#ifdef _WIN32
// Each row gives both spellings of the disk key and the macro keeps the one for the current
// system. It is undefined right after the table.
#define DISQUE(linux, windows) windows
#else
#define DISQUE(linux, windows) linux
#endif
    const Cas cas[] = {
        {"images/m221.png", "images/m221.png", "m221.png",
         DISQUE("/projets/banc/images/m221.png", "\\projets\\banc\\images\\m221.png")},
        // Sous Linux, la barre oblique inverse fait partie du nom.
        {"images\\m221.png", "images\\m221.png", "m221.png",
         DISQUE("/projets/banc/images\\m221.png", "\\projets\\banc\\images\\m221.png")},
        {"file:///images/m221.png", "images/m221.png", "m221.png",
         DISQUE("/projets/banc/images/m221.png", "\\projets\\banc\\images\\m221.png")},
        {"file://file://m221.png", "m221.png", "m221.png", DISQUE("/projets/banc/m221.png", "\\projets\\banc\\m221.png")},
        {"///images/images/m221.png", "images/images/m221.png", "images/m221.png",
         DISQUE("/projets/banc/images/images/m221.png", "\\projets\\banc\\images\\images\\m221.png")},
        {"Images/m221.png", "Images/m221.png", "Images/m221.png",
         DISQUE("/projets/banc/Images/m221.png", "\\projets\\banc\\Images\\m221.png")},
    };
#undef DISQUE
    for (const Cas& c : cas) {
        EXPECT_EQ(nettoyer_chemin_image(c.stocke), c.nettoye) << c.stocke;
        const ClesImageFond cles = cles_image_fond(c.stocke, fs::path("/projets/banc"));
        EXPECT_EQ(cles.nom_integre, c.nom_integre) << c.stocke;
        EXPECT_EQ(cles.cle_integree, std::string("embedded:") + c.nom_integre) << c.stocke;
        EXPECT_EQ(cles.cle_disque, std::string("disk:") + c.disque) << c.stocke;
    }
    // Deux écritures de la même image : une seule clé.
    const fs::path banc("/projets/banc");
    // The disk key is built from the normalised path: "." segments, doubled slashes and "sons/.."
    // disappear. Without this the same file would be decoded and cached once per spelling.
    for (const char* autre : {"images/./m221.png", "images//m221.png", "sons/../images/m221.png"})
        EXPECT_EQ(cles_image_fond(autre, banc).cle_disque, cles_image_fond("images/m221.png", banc).cle_disque) << autre;
    // With no project folder there is nothing to resolve a relative name against, so there is no
    // disk key at all and the embedded image is the remaining source.
    EXPECT_FALSE(cles_image_fond("m221.png", std::nullopt).cle_disque.has_value());
}

// La largeur en pixels d'une image intégrée.
float largeur_integree(const char* nom) {
    // Decodes the embedded image afresh to learn its width. The name must be that of an existing
    // embedded image, since both the lookup and the decoding result are used unchecked.
    auto image = decoder_image(*images_integrees(nom));
    return static_cast<float>(image.valeur().largeur);
}

TEST(ImageFond, LesImagesIntegreesSontTrouveesSousLeurNomEtMisesEnCache) {
    // The tests tell the two embedded images apart by their width alone. If both had the same
    // width, the later comparisons would pass whichever image was loaded, so this is checked
    // first.
    ASSERT_NE(largeur_integree("m221.png"), largeur_integree("ondel_grafcet.png"));
    ImGuiSansFenetre ui;
    DossierTemporaire dossier;
    for (const char* stocke : {"images/m221.png", "images\\m221.png", "file:///images/m221.png"}) {
        // A fresh cache per spelling forces each one through the full search. With a shared cache
        // the second and third spellings would hit the entry left by the first, since all three
        // lead to the same key.
        std::map<std::string, TexturePtr> cache;
        ui.image([&] {
            TexturePtr t = charger_image_fond(cache, dossier.chemin(), ui.fenetre(), stocke);
            // Inside a lambda, ASSERT_NE leaves just the lambda. That is enough to avoid reading a
            // null texture, but the checks after the frame still run.
            ASSERT_NE(t, nullptr) << stocke;
            EXPECT_FLOAT_EQ(t->largeur, largeur_integree("m221.png"));  // l'automate
        });
        // The wait cursor is requested on the frame that really loads the image. The checks
        // further down expect it to be gone on the next frame, when the cache answers.
        EXPECT_TRUE(ui.fenetre().curseur_attente) << stocke;
        ASSERT_EQ(cache.size(), 1u);
        EXPECT_EQ(cache.begin()->first, "embedded:m221.png");

        // L'image suivante la prend dans le cache, sans décoder ni curseur.
        const int creees = ui.fenetre().textures_creees;
        ui.image([&] { EXPECT_NE(charger_image_fond(cache, dossier.chemin(), ui.fenetre(), stocke), nullptr); });
        EXPECT_EQ(ui.fenetre().textures_creees, creees);
        EXPECT_FALSE(ui.fenetre().curseur_attente);
    }
    std::map<std::string, TexturePtr> cache;
    // Without a project folder (nullopt) the embedded image is still found, so a project that has
    // not been saved can show its background.
    ui.image([&] { EXPECT_NE(charger_image_fond(cache, std::nullopt, ui.fenetre(), "ondel_grafcet.png"), nullptr); });
    EXPECT_TRUE(cache.contains("embedded:ondel_grafcet.png"));
}

TEST(ImageFond, UnFichierACoteDuProjetLEmporteSurLImageIntegree) {
    ImGuiSansFenetre ui;
    DossierTemporaire dossier;
    // Un fichier « images/m221.png » qui contient en fait le banc.
    const float banc = largeur_integree("ondel_grafcet.png");
    // The file bears the name of one embedded image and the content of the other, so the width
    // shows which source was used: a match with the width of ondel_grafcet.png means the disk file
    // won.
    dossier.ecrire("images/m221.png", *images_integrees("ondel_grafcet.png"));
    std::map<std::string, TexturePtr> cache;
    ui.image([&] {
        TexturePtr t = charger_image_fond(cache, dossier.chemin(), ui.fenetre(), "file:///images/m221.png");
        ASSERT_NE(t, nullptr);
        EXPECT_FLOAT_EQ(t->largeur, banc);
    });
    const std::string cle = "disk:" + (dossier.chemin() / "images" / "m221.png").string();
    EXPECT_TRUE(cache.contains(cle));
    // A single entry proves that the embedded image was not loaded as well: the search stops at
    // the disk file once it decodes.
    EXPECT_EQ(cache.size(), 1u);

    // Un fichier qui ne se décode pas : l'image intégrée de même nom prend le relais.
    const std::uint8_t abime[] = {'p', 'a', 's', ' ', 'u', 'n', 'e', ' ', 'i', 'm', 'a', 'g', 'e'};
    // This file exists on disk but holds plain text. The expected width is that of the embedded
    // image and the cache key starts with "embedded:", so a failed decoding leads on to the next
    // source instead of returning null.
    dossier.ecrire("ondel_grafcet.png", abime);
    ui.image([&] {
        TexturePtr t = charger_image_fond(cache, dossier.chemin(), ui.fenetre(), "ondel_grafcet.png");
        ASSERT_NE(t, nullptr);
        EXPECT_FLOAT_EQ(t->largeur, banc);
    });
    EXPECT_TRUE(cache.contains("embedded:ondel_grafcet.png"));
}

TEST(ImageFond, UneImageIntrouvableNEstPasMiseEnCacheEtEstRecherchéeAChaqueImage) {
    Banc banc({composant(VoyantTor{}, 500, 500)});
    banc.projet->avec([](Projet& p) { p[0].image_fond = "images/M221.png"; });  // la casse compte
    // The cursor comes back at each of the three frames, which shows that the failure is not
    // remembered. The cache stays empty: a null texture stored under the key would change this
    // behaviour.
    for (int i = 0; i < 3; ++i) {
        banc.images(1);
        EXPECT_TRUE(banc.ui.fenetre().curseur_attente);
    }
    EXPECT_TRUE(banc.app->textures_fond.empty());
    // La toile est alors le panneau entier.
    ImGuiWindow* z = zone(0);
    ASSERT_NE(z, nullptr);
    EXPECT_FLOAT_EQ(z->Pos.x + z->Size.x / 2.0f, 600.0f);
    EXPECT_FLOAT_EQ(z->Pos.y + z->Size.y / 2.0f, 550.0f);
}

// --- Sélection, glisser, flèches ------------------------------------------------

TEST(SelectionSynoptique, UnClicSurLeFondVideLaSelectionDansLesDeuxModes) {
    for (bool edition : {true, false}) {
        Banc banc({composant(VoyantTor{}, 500, 500)});
        banc.app->mode_edition = edition;
        banc.app->selection = 0;
        // The point (100, 100) lies far from the indicator, whose area is 140 × 32 around (500,
        // 500), so the click reaches the background.
        banc.cliquer(ecran(100, 100));
        EXPECT_FALSE(banc.app->selection.has_value()) << "édition " << edition;
    }
}

TEST(SelectionSynoptique, EnEditionUnClicSelectionneEtUnClicDeConsigneNOuvreRien) {
    Consigne c;
    c.gain = 0.1;
    Banc banc({composant(VoyantTor{}, 200, 200), composant(c, 500, 500)});
    banc.app->mode_edition = true;
    banc.cliquer(ecran(200, 200));
    // The click falls on the centre of the component, so the selected index is the position of
    // that component in the machine's list.
    EXPECT_EQ(banc.app->selection, std::optional<std::size_t>(0));
    banc.cliquer(ecran(500, 500));
    EXPECT_EQ(banc.app->selection, std::optional<std::size_t>(1));
    EXPECT_FALSE(banc.app->saisie_consigne.has_value());
    EXPECT_EQ(banc.instantanes(), 1u);  // un clic ne déplace rien
}

TEST(SelectionSynoptique, UnGlisserDeplaceDans10a990EtValideUnSeulInstantane) {
    Banc banc({composant(VoyantTor{}, 500, 500)});
    banc.app->mode_edition = true;
    banc.images(2);
    // The mouse rests over the component for one frame before the button goes down. ImGui settles
    // hovering from frame to frame, so the press must find the area already under the cursor.
    banc.ui.souris_a(ecran(500, 500));
    banc.images(1);
    banc.ui.bouton_souris(true);
    banc.images(1);
    // Vers la droite, par pas, puis bien au-delà du bord bas.
    for (float x : {520.0f, 560.0f, 600.0f}) {
        banc.ui.souris_a(ecran(x, 500));
        banc.images(1);
    }
    EXPECT_TRUE(banc.app->selection == std::optional<std::size_t>(0));
    EXPECT_NEAR(banc.widget(0).pos_x, 600.0f, 0.01f);
    EXPECT_EQ(banc.instantanes(), 1u);  // rien n'est validé pendant le glisser
    // The mouse goes 900 points down, which would put the component at 1400. The position is
    // clamped to 990, while x keeps its 600.
    banc.ui.souris_a(ecran(600, 1400));
    banc.images(1);
    banc.ui.bouton_souris(false);
    banc.images(2);

    const WidgetSupervision w = banc.widget(0);
    EXPECT_NEAR(w.pos_x, 600.0f, 0.01f);
    EXPECT_FLOAT_EQ(w.pos_y, 990.0f);
    // One snapshot from the start and one for the whole drag. The four moves do not add one each,
    // so a single undo step covers the gesture.
    EXPECT_EQ(banc.instantanes(), 2u);
    // Le projet enregistré porte la nouvelle position.
    banc.app->attendre_enregistrement();
    // The file is read after attendre_enregistrement has returned; reading it earlier could find
    // it missing or incomplete.
    std::ifstream f(*banc.app->chemin_projet);
    const std::string texte((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(texte.find("990"), std::string::npos);
}

TEST(SelectionSynoptique, LesFlechesDeplacentLaSelectionDe1OuDe10AvecMajEtValidentUneFois) {
    // Starting at y = 985 puts the component less than one large step from the 990 limit, so the
    // Shift and Down case below tests the clamp.
    Banc banc({composant(VoyantTor{}, 500, 985)});
    banc.app->mode_edition = true;
    banc.app->selection = 0;
    banc.images(2);
    // With Shift the step is 10, so x goes from 500 to 510. The plain left arrow then takes off 1
    // and gives 509.
    banc.ui.touche(ImGuiKey_RightArrow, ImGuiMod_Shift);
    banc.images(3);
    EXPECT_FLOAT_EQ(banc.widget(0).pos_x, 510.0f);
    EXPECT_EQ(banc.instantanes(), 2u);

    banc.ui.touche(ImGuiKey_LeftArrow);
    banc.images(3);
    EXPECT_FLOAT_EQ(banc.widget(0).pos_x, 509.0f);
    banc.ui.touche(ImGuiKey_DownArrow, ImGuiMod_Shift);  // 985 + 10 → 990
    banc.images(3);
    EXPECT_FLOAT_EQ(banc.widget(0).pos_y, 990.0f);

    // En exploitation, les flèches ne déplacent rien.
    banc.app->mode_edition = false;
    // The component is at 990, so a working up arrow would lower the value to 989. The check would
    // not catch anything with the down arrow, which is blocked by the limit anyway.
    banc.ui.touche(ImGuiKey_UpArrow);
    banc.images(3);
    EXPECT_FLOAT_EQ(banc.widget(0).pos_y, 990.0f);
}

TEST(SelectionSynoptique, LesFlechesNeDeplacentRienPendantLaSaisieDUnTexte) {
    Banc banc({composant(VoyantTor{}, 500, 500)});
    banc.app->mode_edition = true;
    banc.app->selection = 0;
    char nom[32] = "voyant";
    ImVec2 champ;
    bool saisie = false;
    // Adds a second window with a text field beside the panel. It is 95 points wide and the panel
    // starts at x = 100, so clicking the field does not touch the synoptic or its selection. The
    // lambda also records the centre of the field and whether it is active.
    auto dessin = [&] {
        banc.dessin();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(95, 80));
        ImGui::Begin("proprietes", nullptr, ImGuiWindowFlags_NoSavedSettings);
        ImGui::InputText("##nom", nom, sizeof nom);
        champ = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) / 2,
                       (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) / 2);
        saisie = ImGui::IsItemActive();
        ImGui::End();
    };
    // These frames must come before the click: they fill in champ, whose value is passed to
    // cliquer on the next line.
    banc.ui.images(2, dessin);
    banc.ui.cliquer(champ, dessin);  // le champ prend le clavier
    // If the field had not taken the keyboard, the test would no longer cover the case it is meant
    // for, so it stops here.
    ASSERT_TRUE(saisie);
    banc.ui.touche(ImGuiKey_RightArrow);
    banc.ui.images(3, dessin);
    EXPECT_FLOAT_EQ(banc.widget(0).pos_x, 500.0f);
    EXPECT_EQ(banc.instantanes(), 1u);
    EXPECT_EQ(banc.app->selection, std::optional<std::size_t>(0));
}

// --- Exploitation : boutons et consignes -------------------------------------------

TEST(BoutonsSynoptique, UnClicBistableInverseLEtatMontreEtEnvoieLaNouvelleValeur) {
    Banc banc({composant(bouton(Comportement::Bistable), 500, 500, 33)});
    banc.cliquer(ecran(500, 500));
    // The local value changes at once on the click, without waiting for a read from the
    // controller. The next click inverts this shown value, which is why it sends 0.
    EXPECT_EQ(banc.widget(0).valeur_brute, 1);
    auto c = banc.commandes();
    ASSERT_EQ(c.size(), 1u);
    // The command repeats the address, port and unit of the system set up by Banc, then the
    // component's address 33, the new value and the address type.
    EXPECT_EQ(c[0], (CommandeEcriture{"127.0.0.1", 1502, 7, 33, 1, TypeAdresse::MotMW}));

    banc.cliquer(ecran(500, 500));
    EXPECT_EQ(banc.widget(0).valeur_brute, 0);
    c = banc.commandes();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].valeur, 0);

    // En édition, un clic sélectionne et n'envoie rien.
    banc.app->mode_edition = true;
    banc.cliquer(ecran(500, 500));
    EXPECT_TRUE(banc.commandes().empty());
    EXPECT_EQ(banc.widget(0).valeur_brute, 0);
}

TEST(BoutonsSynoptique, UnClicMonostableEnvoie1Puis0Environ200msPlusTard) {
    // Avec l'exécuteur d'un runtime, puis sans (fil détaché).
    for (bool avec_executeur : {true, false}) {
        WidgetSupervision w = composant(bouton(Comportement::Monostable), 500, 500, 4);
        w.type_adresse = TypeAdresse::BitM;
        Banc banc({w});
        asio::io_context io;
        // Without this guard, run() would return at once for lack of work and the thread would be
        // gone before the delayed write was posted.
        auto garde = asio::make_work_guard(io);
        std::thread fil([&] { io.run(); });
        if (avec_executeur) banc.executeur = io.get_executor();

        // Tenu : le bouton se montre enfoncé, rien n'est encore envoyé.
        banc.images(2);
        banc.ui.souris_a(ecran(500, 500));
        banc.images(1);
        banc.ui.bouton_souris(true);
        banc.images(2);
        // While the button is held the component shows 1, but the channel is empty: the write
        // starts on release, not on press.
        EXPECT_EQ(banc.widget(0).valeur_brute, 1);
        EXPECT_TRUE(banc.commandes().empty());

        banc.ui.bouton_souris(false);
        banc.images(1);
        // The clock is read after the frame that handles the release, so the measured time starts
        // slightly late. The lower bound of 150 ms checked below leaves room for that around a
        // delay of about 200 ms.
        const auto relache = std::chrono::steady_clock::now();
        EXPECT_EQ(banc.widget(0).valeur_brute, 0);
        auto c = banc.commandes();
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0], (CommandeEcriture{"127.0.0.1", 1502, 7, 4, 1, TypeAdresse::BitM}));

        std::optional<CommandeEcriture> zero;
        // The 0 comes from another thread, so the channel is polled every 5 ms. The 2 s limit
        // turns a missing command into a failed check instead of an endless wait.
        while (!zero && std::chrono::steady_clock::now() - relache < 2s) {
            zero = banc.reception.essayer_recevoir();
            if (!zero) std::this_thread::sleep_for(5ms);
        }
        const auto ecoule = std::chrono::steady_clock::now() - relache;
        ASSERT_TRUE(zero.has_value()) << "exécuteur " << avec_executeur;
        EXPECT_EQ(*zero, (CommandeEcriture{"127.0.0.1", 1502, 7, 4, 0, TypeAdresse::BitM}));
        EXPECT_GE(ecoule, 150ms);
        // The guard is released and the context stopped so that run() returns; join() would block
        // otherwise. The thread must be joined before it goes out of scope, because destroying a
        // joinable std::thread ends the program.
        garde.reset();
        io.stop();
        fil.join();
    }
}

TEST(ConsignesSynoptique, UnClicOuvreLaSaisieAvecLaValeurMontreeOu0SiElleNEstPasAJour) {
    struct Cas {
        EtatLiaison::Variante etat;
        double attendu;
    };
    // The raw 235 with a gain of 0.1 gives 23.5. The value counts as up to date when online and
    // also when the controller is stopped; while connecting or in error the entry starts at 0.
    const Cas cas[] = {{EtatLiaison::EnLigne, 23.5}, {EtatLiaison::AutomateArrete, 23.5}, {EtatLiaison::Connexion, 0.0},
                       {EtatLiaison::Erreur, 0.0}};
    for (const Cas& c : cas) {
        Consigne r;
        r.gain = 0.1;
        r.decimales = 1;
        WidgetSupervision w = composant(r, 700, 300);
        w.valeur_courante = 235;
        // An indicator comes first so that the setpoint has index 1. An entry that kept the old
        // index 0 would then be noticed.
        Banc banc({composant(VoyantTor{}, 100, 100), w});
        banc.etat->avec([&](EtatCommunication& e) { e.etat = c.etat; });
        // An entry with a refusal message is already open for another component. The click must
        // replace it whole: index, value and error.
        banc.app->saisie_consigne = SaisieConsigne{0, 5.0, std::string("ancien refus")};
        banc.cliquer(ecran(700, 300));
        ASSERT_TRUE(banc.app->saisie_consigne.has_value());
        EXPECT_EQ(banc.app->saisie_consigne->index, 1u);
        EXPECT_DOUBLE_EQ(banc.app->saisie_consigne->valeur, c.attendu) << static_cast<int>(c.etat);
        EXPECT_FALSE(banc.app->saisie_consigne->erreur.has_value());
        EXPECT_FALSE(banc.app->selection.has_value());
    }
}

TEST(BandeauSynoptique, SeulementEnExploitationQuandLaLiaisonNEstNiInactiveNiEnLigne) {
    struct Cas {
        EtatLiaison etat;
        bool edition;
        bool bandeau;
    };
    // A stopped controller shows the banner even though its values still count as up to date. In
    // edit mode the banner is absent whatever the link state shown here.
    const Cas cas[] = {
        {EtatLiaison::Inactif, false, false},       {EtatLiaison::EnLigne, false, false},
        {EtatLiaison::Connexion, false, true},      {EtatLiaison::AutomateArrete, false, true},
        {EtatLiaison::refus("refus"), false, true}, {EtatLiaison::erreur("perdue"), false, true},
        {EtatLiaison::Connexion, true, false},
    };
    for (const Cas& c : cas) {
        Banc banc({composant(VoyantTor{}, 500, 500)});
        banc.etat->avec([&](EtatCommunication& e) { e.etat = c.etat; });
        banc.app->mode_edition = c.edition;
        int sommets = -1;
        banc.ui.image([&] {
            banc.dessin();
            // The banner is drawn in ImGui's foreground list, so any vertex there betrays it. The
            // count is read inside the frame, after the drawing and before the next frame resets
            // the list.
            sommets = ImGui::GetForegroundDrawList()->VtxBuffer.Size;
        });
        EXPECT_EQ(sommets > 0, c.bandeau) << static_cast<int>(c.etat.variante) << " édition " << c.edition;
    }
}

TEST(SansSystemeSynoptique, UnProjetVideMontreLeTitreEtNeTouchePasLaSelection) {
    Banc banc;
    banc.projet->avec([](Projet& p) { p.clear(); });
    // Index 3 points to nothing in an empty project. The drawing code must neither use it nor
    // clear it.
    banc.app->selection = 3;
    bool texte_vu = false;
    banc.ui.image([&] {
        banc.dessin();
        ImGuiWindow* w = ImGui::FindWindowByName("centre");
        // CursorMaxPos is the furthest point reached by the window's content. More than 400 points
        // below the top of a 1000-point panel means something was laid out near the middle.
        texte_vu = w != nullptr && w->DC.CursorMaxPos.y > origine_panneau.y + 400.0f;
    });
    EXPECT_TRUE(texte_vu);  // posé vers le milieu du panneau
    EXPECT_EQ(banc.app->selection, std::optional<std::size_t>(3));
}

// --- Couleurs et valeurs des composants --------------------------------------------

TEST(ComposantsSynoptique, CouleurEstompeeEtValeurMontree) {
    // Each channel and the alpha are multiplied by 0.3 and rounded to the nearest: 70 gives 21,
    // 255 gives 76.5 and so 77, and 5 gives 1.5 and so 2.
    EXPECT_EQ(couleur_estompee(Couleur{70, 70, 70}), (CouleurRvba{21, 21, 21, 77}));
    EXPECT_EQ(couleur_estompee(Couleur{255, 0, 5}), (CouleurRvba{77, 0, 2, 77}));

    WidgetSupervision w = composant(CadreTexte{}, 0, 0);
    w.valeur_courante = 235;
    // The current value takes precedence over the raw one when present: 235 × 0.1 + 0 is shown as
    // "23.5" with one decimal. After the reset below, the raw value is used instead: 0 × 2 + 4
    // gives "4".
    EXPECT_EQ(valeur_composant(w, 0.1, 0.0, 1).second, "23.5");
    w.valeur_courante.reset();
    w.valeur_brute = 0;
    EXPECT_EQ(valeur_composant(w, 2.0, 4.0, 0).second, "4");  // la valeur brute → l'offset
    w.valeur_brute = 0xFFFF;
    EXPECT_DOUBLE_EQ(valeur_composant(w, 1.0, 0.0, 0).first, 65535.0);  // non signée
}

TEST(ComposantsSynoptique, TexteEtAlarmeDuCadreDeValeur) {
    CadreTexte r;
    r.gain = 0.1;
    r.decimales = 1;
    r.unite = "°C";
    r.afficher_unite = false;
    r.alarme_haute = 50.0;
    r.alarme_basse = 10.0;
    struct Cas {
        double brute;
        bool unite, a_jour;
        const char* texte;
        bool alarme;
    };
    // Both limits are inclusive: 500 gives 50.0 and 100 gives 10.0, which raise the alarm, while
    // 101 gives 10.1 and does not. A stale value hides the number and raises no alarm even at 500,
    // but keeps the unit.
    const Cas cas[] = {
        {235, false, true, "23.5", false},  {235, true, true, "23.5 °C", false}, {235, false, false, "---", false},
        {235, true, false, "--- °C", false}, {500, false, true, "50.0", true},     {500, false, false, "---", false},
        {100, false, true, "10.0", true},   {101, false, true, "10.1", false},
    };
    for (const Cas& c : cas) {
        WidgetSupervision w = composant(r, 0, 0);
        w.valeur_courante = c.brute;
        // The settings are passed apart from the widget, so the unit flag is changed on a copy
        // while the widget keeps the original settings.
        CadreTexte rr = r;
        rr.afficher_unite = c.unite;
        const AffichageCadre a = affichage_cadre(w, rr, c.a_jour);
        EXPECT_EQ(a.texte, c.texte) << c.brute << " " << c.a_jour;
        EXPECT_EQ(a.alarme, c.alarme) << c.brute << " " << c.a_jour;
    }
    // Une valeur qui n'est pas finie.
    WidgetSupervision w = composant(r, 0, 0);
    // NaN can be neither formatted nor compared with the limits, so a fixed "####" is shown in
    // place of a number.
    w.valeur_courante = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(affichage_cadre(w, r, true).texte, "####");

    Consigne k;
    k.unite = "%";
    WidgetSupervision wk = composant(k, 0, 0);
    wk.valeur_brute = 12;
    EXPECT_EQ(texte_consigne(wk, k, true), "12 %");
    EXPECT_EQ(texte_consigne(wk, k, false), "--- %");
    // With no unit the separating space must go too: the text is "---" and not "--- ".
    k.unite.clear();
    EXPECT_EQ(texte_consigne(wk, k, false), "---");
}

TEST(ComposantsSynoptique, PetitZoomTaillesMinimalesEtTexteDeSurvol) {
    // The radius is 12 per unit of zoom, so 0.2 would give 2.4; the floor of 6 keeps the indicator
    // visible and clickable.
    EXPECT_FLOAT_EQ(rayon_voyant(0.2f), 6.0f);
    EXPECT_FLOAT_EQ(rayon_voyant(2.0f), 24.0f);
    // At this zoom the box stops shrinking at 50 × 15 with a font of 10. In the other direction
    // the font is capped at 40, as the zoom of 5 shows.
    const BoiteValeur petite = boite_valeur(ImVec2(0, 0), 0.2f);
    EXPECT_FLOAT_EQ(petite.max.x - petite.min.x, 50.0f);
    EXPECT_FLOAT_EQ(petite.max.y - petite.min.y, 15.0f);
    EXPECT_FLOAT_EQ(petite.police, 10.0f);
    EXPECT_FLOAT_EQ(boite_valeur(ImVec2(0, 0), 5.0f).police, 40.0f);

    WidgetSupervision w = composant(VoyantTor{}, 0, 0, 3);
    w.nom = "Capteur porte";
    // The hover text depends on es being filled in: the name alone does not produce one.
    EXPECT_FALSE(texte_survol(w).has_value());
    w.es = "%I0.3";
    EXPECT_EQ(texte_survol(w), std::optional<std::string>("Capteur porte — %I0.3 (lu via %M3)"));
}

TEST(ComposantsSynoptique, LaMainAuSurvolSaufSurUnVoyantEnExploitation) {
    struct Cas {
        TypeWidget genre;
        bool edition;
        ImGuiMouseCursor attendu;
    };
    const Cas cas[] = {
        {VoyantTor{}, false, ImGuiMouseCursor_Arrow}, {VoyantTor{}, true, ImGuiMouseCursor_Hand},
        {Consigne{}, false, ImGuiMouseCursor_Hand},   {bouton(Comportement::Bistable), false, ImGuiMouseCursor_Hand},
    };
    for (const Cas& c : cas) {
        Banc banc({composant(c.genre, 500, 500)});
        banc.app->mode_edition = c.edition;
        banc.images(2);
        banc.ui.souris_a(ecran(500, 500));
        // -2 is not a cursor ImGui can return, since even ImGuiMouseCursor_None is -1. If the
        // lambda did not run, the comparison would fail.
        ImGuiMouseCursor curseur = -2;
        banc.images(1);
        banc.ui.image([&] {
            banc.dessin();
            // ImGui resets the cursor at the start of each frame, so it is read after the drawing
            // and within the same frame. The frame before it lets hovering settle.
            curseur = ImGui::GetMouseCursor();
        });
        EXPECT_EQ(curseur, c.attendu) << c.genre.index() << " édition " << c.edition;
    }
}

// --- Le synoptique dans la vraie mise à jour de l'application ---------------------

TEST(SynoptiqueDansLApplication, UnClicSurUneConsigneOuvreLaFenetreEtEntreeEnvoieLeMot) {
    Consigne r;
    r.gain = 0.5;
    WidgetSupervision w = composant(r, 500, 500, 20);
    w.nom = "Consigne four";
    w.valeur_courante = 40;
    Banc banc({w});
    // Here the whole application lays out its own windows, so the fixed panel of dessin() and
    // ecran() do not apply. The component's position is read from its ImGui area instead.
    auto image = [&] { banc.app->mettre_a_jour(banc.ui.fenetre()); };
    banc.ui.images(3, image);
    ImGuiWindow* z = zone(0);
    ASSERT_NE(z, nullptr);
    banc.ui.cliquer(ImVec2(z->Pos.x + z->Size.x / 2, z->Pos.y + z->Size.y / 2), image);
    ASSERT_TRUE(banc.app->saisie_consigne.has_value());
    EXPECT_DOUBLE_EQ(banc.app->saisie_consigne->valeur, 20.0);
    banc.ui.images(2, image);
    // ImGui derives the window identifier from the part starting at "###", so this finds the
    // window whatever title precedes it. The title can follow the component's name without
    // creating a new window.
    EXPECT_NE(ImGui::FindWindowByName("✏ Consigne four###saisie_consigne"), nullptr);

    // Le champ a le clavier, son texte sélectionné : « 30 » le remplace.
    banc.ui.caracteres("30");  // → mot 60
    // A frame separates the typed characters from Enter so that the field has taken the text
    // before it is validated.
    banc.ui.image(image);
    banc.ui.touche(ImGuiKey_Enter);
    banc.ui.images(2, image);
    EXPECT_FALSE(banc.app->saisie_consigne.has_value());
    const auto c = banc.commandes();
    ASSERT_EQ(c.size(), 1u);
    // The value typed is converted back to a raw word before it is sent: 30 / 0.5 = 60.
    EXPECT_EQ(c[0], (CommandeEcriture{"127.0.0.1", 1502, 7, 20, 60, TypeAdresse::MotMW}));
}

// La saisie ouverte par un clic a le clavier, son texte sélectionné : « 500 »
// tapé remplace la valeur et Entrée envoie 500 par le canal des commandes.
// Une autre consigne cliquée reprend le clavier de même.
TEST(SynoptiqueDansLApplication, LaValeurTapeeRemplaceLaValeurEtEntreeLEnvoie) {
    WidgetSupervision a = composant(Consigne{}, 150, 150, 20);
    a.nom = "Consigne A";
    a.valeur_courante = 12;
    WidgetSupervision b = composant(Consigne{}, 850, 850, 21);
    b.nom = "Consigne B";
    b.valeur_courante = 34;
    Banc banc({a, b});
    auto image = [&] { banc.app->mettre_a_jour(banc.ui.fenetre()); };
    // Clicks the centre of a component, then runs two frames so that the entry window opens and
    // its field takes the keyboard. A failed ASSERT_NE leaves just this lambda, so callers check
    // the entry themselves.
    auto cliquer_composant = [&](std::size_t i) {
        ImGuiWindow* z = zone(i);
        ASSERT_NE(z, nullptr);
        banc.ui.cliquer(ImVec2(z->Pos.x + z->Size.x / 2, z->Pos.y + z->Size.y / 2), image);
        banc.ui.images(2, image);
    };
    banc.ui.images(3, image);

    cliquer_composant(0);
    ASSERT_TRUE(banc.app->saisie_consigne.has_value());
    EXPECT_EQ(banc.app->saisie_consigne->index, 0u);
    // WantTextInput is how ImGui signals that a text field is active. Without this check, lost
    // keystrokes would show up as a wrong value, which is harder to trace.
    EXPECT_TRUE(ImGui::GetIO().WantTextInput) << "le champ n'a pas le clavier";
    banc.ui.caracteres("500");
    banc.ui.images(2, image);
    EXPECT_DOUBLE_EQ(banc.app->saisie_consigne->valeur, 500.0);

    // Une autre consigne remplace la saisie, rien n'est envoyé pour la première.
    cliquer_composant(1);
    ASSERT_TRUE(banc.app->saisie_consigne.has_value());
    EXPECT_EQ(banc.app->saisie_consigne->index, 1u);
    EXPECT_TRUE(ImGui::GetIO().WantTextInput) << "le champ n'a pas repris le clavier";
    banc.ui.caracteres("77");
    banc.ui.image(image);
    banc.ui.touche(ImGuiKey_Enter);
    banc.ui.images(2, image);
    EXPECT_FALSE(banc.app->saisie_consigne.has_value());
    const auto c = banc.commandes();
    ASSERT_EQ(c.size(), 1u);
    // The single command is for address 21. The 500 typed into the first entry was not confirmed
    // with Enter, so opening the second one dropped it.
    EXPECT_EQ(c[0], (CommandeEcriture{"127.0.0.1", 1502, 7, 21, 77, TypeAdresse::MotMW}));

    // Et de même à la première ouverture, « 500 » puis Entrée : 500 est envoyé.
    cliquer_composant(0);
    banc.ui.caracteres("500");
    banc.ui.image(image);
    banc.ui.touche(ImGuiKey_Enter);
    banc.ui.images(2, image);
    EXPECT_FALSE(banc.app->saisie_consigne.has_value());
    const auto d = banc.commandes();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0], (CommandeEcriture{"127.0.0.1", 1502, 7, 20, 500, TypeAdresse::MotMW}));
}

// --- Symboles animés ---------------------------------------------------------------

TEST(SymbolesAnimes, QuartsDeTourSeulement) {
    struct Cas {
        std::uint16_t rotation;
        ImVec2 attendu;
    };
    // A quarter turn maps (x, y) to (-y, x), which is clockwise on a screen whose y axis points
    // down. Angles are taken modulo 360, so 450 acts as 90; an angle that is not a multiple of 90,
    // such as 45 or 91, leaves the offset unchanged.
    const Cas cas[] = {{0, ImVec2(3, 4)},    {90, ImVec2(-4, 3)},  {180, ImVec2(-3, -4)}, {270, ImVec2(4, -3)},
                       {45, ImVec2(3, 4)},   {450, ImVec2(-4, 3)}, {360, ImVec2(3, 4)},   {91, ImVec2(3, 4)}};
    for (const Cas& c : cas) {
        const ImVec2 r = tourner_decalage(ImVec2(3, 4), c.rotation);
        EXPECT_FLOAT_EQ(r.x, c.attendu.x) << c.rotation;
        EXPECT_FLOAT_EQ(r.y, c.attendu.y) << c.rotation;
    }
}

TEST(SymbolesAnimes, PointsDeLArcDuMoteur) {
    ParametresSymbole p;
    p.centre = ImVec2(100, 200);
    p.echelle = 0.5f;
    const std::vector<ImVec2> pts = points_arc(0.0f, p, 24.0f, 0, 12);
    // Both end steps are included, so steps 0 to 12 give 13 points. The last one is at 1.44
    // radians, that is 0.12 per step.
    ASSERT_EQ(pts.size(), 13u);
    EXPECT_FLOAT_EQ(pts[0].x, 114.0f);  // rayon (24 + 4) × 0,5
    EXPECT_FLOAT_EQ(pts[0].y, 200.0f);
    EXPECT_NEAR(pts[12].x, 100.0f + 14.0f * std::cos(1.44f), 1e-4);
    EXPECT_NEAR(pts[12].y, 200.0f + 14.0f * std::sin(1.44f), 1e-4);
    p.rotation = 90;
    // At step 0 the offset is (14, 0). Turned by 90 degrees it becomes (0, 14), so the point moves
    // from x = 114 to y = 214.
    EXPECT_FLOAT_EQ(points_arc(0.0f, p, 24.0f, 0, 0)[0].y, 214.0f);
}

// Les bornes des sommets peints pour un symbole centré en (0, 0).
struct Bornes {
    // The bounds start inverted so that the first vertex replaces both. If nothing is painted they
    // stay at ±1e9 and the comparisons in the tests fail.
    ImVec2 min{1e9f, 1e9f}, max{-1e9f, -1e9f};
};
Bornes peindre(Forme forme, const ParametresSymbole& p) {
    Bornes b;
    ImGuiSansFenetre ui;
    ui.image([&] {
        // The symbol goes into a private list, so its vertices are not mixed with those of any
        // window. Such a list needs its reset, a clip rectangle and the font texture before the
        // first primitive, which ImGui does by itself for window lists.
        ImDrawList liste(ImGui::GetDrawListSharedData());
        liste._ResetForNewFrame();
        liste.PushClipRectFullScreen();
        liste.PushTextureID(ImGui::GetIO().Fonts->TexID);
        dessiner_symbole_anime(p, liste, forme, ui.polices().normale);
        for (const ImDrawVert& v : liste.VtxBuffer) {
            b.min = ImVec2(std::min(b.min.x, v.pos.x), std::min(b.min.y, v.pos.y));
            b.max = ImVec2(std::max(b.max.x, v.pos.x), std::max(b.max.y, v.pos.y));
        }
    });
    return b;
}

TEST(SymbolesAnimes, LaTigeDuVerinSuitLaRotationEtLaProgression) {
    ParametresSymbole p;
    p.couleur = IM_COL32(0, 255, 0, 255);
    p.progression = 1.0f;  // tige sortie : bout de tige à x = 50
    struct Cas {
        std::uint16_t rotation;
        float bas, haut, gauche, droite;  // étendue attendue, à l'épaisseur des traits près
    };
    // Unturned, the cylinder spans x from -55 to 50 and y from -15 to 15. At 90 degrees these
    // ranges swap; at 270 the rod points up, so y runs from -50 to 55. As bas is the largest y, it
    // is compared with max.y.
    const Cas cas[] = {
        {0, 15, -15, -55, 50}, {45, 15, -15, -55, 50}, {90, 50, -55, -15, 15}, {450, 50, -55, -15, 15},
        {270, 55, -50, -15, 15},
    };
    for (const Cas& c : cas) {
        p.rotation = c.rotation;
        const Bornes b = peindre(Forme::Verin, p);
        EXPECT_NEAR(b.max.y, c.bas, 4.0f) << c.rotation;
        EXPECT_NEAR(b.min.y, c.haut, 4.0f) << c.rotation;
        EXPECT_NEAR(b.min.x, c.gauche, 4.0f) << c.rotation;
        EXPECT_NEAR(b.max.x, c.droite, 4.0f) << c.rotation;
    }
    // À mi-course, le bout de tige est à x = 30.
    p.rotation = 0;
    p.progression = 0.5f;
    // (demi-épaisseur du bout de tige, 2, et la frange lissée d'ImGui)
    EXPECT_NEAR(peindre(Forme::Verin, p).max.x, 30.0f + 3.5f, 0.5f);
}

TEST(SymbolesAnimes, APetiteEchelleLeMoteurGardeUnRayonProportionnel) {
    ParametresSymbole p;
    p.echelle = 0.3f;
    p.couleur = IM_COL32(200, 200, 200, 255);
    const Bornes arret = peindre(Forme::Moteur, p);
    // Rayon 24 × 0,3 = 7,2 plus la moitié d'un contour d'un point.
    EXPECT_NEAR(arret.max.x, 7.2f + 0.5f, 0.8f);
    p.actif = true;
    const Bornes marche = peindre(Forme::Moteur, p);
    // The rotating arc has a radius of 28 × 0.3 = 8.4 against 7.2 for the body, so a running motor
    // must reach further out. Comparing with the stopped motor avoids depending on the exact width
    // of the smoothed edge.
    EXPECT_GT(marche.max.x, arret.max.x + 0.5f);  // l'arc tournant, rayon 28 s
    EXPECT_NEAR(marche.max.x, 28.0f * 0.3f, 1.6f);
}

}  // namespace
}  // namespace sirvane
