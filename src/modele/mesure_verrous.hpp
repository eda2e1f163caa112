// Mesure des verrous des objets partagés, pour une construction de mesure
// seulement (option SIRVANE_MESURE_VERROUS) : chaque prise d'un `Partage<T>`
// note son attente et sa tenue, par type d'objet et selon le fil (celui de
// l'interface, ou les autres : la tâche de communication). Sans l'option,
// rien de ceci n'est compilé et les verrous ne coûtent rien de plus.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace sirvane::mesure {

// Les pires durées vues pour un type d'objet partagé, en nanosecondes.
struct MesureVerrou {
    std::atomic<std::int64_t> tenue_interface{0};
    std::atomic<std::int64_t> tenue_autres{0};
    std::atomic<std::int64_t> attente_interface{0};
    std::atomic<std::int64_t> attente_autres{0};
    std::atomic<std::uint64_t> prises{0};

    void remettre_a_zero() {
        tenue_interface = tenue_autres = attente_interface = attente_autres = 0;
        prises = 0;
    }
};

// Le fil de l'interface se déclare ainsi ; tout autre fil compte dans « autres ».
inline thread_local bool fil_interface = false;

template <class T>
MesureVerrou& mesure_de() {
    static MesureVerrou m;
    return m;
}

inline void garder_le_pire(std::atomic<std::int64_t>& pire, std::int64_t d) {
    std::int64_t vu = pire.load(std::memory_order_relaxed);
    while (d > vu && !pire.compare_exchange_weak(vu, d, std::memory_order_relaxed)) {
    }
}

// Une prise : construite avant le verrou, `acquis()` juste après, détruite
// juste après l'avoir rendu.
template <class T>
class Prise {
public:
    Prise() : debut_(std::chrono::steady_clock::now()), acquis_(debut_) {}
    // Un accès déplacé (dans un optional) emporte sa prise : seule la
    // dernière note la tenue.
    Prise(Prise&& autre) noexcept : debut_(autre.debut_), acquis_(autre.acquis_) { autre.active_ = false; }
    Prise(const Prise&) = delete;
    Prise& operator=(const Prise&) = delete;
    Prise& operator=(Prise&&) = delete;
    void acquis() {
        acquis_ = std::chrono::steady_clock::now();
        MesureVerrou& m = mesure_de<T>();
        garder_le_pire(fil_interface ? m.attente_interface : m.attente_autres, (acquis_ - debut_).count());
        m.prises.fetch_add(1, std::memory_order_relaxed);
    }
    ~Prise() {
        if (!active_) return;
        MesureVerrou& m = mesure_de<T>();
        garder_le_pire(fil_interface ? m.tenue_interface : m.tenue_autres,
                       std::chrono::nanoseconds(std::chrono::steady_clock::now() - acquis_).count());
    }

private:
    std::chrono::steady_clock::time_point debut_;
    std::chrono::steady_clock::time_point acquis_;
    bool active_ = true;
};

}  // namespace sirvane::mesure
