// L'heure locale du système : le décalage du fuseau horaire de l'ordinateur
// sur l'UTC, heure d'été comprise.
#pragma once

#include <chrono>
#include <ctime>
#include <optional>

namespace sirvane {

// L'heure locale moins l'heure UTC à l'instant `instant` (secondes depuis
// 1970) ; rien quand le système ne sait pas convertir cet instant.
std::optional<std::chrono::seconds> decalage_heure_locale(std::time_t instant);

}  // namespace sirvane
