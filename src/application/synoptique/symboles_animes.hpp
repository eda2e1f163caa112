// Les symboles animés du synoptique : moteur, pompe, ventilateur, vérin,
// vanne et convoyeur, tournés par quarts de tour, remplis de la couleur de
// leur état et animés tant qu'ils sont en marche. Dessin pur : rien n'est lu
// ni changé ailleurs.
#pragma once

#include <cstdint>
#include <vector>

#include <imgui.h>

#include "modele/modele.hpp"

namespace sirvane {

struct ParametresSymbole {
    ImVec2 centre;             // centre du symbole à l'écran
    double temps = 0.0;        // temps d'entrée de la boîte à outils, en secondes
    float echelle = 1.0f;      // points d'écran par unité de dessin
    ImU32 couleur = 0;         // remplissage du corps
    float progression = 0.0f;  // 0..1, sortie du vérin
    std::uint16_t rotation = 0;  // degrés
    bool actif = false;
};

// Couleurs fixes des symboles.
inline constexpr ImU32 couleur_sombre = IM_COL32(25, 25, 25, 255);
inline constexpr ImU32 couleur_pales = IM_COL32(40, 40, 40, 255);
inline constexpr ImU32 couleur_lettre = IM_COL32(20, 20, 20, 255);

// Tourne un décalage (déjà multiplié par l'échelle) selon `rotation` modulo
// 360 : 90, 180 et 270 sont des quarts de tour, tout autre angle le laisse tel quel.
ImVec2 tourner_decalage(ImVec2 decalage, std::uint16_t rotation);

// Points de l'arc du moteur : pour k de premier à dernier, centre +
// tourner_decalage((cos(angle + 0.12 k), sin(angle + 0.12 k)) × (base + 4) × s).
std::vector<ImVec2> points_arc(float angle, const ParametresSymbole& p, float base, int premier, int dernier);

// Peint le symbole `forme` dans `peintre`. `police` (facultative) écrit la
// lettre du moteur ; sans elle, la police courante d'ImGui.
void dessiner_symbole_anime(const ParametresSymbole& p, ImDrawList& peintre, Forme forme, ImFont* police = nullptr);

// Hauteur en unités de dessin (rotation 0 ; échangée avec la largeur quand la
// rotation modulo 180 vaut 90).
ImVec2 taille_symbole(Forme forme, std::uint16_t rotation);

}  // namespace sirvane
