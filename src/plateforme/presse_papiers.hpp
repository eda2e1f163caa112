// Presse-papiers du système et événements Copier / Couper / Coller d'une
// image. Le vrai presse-papiers passe par ImGui, que la fenêtre relie à
// celui de GLFW ; les tests installent `PressePapiersMemoire`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ImGuiIO;

namespace sirvane {

// Met `texte` dans le presse-papiers du système.
void copier_dans_presse_papiers(std::string_view texte);

// Le texte du presse-papiers ; vide quand il n'y en a pas.
std::string texte_presse_papiers();

// Un événement de presse-papiers de l'image : Copier (Ctrl+C), Couper
// (Ctrl+X), ou Coller (Ctrl+V) avec le texte du presse-papiers.
struct EvenementPressePapiers {
    enum class Genre { Copier, Couper, Coller };
    Genre genre = Genre::Copier;
    std::string texte;  // Coller seulement

    bool operator==(const EvenementPressePapiers&) const = default;
};

// Les événements de l'image en cours, dans l'ordre Copier, Couper, Coller,
// lus dans l'état du clavier d'ImGui (à appeler entre NewFrame et Render).
// Un Coller sans texte dans le presse-papiers n'est pas un événement.
std::vector<EvenementPressePapiers> evenements_presse_papiers();

// Presse-papiers en mémoire pour les tests : installé dans les rappels
// d'`io`, il y reste tant qu'il vit (il remet ceux d'avant en disparaissant).
class PressePapiersMemoire {
public:
    explicit PressePapiersMemoire(ImGuiIO& io);
    ~PressePapiersMemoire();
    PressePapiersMemoire(const PressePapiersMemoire&) = delete;
    PressePapiersMemoire& operator=(const PressePapiersMemoire&) = delete;

    std::string texte;

private:
    ImGuiIO& io_;
    void* donnees_avant_;
    const char* (*lire_avant_)(void*);
    void (*ecrire_avant_)(void*, const char*);
};

}  // namespace sirvane
