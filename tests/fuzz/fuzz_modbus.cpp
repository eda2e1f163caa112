// Fuzzing du chemin des réponses Modbus : le vrai client, sur un bout d'une
// paire de sockets locales, lit les plages d'une passe (puis écrit une valeur) ; l'autre
// bout répond avec les octets du fuzzer, en morceaux. Propriétés : un
// enregistrement de l'inspecteur par requête, aucune réponse utilisée sans
// avoir passé les contrôles, rien pris au-delà de la longueur annoncée d'une
// trame.
//
// Forme de l'entrée : nombre de plages de mots, de bits, drapeaux, identifiant
// d'unité, puis chaque plage (début sur deux octets, nombre), puis les
// réponses : pour chacune sa longueur, la place de la coupure en morceaux et
// ses octets.
#include <sys/socket.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "modbus/connexion.hpp"
#include "modbus/runtime.hpp"

using namespace sirvane;
using asio::ip::tcp;

namespace {

[[noreturn]] void echec(const std::string& quoi) {
    std::fprintf(stderr, "Propriété violée : %s\n", quoi.c_str());
    std::abort();
}

struct Entree {
    const std::uint8_t* p;
    std::size_t reste;
    std::uint8_t octet() {
        if (reste == 0) return 0;
        --reste;
        return *p++;
    }
};

struct Reponse {
    std::vector<std::uint8_t> octets;
    std::size_t coupure = 0;  // premier morceau : [0, coupure), puis le reste en deux
};

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// L'autre bout : lit chaque requête (12 octets) et répond par la réponse
// suivante du fuzzer, en morceaux séparés par des moments de calme.
struct Pair {
    tcp::socket socket;
    std::vector<Reponse> reponses;
    std::vector<std::array<std::uint8_t, 12>> requetes;
    std::vector<std::uint8_t> ecrits;  // tout ce qui a été envoyé au client, dans l'ordre
    asio::steady_timer calme;
    bool attend_calme = false;
    bool attend_requete = false;
    bool emission_close = false;
    bool fini = false;

    Pair(tcp::socket s, std::vector<Reponse> r)
        : socket(std::move(s)), reponses(std::move(r)), calme(socket.get_executor()) {}

    asio::awaitable<void> attendre_calme() {
        attend_calme = true;
        calme.expires_at(asio::steady_timer::time_point::max());
        co_await calme.async_wait(sans_exception);
        attend_calme = false;
    }

    asio::awaitable<void> servir() {
        std::size_t suivante = 0;
        for (;;) {
            std::array<std::uint8_t, 12> requete{};
            attend_requete = true;
            auto [e, n] = co_await asio::async_read(socket, asio::buffer(requete), sans_exception);
            attend_requete = false;
            if (e) break;
            requetes.push_back(requete);
            if (suivante >= reponses.size()) {
                fermer_emission();
                continue;
            }
            const Reponse& r = reponses[suivante++];
            const std::size_t c1 = r.coupure, c2 = (r.coupure + r.octets.size()) / 2;
            const std::size_t bornes[] = {0, c1, std::max(c1, c2), r.octets.size()};
            for (int m = 0; m < 3 && !emission_close; ++m) {
                if (bornes[m + 1] <= bornes[m]) continue;
                auto [ee, ne] = co_await asio::async_write(
                    socket, asio::buffer(r.octets.data() + bornes[m], bornes[m + 1] - bornes[m]), sans_exception);
                if (ee) break;
                ecrits.insert(ecrits.end(), r.octets.begin() + static_cast<std::ptrdiff_t>(bornes[m]),
                              r.octets.begin() + static_cast<std::ptrdiff_t>(bornes[m + 1]));
                co_await attendre_calme();
            }
        }
        fini = true;
    }

    void fermer_emission() {
        if (emission_close) return;
        emission_close = true;
        std::error_code ignoree;
        socket.shutdown(tcp::socket::shutdown_send, ignoree);
    }
};

// Ce qu'une trame du flux dit, lue à la place où le client doit la trouver.
struct Trame {
    const std::uint8_t* octets = nullptr;
    std::size_t longueur = 0;  // champ longueur du MBAP
    bool complete = false;
};

Trame trame_a(const std::vector<std::uint8_t>& flux, std::size_t debut) {
    Trame t;
    if (flux.size() < debut + 7) return t;
    t.octets = flux.data() + debut;
    t.longueur = u16(t.octets + 4);
    t.complete = flux.size() >= debut + 6 + t.longueur;
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    Entree in{donnees, taille};
    const int nb_mots = in.octet() % 4;
    const int nb_bits = in.octet() % 3;
    const bool avec_ecriture = in.octet() & 1;
    const std::uint8_t unit_id = in.octet();
    // Les plages d'une passe, comme la planification les donne : disjointes,
    // en ordre croissant, dans les 65536 adresses.
    const auto plages = [&](int nombre_plages, unsigned maximum) {
        std::vector<PlageLecture> r;
        unsigned suivant = 0;
        for (int i = 0; i < nombre_plages; ++i) {
            const unsigned debut = suivant + ((in.octet() << 8) | in.octet());
            const unsigned nombre = 1 + in.octet() % maximum;
            if (debut + nombre > 65536) break;
            r.push_back({static_cast<std::uint16_t>(debut), static_cast<std::uint16_t>(nombre)});
            suivant = debut + nombre;
        }
        return r;
    };
    const std::vector<PlageLecture> plages_mots = plages(nb_mots, 125);
    const std::vector<PlageLecture> plages_bits = plages(nb_bits, 256);
    std::vector<Reponse> reponses;
    while (in.reste > 0) {
        Reponse r;
        const std::size_t n = in.octet();
        const std::size_t coupure = in.octet();
        for (std::size_t k = 0; k < n && in.reste > 0; ++k) r.octets.push_back(in.octet());
        r.coupure = r.octets.empty() ? 0 : coupure % (r.octets.size() + 1);
        reponses.push_back(std::move(r));
    }

    // Une paire de sockets locales neuve par essai, vue comme une connexion
    // TCP par les deux bouts : ni port, ni connexion qu'un signal du fuzzer
    // pourrait interrompre.
    asio::io_context ctx;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) echec("socketpair impossible");
    tcp::socket cote_client(ctx), cote_pair(ctx);
    cote_client.assign(tcp::v4(), fds[0]);
    cote_pair.assign(tcp::v4(), fds[1]);

    const CibleAutomate cible{"127.0.0.1", 502, unit_id};
    auto journal = partager<JournalEchanges>();
    auto pannes = partager<PannesSimulees>();
    Pair pair(std::move(cote_pair), std::move(reponses));
    ClientModbusTcp client(std::move(cote_client), unit_id);

    IssueLectures issue;
    std::optional<IssueEcriture> ecriture;
    const CommandeEcriture commande{"127.0.0.1", 502, unit_id, 40, 1234, TypeAdresse::MotMW};
    bool client_fini = false;
    asio::co_spawn(ctx, pair.servir(), asio::detached);
    asio::co_spawn(
        ctx,
        [&]() -> asio::awaitable<void> {
            issue = co_await lire_plages(client, cible, plages_mots, plages_bits, pannes, journal);
            if (avec_ecriture && std::holds_alternative<LecturesPasse>(issue))
                ecriture = co_await envoyer_ecriture(client, commande, journal);
            client.fermer();
            client_fini = true;
        },
        asio::detached);

    // Au calme (plus rien à faire sans nouvel octet), le pair envoie le
    // morceau suivant ; s'il attend une requête qui ne vient pas, il ferme
    // son émission (le client attend la fin d'une trame).
    int calmes = 0;
    while (!(client_fini && pair.fini)) {
        if (ctx.poll() > 0) {
            calmes = 0;
            continue;
        }
        if (++calmes < 3) continue;
        calmes = 0;
        if (pair.attend_calme) {
            pair.calme.cancel();
        } else if (pair.attend_requete && !client_fini && !pair.emission_close) {
            pair.fermer_emission();
        } else {
            ctx.run_one_for(std::chrono::milliseconds(1));
        }
    }

    // SIRVANE_FUZZ_BAVARD=1 : l'issue de chaque essai (pour vérifier un corpus).
    static const bool bavard = std::getenv("SIRVANE_FUZZ_BAVARD") != nullptr;
    if (bavard) {
        const char* noms[] = {"lectures", "refus", "échec"};
        std::fprintf(stderr, "issue : %s%s, %zu requêtes\n", noms[issue.index()],
                     ecriture ? (std::holds_alternative<EcritureAcquittee>(*ecriture) ? ", écriture acquittée"
                                                                                       : ", écriture non acquittée")
                              : "",
                     pair.requetes.size());
    }

    // Un enregistrement de l'inspecteur par requête reçue.
    const std::size_t enregistrements = journal->verrouiller()->total_echanges;
    if (enregistrements != pair.requetes.size())
        echec(fmt::format("{} enregistrements pour {} requêtes", enregistrements, pair.requetes.size()));

    // Les requêtes : transactions 1, 2, 3..., protocole 0, longueur 6, unité.
    struct Attendue {
        std::uint8_t fonction;
        PlageLecture plage;
    };
    std::vector<Attendue> attendues;
    for (const auto& p : plages_mots) attendues.push_back({3, p});
    for (const auto& p : plages_bits) attendues.push_back({1, p});
    if (avec_ecriture) attendues.push_back({6, {commande.adresse, commande.valeur}});
    if (pair.requetes.size() > attendues.size()) echec("requête en trop");
    for (std::size_t i = 0; i < pair.requetes.size(); ++i) {
        const auto& q = pair.requetes[i];
        if (u16(q.data()) != i + 1 || u16(q.data() + 2) != 0 || u16(q.data() + 4) != 6 || q[6] != unit_id ||
            q[7] != attendues[i].fonction || u16(q.data() + 8) != attendues[i].plage.debut ||
            u16(q.data() + 10) != attendues[i].plage.nombre)
            echec(fmt::format("requête {} mal formée", i));
    }

    // Chaque réponse que le client a prise doit être, à sa place dans le flux,
    // une trame complète qui passe tous les contrôles ; les valeurs viennent
    // de l'intérieur de sa longueur annoncée.
    std::size_t position = 0;
    const auto trame_acceptee = [&](std::size_t i, bool exception) -> Trame {
        const Trame t = trame_a(pair.ecrits, position);
        if (!t.complete) echec(fmt::format("réponse {} prise sans trame complète", i));
        const auto& q = pair.requetes.at(i);
        if (u16(t.octets) != i + 1 || u16(t.octets + 2) != 0 || t.octets[6] != unit_id)
            echec(fmt::format("réponse {} prise malgré son en-tête", i));
        if (exception ? (t.longueur != 3 || t.octets[7] != (q[7] | 0x80)) : t.octets[7] != q[7])
            echec(fmt::format("réponse {} prise malgré sa fonction", i));
        position += 6 + t.longueur;
        return t;
    };
    const std::size_t lues = std::holds_alternative<LecturesPasse>(issue) ? plages_mots.size() + plages_bits.size()
                                                                          : pair.requetes.size();
    for (std::size_t i = 0; i < lues; ++i) {
        const bool derniere = i + 1 == lues;
        if (derniere && std::holds_alternative<EchecModbus>(issue)) break;
        if (derniere && std::holds_alternative<RefusModbus>(issue)) {
            const Trame t = trame_acceptee(i, true);
            if (std::get<RefusModbus>(issue).code != t.octets[8]) echec("code d'exception changé");
            break;
        }
        const Trame t = trame_acceptee(i, false);
        const std::size_t compte = t.octets[8];
        if (t.longueur < 3 || compte != t.longueur - 3) echec(fmt::format("réponse {} : compte faux accepté", i));
        if (!std::holds_alternative<LecturesPasse>(issue)) continue;
        const auto& lectures = std::get<LecturesPasse>(issue);
        const PlageLecture plage = attendues[i].plage;
        for (std::size_t k = 0; k < plage.nombre; ++k) {
            const auto adresse = static_cast<std::uint16_t>(plage.debut + k);
            if (attendues[i].fonction == 3) {
                if (compte % 2 != 0 || 2 * k + 1 >= compte) echec("mot pris hors de la trame");
                if (lectures.mots_lus.at(adresse) != u16(t.octets + 9 + 2 * k)) echec("mot changé");
            } else {
                if (k / 8 >= compte) echec("bit pris hors de la trame");
                if (lectures.bits_lus.at(adresse) != (((t.octets[9 + k / 8] >> (k % 8)) & 1) != 0)) echec("bit changé");
            }
        }
    }
    if (ecriture && std::holds_alternative<EcritureAcquittee>(*ecriture)) {
        const std::size_t i = attendues.size() - 1;
        const Trame t = trame_acceptee(i, false);
        if (t.longueur != 6 || !std::equal(t.octets + 7, t.octets + 12, pair.requetes.at(i).data() + 7))
            echec("écho d'écriture faux accepté");
    }
    return 0;
}
