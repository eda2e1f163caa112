// Résolution de noms : la même fonction getaddrinfo, de Winsock sous
// Windows, de la bibliothèque C ailleurs.
#include "plateforme/resolution_nom.hpp"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <cstring>

namespace sirvane {

std::optional<std::vector<asio::ip::tcp::endpoint>> resoudre_nom_bloquant(const std::string& hote,
                                                                          std::uint16_t port) {
    addrinfo indications{};
    indications.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once per type.
    indications.ai_socktype = SOCK_STREAM;
    addrinfo* liste = nullptr;
    const std::string service = std::to_string(port);
    // The empty name is tested first, so getaddrinfo is not called for it. On either failure there
    // is no list to free.
    if (hote.empty() || ::getaddrinfo(hote.c_str(), service.c_str(), &indications, &liste) != 0) {
        return std::nullopt;
    }
    std::vector<asio::ip::tcp::endpoint> adresses;
    for (addrinfo* a = liste; a != nullptr; a = a->ai_next) {
        // Keeps the copy below within the endpoint's storage, which is sized for an IPv4 or IPv6
        // address.
        if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
        asio::ip::tcp::endpoint adresse;
        std::memcpy(adresse.data(), a->ai_addr, a->ai_addrlen);
        adresse.resize(a->ai_addrlen);
        adresses.push_back(adresse);
    }
    ::freeaddrinfo(liste);
    // May be an empty vector, distinct from nullopt, if every entry was of another family.
    return adresses;
}

}  // namespace sirvane
