// Objet partagé entre l'interface et la tâche de communication : une valeur
// comptée par référence, gardée par son propre mutex.
// Les objets partagés du programme, en un paquet, et les règles des fils qui
// s'en servent : modbus/objets_partages.hpp.
#pragma once

#include <memory>
#include <mutex>
#include <utility>

#ifdef SIRVANE_MESURE_VERROUS
#include "modele/mesure_verrous.hpp"
#endif

namespace sirvane {

#ifdef SIRVANE_MESURE_VERROUS
template <class T>
using PriseMesuree = mesure::Prise<T>;
#else
// Hors construction de mesure : rien à noter, rien à payer.
template <class T>
struct PriseMesuree {
    void acquis() {}
};
#endif

template <class T>
class Partage {
public:
    template <class... A>
    explicit Partage(A&&... args) : valeur_(std::forward<A>(args)...) {}

    Partage(const Partage&) = delete;
    Partage& operator=(const Partage&) = delete;

    // Accès sous le verrou, le temps de vie de l'objet rendu.
    class Acces {
    public:
        Acces(std::mutex& m, T& v) : verrou_(m), valeur_(v) { prise_.acquis(); }
        T& operator*() { return valeur_; }
        T* operator->() { return &valeur_; }

    private:
        [[no_unique_address]] PriseMesuree<T> prise_;  // avant le verrou : rendue après lui
        std::unique_lock<std::mutex> verrou_;
        T& valeur_;
    };

    Acces verrouiller() { return Acces(mutex_, valeur_); }

    // Exécute f(valeur) sous le verrou et rend son résultat.
    template <class F>
    decltype(auto) avec(F&& f) {
        PriseMesuree<T> prise;
        std::lock_guard<std::mutex> verrou(mutex_);
        prise.acquis();
        return std::forward<F>(f)(valeur_);
    }

    // Copie de la valeur, prise sous le verrou.
    T copie() {
        PriseMesuree<T> prise;
        std::lock_guard<std::mutex> verrou(mutex_);
        prise.acquis();
        return valeur_;
    }

private:
    std::mutex mutex_;
    T valeur_;
};

template <class T>
using PartagePtr = std::shared_ptr<Partage<T>>;

template <class T, class... A>
PartagePtr<T> partager(A&&... args) {
    return std::make_shared<Partage<T>>(std::forward<A>(args)...);
}

}  // namespace sirvane
