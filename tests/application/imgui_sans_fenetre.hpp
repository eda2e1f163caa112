// ImGui sans fenêtre ni moteur de rendu, pour les tests de l'interface.
//
// Un contexte ImGui complet (taille d'écran fixée, nos polices dans l'atlas,
// presse-papiers en mémoire) que le test fait avancer image par image, avec un
// pas de temps fixe, en injectant souris et clavier.
//
// À savoir : ImGui traite ses événements au fil des images (un seul
// changement par bouton ou touche et par image). Un clic mis en file
// (position, bouton enfoncé, bouton relâché) avant l'image N se voit à
// l'image N + 1, et seulement dans une fenêtre déjà dessinée lors d'au moins
// deux images précédentes : `cliquer` s'en charge.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <imgui.h>

#include "plateforme/fenetre.hpp"
#include "plateforme/polices.hpp"
#include "plateforme/presse_papiers.hpp"

namespace sirvane::essais {

// Le contexte de fenêtre des tests : textures factices (des numéros), demandes
// d'image, curseur d'attente et fermeture notés pour les assertions.
class ContexteFenetreEssai final : public ContexteFenetre {
public:
    explicit ContexteFenetreEssai(const Polices& polices) : polices_(polices) {}

    void demander_image() override { demandes.maintenant(); }
    void demander_image_dans(std::chrono::milliseconds delai) override { demandes.dans(delai); }

    TexturePtr creer_texture(const ImageRvba& image) override {
        if (image.largeur == 0 || image.hauteur == 0) return nullptr;
        ++textures_creees;
        auto vivantes = textures_vivantes_;
        ++*vivantes;
        auto* t = new Texture{reinterpret_cast<void*>(static_cast<std::uintptr_t>(textures_creees)),
                              static_cast<float>(image.largeur), static_cast<float>(image.hauteur)};
        return TexturePtr(t, [vivantes](const Texture* p) {
            --*vivantes;
            delete p;
        });
    }

    void montrer_curseur_attente() override { curseur_attente = true; }
    const Polices& polices() const override { return polices_; }
    void fermer() override { fermeture_demandee = true; }

    int textures_vivantes() const { return *textures_vivantes_; }

    // Ce que l'interface a demandé pendant la dernière image.
    DemandesImage demandes;
    bool curseur_attente = false;
    bool fermeture_demandee = false;
    int textures_creees = 0;

private:
    const Polices& polices_;
    std::shared_ptr<int> textures_vivantes_ = std::make_shared<int>(0);
};

class ImGuiSansFenetre {
public:
    static constexpr float pas_de_temps = 1.0f / 60.0f;

    explicit ImGuiSansFenetre(ImVec2 taille_ecran = ImVec2(1150.0f, 620.0f));
    ~ImGuiSansFenetre();
    ImGuiSansFenetre(const ImGuiSansFenetre&) = delete;
    ImGuiSansFenetre& operator=(const ImGuiSansFenetre&) = delete;

    ImGuiIO& io() { return ImGui::GetIO(); }
    ImGuiContext* contexte_imgui() { return contexte_; }
    const Polices& polices() const { return polices_; }
    ContexteFenetreEssai& fenetre() { return fenetre_; }
    PressePapiersMemoire& presse_papiers() { return *presse_papiers_; }

    // Une image : NewFrame, `dessin`, puis Render. Avant l'image, les
    // demandes, le curseur d'attente et les textures créées de l'image
    // précédente sont effacés du contexte de fenêtre.
    void image(const std::function<void()>& dessin);
    void images(int nombre, const std::function<void()>& dessin);

    // Mises en file pour l'image suivante.
    void souris_a(ImVec2 position);
    void bouton_souris(bool enfonce, ImGuiMouseButton bouton = ImGuiMouseButton_Left);
    // Appui puis relâchement d'une touche, avec des modificateurs
    // (ImGuiMod_Ctrl, ImGuiMod_Shift...) tenus pendant l'appui.
    void touche(ImGuiKey touche, ImGuiKeyChord modificateurs = 0);
    void caracteres(const char* texte_utf8);

    // Un clic gauche complet à `position` : deux images pour que les
    // fenêtres existent, le clic mis en file, puis deux images pour qu'il
    // soit vu. `dessin` est appelé à chacune des quatre images.
    void cliquer(ImVec2 position, const std::function<void()>& dessin);

private:
    ImGuiContext* contexte_ = nullptr;
    Polices polices_;
    ContexteFenetreEssai fenetre_;
    std::unique_ptr<PressePapiersMemoire> presse_papiers_;
};

// L'atlas de polices commun à tous les contextes du programme de test
// (construit une fois : la construction prend du temps).
ImFontAtlas& atlas_commun();
const Polices& polices_communes();

}  // namespace sirvane::essais
