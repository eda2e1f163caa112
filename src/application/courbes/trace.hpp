// Notre petit tracé de lignes, dessiné sur la liste de dessin d'ImGui : des
// séries de points (x, y) sur une plage horizontale fixe et une plage
// verticale automatique, une légende en haut à droite, une bulle au survol et
// des marques d'axe dont le texte vient de l'appelant.
//
// L'utilisateur ne peut ni zoomer, ni faire glisser, ni défiler, ni zoomer
// par un cadre, ni revenir à la vue d'origine par un double clic : le tracé
// montre toujours exactement la plage que l'appelant lui donne.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

namespace sirvane {

struct PointTrace {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const PointTrace&) const = default;
};

// Une ligne : son nom (légende, bulle), ses points dans l'ordre du tracé.
struct LigneTrace {
    std::string nom;
    std::vector<PointTrace> points;
    float epaisseur = 2.0f;
    // Le plus bas et le plus haut des y de ses points finis, quand l'appelant
    // les tient déjà à jour (sinon le tracé les cherche) ; bas > haut : aucun.
    std::optional<std::pair<double, double>> extremes = std::nullopt;
};

struct OptionsTrace {
    // La plage horizontale, tenue exactement.
    double x_min = 0.0;
    double x_max = 1.0;
    // Texte d'une marque de l'axe horizontal ; vide : pas de marque.
    std::function<std::string(double x)> etiquette_x;
    // Texte de la bulle au survol : `ligne` est le nom de la ligne du point
    // survolé, ou nul quand le pointeur n'est sur aucune ligne (x et y sont
    // alors ceux du pointeur).
    std::function<std::string(const std::string* ligne, double x, double y)> etiquette_survol;
};

struct MarqueAxe {
    double valeur = 0.0;
    std::string texte;
    bool operator==(const MarqueAxe&) const = default;
};

struct PlageValeurs {
    double min = 0.0;
    double max = 1.0;
    bool operator==(const PlageValeurs&) const = default;
};

// Ce que le tracé a montré pendant l'image : la zone des données à l'écran,
// les plages, les marques et le texte de la bulle.
struct EtatTrace {
    ImVec2 zone_min{0.0f, 0.0f};
    ImVec2 zone_max{0.0f, 0.0f};
    double x_min = 0.0;
    double x_max = 1.0;
    PlageValeurs y;
    std::vector<MarqueAxe> marques_x;
    std::vector<MarqueAxe> marques_y;
    std::optional<std::string> survol;

    // Passage des valeurs à l'écran, et retour.
    ImVec2 vers_ecran(PointTrace p) const;
    PointTrace depuis_ecran(ImVec2 p) const;
};

// La couleur automatique de la ligne de rang `rang` (une par ligne, la
// palette recommence après sa dernière couleur).
ImU32 couleur_automatique(std::size_t rang);

// La plage verticale qui contient tous les points finis des lignes, avec une
// petite marge ; [0, 1] sans aucun point, une plage d'une unité autour d'une
// valeur unique.
PlageValeurs plage_automatique(std::span<const LigneTrace> lignes);

// Le pas « rond » (1, 2 ou 5 fois une puissance de dix) au moins égal à
// `pas_minimal` (positif).
double pas_rond(double pas_minimal);

// Le pas des marques de temps, en secondes (1 s, 2 s, 5 s, 10 s, 15 s,
// 30 s, 1 min...), le plus petit qui laisse `largeur_etiquette` points entre
// deux marques sur `largeur` points pour `etendue` secondes.
double pas_temps(double etendue, float largeur, float largeur_etiquette);

// Les multiples de `pas` compris dans [min, max].
std::vector<double> multiples_dans(double min, double max, double pas);

// Retire d'une suite de points à l'écran, d'abscisses croissantes, ceux qui
// ne changent pas la ligne à `tolerance` pixels près en hauteur : chaque
// point retiré reste à moins de `tolerance` du segment qui le remplace. Le
// premier et le dernier restent, un pic plus haut que la tolérance aussi.
void retirer_points_alignes(std::vector<ImVec2>& points, float tolerance);

// Dessine le tracé `id` à la place courante, sur `taille` points (la place
// restante pour une dimension nulle ou négative).
EtatTrace tracer_lignes(const char* id, ImVec2 taille, const OptionsTrace& options,
                        std::span<const LigneTrace> lignes);

}  // namespace sirvane
