// Résolution d'un nom d'hôte par le système (getaddrinfo), bloquante :
// l'appelant la fait sur un fil à part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <asio/ip/tcp.hpp>

namespace sirvane {

// Les adresses IPv4 et IPv6 de `hote`, dans l'ordre du système, avec le
// port ; rien quand la résolution échoue. Un nom vide est un échec (Windows
// y répondrait par les adresses locales, Linux par un échec). Sous Windows,
// les prises doivent être prêtes (un contexte Asio existe).
std::optional<std::vector<asio::ip::tcp::endpoint>> resoudre_nom_bloquant(const std::string& hote,
                                                                          std::uint16_t port);

}  // namespace sirvane
