// Lecture d'un fichier projet : seul un fichier ordinaire est lu. Un tube
// nommé, un périphérique ou un dossier est refusé comme un fichier qui ne
// s'ouvre pas, sans jamais attendre (l'ouverture ne bloque pas, et la sorte
// du fichier est vérifiée sur le fichier ouvert, pas seulement sur son nom).
#pragma once

#include <filesystem>
#include <string>

namespace sirvane {

// La raison donnée pour ce qui n'est pas un fichier ordinaire.
inline constexpr const char* texte_pas_un_fichier_ordinaire = "Ce n'est pas un fichier ordinaire";

struct FichierLu {
    enum class Etat {
        Lu,                   // `contenu` est le fichier entier
        OuvertureImpossible,  // `erreur` : texte du système, ou pas un fichier ordinaire
        LectureImpossible,    // erreur d'entrée-sortie pendant la lecture
    };
    Etat etat = Etat::Lu;
    std::string contenu;
    std::string erreur;
};

// Ce qui n'est pas un fichier ordinaire d'après son nom n'est pas ouvert ;
// le reste passe par `lire_fichier_ouvert_ordinaire`.
FichierLu lire_fichier_ordinaire(const std::filesystem::path& chemin);

// Ouvre sans attendre, vérifie la sorte du fichier ouvert, puis le lit :
// c'est ce qui protège quand le nom change de sorte entre la vérification
// et l'ouverture.
FichierLu lire_fichier_ouvert_ordinaire(const std::filesystem::path& chemin);

}  // namespace sirvane
