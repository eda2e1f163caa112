#include "modbus/runtime.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#include "plateforme/resolution_nom.hpp"

namespace sirvane {

namespace {

unsigned nombre_de_fils(unsigned demande) {
    if (demande > 0) return std::max(2u, demande);
    return std::max(2u, std::thread::hardware_concurrency());
}

// Ce que partagent la coroutine qui attend et le fil qui résout : le fil n'a
// rien d'autre, il peut donc finir après la coroutine et même après le runtime.
struct EtatResolution {
    std::atomic<bool> fini{false};
    ResolutionNom resultat;
};

void resoudre_bloquant(EtatResolution& etat, const std::string& hote, std::uint16_t port) {
    if (auto adresses = resoudre_nom_bloquant(hote, port)) {
        etat.resultat.adresses = std::move(*adresses);
    } else {
        etat.resultat.echec = true;
    }
    etat.fini.store(true, std::memory_order_release);
}

}  // namespace

Runtime::Runtime(unsigned travailleurs)
    : contexte_(static_cast<int>(nombre_de_fils(travailleurs) - 1)),
      garde_(asio::make_work_guard(contexte_)),
      garde_tache_(asio::make_work_guard(contexte_tache_)) {
    const unsigned n = nombre_de_fils(travailleurs);
    fils_.reserve(n);
    try {
        fils_.emplace_back([this] {
            contexte_a_un_fil = &contexte_tache_;
            contexte_tache_.run();
        });
        for (unsigned i = 1; i < n; ++i) {
            fils_.emplace_back([this] { contexte_.run(); });
        }
    } catch (...) {
        contexte_tache_.stop();
        contexte_.stop();
        for (auto& fil : fils_) fil.join();
        throw;
    }
}

Runtime::~Runtime() {
    // Les fils quittent run() dès la fin du gestionnaire en cours ; la
    // destruction des contextes détruit ensuite les coroutines en attente.
    garde_tache_.reset();
    garde_.reset();
    contexte_tache_.stop();
    contexte_.stop();
    for (auto& fil : fils_) {
        if (fil.joinable()) fil.join();
    }
}

asio::awaitable<void> dormir(Duree duree) {
    asio::steady_timer minuterie(co_await asio::this_coro::executor, duree);
    co_await minuterie.async_wait(sans_exception);
}

namespace {
asio::awaitable<bool> course_sans_valeur(asio::awaitable<void> operation, Duree limite) {
    using namespace asio::experimental::awaitable_operators;
    asio::steady_timer minuterie(co_await asio::this_coro::executor, limite);
    auto issue = co_await (std::move(operation) || minuterie.async_wait(sans_exception));
    co_return issue.index() == 0;
}
}  // namespace

asio::awaitable<bool> avec_delai(asio::awaitable<void> operation, Duree limite) {
    auto executeur = co_await asio::this_coro::executor;
    if (detail::sur_un_brin(executeur)) co_return co_await course_sans_valeur(std::move(operation), limite);
    co_return co_await asio::co_spawn(asio::make_strand(executeur), course_sans_valeur(std::move(operation), limite),
                                      asio::use_awaitable);
}

asio::awaitable<ResolutionNom> resoudre(std::string hote, std::uint16_t port) {
    // Une adresse écrite en chiffres ne passe pas par le système.
    std::error_code erreur;
    const asio::ip::address adresse = asio::ip::make_address(hote, erreur);
    if (!erreur) {
        co_return ResolutionNom{false, {asio::ip::tcp::endpoint(adresse, port)}};
    }

    auto etat = std::make_shared<EtatResolution>();
    try {
        std::thread([etat, hote, port] { resoudre_bloquant(*etat, hote, port); }).detach();
    } catch (const std::system_error&) {
        co_return ResolutionNom{true, {}};
    }
    // Le fil ne touche pas au runtime : on regarde où il en est toutes les 2 ms.
    asio::steady_timer minuterie(co_await asio::this_coro::executor);
    while (!etat->fini.load(std::memory_order_acquire)) {
        minuterie.expires_after(std::chrono::milliseconds(2));
        auto [e] = co_await minuterie.async_wait(sans_exception);
        if (e) co_return ResolutionNom{true, {}};  // attente annulée
    }
    co_return std::move(etat->resultat);
}

}  // namespace sirvane
