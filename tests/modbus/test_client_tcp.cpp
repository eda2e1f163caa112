// Notre client Modbus TCP et le runtime, face à l'automate simulé (libmodbus) :
// trames, exceptions, contrôle des réponses, délais, abandon à la destruction.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "modbus/client_tcp.hpp"
#include "modbus/runtime.hpp"
#include "pair/attente.hpp"
#include "pair/serveur_modbus.hpp"

using namespace sirvane;
using namespace std::chrono_literals;
using pair::attendre;

namespace {

asio::ip::tcp::endpoint locale(std::uint16_t port) {
    return asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port);
}

// Gives each test its own simulated server, its own runtime and one client already connected.
// Tests that cause the client to close call connecter again to carry on with the same server.
class ClientTcp : public ::testing::Test {
protected:
    void SetUp() override { client = connecter(); }

    // Blocks until the connection attempt ends. Throwing on failure keeps SetUp from storing an
    // empty client that the tests would then dereference.
    ClientModbusTcp connecter() {
        ConnexionTcp c = attendre(runtime, connecter_tcp(locale(serveur.port()), 1));
        if (!c.client) throw std::runtime_error("connexion impossible : " + c.erreur.message());
        return std::move(*c.client);
    }

    // Blocks the test thread until the reply or the error arrives. It sets no time limit, so tests
    // that need one call avec_delai themselves.
    ReponseModbus lire_mots(std::uint16_t debut, std::uint16_t nombre) {
        return attendre(runtime, client->lire_registres(debut, nombre));
    }

    // Members are destroyed in reverse order: the client goes first, then the server, and the
    // runtime last. The client's socket depends on the runtime's context, so keep runtime declared
    // before client.
    Runtime runtime{2};
    pair::ServeurModbus serveur;
    std::optional<ClientModbusTcp> client;
};

}  // namespace

TEST_F(ClientTcp, LitDesMotsAvecUnIdentifiantDeTransactionParRequete) {
    // 125 registers is the most that one Modbus read can ask for. Word 300 + i holds 1000 + i, so
    // the last one, at i = 124, must read 1124.
    for (std::uint16_t i = 0; i < 125; ++i) serveur.regler_mot(static_cast<std::uint16_t>(300 + i), 1000 + i);
    ReponseModbus r = lire_mots(300, 125);
    ASSERT_TRUE(r.reponse()) << r.erreur;
    ASSERT_EQ(r.mots.size(), 125u);
    EXPECT_EQ(r.mots.front(), 1000);
    EXPECT_EQ(r.mots.back(), 1124);

    // Changing word 300 from 1000 to 7 shows that the second reply answers the second request and
    // is not a repeat of the first.
    serveur.regler_mot(300, 7);
    r = lire_mots(300, 1);
    ASSERT_TRUE(r.reponse()) << r.erreur;
    EXPECT_EQ(r.mots, std::vector<std::uint16_t>{7});
    // Deux requêtes acceptées, donc deux transactions distinctes et reprises.
    EXPECT_EQ(serveur.requetes_recues(), 2u);
    EXPECT_TRUE(client->ouvert());
}

TEST_F(ClientTcp, LitDesBobinesHuitParOctet) {
    // Bits travel with the lowest address in the least significant position: addresses 0, 2 and 3
    // make the first byte 0x0D, and address 8 makes the second 0x01. Ten bits need two bytes,
    // hence the 16 values checked below.
    for (std::uint16_t a : {0, 2, 3, 8}) serveur.regler_bit(a, true);
    ReponseModbus r = attendre(runtime, client->lire_bobines(0, 10));
    ASSERT_TRUE(r.reponse()) << r.erreur;
    // Deux octets reçus : 16 bits, le bourrage compris.
    ASSERT_EQ(r.bits.size(), 16u);
    const std::vector<bool> attendus{true, false, true, true, false, false, false, false, true, false};
    EXPECT_EQ(std::vector<bool>(r.bits.begin(), r.bits.begin() + 10), attendus);
    // The request seen by the server: function 1, start address 0 on two bytes, then the count
    // 0x000A, which is 10, high byte first.
    EXPECT_EQ(serveur.pdus_recus().back(), (std::vector<std::uint8_t>{0x01, 0x00, 0x00, 0x00, 0x0A}));
}

TEST_F(ClientTcp, EcritUneBobineEtUnRegistre) {
    ReponseModbus r = attendre(runtime, client->ecrire_bobine(3, true));
    ASSERT_TRUE(r.reponse()) << r.erreur;
    EXPECT_TRUE(serveur.bit(3));
    // Function 5 carries no plain 1: the protocol encodes "on" as 0xFF00, after the address
    // 0x0003.
    EXPECT_EQ(serveur.pdus_recus().back(), (std::vector<std::uint8_t>{0x05, 0x00, 0x03, 0xFF, 0x00}));
    r = attendre(runtime, client->ecrire_bobine(3, false));
    ASSERT_TRUE(r.reponse()) << r.erreur;
    EXPECT_FALSE(serveur.bit(3));
    // The two bytes differ, so a byte swap would show up as 0xCDAB.
    r = attendre(runtime, client->ecrire_registre(40, 0xABCD));
    ASSERT_TRUE(r.reponse()) << r.erreur;
    EXPECT_EQ(serveur.mot(40), 0xABCD);
}

TEST_F(ClientTcp, ExceptionRendueAvecSonCodeEtClientGarde) {
    // The read at 101 gets exception code 2, the last argument, while the later read at 0
    // succeeds. An exception is a well-formed reply, so unlike a link error it must leave the
    // client open.
    serveur.refuser(0x03, 100, 3, 2);
    ReponseModbus r = lire_mots(101, 1);
    EXPECT_EQ(r.genre, ReponseModbus::Exception);
    EXPECT_EQ(r.code_exception, 2);
    EXPECT_TRUE(client->ouvert());
    // La connexion sert encore.
    r = lire_mots(0, 1);
    EXPECT_TRUE(r.reponse()) << r.erreur;
}

namespace {
// One faulty reply and the message it must cause. nom identifies the case in a failure trace, and
// erreur_attendue is searched for inside the actual error, so a fragment is enough.
struct CasReponseFautive {
    const char* nom;
    pair::ReponseImposee reponse;
    const char* erreur_attendue;
};

// Réponses à « lire 2 mots à partir de 0 » (unité 1) ; l'en-tête reprend la
// transaction de la requête sauf mention contraire.
std::vector<CasReponseFautive> cas_reponses_fautives() {
    using T = std::vector<std::uint8_t>;
    // Layout of a frame: transaction, protocol and length on two bytes each, then unit, function,
    // byte count and data. The length counts from the unit onwards: 1 + 1 + 1 + 4 = 7 for two
    // words. Each case departs from that valid reply. 0xBEEF is 48879, and the false beside it
    // keeps that transaction as written. 0x83 is function 3 with the exception bit set, followed
    // by one byte too many. The truncated case sends 10 bytes out of 13.
    return {
        {"protocole", {T{0, 0, 0, 1, 0, 7, 1, 3, 4, 0, 5, 1, 2}}, "identifiant de protocole 1 au lieu de 0"},
        {"longueur_nulle", {T{0, 0, 0, 0, 0, 0, 1}}, "longueur 0 hors des bornes (2 à 254)"},
        {"longueur_geante", {T{0, 0, 0, 0, 0xFF, 0xFF, 1, 3}}, "longueur 65535 hors des bornes"},
        {"transaction", {T{0xBE, 0xEF, 0, 0, 0, 7, 1, 3, 4, 0, 5, 1, 2}, false},
         "réponse à une autre requête (transaction 48879 au lieu de 1)"},
        {"unite", {T{0, 0, 0, 0, 0, 7, 9, 3, 4, 0, 5, 1, 2}}, "réponse d'une autre unité (9 au lieu de 1)"},
        {"fonction", {T{0, 0, 0, 0, 0, 7, 1, 4, 4, 0, 5, 1, 2}}, "fonction 4 au lieu de 3"},
        {"nombre_octets", {T{0, 0, 0, 0, 0, 7, 1, 3, 6, 0, 5, 1, 2}}, "6 octets annoncés pour 4 reçus"},
        {"octets_impairs", {T{0, 0, 0, 0, 0, 6, 1, 3, 3, 0, 5, 1}}, "nombre impair d'octets (3)"},
        {"exception_longue", {T{0, 0, 0, 0, 0, 4, 1, 0x83, 2, 0}}, "réponse d'exception mal formée"},
        {"octets_en_trop", {T{0, 0, 0, 0, 0, 7, 1, 3, 4, 0, 5, 1, 2, 0xAA, 0xBB}}, "octets en trop"},
        {"tronquee_puis_fermee", {T{0, 0, 0, 0, 0, 7, 1, 3, 4, 0}, true, true}, "connexion fermée par l'automate"},
    };
}
}  // namespace

TEST_F(ClientTcp, ReponsesFautivesDeviennentUneErreurDeLiaisonEtFermentLeClient) {
    for (auto& cas : cas_reponses_fautives()) {
        SCOPED_TRACE(cas.nom);
        // The previous case left its client closed, so each one needs a new connection. A new
        // client also numbers its first request 1, which the message expected by the "transaction"
        // case depends on.
        client = connecter();
        serveur.imposer_reponse(cas.reponse);
        ReponseModbus r = lire_mots(0, 2);
        EXPECT_EQ(r.genre, ReponseModbus::Liaison);
        EXPECT_NE(r.erreur.find(cas.erreur_attendue), std::string::npos) << r.erreur;
        EXPECT_TRUE(r.mots.empty());
        EXPECT_FALSE(client->ouvert());
        // Plus rien ne part sur ce client : aucune réponse en retard ne peut
        // être prise pour la suivante.
        const std::size_t avant = serveur.requetes_recues();
        // This read must fail locally: the server's request count has to stay at avant, which
        // proves that nothing was sent.
        r = lire_mots(0, 2);
        EXPECT_EQ(r.genre, ReponseModbus::Liaison);
        EXPECT_EQ(r.erreur, "connexion fermée");
        EXPECT_EQ(serveur.requetes_recues(), avant);
    }
}

TEST_F(ClientTcp, EchoDEcritureDifferentRefuse) {
    // A reply to function 6 repeats the address and value of the request. Here it echoes register
    // 40 with 99 while the test writes 98, so the frame is valid in form but does not confirm the
    // write.
    serveur.imposer_reponse({{0, 0, 0, 0, 0, 6, 1, 6, 0, 40, 0, 99}});
    ReponseModbus r = attendre(runtime, client->ecrire_registre(40, 98));
    EXPECT_EQ(r.genre, ReponseModbus::Liaison);
    EXPECT_EQ(r.erreur, "réponse mal formée : l'écho de l'écriture ne reprend pas la requête");
}

TEST_F(ClientTcp, LiaisonFermeeParLAutomate) {
    serveur.fermer_a_la_prochaine_requete();
    ReponseModbus r = lire_mots(0, 1);
    EXPECT_EQ(r.genre, ReponseModbus::Liaison);
    // Closing a TCP connection can reach the peer as an orderly end or as a reset, depending on
    // timing, so both messages are accepted.
    EXPECT_TRUE(r.erreur == "connexion fermée par l'automate" || r.erreur == "connexion interrompue par l'automate")
        << r.erreur;
    EXPECT_FALSE(client->ouvert());
}

TEST_F(ClientTcp, ReponseTardiveJamaisPrisePourLaSuivante) {
    serveur.regler_mot(5, 111);
    // The reply is due at 600 ms, after the 500 ms limit set below, so the timer must win the
    // race.
    serveur.retarder_reponses(600ms);
    auto requete = client->lire_registres(5, 1);
    // An empty optional means that the limit expired. Cancelling the read must also close the
    // client, otherwise the late frame would stay in the stream for the next request to read.
    std::optional<ReponseModbus> r = attendre(runtime, avec_delai(std::move(requete), 500ms));
    EXPECT_FALSE(r.has_value());
    EXPECT_FALSE(client->ouvert());
    // La réponse tardive part vers une socket fermée.
    ASSERT_TRUE(serveur.attendre_traitees(1, 2s));
    // The word changes only once the server has handled the first request, so the late reply
    // carries 111. Reading 111 from here on would reveal a stale answer.
    serveur.regler_mot(5, 222);
    ReponseModbus suivante = lire_mots(5, 1);
    EXPECT_EQ(suivante.genre, ReponseModbus::Liaison);
    EXPECT_TRUE(suivante.mots.empty());
    // Only a new connection can read again, and it must see 222.
    client = connecter();
    suivante = lire_mots(5, 1);
    ASSERT_TRUE(suivante.reponse()) << suivante.erreur;
    EXPECT_EQ(suivante.mots, std::vector<std::uint16_t>{222});
}

TEST(ConnexionTcp, PortFermeRefuseAussitot) {
    Runtime runtime(1);
    std::uint16_t port = 0;
    {
        // The server lives just long enough to obtain a port. Leaving the block releases it, so
        // the number below designates a port where nothing listens any more.
        pair::ServeurModbus ephemere;
        port = ephemere.port();
    }
    // value() throws if the 1500 ms limit expires first, so an attempt that hangs fails the test
    // instead of passing for a refusal.
    ConnexionTcp c = attendre(runtime, avec_delai(connecter_tcp(locale(port), 1), 1500ms)).value();
    EXPECT_FALSE(c.client.has_value());
    EXPECT_EQ(c.erreur, asio::error::connection_refused);
}

TEST(Runtime, TravailleursParDefautAutantQueDeCoeurs) {
    Runtime runtime;
    // hardware_concurrency may return 0 when the number is unknown; the floor of 2 covers that
    // case and single-core machines. An explicit request for 1 is raised to 2 as well.
    EXPECT_EQ(runtime.travailleurs(), std::max(2u, std::thread::hardware_concurrency()));
    EXPECT_EQ(Runtime(3).travailleurs(), 3u);
    EXPECT_EQ(Runtime(1).travailleurs(), 2u) << "un fil pour la tâche, au moins un pour le reste";
}

// La tâche de communication a son fil : ses attentes bornées (réseau compris)
// reprennent toutes sur ce fil, sans brin, pendant que les autres fils servent
// le reste ; détruire le runtime l'abandonne à son attente.
TEST(Runtime, LaTacheGardeSonFil) {
    pair::ServeurModbus serveur;
    auto runtime = std::make_unique<Runtime>(3);
    // The port is a parameter rather than a capture: the coroutine frame keeps its own copy of
    // parameters, while captures stay in the lambda object.
    auto sur_son_fil = [](std::uint16_t port) -> asio::awaitable<std::pair<bool, std::thread::id>> {
        // Recorded before the first suspension, so it is the thread on which the task started.
        // Later resumptions are compared with it.
        const std::thread::id fil = std::this_thread::get_id();
        bool toujours = true;
        ConnexionTcp c = co_await connecter_tcp(locale(port), 1);
        if (!c.client) co_return std::pair(false, fil);
        // Each round checks two kinds of resumption, after a network read raced against a timer
        // and after a plain sleep. Twenty rounds leave room for a wrong thread to pick one up.
        for (int i = 0; i < 20; ++i) {
            auto r = co_await avec_delai(c.client->lire_registres(0, 10), 1s);
            toujours = toujours && r && r->reponse() && std::this_thread::get_id() == fil;
            co_await dormir(1ms);
            toujours = toujours && std::this_thread::get_id() == fil;
        }
        co_return std::pair(toujours, fil);
    };
    auto futur = runtime->lancer_futur_tache(sur_son_fil(serveur.port()));
    ASSERT_EQ(futur.wait_for(10s), std::future_status::ready);
    const auto [toujours, fil] = futur.get();
    EXPECT_TRUE(toujours);
    // Calling this temporary lambda at once is possible because it captures nothing that the
    // coroutine could read after the lambda is gone.
    auto ailleurs = runtime->lancer_futur([]() -> asio::awaitable<std::thread::id> {
        co_return std::this_thread::get_id();
    }());
    ASSERT_EQ(ailleurs.wait_for(5s), std::future_status::ready);
    EXPECT_NE(ailleurs.get(), fil);

    // This sleep is still pending when the runtime is destroyed. Its coroutine is dropped without
    // a result, so the promise is broken and get() throws future_error rather than waiting 30 s.
    std::future<void> attente = runtime->lancer_futur_tache(dormir(30s));
    const auto depart = std::chrono::steady_clock::now();
    runtime.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - depart, 1s);
    EXPECT_THROW(attente.get(), std::future_error);
}

TEST(Runtime, CourseContreUneMinuterie) {
    Runtime runtime(2);
    // This coroutine never suspends, so the race must also cope with an operation that finishes at
    // once.
    auto rapide = []() -> asio::awaitable<int> { co_return 42; };
    EXPECT_EQ(attendre(runtime, avec_delai(rapide(), 1s)), std::optional<int>(42));

    // L'opération perdante est annulée : on ne l'attend pas jusqu'au bout.
    auto lente = []() -> asio::awaitable<int> {
        co_await dormir(10s);
        co_return 1;
    };
    const auto depart = std::chrono::steady_clock::now();
    EXPECT_EQ(attendre(runtime, avec_delai(lente(), 50ms)), std::nullopt);
    // The bound lies between the 50 ms limit and the 10 s sleep: exceeding it would mean that the
    // loser was waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - depart, 5s);
    // With an operation that returns nothing, the result only says whether it finished in time:
    // false for 10 s against 20 ms, true for 1 ms against 5 s.
    EXPECT_FALSE(attendre(runtime, avec_delai(dormir(10s), 20ms)));
    EXPECT_TRUE(attendre(runtime, avec_delai(dormir(1ms), 5s)));
}

TEST(Runtime, CourseSureHorsDUnBrin) {
    // Une tâche lancée sans brin sur le contexte à plusieurs fils : la course
    // prend un brin à elle et garde les mêmes résultats.
    Runtime runtime(4);
    auto tache = []() -> asio::awaitable<std::pair<std::optional<int>, std::optional<int>>> {
        auto rapide = []() -> asio::awaitable<int> { co_return 7; };
        auto lente = []() -> asio::awaitable<int> {
            co_await dormir(10s);
            co_return 1;
        };
        std::optional<int> a = co_await avec_delai(rapide(), 1s);
        std::optional<int> b = co_await avec_delai(lente(), 20ms);
        co_return std::pair(a, b);
    };
    // Spawning directly on the context bypasses lancer_futur, so the task has no strand of its own
    // and its handlers may run on several threads.
    auto futur = asio::co_spawn(runtime.contexte(), tache(), asio::use_future);
    ASSERT_EQ(futur.wait_for(5s), std::future_status::ready);
    auto [a, b] = futur.get();
    EXPECT_EQ(a, std::optional<int>(7));
    EXPECT_EQ(b, std::nullopt);
}

TEST(Runtime, ResolutionDesNoms) {
    Runtime runtime(1);
    // A numeric address must give exactly one endpoint, with the requested port.
    ResolutionNom chiffres = attendre(runtime, resoudre("127.0.0.1", 502));
    ASSERT_FALSE(chiffres.echec);
    ASSERT_EQ(chiffres.adresses.size(), 1u);
    EXPECT_EQ(chiffres.adresses.front(), locale(502));

    // "localhost" may resolve to IPv4, IPv6 or both depending on the machine, so only the presence
    // of a result and its port are checked.
    ResolutionNom hote = attendre(runtime, resoudre("localhost", 1502));
    ASSERT_FALSE(hote.echec);
    ASSERT_FALSE(hote.adresses.empty());
    EXPECT_EQ(hote.adresses.front().port(), 1502);

    // Domaine réservé : rien ne quitte la machine.
    EXPECT_TRUE(attendre(runtime, resoudre("automate.invalid", 502)).echec);
    EXPECT_TRUE(attendre(runtime, resoudre("", 502)).echec);
}

TEST(Runtime, DetruireLeRuntimeAbandonneLesAttentesAussitot) {
    pair::ServeurModbus serveur;
    // Three seconds keep the read pending well past the destruction of the runtime, which must
    // take less than one.
    serveur.retarder_reponses(3s);
    auto runtime = std::make_unique<Runtime>(2);
    // Une requête sans réponse (sans limite) et un long sommeil, en attente.
    auto requete = [](std::uint16_t port) -> asio::awaitable<int> {
        ConnexionTcp c = co_await connecter_tcp(locale(port), 1);
        if (!c.client) co_return -1;
        ReponseModbus r = co_await c.client->lire_registres(0, 1);
        co_return r.reponse() ? 1 : 0;
    };
    std::future<int> lecture = runtime->lancer_futur(requete(serveur.port()));
    std::future<void> sommeil = runtime->lancer_futur(dormir(30s));
    // Polls for up to 100 × 10 ms, about one second, until the server has seen the request.
    // Without this wait the runtime could be destroyed during the connection, and the test would
    // not cover a pending read.
    for (int i = 0; i < 100 && serveur.requetes_recues() == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(serveur.requetes_recues(), 1u);

    const auto depart = std::chrono::steady_clock::now();
    runtime.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - depart, 1s);  // ni la réponse (3 s) ni le sommeil (30 s)
    // A zero wait shows that the future is already settled when reset() returns. The abandoned
    // coroutine produced no value, so get() throws.
    ASSERT_EQ(lecture.wait_for(0s), std::future_status::ready);
    EXPECT_THROW(lecture.get(), std::future_error);
    ASSERT_EQ(sommeil.wait_for(0s), std::future_status::ready);
    EXPECT_THROW(sommeil.get(), std::future_error);
}

// La limite portée par le client lui-même (sa minuterie), sur le fil de la
// tâche : réponse tardive rendue en Delai et socket fermée ; une requête finie
// à temps ne laisse pas sa minuterie annuler les suivantes ; hors de
// l'exécuteur de la socket, la limite n'est pas offerte.
TEST(ClientTcpLimite, MinuterieDuClientSurLeFilDeLaTache) {
    pair::ServeurModbus serveur;
    serveur.regler_mot(5, 111);
    Runtime runtime(2);
    // Carries the results out of the coroutine, because the ASSERT macros use a plain return,
    // which a coroutine does not allow. After an early exit the defaults remain, and the checks on
    // possible or on the replies fail.
    struct Bilan {
        bool possible = false;
        ReponseModbus tardive;
        bool ferme_apres = false;
        ReponseModbus a_temps, apres_la_limite, sans_limite;
    };
    auto essai = [&]() -> asio::awaitable<Bilan> {
        Bilan b;
        ConnexionTcp c = co_await connecter_tcp(locale(serveur.port()), 1);
        if (!c.client) co_return b;
        // The connection was opened by this same coroutine, so the executor compared here is the
        // one its socket uses.
        b.possible = c.client->limite_possible(co_await asio::this_coro::executor);
        // The reply comes after 300 ms against a limit of 100 ms, so the client's own timer must
        // end the read.
        serveur.retarder_reponses(300ms);
        b.tardive = co_await c.client->lire_registres(5, 1, 100ms);
        b.ferme_apres = !c.client->ouvert();
        // Waits for the server to finish with the delayed request before a new connection is
        // opened to it.
        serveur.attendre_traitees(1, 2s);
        c = co_await connecter_tcp(locale(serveur.port()), 1);
        if (!c.client) co_return b;
        b.a_temps = co_await c.client->lire_registres(5, 1, 50ms);
        co_await dormir(150ms);  // l'échéance de la requête finie est passée
        // The 150 ms sleep outlasts the 50 ms limit of the previous read. A timer still armed
        // would have fired by now and closed the socket, making this read fail.
        b.apres_la_limite = co_await c.client->lire_registres(5, 1, 50ms);
        co_await dormir(100ms);
        // This read sets no limit, so any deadline that struck it would have to be left over from
        // an earlier request.
        b.sans_limite = co_await c.client->lire_registres(5, 1);
        co_return b;
    };
    auto futur = runtime.lancer_futur_tache(essai());
    ASSERT_EQ(futur.wait_for(10s), std::future_status::ready);
    const Bilan b = futur.get();
    EXPECT_TRUE(b.possible);
    EXPECT_EQ(b.tardive.genre, ReponseModbus::Delai);
    EXPECT_TRUE(b.tardive.mots.empty());
    EXPECT_TRUE(b.ferme_apres);
    for (const ReponseModbus* r : {&b.a_temps, &b.apres_la_limite, &b.sans_limite}) {
        ASSERT_TRUE(r->reponse()) << r->erreur;
        EXPECT_EQ(r->mots, std::vector<std::uint16_t>{111});
    }

    // Client ouvert sur un brin, appelé depuis un autre : la limite n'est pas sûre.
    ClientModbusTcp client = [&] {
        // attendre runs this connection separately from the coroutine launched below, so the
        // socket's executor differs from the one that depuis_ailleurs passes to limite_possible.
        ConnexionTcp c = attendre(runtime, connecter_tcp(locale(serveur.port()), 1));
        if (!c.client) throw std::runtime_error("connexion impossible");
        return std::move(*c.client);
    }();
    // Le lambda nommé vit plus longtemps que sa coroutine (elle lit ses captures).
    auto depuis_ailleurs = [&]() -> asio::awaitable<bool> {
        co_return client.limite_possible(co_await asio::this_coro::executor);
    };
    auto ailleurs = runtime.lancer_futur(depuis_ailleurs());
    EXPECT_FALSE(ailleurs.get());
}
