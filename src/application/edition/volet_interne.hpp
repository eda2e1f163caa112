// Petits outils de dessin communs aux deux sections du volet.
#pragma once

#include <string>

#include <imgui.h>

#include "plateforme/polices.hpp"

namespace sirvane::edition {

// La police chargée la plus proche de `taille` (à l'échelle de l'écran).
ImFont* police_de_taille(float taille);
// Un texte dans le petit style.
void texte_petit(const std::string& texte);
// Le texte d'aide de l'élément précédent, quand la souris le survole.
void bulle(const char* texte);

// Le volet est étroit à la taille par défaut : les rangées y vont à la ligne
// plutôt que de passer le bord. L'élément suivant, large de `largeur`, est
// posé à droite du précédent s'il y tient encore, sinon sous lui.
void a_la_suite_si_place(float largeur);
// Largeurs d'éléments, mesurées dans la police courante.
float largeur_bouton(const char* texte);
float largeur_case(const char* texte);
// Un texte (gris quand `couleur` est donnée) qui va à la ligne au bord du volet.
void texte_a_la_ligne(const char* texte, const ImVec4* couleur = nullptr);
// Une case à cocher dont le libellé va à la ligne au bord du volet ; un clic
// sur le libellé coche aussi. Vrai quand la case a changé.
bool case_a_la_ligne(const char* texte, bool& valeur);

}  // namespace sirvane::edition
