// Import de la table des symboles d'un automate : projet Machine Expert Basic
// (.smbp, un texte XML) ou export CSV de sa table. Seules les adresses %M et
// de la famille %MW y entrent.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modele/modele.hpp"
#include "modele/resultat.hpp"

namespace sirvane {

// Au-delà de cette taille, un fichier n'est pas une table des symboles : il
// n'est pas lu en entier et l'import échoue comme sur une lecture impossible.
inline constexpr std::size_t taille_max_fichier_symboles = std::size_t{64} * 1024 * 1024;

// Lit la table des symboles du fichier : triée, sans doublon, jamais vide ; ou
// l'un des deux textes d'erreur (lecture impossible, aucun symbole).
Resultat<std::vector<Symbole>> importer_symboles(const std::filesystem::path& chemin);

// Le texte brut entre la première balise ouvrante « <balise> » du bloc et la
// balise fermante « </balise> » qui la suit ; rien si l'une manque.
std::optional<std::string_view> texte_balise(std::string_view bloc, std::string_view balise);

// Remplace &lt; &gt; &quot; &apos; puis &amp;, une passe chacune.
std::string decoder_entites_xml(std::string_view texte);

// Le séparateur CSV : « ; », tabulation ou « , », le plus fréquent sur les
// cinq premières lignes (à égalité, le dernier des trois).
char choisir_separateur(std::string_view texte);

// Range les symboles comme `ordre_symboles`, l'ordre donné gardé à clé égale.
void trier_symboles(std::vector<Symbole>& symboles);

// Garde le premier de chaque suite de symboles dont les adresses sont égales
// aux majuscules ASCII près.
void dedoublonner_symboles(std::vector<Symbole>& symboles);

// Le texte des octets d'un fichier : l'UTF-8 tel quel (marques d'ordre
// d'octets de tête ôtées), sinon chaque octet lu en Latin-1.
std::string decoder_texte_symboles(std::string_view octets);

// Les symboles d'un texte .smbp ou CSV, dans l'ordre du fichier.
std::vector<Symbole> lire_symboles_xml(std::string_view texte);
std::vector<Symbole> lire_symboles_csv(std::string_view texte);

}  // namespace sirvane
