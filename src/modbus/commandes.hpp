// Les commandes d'écriture : le canal qui les porte de l'interface à la tâche
// de communication, la fin d'impulsion des boutons monostables et leur
// exécution par la tâche.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include "modbus/commande.hpp"

namespace sirvane {

namespace detail {
// L'état commun aux deux bouts du canal.
struct FileCommandes {
    std::mutex mutex;
    std::deque<CommandeEcriture> file;
    bool recepteur_present = true;
};
}  // namespace detail

// Bout d'envoi : se copie librement (un clone par envoyeur). L'envoi ne bloque
// jamais ; sans récepteur, la commande est perdue sans un mot.
class EnvoiCommandes {
public:
    EnvoiCommandes() = default;
    explicit EnvoiCommandes(std::shared_ptr<detail::FileCommandes> file) : file_(std::move(file)) {}

    void envoyer(CommandeEcriture commande) const;

private:
    std::shared_ptr<detail::FileCommandes> file_;
};

// Bout de réception : un seul, déplaçable, tenu par la tâche de communication.
// Sa disparition ferme le canal et libère les commandes en attente.
class ReceptionCommandes {
public:
    ReceptionCommandes() = default;
    explicit ReceptionCommandes(std::shared_ptr<detail::FileCommandes> file) : file_(std::move(file)) {}
    ReceptionCommandes(const ReceptionCommandes&) = delete;
    ReceptionCommandes& operator=(const ReceptionCommandes&) = delete;
    ReceptionCommandes(ReceptionCommandes&& autre) noexcept = default;
    ReceptionCommandes& operator=(ReceptionCommandes&& autre) noexcept;
    ~ReceptionCommandes();

    // La commande suivante sans attendre, ou rien quand la file est vide.
    std::optional<CommandeEcriture> essayer_recevoir();

private:
    void fermer();
    std::shared_ptr<detail::FileCommandes> file_;
};

struct CanalCommandes {
    EnvoiCommandes envoi_commandes;
    ReceptionCommandes reception_commandes;
};

// Le canal sans limite, plusieurs envoyeurs et un seul récepteur ; les
// commandes arrivent dans l'ordre de leur envoi.
CanalCommandes canal_commandes();

// Fin d'appui d'un bouton monostable : une tâche détachée sur l'exécuteur
// donné qui, 200 ms plus tard, envoie la même commande avec la valeur 0 sur son
// propre clone du bout d'envoi. Rien ne l'annule ; un exécuteur arrêté avant
// l'échéance l'abandonne sans envoi.
void fin_impulsion(const asio::any_io_executor& executeur, EnvoiCommandes envoi_commandes, CommandeEcriture commande);

inline constexpr std::chrono::milliseconds duree_impulsion{200};

struct ContexteTache;

// Exécute, dans l'ordre d'arrivée, toutes les commandes qui attendent sur le
// bout de réception de la tâche ; un échec devient l'erreur d'écriture de
// l'état de la communication.
asio::awaitable<void> executer_commandes(ContexteTache& contexte);

}  // namespace sirvane
