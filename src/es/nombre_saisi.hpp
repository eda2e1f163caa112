// La lecture d'un nombre tapé par l'utilisateur, comme l'écrit un utilisateur
// français : « 21,5 » vaut 21.5, exactement comme « 21.5 ».
//
// Promesse : un texte qui n'est pas un nombre est refusé (rien), jamais lu
// comme un autre nombre. Sont acceptés : des blancs autour, un signe « + »
// ou « - », des chiffres avec au plus un séparateur décimal (« , » ou « . »),
// un exposant (« 1e3 », « 2,5E-2 »). Sont refusés : le texte vide, des
// lettres, deux séparateurs (« 1,2,3 »), un blanc à l'intérieur (« 1 234,5 » :
// séparateur de milliers ou faute de frappe, on ne devine pas), les infinis,
// « nan » et tout ce qui dépasse un double.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace sirvane {

// Le nombre (fini) écrit dans `texte`, ou rien.
std::optional<double> lire_nombre(std::string_view texte);

// Un nombre entier compris dans [min, max] : « 502 » et « 502,0 » donnent 502 ;
// « 502,5 » (pas un entier) et un nombre hors des bornes sont refusés plutôt
// qu'arrondis ou ramenés à la borne.
std::optional<std::int64_t> lire_entier(std::string_view texte, std::int64_t min, std::int64_t max);

}  // namespace sirvane
