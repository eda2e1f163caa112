// Les octets vivants alloués par new (tous les conteneurs de la bibliothèque
// standard passent par là), comptés par un operator new/delete de
// remplacement. À inclure dans un seul fichier d'un programme de mesure : il
// définit les opérateurs globaux.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace sirvane::mesures {

// Chaque bloc porte sa taille devant lui, pour que la libération la décompte.
inline void* allouer_compte(std::size_t taille, std::atomic<long long>& compte) {
    void* p = std::malloc(taille + 16);
    if (p == nullptr) return nullptr;
    *static_cast<std::size_t*>(p) = taille;
    compte += static_cast<long long>(taille);
    return static_cast<char*>(p) + 16;
}

inline void liberer_compte(void* p, std::atomic<long long>& compte) {
    if (p == nullptr) return;
    char* debut = static_cast<char*>(p) - 16;
    compte -= static_cast<long long>(*reinterpret_cast<std::size_t*>(debut));
    std::free(debut);
}

// Les octets vivants de new.
inline std::atomic<long long> octets_new{0};

}  // namespace sirvane::mesures

void* operator new(std::size_t taille) {
    void* p = sirvane::mesures::allouer_compte(taille, sirvane::mesures::octets_new);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept { sirvane::mesures::liberer_compte(p, sirvane::mesures::octets_new); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
