// Les champs numériques de l'interface : on les fait glisser comme les champs
// d'ImGui, et le texte qu'on y tape (double-clic, Ctrl+clic, Tab, clavier
// donné par le programme) est lu par `lire_nombre` (es/nombre_saisi.hpp) :
// « 42,5 » vaut 42.5 comme « 42.5 ».
//
// Promesse : un texte tapé qui n'est pas un nombre permis ne change jamais
// la valeur. Le champ garde la valeur précédente, se teinte de rouge tant que
// le texte est refusé (avec une bulle qui le dit), et rapporte le refus à
// l'appelant, qui peut le montrer à sa façon (la saisie d'une consigne écrit
// « Valeur invalide »). Les valeurs montrées gardent leur écriture (point
// décimal).
//
// Le refus reste rapporté après la sortie du champ, jusqu'à ce que la valeur
// change (glissée ou tapée correctement) ou qu'on revienne y taper : un clic
// sur un bouton fait sortir du champ avant d'être vu.
#pragma once

#include <cstdint>

namespace sirvane {

// Ce que rapporte un champ pour l'image.
struct SaisieChamp {
    bool modifie = false;  // la valeur a changé pendant cette image
    bool tape = false;     // le changement vient d'un texte tapé (sinon : glissé)
    bool refuse = false;   // le dernier texte tapé n'a pas été lu : la valeur est celle d'avant
};

// Un réel à faire glisser de `vitesse` par point. `format` est celui de
// l'affichage (printf, « %.2f »). Avec `bas` et `haut`, le glisser reste dans
// [bas, haut] ; un nombre tapé n'est pas ramené dans les bornes (c'est à
// l'appelant de le refuser en le disant). `sans_arrondi` : la valeur glissée
// n'est pas arrondie au format affiché.
SaisieChamp glisser_reel(const char* id, double& valeur, float vitesse, const char* format,
                         const double* bas = nullptr, const double* haut = nullptr, bool sans_arrondi = false);

// Un entier dans [min, max] : le glisser y reste, un texte tapé hors des
// bornes ou qui n'est pas entier (« 502,5 ») est refusé ; « 502,0 » vaut 502.
SaisieChamp glisser_entier(const char* id, std::uint16_t& valeur, std::uint16_t min, std::uint16_t max,
                           float vitesse = 0.25f);
SaisieChamp glisser_entier(const char* id, std::uint8_t& valeur, std::uint8_t min, std::uint8_t max,
                           float vitesse = 0.25f);

// Un curseur réel borné : un nombre tapé hors de [min, max] est refusé.
SaisieChamp curseur_reel(const char* id, float& valeur, float min, float max, const char* format);

}  // namespace sirvane
