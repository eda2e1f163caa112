// Notre client Modbus TCP sur Asio : trames MBAP (un identifiant de
// transaction par requête), fonctions 01, 03, 05 et 06, réponses d'exception
// et contrôle strict de chaque réponse.
//
// Une requête à la fois. Toute erreur (liaison, réponse fautive, requête
// annulée par un délai dépassé) ferme la socket : une réponse tardive à une
// requête abandonnée ne peut jamais passer pour la réponse de la suivante.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace sirvane {

// Issue d'une requête du client.
struct ReponseModbus {
    // Delai : la limite donnée à la requête est passée avant la réponse (la
    // socket est alors fermée).
    enum Genre : std::uint8_t { Reponse = 0, Exception = 1, Liaison = 2, Delai = 3 };
    Genre genre = Liaison;
    std::uint8_t code_exception = 0;   // Exception
    std::string erreur;                // Liaison : texte de l'erreur, en français
    std::vector<std::uint16_t> mots;   // Reponse à Read Holding Registers : tous les mots reçus
    std::vector<bool> bits;            // Reponse à Read Coils : 8 bits par octet reçu

    bool reponse() const { return genre == Reponse; }
};

// Longueurs de la norme Modbus TCP.
inline constexpr std::size_t taille_entete_mbap = 7;
inline constexpr std::size_t taille_max_pdu = 253;

class ClientModbusTcp {
public:
    ClientModbusTcp(asio::ip::tcp::socket socket, std::uint8_t unit_id);
    ClientModbusTcp(ClientModbusTcp&&) noexcept = default;
    ClientModbusTcp& operator=(ClientModbusTcp&&) noexcept = default;
    ~ClientModbusTcp();

    // Avec une limite, la requête est bornée par la minuterie du client (une
    // seule, réarmée à chaque requête, qui annule la socket quand elle
    // sonne) : l'issue est alors Delai. Sans limite, l'appelant la borne.
    // La limite n'est sûre que sur l'exécuteur de la socket quand rien n'y
    // tourne à deux à la fois : voir limite_possible.
    using Limite = std::optional<std::chrono::steady_clock::duration>;
    asio::awaitable<ReponseModbus> lire_bobines(std::uint16_t debut, std::uint16_t nombre, Limite limite = {});     // 01
    asio::awaitable<ReponseModbus> lire_registres(std::uint16_t debut, std::uint16_t nombre, Limite limite = {});   // 03
    asio::awaitable<ReponseModbus> ecrire_bobine(std::uint16_t adresse, bool actif, Limite limite = {});            // 05
    asio::awaitable<ReponseModbus> ecrire_registre(std::uint16_t adresse, std::uint16_t valeur, Limite limite = {}); // 06

    // Vrai quand la coroutine qui appelle, sur `executeur`, peut borner ses
    // requêtes par la minuterie du client : même exécuteur que la socket, et
    // un exécuteur où rien ne tourne à deux à la fois (un brin, ou le contexte
    // à un fil de la tâche).
    bool limite_possible(const asio::any_io_executor& executeur) const;

    // Fin d'émission puis fermeture de la socket.
    asio::awaitable<void> deconnecter();
    void fermer();
    bool ouvert() const { return liaison_ != nullptr && liaison_->socket.is_open(); }
    std::uint8_t unit_id() const { return unit_id_; }

private:
    // Envoie un PDU, attend la réponse et la contrôle (cadre MBAP, transaction,
    // unité, fonction). Rend le PDU de réponse dans pdu_ (Reponse), ou
    // l'exception, ou l'erreur de liaison après avoir fermé la socket.
    asio::awaitable<ReponseModbus> echanger(std::size_t taille_pdu, Limite limite);
    asio::awaitable<ReponseModbus> echanger_trame(std::size_t taille_pdu);
    asio::awaitable<ReponseModbus> demander_lecture(std::uint8_t fonction, std::uint16_t debut, std::uint16_t nombre,
                                                    Limite limite);
    ReponseModbus echec(std::string texte);

    // La socket et la minuterie des limites, à une adresse fixe (le client se
    // déplace) : le gestionnaire de la minuterie n'en garde qu'un weak_ptr, il
    // peut donc sonner après la fermeture ou la destruction du client.
    struct Liaison {
        explicit Liaison(asio::ip::tcp::socket s) : socket(std::move(s)), minuterie(socket.get_executor()) {}
        asio::ip::tcp::socket socket;
        asio::steady_timer minuterie;
        std::uint64_t requete = 0;   // numéro de la requête bornée en cours
        bool en_cours = false;       // une requête bornée attend sa réponse
        bool depassee = false;       // sa limite est passée
    };
    std::shared_ptr<Liaison> liaison_;
    std::uint8_t unit_id_ = 255;
    std::uint16_t transaction_ = 0;
    std::array<std::uint8_t, taille_entete_mbap + taille_max_pdu> requete_{};
    std::array<std::uint8_t, taille_entete_mbap + taille_max_pdu> reponse_{};
    std::size_t taille_reponse_pdu_ = 0;  // PDU de réponse : reponse_[7 .. 7 + taille)
};

// Issue d'une ouverture de connexion TCP : le client, ou l'erreur du système.
struct ConnexionTcp {
    std::error_code erreur;
    std::optional<ClientModbusTcp> client;
};

// Ouvre la connexion TCP (sans limite propre : l'appelant la met en course).
asio::awaitable<ConnexionTcp> connecter_tcp(asio::ip::tcp::endpoint adresse, std::uint8_t unit_id);

// Texte français d'une erreur système de la liaison.
std::string texte_erreur_liaison(const std::error_code& erreur);

}  // namespace sirvane
