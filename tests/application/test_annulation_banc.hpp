// Banc commun des essais de l'édition : l'application réelle sur ImGui sans
// fenêtre, un projet enregistré dans un dossier temporaire, une horloge
// manuelle pour l'historique, des dialogues scriptés, et de quoi dessiner la
// barre d'outils et activer ses boutons comme un clic.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "application/imgui_sans_fenetre.hpp"
#include "application/mod/application.hpp"
#include "modbus/commandes.hpp"
#include "modele/horloge.hpp"
#include "modele/json.hpp"
#include "plateforme/dialogues.hpp"

namespace sirvane::essais {

inline std::string lire_fichier_edition(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

inline WidgetSupervision composant_essai(std::string nom, float x, float y, std::uint16_t adresse = 7) {
    WidgetSupervision w;
    w.nom = std::move(nom);
    w.adresse_mw = adresse;
    w.pos_x = x;
    w.pos_y = y;
    CadreTexte c;
    c.unite = "bar";
    c.decimales = 2;
    w.type_widget = c;
    w.taille = 1.5f;
    w.es = "%I0.3";
    return w;
}

inline Machine systeme_essai(std::string nom, std::vector<WidgetSupervision> widgets = {}) {
    Machine m;
    m.nom = std::move(nom);
    m.ip = "127.0.0.1";
    m.port = 1502;
    m.widgets = std::move(widgets);
    return m;
}

inline constexpr const char* nom_panneau_outils = "outils_edition";

class BancEdition {
public:
    explicit BancEdition(Projet depart) {
        static std::atomic<int> compteur{0};
        dossier = std::filesystem::temp_directory_path() /
                  ("sirvane-edition-" + std::to_string(::getpid()) + "-" + std::to_string(compteur++));
        std::filesystem::remove_all(dossier);
        std::filesystem::create_directories(dossier);
        projet->avec([&](Projet& p) { p = std::move(depart); });
        ServicesApplication s;
        s.dialogues = dialogues;
        s.horloge = horloge;
        app = creer_application(ui.fenetre(), ObjetsPartages{.projet_partage = projet}, canal.envoi_commandes, s);
        app->chemin_projet = fichier();
        (void)app->enregistrer_projet();
        app->attendre_enregistrement();
        app->recommencer_historique();
    }
    ~BancEdition() {
        std::error_code ec;
        std::filesystem::remove_all(dossier, ec);
    }
    BancEdition(const BancEdition&) = delete;
    BancEdition& operator=(const BancEdition&) = delete;

    std::filesystem::path fichier() const { return dossier / "essai.qzt"; }
    Projet copie() { return projet->copie(); }
    // Le texte du fichier projet, une fois écrits les enregistrements demandés.
    std::string texte_sur_disque() const {
        app->attendre_enregistrement();
        return lire_fichier_edition(fichier());
    }
    // Le projet tel qu'il est sur le disque.
    Projet sur_disque() const {
        app->attendre_enregistrement();
        auto lus = lire_liste_machines(lire_fichier_edition(fichier()));
        EXPECT_TRUE(lus.ok());
        return lus.ok() ? lus.valeur() : Projet{};
    }
    std::size_t nombre_instantanes() const { return app->historique.instantanes().size(); }
    std::size_t position() const { return app->historique.position(); }
    // Au-delà de la fenêtre de fusion de l'historique.
    void attendre() { horloge->avancer(std::chrono::seconds(1)); }

    // Dessine `contenu` dans le panneau « outils_edition ».
    void image(const std::function<void()>& contenu) {
        ui.image([&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(420.0f, 600.0f));
            ImGui::Begin(nom_panneau_outils, nullptr, ImGuiWindowFlags_NoSavedSettings);
            if (contenu) contenu();
            ImGui::End();
        });
    }

    // Active le bouton `libelle` posé directement dans le panneau, comme un
    // clic : le panneau est dessiné, le bouton activé à l'image suivante.
    void activer(const char* libelle, const std::function<void()>& contenu) {
        image(contenu);
        image(contenu);
        ImGui::SetCurrentContext(ui.contexte_imgui());
        ImGuiWindow* w = ImGui::FindWindowByName(nom_panneau_outils);
        ASSERT_NE(w, nullptr);
        ImGui::ActivateItemByID(w->GetID(libelle));
        image(contenu);
        image(contenu);
    }

    ImGuiSansFenetre ui;
    std::filesystem::path dossier;
    std::shared_ptr<HorlogeManuelle> horloge = std::make_shared<HorlogeManuelle>();
    std::shared_ptr<DialoguesScriptes> dialogues = std::make_shared<DialoguesScriptes>();
    PartagePtr<Projet> projet = partager<Projet>();
    CanalCommandes canal = canal_commandes();
    std::unique_ptr<ApplicationSupervision> app;
};

}  // namespace sirvane::essais
