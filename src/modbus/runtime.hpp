// Le runtime asynchrone : un io_context d'Asio servi par des fils de travail,
// les coroutines C++20 qui y tournent, l'attente bornée d'une opération
// (course contre une minuterie), le sommeil et la résolution de noms d'hôte.
//
// Détruire le runtime abandonne aussitôt toute opération en attente : les
// coroutines sont détruites à leur attente du moment, sans rien attendre.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/use_future.hpp>

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "modele/horloge.hpp"

namespace sirvane {

// Attendre le résultat d'une opération asynchrone sans exception : l'erreur
// vient dans le tuple.
inline constexpr auto sans_exception = asio::experimental::as_tuple(asio::use_awaitable);

// Le contexte à un seul fil que sert le fil courant, s'il en sert un (celui
// de la tâche de communication) ; rien sur les autres fils.
inline thread_local const asio::io_context* contexte_a_un_fil = nullptr;

// Le runtime a deux files de travail. Le gros des fils sert un io_context
// partagé (les tâches courtes, comme les relâchements des boutons). Un de ses
// fils sert seul l'io_context de la tâche de communication : ses passages,
// leurs sockets et leurs minuteries restent sur ce fil, au lieu que chaque
// réponse réveille un autre fil (et ses allocations un autre tas de malloc).
class Runtime {
public:
    // travailleurs 0 : autant que de cœurs. Au moins deux fils en tout : un
    // pour la tâche de communication, les autres pour le reste. Lance
    // std::system_error quand un fil ne peut pas être créé.
    explicit Runtime(unsigned travailleurs = 0);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    asio::io_context& contexte() { return contexte_; }
    asio::io_context& contexte_tache() { return contexte_tache_; }
    unsigned travailleurs() const { return static_cast<unsigned>(fils_.size()); }

    // Un brin neuf : les coroutines lancées dessus ne tournent jamais à deux
    // à la fois, ce qui rend sûres les courses contre une minuterie.
    asio::any_io_executor nouveau_brin() { return asio::make_strand(contexte_); }

    // Lance une tâche détachée sur son propre brin.
    template <class T>
    void lancer(asio::awaitable<T> tache) {
        asio::co_spawn(nouveau_brin(), std::move(tache), asio::detached);
    }

    // Lance une tâche et rend son futur ; quand le runtime est détruit avant
    // la fin, le futur rend std::future_error (broken_promise).
    template <class T>
    std::future<T> lancer_futur(asio::awaitable<T> tache) {
        return asio::co_spawn(nouveau_brin(), std::move(tache), asio::use_future);
    }

    // Lance la tâche de communication, détachée, sur son fil à elle.
    template <class T>
    void lancer_tache(asio::awaitable<T> tache) {
        asio::co_spawn(contexte_tache_, std::move(tache), asio::detached);
    }

    // Même chose, avec un futur (pour les essais et les mesures).
    template <class T>
    std::future<T> lancer_futur_tache(asio::awaitable<T> tache) {
        return asio::co_spawn(contexte_tache_, std::move(tache), asio::use_future);
    }

private:
    asio::io_context contexte_;
    asio::io_context contexte_tache_{1};
    asio::executor_work_guard<asio::io_context::executor_type> garde_;
    asio::executor_work_guard<asio::io_context::executor_type> garde_tache_;
    std::vector<std::thread> fils_;
};

// Dort la durée donnée (rend la main plus tôt si l'attente est annulée).
asio::awaitable<void> dormir(Duree duree);

// Course d'une opération contre une minuterie : la valeur de l'opération, ou
// rien quand la limite passe d'abord (l'opération est alors annulée et l'on
// attend qu'elle ait rendu la main). L'opération ne doit pas lancer
// d'exception : elle rend ses erreurs dans sa valeur (voir sans_exception).
// (GCC 12 signale à tort un new/delete dépareillé sur les cadres de coroutine
// d'Asio, alloués et rendus par le même allocateur de recyclage.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace detail {
// Vrai quand la coroutine courante tourne sur un brin, ou sur un contexte
// qu'un seul fil sert (ce fil-ci) : rien n'y tourne jamais à deux à la fois.
inline bool sur_un_brin(const asio::any_io_executor& executeur) {
    if (const auto* e = executeur.target<asio::io_context::executor_type>();
        e != nullptr && contexte_a_un_fil != nullptr && &e->context() == contexte_a_un_fil) {
        return true;
    }
    return executeur.target<asio::strand<asio::io_context::executor_type>>() != nullptr ||
           executeur.target<asio::strand<asio::any_io_executor>>() != nullptr;
}

template <class T>
asio::awaitable<std::optional<T>> course(asio::awaitable<T> operation, Duree limite) {
    using namespace asio::experimental::awaitable_operators;
    asio::steady_timer minuterie(co_await asio::this_coro::executor, limite);
    std::variant<T, std::tuple<std::error_code>> issue =
        co_await (std::move(operation) || minuterie.async_wait(sans_exception));
    if (issue.index() == 0) co_return std::optional<T>(std::move(std::get<0>(issue)));
    co_return std::nullopt;
}
}  // namespace detail

// L'annulation de l'opération perdante part du fil de la gagnante : la course
// se fait donc toujours sur un brin (celui de l'appelant, ou un brin neuf).
template <class T>
asio::awaitable<std::optional<T>> avec_delai(asio::awaitable<T> operation, Duree limite) {
    auto executeur = co_await asio::this_coro::executor;
    if (detail::sur_un_brin(executeur)) co_return co_await detail::course(std::move(operation), limite);
    co_return co_await asio::co_spawn(asio::make_strand(executeur), detail::course(std::move(operation), limite),
                                      asio::use_awaitable);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Même course pour une opération sans valeur : vrai quand elle a fini à temps.
asio::awaitable<bool> avec_delai(asio::awaitable<void> operation, Duree limite);

// Résolution d'un nom d'hôte (ou d'une adresse IP écrite en chiffres) et d'un
// port en adresses de socket, dans l'ordre du système.
struct ResolutionNom {
    bool echec = false;  // le système n'a pas pu résoudre le nom
    std::vector<asio::ip::tcp::endpoint> adresses;
};

// Sans limite de temps propre : l'appelant la met en course (avec_delai).
// Un nom est résolu par getaddrinfo dans un fil détaché qui ne tient que son
// propre état : abandonner l'attente, ou détruire le runtime, ne l'attend pas.
asio::awaitable<ResolutionNom> resoudre(std::string hote, std::uint16_t port);

}  // namespace sirvane
