// La barre d'outils du mode édition (panneau gauche « outils_edition ») :
// annuler et rétablir, coller le composant copié, les systèmes (ajouter,
// importer, dupliquer, supprimer) et les cinq nouveaux composants avec leurs
// réglages par défaut.
//
// Chaque action qui change le projet le change sous le verrou, relâche le
// verrou, puis enregistre et pousse l'instantané (`valider_modification`).
#pragma once

#include "application/mod/application.hpp"
#include "modele/modele.hpp"

namespace sirvane::edition {

// Tout le contenu du panneau, dans la fenêtre ImGui en cours.
void barre_outils_edition(ApplicationSupervision& application);

// La rangée « ↶ Annuler » / « ↷ Rétablir », chacun actif selon son drapeau.
void boutons_annuler_retablir(ApplicationSupervision& application, bool annuler_possible, bool retablir_possible);

// Les boutons des systèmes et des composants (jamais désactivés).
void panneau_edition(ApplicationSupervision& application);

// --- Les actions des boutons -------------------------------------------------

// « ➕ Ajouter Système » : « Nouveau Système {n + 1} », qui devient courant.
void ajouter_systeme(ApplicationSupervision& application);
// « 📥 Importer depuis un projet... » : un fichier choisi dans le dialogue ;
// un seul système est ajouté aussitôt, toute autre liste attend le choix.
void importer_systeme(ApplicationSupervision& application);
// « ⧉ Dupliquer Système » : la copie « {nom} (copie) » à la fin, courante.
void dupliquer_systeme(ApplicationSupervision& application);

// Les cinq sortes de nouveaux composants, dans l'ordre des boutons.
enum class NouveauComposant { SymboleAnime, Voyant, Consigne, Cadre, BoutonCapteur };

// Le composant neuf d'une sorte, avec les modèles et tailles de l'application.
WidgetSupervision composant_neuf(const ApplicationSupervision& application, NouveauComposant sorte);
// Ajoute le composant neuf au système courant et le choisit ; rien sans système.
void ajouter_composant(ApplicationSupervision& application, NouveauComposant sorte);

}  // namespace sirvane::edition
