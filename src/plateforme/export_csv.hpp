// Enregistrement d'un texte CSV (journal des alarmes, inspecteur Modbus)
// dans un fichier choisi par l'utilisateur.
#pragma once

#include <string>

#include "modele/horloge.hpp"
#include "plateforme/dialogues.hpp"

namespace sirvane {

// Demande le fichier par le dialogue d'enregistrement (filtre « CSV »,
// nom proposé `nom_defaut`, sans titre), y écrit `contenu` tel quel et
// montre « Export impossible » si l'écriture échoue. Annuler ne fait rien.
void exporter_csv(Dialogues& dialogues, std::string nom_defaut, std::string contenu);

// La date et l'heure locales au format « %Y-%m-%d_%H-%M » (2026-03-07_14-05),
// sans deux-points : utilisable dans un nom de fichier.
std::string horodatage_fichier(const Horloge& horloge);
std::string horodatage_fichier();

}  // namespace sirvane
