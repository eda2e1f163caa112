#include "modbus/connexion.hpp"

#include <fmt/format.h>

#include <utility>

#include <asio/this_coro.hpp>

#include "modbus/runtime.hpp"
#include "plateforme/texte_erreur.hpp"

// GCC 12 signale à tort un new/delete dépareillé sur les cadres de coroutine
// d'Asio (alloués et rendus par le même allocateur de recyclage).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace sirvane {

namespace {

using horloge_duree = std::chrono::steady_clock;

constexpr std::uint8_t fonction_write_single_coil = 5;
constexpr std::uint8_t fonction_write_single_register = 6;

// Une plage lue : l'issue pour l'inspecteur et, en cas de réussite, les
// valeurs à ranger. Les valeurs sont déjà passées par les pannes.
template <class Valeur>
struct IssuePlage {
    std::variant<std::vector<Valeur>, RefusModbus, EchecModbus> issue;
};

// The general template has no body: only the two specialisations below exist, for words and for
// bits. They move the vector out of the reply, so call this once per reply.
template <class Valeur>
std::vector<Valeur> valeurs_recues(ReponseModbus& reponse);
template <>
std::vector<std::uint16_t> valeurs_recues(ReponseModbus& reponse) {
    return std::move(reponse.mots);
}
template <>
std::vector<bool> valeurs_recues(ReponseModbus& reponse) {
    return std::move(reponse.bits);
}

// Une requête bornée à limite_requete : par la minuterie du client quand la
// coroutine tourne sur l'exécuteur de sa socket (le cas de la tâche), sinon
// par une course contre une minuterie. Rien quand la limite passe d'abord ;
// la socket est alors fermée, la réponse tardive ne sera jamais lue.
template <class FaireRequete>
asio::awaitable<std::optional<ReponseModbus>> requete_bornee(ClientModbusTcp& client, FaireRequete faire) {
    if (client.limite_possible(co_await asio::this_coro::executor)) {
        // The client reports an expired limit as Delai. Turning it into an empty result makes both
        // routes look the same to callers, which need only one test.
        ReponseModbus r = co_await faire(limite_requete);
        if (r.genre == ReponseModbus::Delai) co_return std::nullopt;
        co_return std::optional<ReponseModbus>(std::move(r));
    }
    // No limit is passed to the client here, because avec_delai bounds the request from outside.
    // The client does not know that it lost the race, so it must be closed explicitly.
    std::optional<ReponseModbus> r = co_await avec_delai(faire(std::nullopt), limite_requete);
    if (!r) client.fermer();
    co_return r;
}

// Envoie la requête d'une plage et trie son issue (étapes 1 à 3).
template <class Valeur>
asio::awaitable<std::variant<std::vector<Valeur>, RefusModbus, EchecModbus>> lire_une_plage(
    ClientModbusTcp& client, const std::string& cle, const PlageLecture& plage, std::string_view prefixe,
    const PartagePtr<PannesSimulees>& pannes_partagees) {
    // Le texte de la lecture ne sert qu'aux refus et aux échecs : fait alors seulement.
    const auto lecture = [&] { return texte_lecture(prefixe, plage); };
    // The value type selects the request, the address type and the fault handling together, so
    // these cannot disagree.
    constexpr bool mots = std::is_same_v<Valeur, std::uint16_t>;
    std::optional<ReponseModbus> reponse = co_await lecture_bornee(
        client, mots ? TypeAdresse::MotMW : TypeAdresse::BitM, plage.debut, plage.nombre);
    // Empty means that the limit passed first; the socket is already closed at this point.
    if (!reponse) {
        co_return EchecModbus{fmt::format("pas de réponse ({})", lecture())};
    }
    switch (reponse->genre) {
        case ReponseModbus::Reponse: {
            std::vector<Valeur> valeurs = valeurs_recues<Valeur>(*reponse);
            // The lock is taken after the reply has arrived and no co_await follows while it is
            // held. Holding it across a network wait would block other users of the simulated
            // faults.
            auto acces = pannes_partagees->verrouiller();
            if constexpr (mots) {
                co_return lire_mots_avec_pannes(*acces, cle, plage, std::move(valeurs));
            } else {
                co_return lire_bits_avec_pannes(*acces, cle, plage, std::move(valeurs));
            }
        }
        case ReponseModbus::Exception:
            co_return RefusModbus{
                fmt::format("{} refusée : {}", lecture(), texte_exception_modbus(reponse->code_exception)),
                reponse->code_exception};
        case ReponseModbus::Liaison:
        case ReponseModbus::Delai:  // rendu plus haut comme une absence de réponse
            break;
    }
    // In practice this is reached for Liaison, as requete_bornee has already turned Delai into an
    // empty result.
    co_return EchecModbus{fmt::format("liaison perdue ({}) : {}", lecture(), reponse->erreur)};
}

}  // namespace

// The lambda captures by reference. That holds because this coroutine awaits the request to its
// end, which keeps its parameters alive. A type other than MotMW is read as coils.
asio::awaitable<std::optional<ReponseModbus>> lecture_bornee(ClientModbusTcp& client, TypeAdresse type,
                                                             std::uint16_t debut, std::uint16_t nombre) {
    co_return co_await requete_bornee(client, [&](ClientModbusTcp::Limite limite) {
        return type == TypeAdresse::MotMW ? client.lire_registres(debut, nombre, limite)
                                          : client.lire_bobines(debut, nombre, limite);
    });
}

std::string texte_adresses(std::string_view prefixe, const PlageLecture& plage) {
    if (plage.nombre == 1) return fmt::format("{}{}", prefixe, plage.debut);
    // The sum is made in unsigned so that it does not wrap at 16 bits. A start of 100 and a count
    // of 10 give 100..109. The count must be at least 1, or the last address would come before the
    // first.
    const unsigned derniere = unsigned{plage.debut} + plage.nombre - 1;
    return fmt::format("{}{}..{}", prefixe, plage.debut, derniere);
}

std::string texte_lecture(std::string_view prefixe, const PlageLecture& plage) {
    return fmt::format("lecture {}", texte_adresses(prefixe, plage));
}

// A code without its own wording keeps the general text, and the number is shown in either case:
// code 2 gives « adresse hors limites (code 2) ».
std::string texte_exception_modbus(std::uint8_t code) {
    const char* texte = "exception Modbus";
    switch (code) {
        case 1: texte = "fonction non prise en charge"; break;
        case 2: texte = "adresse hors limites"; break;
        case 3: texte = "valeur illégale"; break;
        case 4: texte = "défaut de l'automate"; break;
        case 6: texte = "automate occupé"; break;
        default: break;
    }
    return fmt::format("{} (code {})", texte, code);
}

// On failure the same text fills both the values and the result of the entry; on success it
// appears in the values alone.
void journaliser_connexion(const PartagePtr<JournalEchanges>& journal_echanges, const CibleAutomate& cible,
                           const std::string& texte, bool succes, const Horloge& horloge) {
    EchangeModbus echange;
    echange.heure = horloge.locale();
    echange.automate = texte_cible(cible);
    echange.valeurs = texte;
    echange.resultat = succes ? ResultatEchange::ok() : ResultatEchange::erreur(texte);
    echange.sens = SensEchange::Connexion;
    ajouter_echange(journal_echanges, std::move(echange));
}

asio::awaitable<Resultat<ClientModbusTcp>> connecter_automate(CibleAutomate cible,
                                                             PartagePtr<JournalEchanges> journal_echanges) {
    const std::string texte = texte_cible(cible);
    auto echouer = [&](std::string message) {
        journaliser_connexion(journal_echanges, cible, message, false);
        return Resultat<ClientModbusTcp>(erreur(std::move(message)));
    };

    std::optional<ResolutionNom> resolution = co_await avec_delai(resoudre(cible.ip, cible.port), limite_resolution);
    if (!resolution) co_return echouer(fmt::format("résolution de {} trop longue", texte));
    if (resolution->echec) co_return echouer(fmt::format("adresse « {} » invalide", cible.ip));
    if (resolution->adresses.empty()) co_return echouer(fmt::format("adresse {} introuvable", texte));

    std::optional<ConnexionTcp> connexion = co_await avec_delai(
        connecter_tcp(resolution->adresses.front(), cible.unit_id), limite_connexion);
    if (!connexion) co_return echouer(fmt::format("pas de réponse de {}", texte));
    if (connexion->erreur || !connexion->client) {
        co_return echouer(fmt::format("connexion à {} impossible : {}", texte, texte_erreur(connexion->erreur)));
    }
    journaliser_connexion(journal_echanges, cible, fmt::format("Connexion TCP établie (Unit ID {})", cible.unit_id),
                          true);
    co_return Resultat<ClientModbusTcp>(std::move(*connexion->client));
}

// Words are read first, then bits, one range at a time because the client handles a single request
// at once. The first refusal or failure ends the pass and drops the values already gathered, so
// the caller gets a complete set or none.
asio::awaitable<IssueLectures> lire_plages(ClientModbusTcp& client, CibleAutomate cible,
                                           std::vector<PlageLecture> plages_mots,
                                           std::vector<PlageLecture> plages_bits,
                                           PartagePtr<PannesSimulees> pannes_partagees,
                                           PartagePtr<JournalEchanges> journal_echanges) {
    const std::string automate = texte_cible(cible);
    LecturesPasse lectures;
    std::size_t nombre_mots = 0, nombre_bits = 0;
    for (const PlageLecture& p : plages_mots) nombre_mots += p.nombre;
    for (const PlageLecture& p : plages_bits) nombre_bits += p.nombre;
    // Overlapping ranges are counted twice, so the total is an upper bound on the number of
    // distinct addresses.
    lectures.mots_lus.reserve(nombre_mots);
    lectures.bits_lus.reserve(nombre_bits);

    for (const PlageLecture& plage : plages_mots) {
        const auto depart = horloge_duree::now();
        IssueLectureMots issue = co_await lire_une_plage<std::uint16_t>(client, automate, plage, "%MW",
                                                                        pannes_partagees);
        // The outcome is recorded before it is examined, so refusals and failures reach the
        // journal too. The lines below move the text out of it, so this order matters.
        consigner_lecture_mots(journal_echanges, automate, texte_adresses("%MW", plage), plage.debut, plage.nombre,
                               issue, horloge_duree::now() - depart);
        if (auto* refus = std::get_if<RefusModbus>(&issue)) co_return std::move(*refus);
        if (auto* echec = std::get_if<EchecModbus>(&issue)) co_return std::move(*echec);
        const auto& mots = std::get<std::vector<std::uint16_t>>(issue);
        // A reply can be consistent in itself yet shorter than requested. Without this test the
        // loop below would index past the end of the vector.
        if (mots.size() < plage.nombre) {
            co_return EchecModbus{fmt::format("réponse incomplète ({})", texte_lecture("%MW", plage))};
        }
        for (std::size_t i = 0; i < plage.nombre; ++i) {
            // The position in the reply gives the address: with a start of 100, the third value
            // goes to 102.
            lectures.mots_lus[static_cast<std::uint16_t>(plage.debut + i)] = mots[i];
        }
    }

    for (const PlageLecture& plage : plages_bits) {
        const auto depart = horloge_duree::now();
        IssueLectureBits issue = co_await lire_une_plage<bool>(client, automate, plage, "%M", pannes_partagees);
        consigner_lecture_bits(journal_echanges, automate, texte_adresses("%M", plage), plage.debut, plage.nombre,
                               issue, horloge_duree::now() - depart);
        if (auto* refus = std::get_if<RefusModbus>(&issue)) co_return std::move(*refus);
        if (auto* echec = std::get_if<EchecModbus>(&issue)) co_return std::move(*echec);
        const auto& bits = std::get<std::vector<bool>>(issue);
        // Extra bits are normal because coils travel in whole bytes, 10 coils taking 16 bits. Only
        // a shortage is an error, and the loop ignores the surplus.
        if (bits.size() < plage.nombre) {
            co_return EchecModbus{fmt::format("réponse incomplète ({})", texte_lecture("%M", plage))};
        }
        for (std::size_t i = 0; i < plage.nombre; ++i) {
            lectures.bits_lus[static_cast<std::uint16_t>(plage.debut + i)] = bits[i];
        }
    }
    co_return lectures;
}

asio::awaitable<IssueEcriture> envoyer_ecriture(ClientModbusTcp& client, CommandeEcriture commande,
                                                PartagePtr<JournalEchanges> journal_echanges) {
    const std::string automate = fmt::format("{}:{}", commande.ip, commande.port);
    const auto depart = horloge_duree::now();
    const bool bobine = commande.type_adresse == TypeAdresse::BitM;
    // For a bit, a non-zero value means on: 5 sends the same request as 1, and the journal shows
    // 1.
    const bool actif = commande.valeur != 0;
    const std::string adresse = bobine ? fmt::format("%M{}", commande.adresse) : fmt::format("%MW{}", commande.adresse);
    const std::string ecriture = fmt::format("écriture {}", adresse);

    std::optional<ReponseModbus> reponse = co_await requete_bornee(client, [&](ClientModbusTcp::Limite limite) {
        return bobine ? client.ecrire_bobine(commande.adresse, actif, limite)
                      : client.ecrire_registre(commande.adresse, commande.valeur, limite);
    });

    // The outcome starts as acknowledged and is replaced in the three failing cases. A new kind
    // added to ReponseModbus would count as a success here unless it gets its own branch.
    IssueEcriture issue = EcritureAcquittee{};
    if (!reponse) {
        issue = EchecModbus{fmt::format("pas de réponse ({})", ecriture)};
    } else if (reponse->genre == ReponseModbus::Exception) {
        issue = RefusModbus{fmt::format("{} refusée : {}", ecriture, texte_exception_modbus(reponse->code_exception)),
                            reponse->code_exception};
    } else if (reponse->genre == ReponseModbus::Liaison) {
        issue = EchecModbus{fmt::format("liaison perdue ({}) : {}", ecriture, reponse->erreur)};
    }

    // These bytes serve the journal only; the client built the request actually sent in its
    // private buffer. Both start from the same address and value, and must be kept in step.
    const Octets pdu = bobine ? pdu_ecriture_bit(commande.adresse, actif)
                              : pdu_ecriture_mot(commande.adresse, commande.valeur);
    const std::string valeur = bobine ? std::string(actif ? "1" : "0") : fmt::format("{}", commande.valeur);
    consigner_ecriture(journal_echanges, automate, adresse, bobine ? fonction_write_single_coil : fonction_write_single_register, valeur, pdu, issue,
                       horloge_duree::now() - depart);
    co_return issue;
}

// Taking the client by value means the caller gives it up and cannot reuse it. The final close
// covers the case where the limit passes before the orderly shutdown ends, and does nothing if the
// client is already closed.
asio::awaitable<void> deconnecter(ClientModbusTcp client) {
    co_await avec_delai(client.deconnecter(), limite_deconnexion);
    client.fermer();
}

}  // namespace sirvane
