// La fenêtre native et ce qu'elle offre à l'interface pour chaque image :
// demandes de nouvelle image, textures, curseur d'attente, polices, fermeture.
//
// `ContexteFenetre` est une interface : la vraie fenêtre (GLFW + OpenGL 3,
// fenetre.cpp) l'implémente, les tests sans écran aussi. Cet en-tête
// n'inclut ni GLFW ni OpenGL.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "modele/resultat.hpp"
#include "plateforme/images.hpp"
#include "plateforme/polices.hpp"

namespace sirvane {

// Une texture chargée pour ImGui. Elle est libérée quand le dernier
// `TexturePtr` disparaît (sur le fil de l'interface, fenêtre encore ouverte).
struct Texture {
    void* id = nullptr;  // l'ImTextureID à passer à ImGui::Image / AddImage
    float largeur = 0.0f;
    float hauteur = 0.0f;
};
using TexturePtr = std::shared_ptr<const Texture>;

class ContexteFenetre {
public:
    virtual ~ContexteFenetre() = default;

    // Demande une nouvelle image tout de suite.
    virtual void demander_image() = 0;
    // Demande une nouvelle image au plus tard dans `delai` (la plus courte
    // des demandes d'une image l'emporte). Sans aucune demande, l'image
    // suivante ne vient qu'avec une action de l'utilisateur.
    virtual void demander_image_dans(std::chrono::milliseconds delai) = 0;

    // Charge une image RVBA en texture (filtrage linéaire) ; absente en cas
    // d'échec.
    virtual TexturePtr creer_texture(const ImageRvba& image) = 0;

    // Montre le curseur d'attente pendant cette image.
    virtual void montrer_curseur_attente() = 0;

    // Les polices chargées dans l'atlas d'ImGui.
    virtual const Polices& polices() const = 0;

    // Termine l'exécution de la fenêtre après cette image (comme la case de
    // fermeture de la barre de titre).
    virtual void fermer() = 0;
};

// L'application qu'exécute la fenêtre : une seule opération par image,
// appelée entre ImGui::NewFrame et le rendu.
class ApplicationFenetre {
public:
    virtual ~ApplicationFenetre() = default;
    virtual void mettre_a_jour(ContexteFenetre& contexte) = 0;
};

// Construit l'application une fois la fenêtre et ImGui prêts, avant la
// première image.
using FabriqueApplication = std::function<std::unique_ptr<ApplicationFenetre>(ContexteFenetre&)>;

struct OptionsFenetre {
    std::string titre;
    int largeur = 0;  // taille intérieure, en points logiques
    int hauteur = 0;
    ImageRvba icone;  // ignorée si vide
};

// Ouvre la fenêtre et l'exécute jusqu'à sa fermeture. L'erreur est la
// description donnée par la bibliothèque de fenêtres (fenêtre impossible à
// ouvrir, contexte OpenGL refusé...).
Resultat<Rien> executer_fenetre(const OptionsFenetre& options, FabriqueApplication fabrique);

// Le délai d'attente de la boucle d'événements pour des demandes d'image :
// absent = attendre une action de l'utilisateur ; zéro = tout de suite.
// Partagé par la vraie fenêtre et les tests.
class DemandesImage {
public:
    void maintenant() { dans(std::chrono::milliseconds(0)); }
    void dans(std::chrono::milliseconds d) {
        if (d < std::chrono::milliseconds(0)) d = std::chrono::milliseconds(0);
        if (!delai_ || d < *delai_) delai_ = d;
    }
    // Le délai le plus court demandé ; absent sans demande.
    std::optional<std::chrono::milliseconds> delai() const { return delai_; }
    void effacer() { delai_.reset(); }

private:
    std::optional<std::chrono::milliseconds> delai_;
};

}  // namespace sirvane
