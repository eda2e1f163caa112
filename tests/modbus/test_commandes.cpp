// Canal des commandes d'écriture : ordre d'arrivée, plusieurs envoyeurs,
// envoi sans récepteur.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include <asio/io_context.hpp>

#include "modbus/commandes.hpp"

using namespace sirvane;

namespace {
// Fixes the destination and the unit so that tests vary only the address, the value and, if
// needed, the type.
CommandeEcriture commande(std::uint16_t adresse, std::uint16_t valeur, TypeAdresse type = TypeAdresse::BitM) {
    return CommandeEcriture{"127.0.0.1", 502, 1, adresse, valeur, type};
}
}  // namespace

TEST(CanalCommandes, ArriveeDansLOrdreDEnvoi) {
    auto [envoi, reception] = canal_commandes();
    // Receiving from an empty channel returns an empty optional at once, which the draining loops
    // below use as their stop condition.
    EXPECT_FALSE(reception.essayer_recevoir().has_value());
    // The copy feeds the same channel as the original, so commands sent alternately through both
    // must come out as 1, 2, 3.
    auto clone = envoi;
    envoi.envoyer(commande(1, 1));
    clone.envoyer(commande(2, 0, TypeAdresse::MotMW));
    envoi.envoyer(commande(3, 7));
    std::vector<std::uint16_t> recues;
    while (auto c = reception.essayer_recevoir()) {
        recues.push_back(c->adresse);
    }
    EXPECT_EQ(recues, (std::vector<std::uint16_t>{1, 2, 3}));
    EXPECT_FALSE(reception.essayer_recevoir().has_value());
}

TEST(CanalCommandes, PlusieursEnvoyeursSimultanes) {
    auto canal = canal_commandes();
    constexpr int envoyeurs = 4;
    constexpr int par_envoyeur = 500;
    std::vector<std::thread> fils;
    for (int e = 0; e < envoyeurs; ++e) {
        // Each thread owns a copy of the sender. The address carries the thread number and the
        // value its sequence number, which lets the receiver check the order sender by sender.
        fils.emplace_back([envoi = canal.envoi_commandes, e] {
            for (int i = 0; i < par_envoyeur; ++i) {
                envoi.envoyer(commande(static_cast<std::uint16_t>(e), static_cast<std::uint16_t>(i)));
            }
        });
    }
    // Le récepteur lit pendant les envois : rien ne se perd, rien ne se double,
    // et chaque envoyeur garde son ordre.
    std::vector<int> suivant(envoyeurs, 0);
    int recues = 0;
    auto lire = [&] {
        while (auto c = canal.reception_commandes.essayer_recevoir()) {
            // A failed ASSERT leaves only this lambda, so the outer loop has to test
            // HasFatalFailure to stop. The address, 0 to 3, serves as the index into suivant.
            ASSERT_EQ(c->valeur, suivant[c->adresse]);
            ++suivant[c->adresse];
            ++recues;
        }
    };
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Reads until at least 1000 of the 2000 commands have arrived, to overlap with the sends. The
    // ten-second limit prevents an endless loop if some are lost.
    while (recues < envoyeurs * par_envoyeur / 2 && !HasFatalFailure() &&
           std::chrono::steady_clock::now() < limite) {
        lire();
        std::this_thread::yield();
    }
    for (auto& f : fils) {
        f.join();
    }
    // After the joins nothing more can be sent, so this last pass must bring the total to exactly
    // 2000.
    lire();
    EXPECT_EQ(recues, envoyeurs * par_envoyeur);
}

TEST(CanalCommandes, EnvoiSansRecepteurPerduSansErreur) {
    auto canal = canal_commandes();
    EnvoiCommandes envoi = canal.envoi_commandes;
    canal.envoi_commandes.envoyer(commande(1, 1));
    {
        // Moving the receiver into a local destroys it at the end of the block, with one command
        // still queued. The sends that follow have nobody to reach.
        ReceptionCommandes fin = std::move(canal.reception_commandes);
    }
    envoi.envoyer(commande(2, 1));  // ni blocage ni exception
    EXPECT_FALSE(canal.reception_commandes.essayer_recevoir().has_value());

    // A sender built without a channel must also accept a command and drop it.
    EnvoiCommandes vide;
    vide.envoyer(commande(3, 1));
}

TEST(CanalCommandes, RemplacerLeRecepteurFermeLAncienCanal) {
    auto premier = canal_commandes();
    auto second = canal_commandes();
    premier.envoi_commandes.envoyer(commande(1, 1));
    ReceptionCommandes reception = std::move(premier.reception_commandes);
    // The assignment releases the first channel while command 1 is still waiting in it. Neither
    // that command nor number 2, sent afterwards, may appear; only 3 comes out.
    reception = std::move(second.reception_commandes);
    premier.envoi_commandes.envoyer(commande(2, 1));
    second.envoi_commandes.envoyer(commande(3, 1));
    auto c = reception.essayer_recevoir();
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->adresse, 3);
    EXPECT_FALSE(reception.essayer_recevoir().has_value());
}

TEST(FinImpulsion, EnvoieZeroApres200ms) {
    asio::io_context contexte;
    auto [envoi, reception] = canal_commandes();
    const CommandeEcriture appui{"10.0.0.5", 5020, 7, 12, 1, TypeAdresse::BitM};
    envoi.envoyer(appui);
    const auto debut = std::chrono::steady_clock::now();
    // The press was sent by the test itself; this call only schedules the release, the same
    // command with value 0.
    fin_impulsion(contexte.get_executor(), envoi, appui);
    // Un second appui pendant les 200 ms n'annule pas le premier relâchement.
    CommandeEcriture second = appui;
    second.adresse = 13;
    fin_impulsion(contexte.get_executor(), envoi, second);

    // The context has not run yet, so no timer can have fired and only the press is in the
    // channel.
    ASSERT_EQ(reception.essayer_recevoir(), appui);
    EXPECT_FALSE(reception.essayer_recevoir().has_value()) << "rien avant que le temps passe";
    // run_for returns as soon as no work remains, so the five seconds are a ceiling and not the
    // usual duration.
    contexte.run_for(std::chrono::seconds(5));
    EXPECT_GE(std::chrono::steady_clock::now() - debut, duree_impulsion);

    CommandeEcriture relache = appui;
    relache.valeur = 0;
    EXPECT_EQ(reception.essayer_recevoir(), relache);
    relache.adresse = 13;
    EXPECT_EQ(reception.essayer_recevoir(), relache);
    EXPECT_FALSE(reception.essayer_recevoir().has_value());
}

TEST(FinImpulsion, SansRecepteurNiArretNiErreur) {
    asio::io_context contexte;
    {
        auto canal = canal_commandes();
        // Both ends of the channel disappear with the block while the timer is pending, so the
        // delayed send must not depend on the caller's objects.
        fin_impulsion(contexte.get_executor(), canal.envoi_commandes, commande(1, 1));
    }
    contexte.run_for(std::chrono::seconds(5));
    // The context is stopped only if it ran out of work; reaching the five-second ceiling would
    // leave it unstopped. This therefore proves that the release ran to its end.
    EXPECT_TRUE(contexte.stopped());
}

TEST(FinImpulsion, AbandonneeALArretDuRuntime) {
    auto [envoi, reception] = canal_commandes();
    {
        // The context is destroyed after 20 ms of a 200 ms pulse, which drops the pending release
        // without running it. The channel is declared outside the block so that the test can still
        // look for a stray command.
        asio::io_context contexte;
        fin_impulsion(contexte.get_executor(), envoi, commande(1, 1));
        contexte.run_for(std::chrono::milliseconds(20));
    }  // le runtime disparaît avant l'échéance
    EXPECT_FALSE(reception.essayer_recevoir().has_value());
}
