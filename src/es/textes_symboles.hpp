// Textes, filtres et ordre des entrées de la table des symboles d'un système.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "modele/modele.hpp"

namespace sirvane {

// Le libellé d'un symbole : le premier non vide (après rognage) de nom,
// commentaire, adresse.
std::string libelle_symbole(const Symbole& symbole);

// La ligne sous laquelle le symbole est listé : « adresse  libellé », suivie de
// «  (commentaire) » quand le nom et le commentaire sont tous deux renseignés.
std::string texte_symbole(const Symbole& symbole);

// Filtre de recherche ; `recherche` est déjà en minuscules.
bool filtre_recherche_symbole(std::string_view recherche, const Symbole& symbole);

// Filtre par sorte d'adresse : mots simples seulement, ou sans les valeurs
// 32 bits ni les bits de mot ; une adresse illisible est toujours refusée.
bool filtre_type_symbole(bool mot_seul, bool sans_32_bits, const Symbole& symbole);

// Clé de rangement : sorte (0 bit %M, 1 mot ou illisible), numéro, bit de mot.
// À clé égale, `ordre_symboles` compare le texte de l'adresse.
using CleSymbole = std::tuple<int, std::uint16_t, int>;
CleSymbole cle_symbole(const Symbole& symbole);

// Vrai quand a se range strictement avant b : bits %M d'abord, puis les mots,
// par numéro, puis les bits de mot, puis le texte de l'adresse octet par octet.
bool ordre_symboles(const Symbole& a, const Symbole& b);

}  // namespace sirvane
