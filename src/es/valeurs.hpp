// Entre les mots bruts de l'automate et les nombres que l'on lit et tape :
// décodage d'un mot selon son format, mise à l'échelle pour l'affichage et
// conversion d'une consigne en mot à écrire.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "es/table_adresses.hpp"
#include "modele/modele.hpp"
#include "modele/resultat.hpp"

namespace sirvane {

// Les mots reçus pendant un passage de lecture : numéro de %MW → valeur.
// Un mot qui n'a pas été lu est absent.
using TableMots = TableAdresses<std::uint16_t>;

// Valeur d'un composant mot selon son format ; rien quand un mot nécessaire manque.
std::optional<double> valeur_mot(FormatMot format, std::uint16_t numero, const TableMots& mots,
                                 bool mots_poids_fort_en_premier);

// Les mots numero et numero + 1 réunis en 32 bits dans l'ordre des mots du système.
std::optional<std::uint32_t> combiner_mots(std::uint16_t numero, const TableMots& mots,
                                           bool mots_poids_fort_en_premier);

// Valeur montrée (brute × gain + offset) et son texte avec au plus 6 décimales ;
// "####" quand la valeur n'est pas finie.
std::pair<double, std::string> valeur_affichee(double brute, double gain, double offset,
                                               std::uint8_t decimales);

// Le mot %MW à écrire pour une consigne en unités physiques, ou le message
// français qui explique le refus.
Resultat<std::uint16_t> valeur_brute_consigne(double valeur, double gain, double offset,
                                              FormatMot format, std::optional<double> min,
                                              std::optional<double> max);

// Écriture d'un nombre dans les messages : la plus courte qui se relit à
// l'identique, jamais d'exposant, sans partie décimale pour un entier ;
// inf et -inf pour les infinis.
std::string texte_nombre(double v);

}  // namespace sirvane
