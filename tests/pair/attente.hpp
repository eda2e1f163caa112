// Pour les essais : exécuter une coroutine sur le runtime et attendre son
// résultat, au plus quelques secondes (jamais d'attente sans fin).
#pragma once

#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "modbus/runtime.hpp"

// GCC 12 signale à tort un new/delete dépareillé sur les cadres de coroutine
// d'Asio (alloués et rendus par le même allocateur de recyclage).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace sirvane::pair {

namespace detail {
// co_spawn veut un résultat constructible par défaut : on l'enrobe.
template <class T>
asio::awaitable<std::optional<T>> enrober(asio::awaitable<T> tache) {
    co_return std::optional<T>(co_await std::move(tache));
}

template <class F>
void attendre_futur(F& futur, std::chrono::seconds limite) {
    if (futur.wait_for(limite) != std::future_status::ready) {
        throw std::runtime_error("la coroutine n'a pas fini à temps");
    }
}
}  // namespace detail

template <class T>
T attendre(Runtime& runtime, asio::awaitable<T> tache, std::chrono::seconds limite = std::chrono::seconds(10)) {
    if constexpr (std::is_void_v<T>) {
        std::future<void> futur = runtime.lancer_futur(std::move(tache));
        detail::attendre_futur(futur, limite);
        futur.get();
    } else {
        std::future<std::optional<T>> futur = runtime.lancer_futur(detail::enrober(std::move(tache)));
        detail::attendre_futur(futur, limite);
        return std::move(futur.get().value());
    }
}

}  // namespace sirvane::pair

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
