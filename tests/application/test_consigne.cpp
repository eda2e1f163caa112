// La saisie d'une consigne sans écran : textes de la valeur et de la plage,
// champ borné, refus en rouge, envoi par le bouton ou Entrée, Échap et « Annuler ».
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include <imgui.h>

#include "application/imgui_sans_fenetre.hpp"
#include "application/synoptique/consigne.hpp"
#include <chrono>
#include <memory>
#include <thread>

#include "modbus/runtime.hpp"
#include "modbus/tache.hpp"
#include "pair/serveur_modbus.hpp"

namespace sirvane {
namespace {

using essais::ImGuiSansFenetre;

// Exercises the entry of a setpoint, from its texts to the write command it sends. Two tests call
// the text functions directly; the others draw the entry window in ImGui without a real window,
// through BancConsigne. The bench holds the value, the error and the closing flag that the window
// works on, and the channel whose receiving end shows what was sent. Keys and mouse events are
// queued first and take effect in the images drawn afterwards, so each helper draws images around
// its events. donnees() gives the common starting point: a word at address 10 and a complete
// target.
DonneesConsigne donnees(Consigne r = {}) {
    DonneesConsigne d;
    d.type_adresse = TypeAdresse::MotMW;
    d.adresse_mw = 10;
    d.reglages = std::move(r);
    d.cible = CibleAutomate{"192.168.0.5", 503, 3};
    return d;
}

TEST(TextesConsigne, ValeurActuelleMiseALEchelleAvecUniteEtAdresse) {
    Consigne r;
    r.gain = 0.1;
    r.decimales = 1;
    r.unite = "°C";
    DonneesConsigne d = donnees(r);
    // With a gain of 0.1 and one decimal, 235 becomes 23.5.
    d.valeur_courante = 235;
    EXPECT_EQ(texte_valeur_actuelle(d), "Valeur actuelle : 23.5 °C   (%MW10)");
    // Sans valeur décodée : la valeur brute, non signée.
    d.valeur_courante.reset();
    // Read as a signed word, 0xFFFF would show as -1; the expected text requires 65535. Gain 1 and
    // no decimals then leave that number unscaled.
    d.valeur_brute = 0xFFFF;
    d.reglages.gain = 1.0;
    d.reglages.decimales = 0;
    EXPECT_EQ(texte_valeur_actuelle(d), "Valeur actuelle : 65535 °C   (%MW10)");
    // Jamais « --- » ; « #### » pour une valeur qui n'est pas finie.
    d.valeur_courante = std::numeric_limits<double>::infinity();
    // The format also changes the prefix of the displayed address: the same address 10 goes from
    // %MW10 to %MF10.
    d.format = FormatMot::Flottant;
    EXPECT_EQ(texte_valeur_actuelle(d), "Valeur actuelle : #### °C   (%MF10)");
}

// Bounds are written without useless zeros: 100.0 gives 100, while -2.25 keeps its two decimals.
// With no bound the result is an empty optional, not an empty text.
TEST(TextesConsigne, PlagePermiseSelonLesBornesPresentes) {
    struct Cas {
        std::optional<double> min, max;
        const char* unite;
        std::optional<std::string> attendu;
    };
    const Cas cas[] = {
        {0.0, 100.0, "%", "Valeurs permises : 0 à 100 %"},
        {-2.25, 0.5, "bar", "Valeurs permises : -2.25 à 0.5 bar"},
        {std::nullopt, 50.0, "°C", "Maximum : 50 °C"},
        {10.0, std::nullopt, "l/h", "Minimum : 10 l/h"},
        {std::nullopt, std::nullopt, "°C", std::nullopt},
    };
    for (const Cas& c : cas) {
        Consigne r;
        r.min = c.min;
        r.max = c.max;
        r.unite = c.unite;
        EXPECT_EQ(texte_plage_permise(r), c.attendu);
    }
}

// La fenêtre de saisie dessinée à une place fixe, avec son canal.
struct BancConsigne {
    ImGuiSansFenetre ui;
    CanalCommandes canal = canal_commandes();
    DonneesConsigne d;
    double valeur = 0.0;
    std::optional<std::string> erreur;
    bool fermer = false;
    bool prendre_clavier = false;  // pour la prochaine image seulement, comme à l'ouverture
    ImVec2 champ_min, champ_max;  // le champ numérique de la dernière image

    explicit BancConsigne(DonneesConsigne dd) : d(std::move(dd)) {}

    void dessin() {
        fermer = false;
        ImGui::SetNextWindowPos(ImVec2(100, 100));
        ImGui::Begin("✏ Essai", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
        fenetre_consigne(d, valeur, erreur, canal.envoi_commandes, fermer, ui.polices().petite,
                         std::exchange(prendre_clavier, false));
        ImGui::End();
        // Le champ seul dans une seconde fenêtre, pour connaître sa place.
        ImGui::SetNextWindowPos(ImVec2(100, 400));
        ImGui::Begin("champ", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings);
        champ_nouvelle_valeur(valeur, d.reglages);
        if (d.reglages.unite.empty()) {
            champ_min = ImGui::GetItemRectMin();
            champ_max = ImGui::GetItemRectMax();
        }
        ImGui::End();
    }
    std::function<void()> dessinateur() {
        return [this] { dessin(); };
    }
    void images(int n) { ui.images(n, dessinateur()); }
    std::vector<CommandeEcriture> commandes() {
        std::vector<CommandeEcriture> c;
        while (auto x = canal.reception_commandes.essayer_recevoir()) c.push_back(*x);
        return c;
    }
    // Appui puis relâchement d'une touche ; `fermer` reste celui de l'image de l'appui.
    bool touche(ImGuiKey k) {
        images(2);
        ui.touche(k);
        bool ferme = false;
        for (int i = 0; i < 2; ++i) {
            images(1);
            ferme = ferme || fermer;
        }
        return ferme;
    }
    // Le clavier donné au champ comme à l'ouverture de la fenêtre (texte tout
    // sélectionné), puis `texte` tapé à sa place ; le texte vide efface tout.
    void taper(const char* texte) {
        images(2);
        prendre_clavier = true;
        images(3);
        if (*texte != '\0')
            ui.caracteres(texte);
        else
            ui.touche(ImGuiKey_Backspace);
        images(2);
    }
    // Un clic sur « ✔ Envoyer à l'automate » ; vrai quand la fenêtre s'est fermée.
    bool cliquer_envoyer() {
        ImVec2 bouton;
        ui.image([&] {
            dessin();
            ImGui::Begin("✏ Essai");
            bouton = ImGui::GetWindowPos();
            bouton.x += ImGui::GetStyle().WindowPadding.x + 10.0f;
            bouton.y += ImGui::GetWindowHeight() - ImGui::GetStyle().WindowPadding.y - ImGui::GetFrameHeight() / 2.0f;
            ImGui::End();
        });
        images(2);
        ui.souris_a(bouton);
        ui.bouton_souris(true);
        images(1);
        ui.bouton_souris(false);
        bool ferme = false;
        for (int i = 0; i < 3; ++i) {
            images(1);
            ferme = ferme || fermer;
        }
        return ferme;
    }
    // Glisser sur le champ : appui en son milieu, puis les pas donnés en x.
    // (Assez d'images d'abord pour qu'un second appui ne soit pas un double clic.)
    void glisser(std::initializer_list<float> pas) {
        images(30);
        ImVec2 p((champ_min.x + champ_max.x) / 2, (champ_min.y + champ_max.y) / 2);
        ui.souris_a(p);
        images(1);
        ui.bouton_souris(true);
        images(1);
        for (float dx : pas) {
            p.x += dx;
            ui.souris_a(p);
            images(1);
        }
        ui.bouton_souris(false);
        images(2);
    }
};

TEST(FenetreConsigne, UnRefusSAfficheSansEnvoiPuisEntreeEnvoieLaValeurCorrigee) {
    BancConsigne banc(donnees());
    // 70000 exceeds the largest unsigned word, 65535. The refusal must set the message, send
    // nothing and leave the window open, so that the value can be corrected in place.
    banc.valeur = 70000.0;  // hors d'un %MW
    EXPECT_FALSE(banc.touche(ImGuiKey_Enter));
    ASSERT_TRUE(banc.erreur.has_value());
    EXPECT_EQ(*banc.erreur, "Hors de la plage d'un %MW (valeur brute 70000, attendu 0 à 65535)");
    EXPECT_TRUE(banc.commandes().empty());

    banc.valeur = 1234.0;
    EXPECT_TRUE(banc.touche(ImGuiKey_Enter));
    const auto c = banc.commandes();
    ASSERT_EQ(c.size(), 1u);
    // The target supplies the port 503 and the unit 3; the address 10 comes from the data, and
    // 1234 is the corrected value.
    EXPECT_EQ(c[0], (CommandeEcriture{"192.168.0.5", 503, 3, 10, 1234, TypeAdresse::MotMW}));
}

// One bench serves all the cases, starting from an old message, so each refusal has to overwrite
// the one before it.
TEST(FenetreConsigne, LesRefusDeLaConversionRemplacentLeMessagePrecedent) {
    struct Cas {
        double valeur, gain;
        std::optional<double> min, max;
        const char* message;
    };
    const Cas cas[] = {
        {std::nan(""), 1.0, std::nullopt, std::nullopt, "Valeur invalide"},
        {5.0, 1.0, 10.0, std::nullopt, "La valeur doit être au moins 10"},
        {50.0, 1.0, std::nullopt, 20.5, "La valeur doit être au plus 20.5"},
        {5.0, 0.0, std::nullopt, std::nullopt, "Gain nul : impossible de calculer la valeur à écrire"},
        {-1.0, 1.0, std::nullopt, std::nullopt, "Hors de la plage d'un %MW (valeur brute -1, attendu 0 à 65535)"},
    };
    BancConsigne banc(donnees());
    banc.erreur = "ancien message";
    for (const Cas& c : cas) {
        banc.d.reglages.gain = c.gain;
        // Both bounds are assigned even when absent; otherwise the minimum of 10 from one case
        // would still apply in the next.
        banc.d.reglages.min = c.min;
        banc.d.reglages.max = c.max;
        banc.valeur = c.valeur;
        EXPECT_FALSE(banc.touche(ImGuiKey_Enter)) << c.message;
        EXPECT_EQ(banc.erreur, std::optional<std::string>(c.message));
    }
    EXPECT_TRUE(banc.commandes().empty());
}

// The raw value is the entered value divided by the gain: 21 / 0.5 = 42. It goes out as a word at
// adresse_mw although the data declares a bit address.
TEST(FenetreConsigne, LeBoutonEnvoieToujoursUnMotMWMemePourUneAdresseDeBit) {
    DonneesConsigne d = donnees();
    d.type_adresse = TypeAdresse::BitM;
    d.reglages.gain = 0.5;
    BancConsigne banc(d);
    banc.valeur = 21.0;
    banc.images(2);
    banc.ui.cliquer(ImVec2(100, 100), banc.dessinateur());  // rien sous ce coin
    ASSERT_TRUE(banc.commandes().empty());
    // Le premier bouton de la dernière rangée : on cherche sa place par ImGui.
    ImVec2 bouton;
    banc.ui.image([&] {
        banc.dessin();
        // A second Begin with the same title in one image appends to the existing window, which
        // gives access to its position and height.
        ImGui::Begin("✏ Essai");
        bouton = ImGui::GetWindowPos();
        // Ten points past the left padding falls inside the first button; vertically, the target
        // is half a frame height above the bottom padding.
        bouton.x += ImGui::GetStyle().WindowPadding.x + 10.0f;
        bouton.y += ImGui::GetWindowHeight() - ImGui::GetStyle().WindowPadding.y - ImGui::GetFrameHeight() / 2.0f;
        ImGui::End();
    });
    bool ferme = false;
    banc.ui.images(2, banc.dessinateur());
    banc.ui.souris_a(bouton);
    banc.ui.bouton_souris(true);
    banc.ui.bouton_souris(false);
    for (int i = 0; i < 2; ++i) {
        banc.images(1);
        ferme = ferme || banc.fermer;
    }
    EXPECT_TRUE(ferme);
    const auto c = banc.commandes();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0], (CommandeEcriture{"192.168.0.5", 503, 3, 10, 42, TypeAdresse::MotMW}));
}

TEST(FenetreConsigne, EchapFermeSansEnvoyer) {
    BancConsigne banc(donnees());
    banc.valeur = 12.0;
    EXPECT_TRUE(banc.touche(ImGuiKey_Escape));
    EXPECT_TRUE(banc.commandes().empty());
    EXPECT_FALSE(banc.erreur.has_value());
}

// The drags go far past both ends, so the exact 100 and 0 show clamping rather than a lucky
// distance. Removing the maximum alone lifts the upper limit, although the minimum is still set.
TEST(FenetreConsigne, LeChampResteDansLesBornesQuandLesDeuxSontPresentes) {
    Consigne r;
    r.min = 0.0;
    r.max = 100.0;
    BancConsigne banc(donnees(r));
    banc.valeur = 50.0;
    banc.glisser({10, 200, 200});
    EXPECT_DOUBLE_EQ(banc.valeur, 100.0);
    banc.glisser({-10, -300, -300});
    EXPECT_DOUBLE_EQ(banc.valeur, 0.0);

    // Une seule borne : pas de limite.
    banc.d.reglages.max.reset();
    banc.valeur = 50.0;
    banc.glisser({10, 200});
    EXPECT_GT(banc.valeur, 100.0);
}

// One point of drag is worth one unit of the last decimal, but not less than 0.000001: nine
// decimals give the same step as six. With two decimals, 10 + 20 = 30 points give 0.30; the
// tolerance allows about one point of error.
TEST(FenetreConsigne, LePasDuChampSuitLesDecimales) {
    struct Cas {
        std::uint8_t decimales;
        double par_point;
    };
    const Cas cas[] = {{0, 1.0}, {2, 0.01}, {9, 0.000001}};
    for (const Cas& c : cas) {
        Consigne r;
        r.decimales = c.decimales;
        BancConsigne banc(donnees(r));
        banc.glisser({10, 20});
        EXPECT_NEAR(banc.valeur, 30.0 * c.par_point, c.par_point * 1.01) << static_cast<int>(c.decimales);
    }
}

// Ce que l'utilisateur tape dans le champ, puis Entrée : la virgule vaut le
// point, et un texte qui n'est pas un nombre est refusé en le disant, sans
// rien envoyer (jamais la valeur d'avant ni un début de texte lu à moitié).
TEST(FenetreConsigne, TexteTapeEnvoyeOuRefuse) {
    struct Cas {
        const char* tape;
        std::optional<std::uint16_t> mot;  // rien : refusé
    };
    const Cas cas[] = {
        {"42,5", 85},   {"42.5", 85},  {"7,9", 16},      {"12,5", 25},          {"12.5", 25},
        {"-0,25", 65535},  // -0,5 brut, arrondi loin de zéro : -1
        {"1e3", 2000},  {" 21,5 ", 43}, {"1 234,5", std::nullopt}, {"abc", std::nullopt},
        {"", std::nullopt}, {"1,2,3", std::nullopt}, {"12abc", std::nullopt}, {"-", std::nullopt},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string("« ") + c.tape + " »");
        Consigne r;
        r.gain = 0.5;
        DonneesConsigne d = donnees(r);
        d.format = FormatMot::EntierSigne;
        BancConsigne banc(d);
        banc.valeur = 10.0;
        banc.taper(c.tape);
        const bool ferme = banc.touche(ImGuiKey_Enter);
        const auto envoyees = banc.commandes();
        if (c.mot) {
            EXPECT_TRUE(ferme);
            ASSERT_EQ(envoyees.size(), 1u);
            EXPECT_EQ(envoyees[0].valeur, *c.mot);
            EXPECT_FALSE(banc.erreur.has_value());
        } else {
            EXPECT_FALSE(ferme);
            EXPECT_TRUE(envoyees.empty());
            EXPECT_EQ(banc.erreur, std::optional<std::string>("Valeur invalide"));
            EXPECT_EQ(banc.valeur, 10.0);  // la valeur d'avant, gardée
        }
    }
}

// Le refus tient encore quand on quitte le champ pour cliquer le bouton ; un
// nombre tapé ensuite part normalement.
TEST(FenetreConsigne, UnTexteRefuseNEnvoiePasLaValeurDAvantParLeBouton) {
    Consigne r;
    r.gain = 0.5;
    BancConsigne banc(donnees(r));
    banc.valeur = 10.0;
    banc.taper("abc");
    EXPECT_FALSE(banc.cliquer_envoyer());
    EXPECT_TRUE(banc.commandes().empty());
    EXPECT_EQ(banc.erreur, std::optional<std::string>("Valeur invalide"));

    banc.taper("21,5");
    EXPECT_TRUE(banc.cliquer_envoyer());
    const auto c = banc.commandes();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].valeur, 43);
}

// Un nombre tapé hors des bornes n'est pas ramené à la borne : l'envoi le
// refuse avec la borne, au lieu d'écrire une autre valeur que celle tapée.
TEST(FenetreConsigne, UnNombreTapeHorsBornesEstRefuseAvecLaBorne) {
    Consigne r;
    r.min = 0.0;
    r.max = 100.0;
    BancConsigne banc(donnees(r));
    banc.valeur = 50.0;
    banc.taper("150,5");
    EXPECT_FALSE(banc.touche(ImGuiKey_Enter));
    EXPECT_TRUE(banc.commandes().empty());
    EXPECT_EQ(banc.erreur, std::optional<std::string>("La valeur doit être au plus 100"));
}

// De bout en bout : « 42,5 » tapé dans la fenêtre, la commande par le vrai
// canal, la vraie tâche de communication, et le mot écrit dans l'automate
// simulé (libmodbus).
TEST(FenetreConsigne, UneVirguleTapeeEcritLeBonMotDansLAutomate) {
    using namespace std::chrono;
    pair::ServeurModbus serveur;
    serveur.regler_mot(20, 7);
    Consigne r;
    r.gain = 0.5;
    WidgetSupervision w;
    w.nom = "Consigne";
    w.type_adresse = TypeAdresse::MotMW;
    w.adresse_mw = 20;
    w.type_widget = r;
    Machine m;
    m.nom = "Four";
    m.ip = "127.0.0.1";
    m.port = serveur.port();
    m.unit_id = 1;
    m.widgets = {w};
    auto projet = partager<Projet>(Projet{m});
    auto etat = partager<EtatCommunication>();

    DonneesConsigne d = donnees(r);
    d.adresse_mw = 20;
    d.cible = CibleAutomate{m.ip, m.port, m.unit_id};
    BancConsigne banc(d);
    auto runtime = std::make_unique<Runtime>(2);
    runtime->lancer_tache(tache_communication(ObjetsPartages{.projet_partage = projet, .etat_communication_partage = etat},
                                              std::move(banc.canal.reception_commandes)));
    auto attendre = [](auto condition) {
        const auto limite = steady_clock::now() + seconds(10);
        while (!condition() && steady_clock::now() < limite) std::this_thread::sleep_for(milliseconds(10));
        return condition();
    };
    ASSERT_TRUE(attendre([&] { return projet->copie()[0].widgets[0].valeur_courante == 7.0; }));

    banc.taper("42,5");
    EXPECT_TRUE(banc.touche(ImGuiKey_Enter));
    ASSERT_TRUE(attendre([&] { return serveur.mot(20) == 85; })) << "mot lu : " << serveur.mot(20);
    EXPECT_FALSE(etat->copie().erreur_ecriture.has_value());
}

}  // namespace
}  // namespace sirvane
