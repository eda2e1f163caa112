// Polices de l'interface, embarquées dans le programme à la construction :
// DejaVu Sans (texte), DejaVu Sans Mono (texte à chasse fixe), complétées par
// Symbola et Noto Sans Symbols 2 pour les symboles et les émojis des textes
// (glyphes monochromes : la couleur vient de celle du texte).
#pragma once

#include <span>

#include "modele/resultat.hpp"

struct ImFont;
struct ImFontAtlas;

namespace sirvane {

// Les tailles chargées, en points logiques.
inline constexpr float taille_police_normale = 14.0f;
inline constexpr float taille_police_petite = 11.0f;
inline constexpr float taille_police_moyenne = 16.0f;
inline constexpr float taille_police_titre = 20.0f;
inline constexpr float taille_police_mono = 13.0f;

// Les polices chargées dans l'atlas (elles appartiennent à l'atlas).
// `normale` est la police par défaut de l'interface.
struct Polices {
    ImFont* normale = nullptr;
    ImFont* petite = nullptr;
    ImFont* moyenne = nullptr;
    ImFont* titre = nullptr;
    ImFont* mono = nullptr;

    // La police proportionnelle chargée la plus proche de `taille` (en
    // points), à passer avec `taille` à ImDrawList::AddText.
    ImFont* proportionnelle(float taille) const;
};

// Charge les polices dans l'atlas (vidé d'abord), fait de `normale` la
// police par défaut et construit l'atlas. `echelle` (pixels par point, écrans
// à haute densité) multiplie les tailles de pixellisation : à 1,5, la police
// normale est dessinée à 21 pixels ; son `Scale` (1 ÷ `echelle`) la ramène à
// 14 points pour ImGui, qui travaille en points. L'erreur est un texte
// français.
Resultat<Polices> charger_polices(ImFontAtlas& atlas, float echelle = 1.0f);

// Les plages de caractères demandées à chaque police (paires début, fin,
// terminées par 0), exposées pour les tests.
std::span<const unsigned int> plages_texte();
std::span<const unsigned int> plages_symbola();
std::span<const unsigned int> plages_symboles2();

}  // namespace sirvane
