// Forme JSON des enregistrements du projet : le fichier projet (forme
// indentée, aussi prise pour les instantanés d'annulation) et le texte d'un
// composant pour le presse-papiers (forme compacte).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "modele/modele.hpp"
#include "modele/resultat.hpp"

namespace sirvane {

// Forme indentée de la liste des systèmes (deux blancs par niveau, pas de
// saut de ligne final). N'échoue jamais.
std::string ecrire_projet(const std::vector<Machine>& projet);

// Forme compacte d'un composant, sans aucun blanc. N'échoue jamais.
std::string ecrire_widget(const WidgetSupervision& widget);

// Lit un texte de projet entier. L'erreur est le texte du lecteur JSON, en
// anglais, terminé par « at line L column C ». Les champs vivants des
// composants rendus sont remis à zéro.
Resultat<std::vector<Machine>> lire_liste_machines(std::string_view texte);

// Lit un composant seul (forme compacte ou non), mêmes règles.
Resultat<WidgetSupervision> lire_widget(std::string_view texte);

}  // namespace sirvane
