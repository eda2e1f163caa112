// Remplacement sûr d'un fichier entier : le texte est d'abord écrit dans un
// fichier temporaire du même dossier, puis ce fichier prend la place de
// l'ancien d'un seul coup. Une écriture interrompue (disque plein, arrêt du
// programme) ne laisse donc jamais un fichier projet tronqué.
#pragma once

#include <filesystem>
#include <string_view>

#include "modele/resultat.hpp"

namespace sirvane {

// Le fichier temporaire utilisé pour `chemin` : même dossier, nom caché
// dérivé du nom du fichier.
std::filesystem::path chemin_temporaire(const std::filesystem::path& chemin);

// Le fichier que vise `chemin` : la cible d'un lien symbolique, sinon
// `chemin` lui-même.
std::filesystem::path cible_reelle(const std::filesystem::path& chemin);

// Retire le fichier temporaire qu'un enregistrement interrompu (programme
// arrêté net) a laissé à côté du projet `chemin`. Seul un fichier ordinaire
// de ce nom est retiré ; tout échec est ignoré.
void retirer_temporaire_perime(const std::filesystem::path& chemin);

// Écrit `contenu` comme contenu entier de `chemin`. Un fichier existant que
// l'utilisateur n'a pas le droit d'écrire reste tel quel (échec). En cas
// d'échec, l'ancien fichier est intact et le temporaire est retiré.
// L'erreur est un texte français.
Resultat<Rien> remplacer_fichier_entier(const std::filesystem::path& chemin, std::string_view contenu);

}  // namespace sirvane
