// Le démarrage sans la vraie fenêtre : la tâche lancée par
// `lancer_communication` et l'application bâtie par la fabrique doivent
// partager les mêmes objets. La tâche interroge de vrais serveurs Modbus sur
// les fils du runtime pendant que l'interface dessine ses images sur le fil
// de l'essai : la voie ThreadSanitizer y vérifie les règles des fils.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "application/demarrage/demarrage.hpp"
#include "application/imgui_sans_fenetre.hpp"
#include "pair/serveur_modbus.hpp"
#include "plateforme/dialogues.hpp"
#include "plateforme/dossier_temporaire.hpp"

using namespace sirvane;
using namespace sirvane::essais;
using namespace std::chrono;

namespace {

WidgetSupervision composant(std::string nom, TypeAdresse type, std::uint16_t adresse, TypeWidget sorte,
                            float x) {
    WidgetSupervision w;
    w.nom = std::move(nom);
    w.type_adresse = type;
    w.adresse_mw = adresse;
    w.type_widget = std::move(sorte);
    w.pos_x = x;
    w.pos_y = 300.0f;
    return w;
}

Machine systeme(std::string nom, std::uint16_t port, std::vector<WidgetSupervision> widgets) {
    Machine m;
    m.nom = std::move(nom);
    m.ip = "127.0.0.1";
    m.port = port;
    m.unit_id = 1;
    m.widgets = std::move(widgets);
    return m;
}

BoutonCapteur bouton(Comportement comportement) {
    BoutonCapteur b;
    b.comportement = comportement;
    return b;
}

}  // namespace

TEST(Demarrage, LaTacheEtLApplicationPartagentLesObjetsDuDemarrage) {
    pair::ServeurModbus four;
    pair::ServeurModbus cuve;
    four.regler_mot(12, 345);
    cuve.regler_mot(12, 777);

    // Détruits dans l'ordre inverse : l'application, puis le contexte ImGui,
    // puis le runtime, qui abandonne la tâche à son attente du moment.
    Runtime runtime(2);
    const CommunicationLancee lancee = lancer_communication(runtime);
    ImGuiSansFenetre ui;
    DossierTemporaire dossier;
    ServicesApplication services;
    services.dialogues = std::make_shared<DialoguesScriptes>();
    services.horloge = horloge_systeme();
    services.executeur = runtime.contexte().get_executor();
    std::unique_ptr<ApplicationFenetre> fenetre =
        fabrique_application(ui.fenetre(), lancee.objets, lancee.envoi_commandes, services);
    auto& app = static_cast<ApplicationSupervision&>(*fenetre);

    // Le four : une mesure lue, un bistable que la tâche lit aussi et un
    // monostable dont seul le synoptique écrit `valeur_brute` ; la cuve : une mesure.
    app.projet_partage->avec([&](Projet& p) {
        p = {systeme("Four", four.port(),
                     {composant("Mesure", TypeAdresse::MotMW, 12, CadreTexte{}, 200.0f),
                      composant("Marche", TypeAdresse::BitM, 4, bouton(Comportement::Bistable), 500.0f),
                      composant("Impulsion", TypeAdresse::BitM, 3, bouton(Comportement::Monostable), 800.0f)}),
             systeme("Cuve", cuve.port(), {composant("Niveau", TypeAdresse::MotMW, 12, CadreTexte{}, 200.0f)})};
    });
    app.chemin_projet = dossier.chemin() / "essai.qzt";

    // Des images jusqu'à la condition, au plus 10 s.
    auto images_jusqu_a = [&](auto condition) {
        const auto limite = steady_clock::now() + seconds(10);
        while (steady_clock::now() < limite) {
            ui.image([&] { app.mettre_a_jour(ui.fenetre()); });
            if (condition()) return true;
            std::this_thread::sleep_for(milliseconds(5));
        }
        return false;
    };
    auto valeur = [&](std::size_t s, std::size_t w) {
        return app.projet_partage->avec([&](const Projet& p) { return p[s].widgets[w].valeur_courante; });
    };
    auto cible_publiee = [&] { return app.etat_communication_partage->copie().cible; };

    // Le projet de l'application est celui que la tâche lit et écrit.
    ASSERT_TRUE(images_jusqu_a([&] { return valeur(0, 0) == std::optional<double>(345.0); }));
    EXPECT_EQ(app.etat_communication_partage->copie().etat, EtatLiaison(EtatLiaison::EnLigne))
        << "l'état de l'application est celui que la tâche publie";

    // Le bout d'envoi de l'application mène à la tâche.
    app.envoi_commandes.envoyer(CommandeEcriture{"127.0.0.1", four.port(), 1, 12, 678, TypeAdresse::MotMW});
    ASSERT_TRUE(images_jusqu_a([&] { return valeur(0, 0) == std::optional<double>(678.0); }));
    EXPECT_EQ(four.mot(12), 678);

    // L'indice que l'application publie est celui que la tâche suit.
    app.systeme_courant = 1;
    ASSERT_TRUE(images_jusqu_a([&] { return valeur(1, 0) == std::optional<double>(777.0); }));
    ASSERT_TRUE(cible_publiee());
    EXPECT_EQ(cible_publiee()->port, cuve.port());
}
