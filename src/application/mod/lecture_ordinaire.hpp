// Lecture d'un fichier projet : seul un fichier ordinaire est lu. Un tube
// nommé, un périphérique ou un dossier est refusé comme un fichier qui ne
// s'ouvre pas, sans jamais attendre (l'ouverture ne bloque pas, et la sorte
// du fichier est vérifiée sur le fichier ouvert, pas seulement sur son nom).
#pragma once

#include <filesystem>

#include "plateforme/fichiers.hpp"

namespace sirvane {

// Ce qui n'est pas un fichier ordinaire d'après son nom n'est pas ouvert ;
// le reste passe par `lire_fichier_ouvert_ordinaire` (plateforme/fichiers.hpp),
// qui vérifie la sorte du fichier ouvert : c'est ce qui protège quand le nom
// change de sorte entre la vérification et l'ouverture.
FichierLu lire_fichier_ordinaire(const std::filesystem::path& chemin);

}  // namespace sirvane
