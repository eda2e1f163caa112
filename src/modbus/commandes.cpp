#include "modbus/commandes.hpp"

#include <system_error>
#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "es/unicode.hpp"
#include "modbus/connexion.hpp"
#include "modbus/tache.hpp"

// GCC 12 croit voir, à la fin des coroutines, un new et un delete mal appariés
// dans l'allocateur de cadres d'Asio (qui recycle les cadres) : fausse alerte,
// tue pour les coroutines de ce fichier seulement.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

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

namespace {

// Texte d'échec d'une écriture, ou rien quand elle a été acquittée.
std::optional<std::string> texte_echec(const IssueEcriture& issue) {
    if (const auto* refus = std::get_if<RefusModbus>(&issue)) {
        return refus->texte;
    }
    if (const auto* echec = std::get_if<EchecModbus>(&issue)) {
        return echec->texte;
    }
    return std::nullopt;
}

// Exécute une commande ; rend le texte de son échec, ou rien.
asio::awaitable<std::optional<std::string>> executer_commande(ContexteTache& contexte, CommandeEcriture commande) {
    EtatTache& etat = contexte.etat;
    const CibleAutomate cible{commande.ip, commande.port, commande.unit_id};
    const std::string texte = texte_cible(cible);

    if (etat.coupee && etat.cible_courante == cible) {
        co_return "pas de réponse de " + texte;
    }
    if (etat.cible_courante == cible) {
        // Le système interrogé : sa connexion sert, ouverte sur-le-champ au besoin.
        if (!etat.client) {
            auto connexion = co_await connecter_automate(cible, contexte.journal_echanges_partage);
            if (!connexion.ok()) {
                etat.derniere_tentative = contexte.horloge->monotone();
                co_return texte + " injoignable";
            }
            adopter_client(etat, std::move(connexion).valeur(), contexte.horloge->monotone());
        }
        const IssueEcriture issue =
            co_await envoyer_ecriture(*etat.client, std::move(commande), contexte.journal_echanges_partage);
        if (std::holds_alternative<EchecModbus>(issue)) {
            etat.client.reset();  // la prochaine passe se reconnecte aussitôt
        }
        co_return texte_echec(issue);
    }
    // Un autre système, ou aucun : une connexion pour cette seule écriture.
    auto connexion = co_await connecter_automate(cible, contexte.journal_echanges_partage);
    if (!connexion.ok()) {
        co_return connexion.erreur();
    }
    ClientModbusTcp client = std::move(connexion).valeur();
    const IssueEcriture issue = co_await envoyer_ecriture(client, std::move(commande), contexte.journal_echanges_partage);
    co_await deconnecter(std::move(client));
    co_return texte_echec(issue);
}

}  // namespace

asio::awaitable<void> executer_commandes(ContexteTache& contexte) {
    while (auto commande = contexte.reception_commandes.essayer_recevoir()) {
        // L'ip d'une commande est celle du système, telle que saisie : sans ses
        // blancs, comme pour la lecture et la clé des pannes.
        commande->ip = rogner(commande->ip);
        const std::string cle = cle_panne(commande->ip, commande->port);
        const bool inoperante = contexte.pannes_partagees->avec([&](const PannesSimulees& pannes) {
            return commande_inoperante(pannes, cle, commande->type_adresse, commande->adresse);
        });
        if (inoperante) {
            continue;  // ni requête, ni enregistrement, ni erreur
        }
        const auto echec = co_await executer_commande(contexte, std::move(*commande));
        if (echec) {
            const Monotone maintenant = contexte.horloge->monotone();
            contexte.etat_communication_partage->avec(
                [&](EtatCommunication& e) { noter_echec_ecriture(e, maintenant, *echec); });
        }
    }
}

CanalCommandes canal_commandes() {
    auto file = std::make_shared<detail::FileCommandes>();
    return CanalCommandes{EnvoiCommandes(file), ReceptionCommandes(file)};
}

}  // namespace sirvane
