// État de la communication : ce que la tâche de communication publie pour la
// barre d'état et le bandeau du synoptique.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "modbus/cible.hpp"
#include "modele/horloge.hpp"

namespace sirvane {

// L'état de la liaison ; seuls Refus et Erreur portent un texte.
struct EtatLiaison {
    enum Variante : std::uint8_t {
        Inactif = 0,
        Connexion = 1,
        EnLigne = 2,
        AutomateArrete = 3,
        Refus = 4,
        Erreur = 5,
    };
    Variante variante = Inactif;
    std::string texte;

    EtatLiaison() = default;
    EtatLiaison(Variante v) : variante(v) {}  // NOLINT : conversion voulue
    static EtatLiaison refus(std::string t) { return EtatLiaison(Refus, std::move(t)); }
    static EtatLiaison erreur(std::string t) { return EtatLiaison(Erreur, std::move(t)); }
    bool operator==(const EtatLiaison&) const = default;

private:
    EtatLiaison(Variante v, std::string t) : variante(v), texte(std::move(t)) {}
};

struct EtatCommunication {
    EtatLiaison etat;
    std::optional<CibleAutomate> cible;                           // l'automate interrogé
    std::optional<std::pair<Monotone, std::string>> erreur_ecriture;  // dernière écriture en échec
    std::optional<Monotone> dernier_echange;                      // fin du dernier passage complet
    std::size_t nb_requetes = 0;                                  // requêtes de lecture de ce passage
    bool operator==(const EtatCommunication&) const = default;
};

// Chaque moment de la tâche change certains champs et garde les autres ;
// l'appelant tient le verrou de l'état le temps de l'appel.

// La cible interrogée change (aussi vers ou depuis aucun système).
void noter_changement_cible(EtatCommunication& etat, const std::optional<CibleAutomate>& cible);
// Le système interrogé n'a rien à lire.
void noter_rien_a_lire(EtatCommunication& etat);
// Coupure signalée, connexion en échec, lecture en échec.
void noter_erreur(EtatCommunication& etat, std::string texte);
// Lecture refusée par une exception Modbus.
void noter_refus(EtatCommunication& etat, std::string texte);
// Passage complet : toutes les plages ont été lues.
void noter_passe_complete(EtatCommunication& etat, bool automate_en_marche, Monotone maintenant,
                          std::size_t nb_requetes);
// Une commande d'écriture a échoué, quel que soit son système.
void noter_echec_ecriture(EtatCommunication& etat, Monotone maintenant, std::string texte);

}  // namespace sirvane
