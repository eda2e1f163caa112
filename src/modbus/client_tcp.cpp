/*
 * Carries Modbus requests over one TCP connection, one at a time. Each public read or write builds
 * its PDU in requete_ just after the header space, then goes through echanger, which adds the
 * optional time limit, and echanger_trame, which fills the header, sends, and checks the answer.
 * The answer stays in reponse_, with its length in taille_reponse_pdu_, for the caller to decode
 * before the next request overwrites it. Because these buffers are shared, two requests must not
 * overlap on the same client. A link error, a malformed answer or a timeout closes the connection;
 * a Modbus exception leaves it open.
 */
#include "modbus/client_tcp.hpp"

#include <asio/buffer.hpp>
#include <asio/error.hpp>
#include <asio/this_coro.hpp>
#include <asio/write.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "modbus/runtime.hpp"
#include "plateforme/texte_erreur.hpp"

// GCC 12 croit voir, à la fin des coroutines, un new et un delete mal appariés
// dans l'allocateur de cadres d'Asio (qui recycle les cadres) : fausse alerte,
// tue pour les coroutines de ce fichier seulement, comme dans les autres.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace sirvane {

namespace {

constexpr std::uint8_t fonction_lire_bobines = 0x01;
constexpr std::uint8_t fonction_lire_registres = 0x03;
constexpr std::uint8_t fonction_ecrire_bobine = 0x05;
constexpr std::uint8_t fonction_ecrire_registre = 0x06;

// Modbus sends the high byte first, so bytes 0x12 0x34 give 0x1234 whatever the byte order of the
// machine.
std::uint16_t lire_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

void ecrire_u16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v & 0xFF);
}

}  // namespace

// Codes not listed here fall through to the general texte_erreur. An abort caused by the time
// limit of echanger does not surface with this text, since echanger replaces that result with
// Delai.
std::string texte_erreur_liaison(const std::error_code& erreur) {
    if (erreur == asio::error::eof) return "connexion fermée par l'automate";
    if (erreur == asio::error::connection_reset) return "connexion interrompue par l'automate";
    if (erreur == asio::error::operation_aborted) return "requête abandonnée";
    if (erreur == asio::error::broken_pipe) return "connexion rompue";
    if (erreur == asio::error::not_connected || erreur == asio::error::bad_descriptor) return "connexion fermée";
    return texte_erreur(erreur);
}

ClientModbusTcp::ClientModbusTcp(asio::ip::tcp::socket socket, std::uint8_t unit_id)
    : liaison_(std::make_shared<Liaison>(std::move(socket))), unit_id_(unit_id) {}

bool ClientModbusTcp::limite_possible(const asio::any_io_executor& executeur) const {
    // The timer handler and the request coroutine both change the fields of Liaison without a
    // lock, so a limit is possible only when the caller runs on the socket's own executor and that
    // executor passes sur_un_brin.
    return liaison_ != nullptr && executeur == liaison_->socket.get_executor() && detail::sur_un_brin(executeur);
}

ClientModbusTcp::~ClientModbusTcp() { fermer(); }

asio::awaitable<ConnexionTcp> connecter_tcp(asio::ip::tcp::endpoint adresse, std::uint8_t unit_id) {
    // The socket takes the executor of the calling coroutine, the one limite_possible later
    // compares with.
    asio::ip::tcp::socket socket(co_await asio::this_coro::executor);
    auto [erreur] = co_await socket.async_connect(adresse, sans_exception);
    if (erreur) co_return ConnexionTcp{erreur, std::nullopt};
    std::error_code ignoree;
    // Requests are small and each waits for its answer, so Nagle's algorithm could only delay
    // them. A failure to set the option is ignored and the connection is still used.
    socket.set_option(asio::ip::tcp::no_delay(true), ignoree);
    co_return ConnexionTcp{{}, ClientModbusTcp(std::move(socket), unit_id)};
}

// Can be called again after a close, which the error paths rely on: echec may already have closed
// the link when echanger closes it. Cancelling the timer ends its wait with an error, on which the
// handler returns at once.
void ClientModbusTcp::fermer() {
    if (!liaison_) return;
    std::error_code ignoree;
    liaison_->socket.close(ignoree);
    liaison_->minuterie.cancel();
    liaison_.reset();
}

// Being a coroutine, it does nothing until awaited. The shutdown comes before the close, and its
// error is ignored because the peer may already be gone.
asio::awaitable<void> ClientModbusTcp::deconnecter() {
    if (liaison_) {
        std::error_code ignoree;
        liaison_->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignoree);
    }
    fermer();
    co_return;
}

// Closes before reporting: after a failed exchange, the position in the byte stream is unknown,
// and a late answer could be taken for that of the next request.
ReponseModbus ClientModbusTcp::echec(std::string texte) {
    fermer();
    ReponseModbus r;
    r.genre = ReponseModbus::Liaison;
    r.erreur = std::move(texte);
    return r;
}

// Une requête bornée : la minuterie du client est armée pour elle seule (son
// numéro) ; quand elle sonne avant la réponse, elle annule les attentes de la
// socket, et la requête rend Delai, socket fermée. Pas de course entre deux
// coroutines : rien n'est alloué que l'attente de la minuterie.
asio::awaitable<ReponseModbus> ClientModbusTcp::echanger(std::size_t taille_pdu, Limite limite) {
    // A closed client also takes this path, so liaison_ is not dereferenced below and
    // echanger_trame returns the error.
    if (!limite || !ouvert()) co_return co_await echanger_trame(taille_pdu);
    // This local copy keeps the Liaison alive if echanger_trame fails and resets liaison_; the
    // flags are still read after that.
    const std::shared_ptr<Liaison> liaison = liaison_;
    // Cancelling a timer does not call back a handler already queued as expired. If the one of
    // request 4 runs during request 5, its number no longer matches and it leaves the socket
    // alone.
    const std::uint64_t numero = ++liaison->requete;
    liaison->en_cours = true;
    liaison->depassee = false;
    liaison->minuterie.expires_after(*limite);
    // The handler holds only a weak reference, so a pending wait does not prolong the life of a
    // closed connection.
    liaison->minuterie.async_wait([faible = std::weak_ptr<Liaison>(liaison), numero](const std::error_code& e) {
        if (e) return;
        const std::shared_ptr<Liaison> l = faible.lock();
        if (!l || !l->en_cours || l->requete != numero) return;
        l->depassee = true;
        std::error_code ignoree;
        // Pending socket operations end with operation_aborted, which wakes echanger_trame and
        // lets it return through echec.
        l->socket.cancel(ignoree);
    });
    ReponseModbus r = co_await echanger_trame(taille_pdu);
    // Cleared before anything else, so that a handler that runs late finds no request in progress.
    liaison->en_cours = false;
    if (!liaison->depassee) {
        liaison->minuterie.cancel();
        co_return r;
    }
    // La limite est passée : la réponse, même arrivée entre-temps, ne compte pas.
    fermer();
    ReponseModbus delai;
    delai.genre = ReponseModbus::Delai;
    co_return delai;
}

asio::awaitable<ReponseModbus> ClientModbusTcp::echanger_trame(std::size_t taille_pdu) {
    if (!ouvert()) co_return echec("connexion fermée");
    const std::uint16_t transaction = ++transaction_;
    // The caller must have written the PDU already: the function code is read back from it to
    // check the answer.
    const std::uint8_t fonction = requete_[taille_entete_mbap];
    ecrire_u16(requete_.data(), transaction);
    ecrire_u16(requete_.data() + 2, 0);
    // The length field counts the unit identifier as well as the PDU: 6 for the 5-byte requests
    // built here.
    ecrire_u16(requete_.data() + 4, static_cast<std::uint16_t>(taille_pdu + 1));
    requete_[6] = unit_id_;

    auto [erreur_envoi, envoyes] =
        co_await asio::async_write(liaison_->socket, asio::buffer(requete_.data(), taille_entete_mbap + taille_pdu),
                                   sans_exception);
    if (erreur_envoi) co_return echec(texte_erreur_liaison(erreur_envoi));

    // Lecture de la trame : l'en-tête d'abord, contrôlé avant d'attendre le
    // reste ; le tampon a la taille maximale d'une trame, rien n'est alloué.
    std::size_t recus = 0;
    // Only the header is expected at first; the total is raised once the length field is known.
    std::size_t attendus = taille_entete_mbap;
    bool entete_controle = false;
    std::size_t longueur = 0;
    // TCP may cut a frame anywhere, so reads add up until the frame is complete. A first read of 4
    // bytes leaves the header unchecked, and the loop goes on.
    while (recus < attendus) {
        auto [erreur, n] = co_await liaison_->socket.async_read_some(
            asio::buffer(reponse_.data() + recus, reponse_.size() - recus), sans_exception);
        if (erreur) co_return echec(texte_erreur_liaison(erreur));
        recus += n;
        if (!entete_controle && recus >= taille_entete_mbap) {
            const std::uint16_t protocole = lire_u16(reponse_.data() + 2);
            if (protocole != 0) {
                co_return echec(fmt::format("réponse mal formée : identifiant de protocole {} au lieu de 0", protocole));
            }
            longueur = lire_u16(reponse_.data() + 4);
            // At least 2, for the unit identifier and a function code. The upper bound keeps the
            // expected total within what the buffer can hold.
            if (longueur < 2 || longueur > taille_max_pdu + 1) {
                co_return echec(fmt::format("réponse mal formée : longueur {} hors des bornes (2 à {})", longueur,
                                            taille_max_pdu + 1));
            }
            // The header's last byte, the unit identifier, is already counted in the length, hence
            // the minus 1. An answer carrying one register has length 5, so 6 + 5 = 11 bytes in
            // all.
            attendus = taille_entete_mbap - 1 + longueur;
            entete_controle = true;
        }
    }
    // With a single request in flight, nothing may follow its answer.
    if (recus > attendus) co_return echec("réponse mal formée : octets en trop après la trame");

    const std::uint16_t transaction_recue = lire_u16(reponse_.data());
    if (transaction_recue != transaction) {
        co_return echec(fmt::format("réponse à une autre requête (transaction {} au lieu de {})", transaction_recue,
                                    transaction));
    }
    if (reponse_[6] != unit_id_) {
        co_return echec(fmt::format("réponse d'une autre unité ({} au lieu de {})", reponse_[6], unit_id_));
    }
    const std::uint8_t* pdu = reponse_.data() + taille_entete_mbap;
    // Removes the unit identifier from the count: length 5 leaves a 4-byte PDU.
    taille_reponse_pdu_ = longueur - 1;
    // An exception answer repeats the function code with its high bit set, 0x83 for 0x03, followed
    // by one code byte. The frame itself is sound, so the connection is kept.
    if (pdu[0] == (fonction | 0x80)) {
        if (taille_reponse_pdu_ != 2) co_return echec("réponse d'exception mal formée");
        ReponseModbus r;
        r.genre = ReponseModbus::Exception;
        r.code_exception = pdu[1];
        co_return r;
    }
    if (pdu[0] != fonction) {
        co_return echec(fmt::format("réponse mal formée : fonction {} au lieu de {}", pdu[0], fonction));
    }
    ReponseModbus r;
    r.genre = ReponseModbus::Reponse;
    co_return r;
}

// Envoie une requête de lecture (fonction, début, nombre) et vérifie que
// l'octet de compte de la réponse dit exactement ce qui a été reçu.
asio::awaitable<ReponseModbus> ClientModbusTcp::demander_lecture(std::uint8_t fonction, std::uint16_t debut,
                                                                 std::uint16_t nombre, Limite limite) {
    std::uint8_t* pdu = requete_.data() + taille_entete_mbap;
    pdu[0] = fonction;
    ecrire_u16(pdu + 1, debut);
    ecrire_u16(pdu + 3, nombre);
    ReponseModbus r = co_await echanger(5, limite);
    if (!r.reponse()) co_return r;
    const std::uint8_t* recu = reponse_.data() + taille_entete_mbap;
    // A PDU of one byte has no count, and reponse_ could hold an old one there, so the size is
    // tested first. For two registers the PDU has 6 bytes and the count must be 6 - 2 = 4.
    const std::size_t octets = taille_reponse_pdu_ >= 2 ? recu[1] : 0;
    if (taille_reponse_pdu_ < 2 || octets != taille_reponse_pdu_ - 2) {
        co_return echec(fmt::format("réponse mal formée : {} octets annoncés pour {} reçus", octets,
                                    taille_reponse_pdu_ < 2 ? 0 : taille_reponse_pdu_ - 2));
    }
    co_return r;
}

asio::awaitable<ReponseModbus> ClientModbusTcp::lire_registres(std::uint16_t debut, std::uint16_t nombre, Limite limite) {
    ReponseModbus r = co_await demander_lecture(fonction_lire_registres, debut, nombre, limite);
    if (!r.reponse()) co_return r;
    const std::uint8_t* recu = reponse_.data() + taille_entete_mbap;
    const std::size_t octets = recu[1];
    if (octets % 2 != 0) {
        co_return echec(fmt::format("réponse mal formée : nombre impair d'octets ({}) pour des mots", octets));
    }
    r.mots.resize(octets / 2);
    // Data starts after the function code and the byte count, hence the offset of 2.
    for (std::size_t i = 0; i < r.mots.size(); ++i) r.mots[i] = lire_u16(recu + 2 + 2 * i);
    co_return r;
}

asio::awaitable<ReponseModbus> ClientModbusTcp::lire_bobines(std::uint16_t debut, std::uint16_t nombre, Limite limite) {
    ReponseModbus r = co_await demander_lecture(fonction_lire_bobines, debut, nombre, limite);
    if (!r.reponse()) co_return r;
    const std::uint8_t* recu = reponse_.data() + taille_entete_mbap;
    const std::size_t octets = recu[1];
    // The size follows the bytes received, not nombre: 10 coils answered in 2 bytes give 16
    // entries, the last 6 being padding.
    r.bits.resize(octets * 8);
    // The first coil is the lowest bit of the first byte: 0x05 sets entries 0 and 2, and entry 10
    // is bit 2 of the second byte.
    for (std::size_t i = 0; i < r.bits.size(); ++i) r.bits[i] = ((recu[2 + i / 8] >> (i % 8)) & 1) != 0;
    co_return r;
}

namespace {
// Une écriture simple est acquittée par l'écho exact de sa requête.
bool echo_conforme(const std::uint8_t* requete, const std::uint8_t* reponse, std::size_t taille_reponse) {
    // The five bytes are the function code, the address and the value. The size is tested first so
    // that leftovers of an earlier answer are not compared.
    return taille_reponse == 5 && std::equal(requete, requete + 5, reponse);
}
}  // namespace

asio::awaitable<ReponseModbus> ClientModbusTcp::ecrire_bobine(std::uint16_t adresse, bool actif, Limite limite) {
    std::uint8_t* pdu = requete_.data() + taille_entete_mbap;
    pdu[0] = fonction_ecrire_bobine;
    ecrire_u16(pdu + 1, adresse);
    // Modbus allows just these two values for a coil: 0xFF00 for on and 0x0000 for off.
    ecrire_u16(pdu + 3, actif ? 0xFF00 : 0x0000);
    ReponseModbus r = co_await echanger(5, limite);
    // pdu still holds the request, since echanger_trame rewrites only the header in front of it.
    // Exceptions and timeouts skip the comparison and are returned as they are.
    if (r.reponse() && !echo_conforme(pdu, reponse_.data() + taille_entete_mbap, taille_reponse_pdu_)) {
        co_return echec("réponse mal formée : l'écho de l'écriture ne reprend pas la requête");
    }
    co_return r;
}

asio::awaitable<ReponseModbus> ClientModbusTcp::ecrire_registre(std::uint16_t adresse, std::uint16_t valeur, Limite limite) {
    std::uint8_t* pdu = requete_.data() + taille_entete_mbap;
    pdu[0] = fonction_ecrire_registre;
    ecrire_u16(pdu + 1, adresse);
    ecrire_u16(pdu + 3, valeur);
    ReponseModbus r = co_await echanger(5, limite);
    // The value must come back unchanged too; a differing echo closes the connection, although the
    // write may have taken effect.
    if (r.reponse() && !echo_conforme(pdu, reponse_.data() + taille_entete_mbap, taille_reponse_pdu_)) {
        co_return echec("réponse mal formée : l'écho de l'écriture ne reprend pas la requête");
    }
    co_return r;
}

}  // namespace sirvane
