// Outils partagés par les programmes de mesure de la tâche de communication.
#pragma once

#include <cstddef>
#include <utility>

#include "modbus/tache.hpp"

namespace sirvane::mesures {

// Le contexte d'une tâche qui interroge le seul système `machine`, chaque
// objet partagé neuf, comme au démarrage du programme.
inline ContexteTache contexte_de(const Machine& machine, ReceptionCommandes reception) {
    ContexteTache c;
    *c.projet_partage->verrouiller() = Projet{machine};
    c.reception_commandes = std::move(reception);
    return c;
}

}  // namespace sirvane::mesures
