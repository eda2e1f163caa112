// Ce que le verrou d'un projet demande au système (une version par système,
// sous linux/ et windows/) ; verrou_projet.cpp en fait la prise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "plateforme/verrou_projet.hpp"

namespace sirvane {

// Ce que tient ce processus pour son verrou : le descripteur sous Linux (et
// son flock) ; sous Windows, rien d'ouvert, seulement le contenu écrit, pour
// n'effacer à la fin que notre propre fichier.
struct VerrouProjet::Poignee {
    std::intptr_t systeme = -1;
    std::string contenu;
};

}  // namespace sirvane

namespace sirvane::verrou_systeme {

// Ce processus : numéro, jeton de démarrage, nom du poste.
struct Identite {
    std::uint64_t processus = 0;
    std::string jeton;
    std::string poste;
};
Identite identite_courante();

// Vrai quand le processus `processus` de ce poste vit et porte le jeton
// `jeton` (c'est bien lui, pas un numéro réutilisé).
bool processus_vivant(std::uint64_t processus, const std::string& jeton);

enum class Creation { Cree, Existe, Erreur };
// Crée `fichier` de façon exclusive, y écrit `contenu` et, sous Linux, le
// tient (flock). Cree : `poignee` est remplie.
// Erreur : `erreur` est le texte du système.
Creation creer_exclusif(const std::filesystem::path& fichier, std::string_view contenu,
                        std::unique_ptr<VerrouProjet::Poignee>& poignee, std::string& erreur);

// Le contenu du fichier verrou, et depuis combien de secondes il n'a pas
// changé ; rien quand il n'existe plus ou ne se lit pas.
struct Lecture {
    std::string contenu;
    double age_secondes = 0.0;
};
std::optional<Lecture> lire(const std::filesystem::path& fichier);

enum class Retrait {
    Retire,  // le fichier (toujours celui lu) est effacé
    Tenu,    // quelqu'un le tient : le système refuse
    Change,  // disparu, ou remplacé depuis la lecture
    Erreur,
};
// Efface le verrou périmé `fichier` dont le contenu lu était `contenu_lu`,
// seulement si personne ne le tient et s'il n'a pas changé.
// Erreur : `erreur` est le texte du système.
Retrait retirer_si_libre(const std::filesystem::path& fichier, std::string_view contenu_lu, std::string& erreur);

// Rend le verrou : le fichier est effacé s'il est encore le nôtre, la poignée
// fermée.
void liberer(const std::filesystem::path& fichier, VerrouProjet::Poignee& poignee);

}  // namespace sirvane::verrou_systeme
