// La barre de menus : Fichier, système, Aide, les quatre bascules des
// fenêtres d'outils, le nom du projet et la case du mode édition.
#pragma once

#include <cstddef>
#include <string>

#include "modele/modele.hpp"
#include "plateforme/dialogues.hpp"
#include "plateforme/fenetre.hpp"

namespace sirvane {

class ApplicationSupervision;
struct JournalAlarmes;

// Couleurs de la barre de menus.
inline constexpr Couleur couleur_alarme_menu{220, 60, 60};
inline constexpr Couleur couleur_avertissement_menu{240, 115, 60};

// Le filtre des deux dialogues de projet.
FiltreFichier filtre_projet();

// Le contenu de la barre (dans le conteneur de barre de menus).
void barre_menus(ApplicationSupervision& application, ContexteFenetre& contexte);

void menu_fichier(ApplicationSupervision& application, ContexteFenetre& contexte);
void menu_systemes(ApplicationSupervision& application);
void menu_aide(ApplicationSupervision& application);
void case_mode_edition(ApplicationSupervision& application);

// Le titre du menu des systèmes : « 🖥 » et le nom du système courant, ou « — ».
std::string titre_menu_systemes(const Projet& projet, std::size_t systeme_courant);

// Le texte du bouton d'un système dans le menu : « ✔ nom » pour le courant,
// quatre blancs et le nom pour les autres.
std::string libelle_systeme(const std::string& nom, bool courant);

// Choisir le système `index` depuis le menu (le verrou du projet est tenu
// par l'appelant) : système courant, publication, plus de sélection.
void choisir_systeme(ApplicationSupervision& application, std::size_t index);

// La bascule des alarmes : son texte (nombre d'alarmes actives) et si elle
// est en rouge gras (au moins une entrée attend l'acquittement).
struct BasculeAlarmes {
    std::string texte;
    bool a_acquitter = false;
};
BasculeAlarmes bascule_alarmes(const JournalAlarmes& journal);

// Le texte du nom du projet : « Projet : » et le dernier élément du chemin.
std::string texte_projet(const std::filesystem::path& chemin_projet);

// `texte` coupé par la fin, entre deux caractères, et suivi de « … » pour
// tenir dans `largeur` (mesurée dans la police courante d'ImGui) ; entier
// quand il y tient. Les `garder` premiers octets restent toujours (« 🖥 »,
// « Projet : ») : au pire, eux et « … ».
std::string texte_tenant(const std::string& texte, float largeur, std::size_t garder = 0);

// Les largeurs données aux deux textes de l'utilisateur de la barre (titre du
// menu des systèmes, nom du projet) quand ils doivent se partager `libre` :
// chacun garde sa largeur entière s'il tient dans sa moitié, l'autre prend le
// reste.
struct PartageBarre {
    float titre = 0.0f;
    float projet = 0.0f;
};
PartageBarre partager_barre(float titre, float projet, float libre);

}  // namespace sirvane
