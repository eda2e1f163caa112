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
    c.projet_partage = partager<Projet>(Projet{machine});
    c.systeme_courant_partage = partager<std::size_t>(0);
    c.reception_commandes = std::move(reception);
    c.etat_communication_partage = partager<EtatCommunication>();
    c.journal_echanges_partage = partager<JournalEchanges>();
    c.journal_alarmes_partage = partager<JournalAlarmes>();
    c.pannes_partagees = partager<PannesSimulees>();
    c.tendances_partagees = partager<HistoriqueTendances>();
    return c;
}

}  // namespace sirvane::mesures
