#include "modbus/commandes.hpp"

#include <system_error>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

namespace sirvane {

void EnvoiCommandes::envoyer(CommandeEcriture commande) const {
    if (!file_) {
        return;
    }
    std::lock_guard<std::mutex> verrou(file_->mutex);
    if (file_->recepteur_present) {
        file_->file.push_back(std::move(commande));
    }
}

ReceptionCommandes& ReceptionCommandes::operator=(ReceptionCommandes&& autre) noexcept {
    if (this != &autre) {
        fermer();
        file_ = std::move(autre.file_);
    }
    return *this;
}

ReceptionCommandes::~ReceptionCommandes() { fermer(); }

void ReceptionCommandes::fermer() {
    if (!file_) {
        return;
    }
    std::deque<CommandeEcriture> perdues;
    {
        std::lock_guard<std::mutex> verrou(file_->mutex);
        file_->recepteur_present = false;
        perdues.swap(file_->file);
    }
    file_.reset();
}

std::optional<CommandeEcriture> ReceptionCommandes::essayer_recevoir() {
    if (!file_) {
        return std::nullopt;
    }
    std::lock_guard<std::mutex> verrou(file_->mutex);
    if (file_->file.empty()) {
        return std::nullopt;
    }
    CommandeEcriture commande = std::move(file_->file.front());
    file_->file.pop_front();
    return commande;
}

namespace {

asio::awaitable<void> relacher_apres_delai(EnvoiCommandes envoi_commandes, CommandeEcriture commande) {
    asio::steady_timer minuterie(co_await asio::this_coro::executor, duree_impulsion);
    std::error_code erreur;
    co_await minuterie.async_wait(asio::redirect_error(asio::use_awaitable, erreur));
    if (erreur) {
        co_return;  // exécuteur arrêté : le relâchement n'est jamais envoyé
    }
    commande.valeur = 0;
    envoi_commandes.envoyer(std::move(commande));
}

}  // namespace

void fin_impulsion(const asio::any_io_executor& executeur, EnvoiCommandes envoi_commandes, CommandeEcriture commande) {
    asio::co_spawn(executeur, relacher_apres_delai(std::move(envoi_commandes), std::move(commande)), asio::detached);
}

CanalCommandes canal_commandes() {
    auto file = std::make_shared<detail::FileCommandes>();
    return CanalCommandes{EnvoiCommandes(file), ReceptionCommandes(file)};
}

}  // namespace sirvane
