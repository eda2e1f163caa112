// L'identité d'une connexion à un automate : adresse, port et identifiant
// d'unité. Son texte « ip:port » nomme l'automate dans l'inspecteur et sert
// de clé aux pannes simulées.
#pragma once

#include <cstdint>
#include <string>

namespace sirvane {

struct CibleAutomate {
    std::string ip;             // nom d'hôte ou adresse IP
    std::uint16_t port = 502;   // port TCP
    std::uint8_t unit_id = 255; // identifiant d'unité de chaque requête
    // Égales quand les trois champs le sont (ip comparée octet par octet).
    bool operator==(const CibleAutomate&) const = default;
};

// « ip:port », sans l'identifiant d'unité.
inline std::string texte_cible(const CibleAutomate& cible) { return cible.ip + ":" + std::to_string(cible.port); }

}  // namespace sirvane
