// Historique d'annulation : des instantanés du projet entier (le texte même du
// fichier projet), au plus 100, avec fusion des validations rapprochées.
// Utilisé par le seul fil de l'interface.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modele/horloge.hpp"

namespace sirvane {

class HistoriqueAnnulation {
public:
    // Nombre maximal d'instantanés gardés.
    static constexpr std::size_t capacite = 100;
    // Deux validations séparées de moins de ce délai ne font qu'une étape.
    static constexpr Duree delai_fusion = std::chrono::milliseconds(800);

    // Sur l'horloge du système.
    HistoriqueAnnulation();
    // Sur une horloge donnée (les tests prennent une HorlogeManuelle) ; nulle,
    // elle est remplacée par celle du système.
    explicit HistoriqueAnnulation(std::shared_ptr<const Horloge> horloge);

    // Valide un instantané (le texte enregistré du projet).
    void ajouter_instantane(std::string texte);
    // Fait de ce texte le seul instantané (ouverture ou création d'un projet).
    void reinitialiser_historique(std::string texte);
    // Annuler : copie de l'instantané à restaurer, ou rien au début.
    std::optional<std::string> instantane_precedent();
    // Rétablir : copie de l'instantané à restaurer, ou rien au plus récent.
    std::optional<std::string> instantane_suivant();

    const std::vector<std::string>& instantanes() const { return instantanes_; }
    std::size_t position() const { return position_; }
    const std::optional<Monotone>& dernier_ajout() const { return dernier_ajout_; }

private:
    std::shared_ptr<const Horloge> horloge_;
    std::vector<std::string> instantanes_;  // du plus ancien au plus récent
    std::size_t position_ = 0;              // l'instantané du projet courant
    std::optional<Monotone> dernier_ajout_;
};

}  // namespace sirvane
