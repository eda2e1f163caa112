#include "modbus/commandes.hpp"

#include <utility>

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

CanalCommandes canal_commandes() {
    auto file = std::make_shared<detail::FileCommandes>();
    return CanalCommandes{EnvoiCommandes(file), ReceptionCommandes(file)};
}

}  // namespace sirvane
