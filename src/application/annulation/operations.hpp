// Les opérations d'édition sur le composant choisi : annuler et rétablir par
// l'historique, restaurer un instantané, copier, coller et supprimer.
//
// Elles agissent sur le système courant (`systeme_courant`), le composant
// choisi (`selection`) et la copie interne (`copie_composant`) de
// l'application, et sur le projet partagé. Le verrou du projet n'est tenu
// que pour le changement, jamais pendant l'enregistrement. Fil de
// l'interface seulement ; aucune ne montre de message.
#pragma once

#include <string>

#include "application/mod/application.hpp"
#include "modele/modele.hpp"

namespace sirvane::annulation {

// Bornes d'une position sur le synoptique après un collage (coordonnées 0..1000).
inline constexpr float position_min = 10.0f;
inline constexpr float position_max = 990.0f;
// Décalage d'un composant collé par rapport à sa source.
inline constexpr float decalage_collage = 20.0f;

// Annule une étape : restaure l'instantané précédent, sans en pousser.
void annuler_modification(ApplicationSupervision& application);
// Rétablit une étape : restaure l'instantané suivant, sans en pousser.
void retablir_modification(ApplicationSupervision& application);
// Rend le projet égal à l'instantané (texte du fichier projet) puis
// l'enregistre ; un texte illisible ne change rien.
void restaurer_instantane(ApplicationSupervision& application, const std::string& texte);

// Copie le composant choisi dans la copie interne et son texte dans le
// presse-papiers du contexte ImGui courant ; vrai quand un composant a été copié.
bool copier_composant(ApplicationSupervision& application);
// Colle un composant, décalé de 20 à droite et en bas (borné à 10..990),
// sans valeurs vivantes, à la fin du système courant, et le choisit.
void coller_composant(ApplicationSupervision& application, SourceCollage source);
// Supprime le composant choisi ; la sélection est toujours effacée.
void supprimer_composant(ApplicationSupervision& application);

// Le composant tel qu'il est collé : décalé, borné, sans valeurs vivantes.
WidgetSupervision composant_decale(WidgetSupervision composant);

}  // namespace sirvane::annulation
