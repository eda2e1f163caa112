// Une demande d'écriture envoyée par l'interface à la tâche de communication.
#pragma once

#include <cstdint>
#include <string>

#include "modele/modele.hpp"

namespace sirvane {

struct CommandeEcriture {
    std::string ip;
    std::uint16_t port = 502;
    std::uint8_t unit_id = 255;
    std::uint16_t adresse = 0;
    std::uint16_t valeur = 0;
    TypeAdresse type_adresse = TypeAdresse::MotMW;
    bool operator==(const CommandeEcriture&) const = default;
};

}  // namespace sirvane
