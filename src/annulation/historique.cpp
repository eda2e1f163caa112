/*
 * Keeps a line of text snapshots and a cursor, position_, on the one that matches the current
 * project. Adding a new text drops whatever lies after the cursor, then overwrites the current
 * entry or appends one. Undo and redo only move the cursor and return a copy; like a reset, a move
 * clears dernier_ajout_, so the next addition cannot merge into the entry it landed on.
 */
#include "annulation/historique.hpp"

#include <utility>

namespace sirvane {

HistoriqueAnnulation::HistoriqueAnnulation() : horloge_(horloge_systeme()) {}

HistoriqueAnnulation::HistoriqueAnnulation(std::shared_ptr<const Horloge> horloge)
    : horloge_(horloge ? std::move(horloge) : horloge_systeme()) {}

void HistoriqueAnnulation::ajouter_instantane(std::string texte) {
    // Même texte que l'instantané courant : rien ne change, pas même la
    // fenêtre de fusion.
    if (position_ < instantanes_.size() && instantanes_[position_] == texte) {
        return;
    }
    if (instantanes_.empty()) {
        reinitialiser_historique(std::move(texte));
        return;
    }
    // La suite à rétablir est abandonnée.
    instantanes_.resize(position_ + 1);

    const Monotone maintenant = horloge_->monotone();
    // L'instantané de base (position 0) n'est jamais remplacé par une fusion.
    const bool fusion = position_ != 0 && dernier_ajout_.has_value() &&
                        maintenant - *dernier_ajout_ < delai_fusion;
    // The window slides, because a merge renews the time too: after the base, additions at 0, 500
    // and 1000 ms make one step, since each is compared with the one before it.
    if (fusion) {
        instantanes_[position_] = std::move(texte);
    } else {
        if (instantanes_.size() >= capacite) {
            instantanes_.erase(instantanes_.begin());
            --position_;
        }
        instantanes_.push_back(std::move(texte));
        position_ = instantanes_.size() - 1;
    }
    dernier_ajout_ = maintenant;
}

void HistoriqueAnnulation::reinitialiser_historique(std::string texte) {
    instantanes_.clear();
    instantanes_.push_back(std::move(texte));
    position_ = 0;
    dernier_ajout_.reset();
}

std::optional<std::string> HistoriqueAnnulation::instantane_precedent() {
    if (position_ == 0 || instantanes_.empty()) {
        return std::nullopt;
    }
    --position_;
    dernier_ajout_.reset();
    return instantanes_[position_];
}

std::optional<std::string> HistoriqueAnnulation::instantane_suivant() {
    if (position_ + 1 >= instantanes_.size()) {
        return std::nullopt;
    }
    ++position_;
    dernier_ajout_.reset();
    return instantanes_[position_];
}

}  // namespace sirvane
