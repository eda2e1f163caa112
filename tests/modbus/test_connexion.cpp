// Connexion et requêtes Modbus face à l'automate simulé (libmodbus) : valeurs
// lues, textes d'échec, écritures, enregistrements de l'inspecteur, pannes.
#include <gtest/gtest.h>


#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "modbus/connexion.hpp"
#include "modbus/runtime.hpp"
#include "pair/attente.hpp"
#include "pair/prises.hpp"
#include "pair/serveur_modbus.hpp"
#include "plateforme/chemins_utf8.hpp"
#include "plateforme/texte_erreur.hpp"
#include "langue_essai.hpp"

using namespace sirvane;
using namespace std::chrono_literals;
using pair::attendre;

namespace {

// Each test gets a fresh fixture, so a simulated server, a journal, a set of simulated faults and
// a client of its own, and nothing carries over between tests. The usual order is: ouvrir(), then
// settings on the server or in pannes, then lire() or ecrire(), then echanges() to check what was
// recorded.
class Connexion : public ::testing::Test {
protected:
    // The port is known once the server member exists, so both forms of the address are built
    // here: the target for connecting, and the "host:port" text under which records and simulated
    // faults name the automaton.
    void SetUp() override {
        cible = CibleAutomate{"127.0.0.1", serveur.port(), 1};
        automate = "127.0.0.1:" + std::to_string(serveur.port());
    }

    // Waits for the connection coroutine and returns its result, failure included, so that a test
    // can examine a refusal. The attempt leaves its own record in the journal.
    Resultat<ClientModbusTcp> connecter(const CibleAutomate& c) {
        return attendre(runtime, connecter_automate(c, journal));
    }

    // Leaves a connected client and an empty journal: the connection record is cleared so that
    // tests count only the requests that follow. It can be called again, as the late-reply test
    // does; emplace then destroys the previous client. It returns void because ASSERT_TRUE needs
    // that.
    void ouvrir() {
        auto r = connecter(cible);
        ASSERT_TRUE(r.ok()) << r.erreur();
        client.emplace(std::move(r).valeur());
        journal->avec([](JournalEchanges& j) { j.echanges.clear(); });
    }

    // Needs an earlier ouvrir(), since the optional client is dereferenced without a check. The
    // shared pannes and journal go along, so faults set by the test act on this read and its
    // requests show up in echanges().
    IssueLectures lire(std::vector<PlageLecture> mots, std::vector<PlageLecture> bits) {
        return attendre(runtime, lire_plages(*client, cible, std::move(mots), std::move(bits), pannes, journal));
    }

    // Also needs ouvrir() first. The command carries the port of the fixture's own server, so a
    // test that uses another server has to build its command itself, as EchecsDEcriture does.
    IssueEcriture ecrire(TypeAdresse type, std::uint16_t adresse, std::uint16_t valeur) {
        CommandeEcriture commande{"127.0.0.1", serveur.port(), 1, adresse, valeur, type};
        return attendre(runtime, envoyer_ecriture(*client, commande, journal));
    }

    // Le serveur voit `n` liaisons ouvertes, attendu au plus 30 s.
    bool attendre_liaisons(std::size_t n) {
        // The server notices openings and closings a little after the client acts, hence the
        // polling every 10 ms. The steady clock keeps the deadline immune to changes of the system
        // time.
        const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (serveur.liaisons_ouvertes() != n && std::chrono::steady_clock::now() < fin)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The count is read once more after the loop, so a value reached during the last pause
        // still succeeds.
        return serveur.liaisons_ouvertes() == n;
    }

    // Works on a copy of the journal, so a test can index the records and keep references into the
    // returned vector without holding the lock.
    std::vector<EchangeModbus> echanges() {
        auto j = journal->copie();
        return {j.echanges.begin(), j.echanges.end()};
    }

    // Members are destroyed in reverse order of declaration: the client goes first and the runtime
    // last, after everything that was used with it. Keep the runtime at the top.
    Runtime runtime{2};
    pair::ServeurModbus serveur;
    PartagePtr<JournalEchanges> journal = partager<JournalEchanges>();
    PartagePtr<PannesSimulees> pannes = partager<PannesSimulees>();
    CibleAutomate cible;
    std::string automate;
    // Empty until ouvrir() succeeds, because a client comes from a successful connection.
    std::optional<ClientModbusTcp> client;
};

// Un port où rien n'écoute.
std::uint16_t port_ferme() {
    // The port is read before the local server is destroyed at the end of the function; the caller
    // therefore gets a number that was just free to listen on and that the server has given back.
    pair::ServeurModbus ephemere;
    return ephemere.port();
}

}  // namespace

// A range is a start and a count, and the text shows the last address inclusively: {65500, 36}
// ends at 65500 + 36 - 1 = 65535. A single address has no "..". The cases at 65535 would reveal an
// end computed past 16 bits.
TEST(TextesConnexion, AdressesLecturesEtExceptions) {
    EXPECT_EQ(texte_adresses("%MW", {10, 1}), "%MW10");
    EXPECT_EQ(texte_adresses("%MW", {10, 5}), "%MW10..14");
    EXPECT_EQ(texte_adresses("%M", {65535, 1}), "%M65535");
    EXPECT_EQ(texte_adresses("%MW", {65500, 36}), "%MW65500..65535");
    EXPECT_EQ(texte_lecture("%M", {0, 8}), "lecture %M0..7");

    // Codes 1, 2, 3, 4 and 6 have wording of their own; the others listed here fall back to the
    // general text. The number stays in the text in both cases, so an unusual code such as 32 can
    // still be identified.
    const std::vector<std::pair<int, const char*>> cas{
        {1, "fonction non prise en charge (code 1)"}, {2, "adresse hors limites (code 2)"},
        {3, "valeur illégale (code 3)"},              {4, "défaut de l'automate (code 4)"},
        {5, "exception Modbus (code 5)"},             {6, "automate occupé (code 6)"},
        {8, "exception Modbus (code 8)"},             {11, "exception Modbus (code 11)"},
        {32, "exception Modbus (code 32)"},           {255, "exception Modbus (code 255)"},
    };
    for (auto [code, texte] : cas) EXPECT_EQ(texte_exception_modbus(static_cast<std::uint8_t>(code)), texte);
}

TEST_F(Connexion, ConnexionReussieConsigneeAvecLIdentifiantDUnite) {
    CibleAutomate c = cible;
    // 7 differs from the fixture's 1, so a unit identifier left at the usual value would show up
    // both in the client and in the recorded text.
    c.unit_id = 7;
    auto r = connecter(c);
    ASSERT_TRUE(r.ok()) << r.erreur();
    EXPECT_TRUE(r.valeur().ouvert());
    EXPECT_EQ(r.valeur().unit_id(), 7);

    auto e = echanges();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].automate, automate);
    EXPECT_EQ(e[0].valeurs, "Connexion TCP établie (Unit ID 7)");
    EXPECT_EQ(e[0].resultat, ResultatEchange::ok());
    EXPECT_EQ(e[0].sens, SensEchange::Connexion);
    // A connection is not a Modbus request: it has no function code, duration, addresses or PDU,
    // and those fields must stay empty rather than hold zeros.
    EXPECT_FALSE(e[0].fonction.has_value());
    EXPECT_FALSE(e[0].duree.has_value());
    EXPECT_EQ(e[0].adresses, "");
    EXPECT_EQ(e[0].requete_pdu, "");
    EXPECT_EQ(e[0].reponse_pdu, "");
    EXPECT_GT(e[0].heure.instant.time_since_epoch().count(), 0);
}

TEST_F(Connexion, EchecsDeConnexionConsignes) {
    const std::uint16_t ferme = port_ferme();
    struct Cas {
        CibleAutomate cible;
        std::string debut_attendu;  // le texte du système suit pour un refus
        bool texte_exact;
    };
    // The refused port ends with a text that depends on the system, so only its beginning is
    // fixed; the two invalid addresses have a complete, exact text. The .invalid domain is
    // reserved and does not resolve in public DNS.
    const std::vector<Cas> cas{
        {CibleAutomate{"127.0.0.1", ferme, 1}, "connexion à 127.0.0.1:" + std::to_string(ferme) + " impossible : ", false},
        {CibleAutomate{"automate.invalid", 502, 1}, "adresse « automate.invalid » invalide", true},
        {CibleAutomate{"", 502, 1}, "adresse «  » invalide", true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.debut_attendu);
        journal->avec([](JournalEchanges& j) { j.echanges.clear(); });
        auto r = connecter(c.cible);
        ASSERT_FALSE(r.ok());
        if (c.texte_exact) {
            EXPECT_EQ(r.erreur(), c.debut_attendu);
        } else {
            // rfind with position 0 can only match at the start, so this is a prefix test. The
            // size check that follows makes sure a reason really comes after "impossible : ".
            EXPECT_EQ(r.erreur().rfind(c.debut_attendu, 0), 0u) << r.erreur();
            EXPECT_GT(r.erreur().size(), c.debut_attendu.size());
        }
        auto e = echanges();
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].automate, texte_cible(c.cible));
        EXPECT_EQ(e[0].valeurs, r.erreur());
        EXPECT_EQ(e[0].resultat, ResultatEchange::erreur(r.erreur()));
        EXPECT_EQ(e[0].sens, SensEchange::Connexion);
    }
}

// Un automate qui refuse la connexion : le texte du système, en UTF-8 valide
// (sous Windows, celui de FormatMessageW et non celui de la page de code
// ANSI), en français quand le système parle français (« Connexion refusée »
// sous Linux, sous Wine ; la phrase de Windows porte aussi un « é »).
TEST_F(Connexion, RefusDeConnexionDitLeTexteDuSystemeEnUtf8) {
    const std::uint16_t ferme = port_ferme();
    auto r = connecter(CibleAutomate{"127.0.0.1", ferme, 1});
    ASSERT_FALSE(r.ok());
    const std::string debut = "connexion à 127.0.0.1:" + std::to_string(ferme) + " impossible : ";
    ASSERT_EQ(r.erreur().rfind(debut, 0), 0u) << r.erreur();
    const std::string systeme = r.erreur().substr(debut.size());
    // Removing the prefix leaves the system's reason alone, which must be exactly what
    // texte_erreur gives for a refused connection, with nothing added around it.
    EXPECT_EQ(systeme, texte_erreur(asio::error::connection_refused));
    EXPECT_TRUE(utf8::valide(r.erreur())) << r.erreur();
    if (essais::systeme_en_francais()) {
        EXPECT_NE(systeme.find("é"), std::string::npos) << systeme;
    }
}

TEST_F(Connexion, ConnexionSansReponseAbandonneeApresSonDelai) {
    // Une file d'attente d'écoute pleine : le système ne répond plus aux
    // demandes de connexion, qui restent pendantes.
    pair::initialiser_prises();
    int ecoute = static_cast<int>(::socket(AF_INET, SOCK_STREAM, 0));
    ASSERT_GE(ecoute, 0);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is still 0 from the initialisation, so the system picks a free port; getsockname
    // reads it back below.
    ASSERT_EQ(::bind(ecoute, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse), 0);
    // The smallest backlog, and no accept afterwards: a few connections are then enough to fill
    // the queue.
    ASSERT_EQ(::listen(ecoute, 0), 0);
    socklen_t taille = static_cast<socklen_t>(sizeof adresse);
    ::getsockname(ecoute, reinterpret_cast<sockaddr*>(&adresse), &taille);
    const std::uint16_t port = ntohs(adresse.sin_port);
    std::vector<int> remplissage;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking sockets let connect return at once; with blocking ones the loop would stall
        // on the first connection that stays pending.
        int s = pair::prise_tcp_non_bloquante();
        ::connect(s, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse);
        remplissage.push_back(s);
    }
    // La file est pleine quand une des connexions de remplissage y est entrée
    // (elle est alors établie) ; les autres restent pendantes.
    ASSERT_GE(pair::attendre_une_connectee(remplissage.data(), static_cast<int>(remplissage.size()), 30000), 0);

    const auto depart = std::chrono::steady_clock::now();
    auto r = connecter({"127.0.0.1", port, 1});
    const auto duree = std::chrono::steady_clock::now() - depart;
    // The sockets are closed before the next ASSERT, which would leave the test at once if it
    // failed and skip the cleanup.
    for (int s : remplissage) pair::fermer_prise(s);
    pair::fermer_prise(ecoute);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erreur(), "pas de réponse de 127.0.0.1:" + std::to_string(port));
    // A system's own TCP connection timeout is usually much longer than 3 s, so this bound shows
    // that the client gave up on its own delay.
    EXPECT_LT(duree, 3s);
    auto e = echanges();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].resultat, ResultatEchange::erreur(r.erreur()));
}

TEST_F(Connexion, LitLesMotsPuisLesBitsEtConsigneChaqueRequete) {
    ouvrir();
    serveur.regler_mot(10, 5);
    // 258 is 0x0102: its two bytes differ, so a swap would read back as 513. 65535 checks that the
    // top of the range is kept unsigned.
    serveur.regler_mot(11, 258);
    serveur.regler_mot(12, 65535);
    serveur.regler_mot(100, 42);
    // Bits 0..7 : 1 0 1 1 1 1 1 1 ; l'automate renvoie l'octet entier pour 3 bits.
    for (std::uint16_t a = 0; a < 8; ++a) serveur.regler_bit(a, a != 1);

    // Two separate word ranges and one bit range make three requests, and the words of both ranges
    // end up in a single table keyed by address.
    IssueLectures issue = lire({{10, 3}, {100, 1}}, {{0, 3}});
    ASSERT_TRUE(std::holds_alternative<LecturesPasse>(issue));
    const auto& lu = std::get<LecturesPasse>(issue);
    EXPECT_EQ(lu.mots_lus, (TableMots{{10, 5}, {11, 258}, {12, 65535}, {100, 42}}));
    EXPECT_EQ(lu.bits_lus, (TableAdresses<bool>{{0, true}, {1, false}, {2, true}}));

    // Mots d'abord, bits ensuite, plages en ordre croissant.
    const auto pdus = serveur.pdus_recus();
    ASSERT_EQ(pdus.size(), 3u);
    // A request PDU is the function, then the start and the count, each on two bytes with the high
    // byte first: 3, then 10 as 0 10, then 3 as 0 3.
    EXPECT_EQ(pdus[0], (std::vector<std::uint8_t>{3, 0, 10, 0, 3}));
    EXPECT_EQ(pdus[1], (std::vector<std::uint8_t>{3, 0, 100, 0, 1}));
    EXPECT_EQ(pdus[2], (std::vector<std::uint8_t>{1, 0, 0, 0, 3}));

    auto e = echanges();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].automate, automate);
    EXPECT_EQ(e[0].fonction, std::optional<std::uint8_t>(3));
    EXPECT_EQ(e[0].adresses, "%MW10..12");
    EXPECT_EQ(e[0].valeurs, "5 258 65535");
    EXPECT_EQ(e[0].requete_pdu, "03 00 0A 00 03");
    EXPECT_EQ(e[0].reponse_pdu, "03 06 00 05 01 02 FF FF");
    EXPECT_EQ(e[0].sens, SensEchange::Lecture);
    EXPECT_EQ(e[0].resultat, ResultatEchange::ok());
    EXPECT_EQ(e[1].adresses, "%MW100");
    EXPECT_EQ(e[2].fonction, std::optional<std::uint8_t>(1));
    EXPECT_EQ(e[2].adresses, "%M0..2");
    EXPECT_EQ(e[2].valeurs, "1 0 1");
    EXPECT_EQ(e[2].requete_pdu, "01 00 00 00 03");
    // The eight bits set above make the byte FD, but the record holds 05, that is bits 0 and 2:
    // only the three requested bits remain.
    EXPECT_EQ(e[2].reponse_pdu, "01 01 05");
    for (const auto& x : e) {
        ASSERT_TRUE(x.duree.has_value());
        EXPECT_GT(x.duree->count(), 0);
        EXPECT_LT(*x.duree, limite_requete);
    }
}

TEST_F(Connexion, PlagesLonguesAuxLimitesDUneRequete) {
    ouvrir();
    // Both ranges have the largest size Modbus allows in one request, 125 words and 2000 bits, and
    // both end on the last address: 65411 + 124 and 63536 + 1999 are 65535. Start plus count gives
    // 65536, which no longer fits in 16 bits, so an end computed in that type would wrap to 0.
    for (std::uint16_t i = 0; i < 125; ++i) serveur.regler_mot(static_cast<std::uint16_t>(65411 + i), i);
    serveur.regler_bit(65535, true);
    IssueLectures issue = lire({{65411, 125}}, {{63536, 2000}});
    ASSERT_TRUE(std::holds_alternative<LecturesPasse>(issue));
    const auto& lu = std::get<LecturesPasse>(issue);
    ASSERT_EQ(lu.mots_lus.size(), 125u);
    EXPECT_EQ(lu.mots_lus.at(65535), 124);
    ASSERT_EQ(lu.bits_lus.size(), 2000u);
    EXPECT_TRUE(lu.bits_lus.at(65535));
    EXPECT_FALSE(lu.bits_lus.at(63536));
    auto e = echanges();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].adresses, "%MW65411..65535");
    // The values text is cut after 16 values, and the remaining 125 - 16 = 109 are only counted.
    // The suffix takes 10 bytes because the ellipsis alone is three bytes in UTF-8.
    EXPECT_EQ(e[0].valeurs.substr(e[0].valeurs.size() - 10), "… (+109)");
}

namespace {
// One way for a pass of reads to end badly, with what the caller and the journal must then show.
// The text is compared whole for a refusal and as a beginning for a failure, where a system
// message may follow.
struct CasEchecLecture {
    const char* nom;
    std::function<void(pair::ServeurModbus&)> preparer;
    std::vector<PlageLecture> mots;
    std::vector<PlageLecture> bits;
    bool refus;                  // refus (client gardé) ou échec (client fermé)
    std::string texte;
    std::uint8_t code;           // refus seulement
    std::size_t requetes;        // requêtes parties : rien après le premier échec
    std::string reponse_pdu;     // de la plage fautive (le dernier enregistrement)
    std::string valeurs;         // idem
    ResultatEchange::Variante resultat;
};

// In an exception reply the function code has its high bit set: 3 becomes 83, 1 becomes 81, and
// code 32 is written 20. Two requests are expected only when the first range succeeds and the
// second is refused; elsewhere the pass stops at its first request.
std::vector<CasEchecLecture> cas_echecs_lecture() {
    using S = pair::ServeurModbus&;
    const std::vector<PlageLecture> mots{{0, 5}};
    const std::vector<PlageLecture> bits{{0, 8}};
    // Imposed replies are whole frames: transaction, protocol, length, unit, then the PDU. A
    // length of 7 covers unit, function, byte count and 4 data bytes, so two words arrive where
    // five were asked. Such an exchange is recorded as Ok with "5 258", although the read itself
    // fails. The truncated reply announces 13 bytes but carries 5 of them, so the client is still
    // waiting when the link closes.
    return {
        {"exception_2", [](S s) { s.refuser(3, 100, 3, 2); }, {{100, 3}}, bits, true,
         "lecture %MW100..102 refusée : adresse hors limites (code 2)", 2, 1, "83 02", "", ResultatEchange::Exception},
        {"exception_5", [](S s) { s.refuser(3, 0, 1, 5); }, mots, bits, true,
         "lecture %MW0..4 refusée : exception Modbus (code 5)", 5, 1, "83 05", "", ResultatEchange::Exception},
        {"exception_32_sur_les_bits", [](S s) { s.refuser(1, 0, 8, 32); }, mots, bits, true,
         "lecture %M0..7 refusée : exception Modbus (code 32)", 32, 2, "81 20", "", ResultatEchange::Exception},
        {"refus_de_la_deuxieme_plage", [](S s) { s.refuser(3, 50, 2, 2); }, {{0, 2}, {50, 2}}, bits, true,
         "lecture %MW50..51 refusée : adresse hors limites (code 2)", 2, 2, "83 02", "", ResultatEchange::Exception},
        {"sans_reponse", [](S s) { s.retarder_reponses(600ms); }, mots, bits, false,
         "pas de réponse (lecture %MW0..4)", 0, 1, "", "", ResultatEchange::Erreur},
        {"liaison_perdue", [](S s) { s.fermer_a_la_prochaine_requete(); }, mots, bits, false,
         "liaison perdue (lecture %MW0..4) : connexion", 0, 1, "", "", ResultatEchange::Erreur},
        {"reponse_incomplete",
         [](S s) { s.imposer_reponse({{0, 0, 0, 0, 0, 7, 1, 3, 4, 0, 5, 1, 2}}); }, mots, bits, false,
         "réponse incomplète (lecture %MW0..4)", 0, 1, "03 04 00 05 01 02", "5 258", ResultatEchange::Ok},
        {"bits_incomplets", [](S s) { s.imposer_reponse({{0, 0, 0, 0, 0, 4, 1, 1, 1, 0xFF}}); }, {}, {{0, 10}},
         false, "réponse incomplète (lecture %M0..9)", 0, 1, "01 01 FF", "1 1 1 1 1 1 1 1", ResultatEchange::Ok},
        {"reponse_mal_formee",
         [](S s) { s.imposer_reponse({{0, 0, 0, 1, 0, 7, 1, 3, 4, 0, 5, 1, 2}}); }, mots, bits, false,
         "liaison perdue (lecture %MW0..4) : réponse mal formée : identifiant de protocole 1 au lieu de 0", 0, 1, "",
         "", ResultatEchange::Erreur},
        {"reponse_tronquee",
         [](S s) { s.imposer_reponse({{0, 0, 0, 0, 0, 13, 1, 3, 10, 0, 5}, true, true}); }, mots, bits, false,
         "liaison perdue (lecture %MW0..4) : connexion fermée par l'automate", 0, 1, "", "",
         ResultatEchange::Erreur},
    };
}
}  // namespace

TEST_F(Connexion, EchecsDeLectureTextesEtEnregistrements) {
    for (const auto& cas : cas_echecs_lecture()) {
        SCOPED_TRACE(cas.nom);
        // A new server for each case brings its request counter back to zero and drops the
        // behaviour set by the previous case.
        pair::ServeurModbus serveur_du_cas;
        cible.port = serveur_du_cas.port();
        // The connection is opened before the case is prepared, so the client starts from a normal
        // link and the prepared behaviour meets the read.
        ouvrir();
        cas.preparer(serveur_du_cas);

        IssueLectures issue = lire(cas.mots, cas.bits);
        if (cas.refus) {
            ASSERT_TRUE(std::holds_alternative<RefusModbus>(issue));
            EXPECT_EQ(std::get<RefusModbus>(issue).texte, cas.texte);
            EXPECT_EQ(std::get<RefusModbus>(issue).code, cas.code);
            EXPECT_TRUE(client->ouvert());
        } else {
            ASSERT_TRUE(std::holds_alternative<EchecModbus>(issue));
            const std::string& texte = std::get<EchecModbus>(issue).texte;
            EXPECT_EQ(texte.rfind(cas.texte, 0), 0u) << texte;
        }
        EXPECT_EQ(serveur_du_cas.requetes_recues(), cas.requetes);

        auto e = echanges();
        // One record per request sent: the earlier successful ranges are recorded too, and the
        // faulty one comes last.
        ASSERT_EQ(e.size(), cas.requetes);
        const EchangeModbus& dernier = e.back();
        EXPECT_EQ(dernier.resultat.variante, cas.resultat);
        // An incomplete reply is recorded as Ok while the caller receives a failure, so for those
        // cases there is no error text to compare in the record.
        if (cas.resultat != ResultatEchange::Ok) {
            EXPECT_EQ(dernier.resultat.texte.rfind(cas.texte, 0), 0u) << dernier.resultat.texte;
        }
        EXPECT_EQ(dernier.reponse_pdu, cas.reponse_pdu);
        EXPECT_EQ(dernier.valeurs, cas.valeurs);
        ASSERT_TRUE(dernier.duree.has_value());
        // Twice the limit leaves room for the cases that wait until the delay runs out and are
        // then slowed by a busy machine.
        EXPECT_LE(*dernier.duree, 2 * limite_requete);
    }
}

TEST_F(Connexion, ReponseTardiveJamaisUtilisee) {
    ouvrir();
    serveur.regler_mot(5, 111);
    serveur.retarder_reponses(600ms);
    IssueLectures issue = lire({{5, 1}}, {});
    ASSERT_TRUE(std::holds_alternative<EchecModbus>(issue));
    EXPECT_EQ(std::get<EchecModbus>(issue).texte, "pas de réponse (lecture %MW5)");
    // Without this wait the second read could start before the old reply, which carries 111, has
    // left the server, and the test would no longer cover the situation it is about.
    ASSERT_TRUE(serveur.attendre_traitees(1, 2s));  // la réponse tardive est partie

    serveur.regler_mot(5, 222);
    issue = lire({{5, 1}}, {});
    ASSERT_TRUE(std::holds_alternative<EchecModbus>(issue));
    // After a timeout the client stays closed: the second read fails instead of taking the late
    // 111 for its own answer. Only a new connection gives a value again, and it must be the
    // current 222.
    EXPECT_EQ(std::get<EchecModbus>(issue).texte, "liaison perdue (lecture %MW5) : connexion fermée");

    ouvrir();
    issue = lire({{5, 1}}, {});
    ASSERT_TRUE(std::holds_alternative<LecturesPasse>(issue));
    EXPECT_EQ(std::get<LecturesPasse>(issue).mots_lus, (TableMots{{5, 222}}));
}

TEST_F(Connexion, PannesAppliqueesAvantRangementEtEnregistrement) {
    ouvrir();
    serveur.regler_mot(1, 7);
    serveur.regler_mot(2, 8);
    serveur.regler_bit(2, true);
    serveur.regler_bit(3, true);
    pannes->avec([&](PannesSimulees& p) {
        // A fault is found by automaton, type and address together. Word 2 is left alone here
        // because its fault names another automaton, and that is why it must still read 8.
        definir_panne(p, automate, TypeAdresse::MotMW, 1, ValeurForcee{1234});
        definir_panne(p, automate, TypeAdresse::BitM, 2, BitInverse{});
        definir_panne(p, automate, TypeAdresse::BitM, 3, ValeurFigee{});
        // Un autre système : sans effet ici.
        definir_panne(p, "10.0.0.5:502", TypeAdresse::MotMW, 2, ValeurForcee{9});
    });

    IssueLectures issue = lire({{1, 2}}, {{2, 2}});
    ASSERT_TRUE(std::holds_alternative<LecturesPasse>(issue));
    const auto& lu = std::get<LecturesPasse>(issue);
    EXPECT_EQ(lu.mots_lus, (TableMots{{1, 1234}, {2, 8}}));
    EXPECT_EQ(lu.bits_lus, (TableAdresses<bool>{{2, false}, {3, true}}));

    auto e = echanges();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].valeurs, "1234 8");
    // The recorded reply shows the values after the faults, not the bytes the server sent: 04 D2
    // is the forced 1234, where the server holds 7.
    EXPECT_EQ(e[0].reponse_pdu, "03 04 04 D2 00 08");
    // The range starts at %M2, so %M2 is the lowest bit of the byte and %M3 the next. Inverted to
    // 0 and frozen at 1, they give binary 10, that is 02.
    EXPECT_EQ(e[1].valeurs, "0 1");
    EXPECT_EQ(e[1].reponse_pdu, "01 01 02");

    // La valeur figée a été capturée à la lecture : elle reste.
    serveur.regler_bit(3, false);
    issue = lire({}, {{2, 2}});
    ASSERT_TRUE(std::holds_alternative<LecturesPasse>(issue));
    EXPECT_TRUE(std::get<LecturesPasse>(issue).bits_lus.at(3));
}

TEST_F(Connexion, EcrituresEnvoyeesEtConsignees) {
    struct Cas {
        TypeAdresse type;
        std::uint16_t adresse;
        std::uint16_t valeur;
        std::string adresses, valeurs, pdu;
        std::uint8_t fonction;
    };
    // For a bit, any value other than 0 means 1 and is sent as FF 00: 5 and 65535 both give "1". A
    // word keeps its value, 1234 being 04 D2. Bit 3 is set and then cleared, so the second write
    // has a visible effect.
    const std::vector<Cas> cas{
        {TypeAdresse::BitM, 3, 5, "%M3", "1", "05 00 03 FF 00", 5},
        {TypeAdresse::BitM, 3, 0, "%M3", "0", "05 00 03 00 00", 5},
        {TypeAdresse::BitM, 4, 65535, "%M4", "1", "05 00 04 FF 00", 5},
        {TypeAdresse::MotMW, 7, 1234, "%MW7", "1234", "06 00 07 04 D2", 6},
        {TypeAdresse::MotMW, 65535, 0, "%MW65535", "0", "06 FF FF 00 00", 6},
    };
    ouvrir();
    // Starting from 77 makes the write of 0 observable; a word that was already 0 would look the
    // same if the write had no effect.
    serveur.regler_mot(65535, 77);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.adresses + "=" + std::to_string(c.valeur));
        journal->avec([](JournalEchanges& j) { j.echanges.clear(); });
        IssueEcriture issue = ecrire(c.type, c.adresse, c.valeur);
        ASSERT_TRUE(std::holds_alternative<EcritureAcquittee>(issue));
        if (c.type == TypeAdresse::BitM) {
            EXPECT_EQ(serveur.bit(c.adresse), c.valeur != 0);
        } else {
            EXPECT_EQ(serveur.mot(c.adresse), c.valeur);
        }
        auto e = echanges();
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].automate, automate);
        EXPECT_EQ(e[0].fonction, std::optional<std::uint8_t>(c.fonction));
        EXPECT_EQ(e[0].adresses, c.adresses);
        EXPECT_EQ(e[0].valeurs, c.valeurs);
        EXPECT_EQ(e[0].requete_pdu, c.pdu);
        // A Modbus server acknowledges a single write by repeating the request, so one expected
        // PDU serves for both directions.
        EXPECT_EQ(e[0].reponse_pdu, c.pdu);
        EXPECT_EQ(e[0].sens, SensEchange::Ecriture);
        EXPECT_EQ(e[0].resultat, ResultatEchange::ok());
        ASSERT_TRUE(e[0].duree.has_value());
    }
}

TEST_F(Connexion, EchecsDEcriture) {
    struct Cas {
        const char* nom;
        std::function<void(pair::ServeurModbus&)> preparer;
        TypeAdresse type;
        std::uint16_t adresse;
        bool refus;
        std::string texte;  // début du texte
        std::string reponse_pdu;
    };
    using S = pair::ServeurModbus&;
    // A refusal is a valid answer and leaves the client open; the other cases close it. In the
    // last one the reply repeats address 9 but value 2, while the test writes 1: such an echo
    // proves no write, so it is treated as malformed and its PDU is not recorded.
    const std::vector<Cas> cas{
        {"refus", [](S s) { s.refuser(6, 7, 1, 2); }, TypeAdresse::MotMW, 7, true,
         "écriture %MW7 refusée : adresse hors limites (code 2)", "86 02"},
        {"refus_bobine", [](S s) { s.refuser(5, 3, 1, 4); }, TypeAdresse::BitM, 3, true,
         "écriture %M3 refusée : défaut de l'automate (code 4)", "85 04"},
        {"sans_reponse", [](S s) { s.retarder_reponses(600ms); }, TypeAdresse::BitM, 3, false,
         "pas de réponse (écriture %M3)", ""},
        {"liaison_perdue", [](S s) { s.fermer_a_la_prochaine_requete(); }, TypeAdresse::MotMW, 9, false,
         "liaison perdue (écriture %MW9) : connexion", ""},
        {"echo_faux", [](S s) { s.imposer_reponse({{0, 0, 0, 0, 0, 6, 1, 6, 0, 9, 0, 2}}); }, TypeAdresse::MotMW, 9,
         false, "liaison perdue (écriture %MW9) : réponse mal formée", ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        pair::ServeurModbus serveur_du_cas;
        cible.port = serveur_du_cas.port();
        ouvrir();
        c.preparer(serveur_du_cas);
        // Built by hand because ecrire() would put the port of the fixture's server in the
        // command, not that of this case's server.
        CommandeEcriture commande{"127.0.0.1", serveur_du_cas.port(), 1, c.adresse, 1, c.type};
        IssueEcriture issue = attendre(runtime, envoyer_ecriture(*client, commande, journal));
        std::string texte;
        if (c.refus) {
            ASSERT_TRUE(std::holds_alternative<RefusModbus>(issue));
            texte = std::get<RefusModbus>(issue).texte;
            EXPECT_TRUE(client->ouvert());
        } else {
            ASSERT_TRUE(std::holds_alternative<EchecModbus>(issue));
            texte = std::get<EchecModbus>(issue).texte;
            EXPECT_FALSE(client->ouvert());
        }
        EXPECT_EQ(texte.rfind(c.texte, 0), 0u) << texte;
        auto e = echanges();
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].reponse_pdu, c.reponse_pdu);
        // The caller and the journal must give the same words for one failure, so the recorded
        // text is compared with the returned one in full.
        EXPECT_EQ(e[0].resultat.texte, texte);
        EXPECT_EQ(e[0].resultat.variante, c.refus ? ResultatEchange::Exception : ResultatEchange::Erreur);
    }
}

TEST_F(Connexion, DeconnecterFermeSansRienConsigner) {
    ouvrir();
    // The server must have counted the link first; otherwise the final wait for 0 links could
    // succeed before the server had even seen the connection.
    ASSERT_TRUE(attendre_liaisons(1));
    const auto depart = std::chrono::steady_clock::now();
    // The client is moved into the coroutine, so the fixture's client must not be used after this
    // line without a new ouvrir().
    attendre(runtime, deconnecter(std::move(*client)));
    EXPECT_LT(std::chrono::steady_clock::now() - depart, limite_deconnexion + 200ms);
    EXPECT_TRUE(echanges().empty());
    EXPECT_TRUE(attendre_liaisons(0));
}
