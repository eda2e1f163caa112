// Les quelques appels de prises réseau du serveur de test et des tests, sous
// Linux (POSIX) comme sous Windows (Winsock). libmodbus rend ses prises sous
// forme d'int sur les deux systèmes.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstddef>
#include <cstdint>

namespace sirvane::pair {

// Winsock demande WSAStartup avant toute prise ; sans effet sous Linux.
inline void initialiser_prises() {
#ifdef _WIN32
    static const bool pret = [] {
        WSADATA donnees;
        return ::WSAStartup(MAKEWORD(2, 2), &donnees) == 0;
    }();
    (void)pret;
#endif
}

// Une prise TCP IPv4 non bloquante, ou -1.
inline int prise_tcp_non_bloquante() {
    initialiser_prises();
#ifdef _WIN32
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s == INVALID_SOCKET) return -1;
    u_long oui = 1;
    ::ioctlsocket(s, FIONBIO, &oui);
    return static_cast<int>(s);
#else
    return ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
#endif
}

inline void fermer_prise(int prise) {
#ifdef _WIN32
    ::closesocket(static_cast<SOCKET>(prise));
#else
    ::close(prise);
#endif
}

// Attend, au plus `limite_ms`, qu'une des prises (connexions non bloquantes
// en cours) soit connectée ; rend son rang, ou -1.
inline int attendre_une_connectee(const int* prises, int nombre, int limite_ms) {
    fd_set ecriture;
    FD_ZERO(&ecriture);
    int plus_grande = 0;
    for (int i = 0; i < nombre; ++i) {
#ifdef _WIN32
        FD_SET(static_cast<SOCKET>(prises[i]), &ecriture);
#else
        FD_SET(prises[i], &ecriture);
#endif
        if (prises[i] > plus_grande) plus_grande = prises[i];
    }
    timeval delai{limite_ms / 1000, (limite_ms % 1000) * 1000};
    if (::select(plus_grande + 1, nullptr, &ecriture, nullptr, &delai) <= 0) return -1;
    for (int i = 0; i < nombre; ++i) {
#ifdef _WIN32
        if (FD_ISSET(static_cast<SOCKET>(prises[i]), &ecriture)) return i;
#else
        if (FD_ISSET(prises[i], &ecriture)) return i;
#endif
    }
    return -1;
}

inline void sans_delai_nagle(int prise) {
    int un = 1;
    ::setsockopt(prise, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&un), sizeof un);
}

// Envoie tout, sans signal SIGPIPE quand l'autre bout est parti (Windows
// n'envoie jamais de signal).
inline void envoyer_tout(int prise, const std::uint8_t* octets, std::size_t taille) {
    while (taille > 0) {
#ifdef _WIN32
        const int n = ::send(static_cast<SOCKET>(prise), reinterpret_cast<const char*>(octets),
                             static_cast<int>(taille), 0);
        if (n <= 0) return;
#else
        const ssize_t n = ::send(prise, octets, taille, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
#endif
        octets += n;
        taille -= static_cast<std::size_t>(n);
    }
}

}  // namespace sirvane::pair
