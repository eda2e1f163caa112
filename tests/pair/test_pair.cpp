// L'automate simulé lui-même, vu par un client libmodbus : mémoire, refus,
// comptage ; et le programme automate-simule (port annoncé, chien de garde,
// arrêt à la fermeture de l'entrée standard).
#include <gtest/gtest.h>
#include <modbus.h>

#include <errno.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "pair/serveur_modbus.hpp"
#include "plateforme/processus_enfant.hpp"

using namespace std::chrono_literals;

namespace {

// Connects in its constructor and releases in its destructor, so a failed ASSERT that leaves a
// test early still closes the connection. Tests must check `connecte` before sending a request.
struct ClientLibmodbus {
    explicit ClientLibmodbus(std::uint16_t port) : contexte(modbus_new_tcp("127.0.0.1", port)) {
        // One second and zero microseconds: a missing response makes the read return -1 instead of
        // blocking the test.
        modbus_set_response_timeout(contexte, 1, 0);
        connecte = modbus_connect(contexte) == 0;
    }
    ~ClientLibmodbus() {
        // modbus_free does not close the socket, so the close comes first.
        modbus_close(contexte);
        modbus_free(contexte);
    }
    modbus_t* contexte;
    bool connecte = false;
};

}  // namespace

TEST(ServeurModbus, MemoireRefusEtComptage) {
    sirvane::pair::ServeurModbus serveur;
    ASSERT_NE(serveur.port(), 0);
    ClientLibmodbus client(serveur.port());
    ASSERT_TRUE(client.connecte);

    serveur.regler_mot(10, 4321);
    std::uint16_t mots[2] = {};
    // Reads %MW10 and %MW11, though only the first was set.
    ASSERT_EQ(modbus_read_registers(client.contexte, 10, 2, mots), 2);
    EXPECT_EQ(mots[0], 4321);
    ASSERT_EQ(modbus_write_bit(client.contexte, 7, 1), 1);
    EXPECT_TRUE(serveur.bit(7));

    // The refused range is [100, 105): 104 is the last address inside it and 105 the first
    // outside, hence the two reads below.
    serveur.refuser(0x03, 100, 5, 2);
    EXPECT_EQ(modbus_read_registers(client.contexte, 104, 1, mots), -1);
    // libmodbus turns exception code 2 into this errno value.
    EXPECT_EQ(errno, EMBXILADD);
    EXPECT_EQ(modbus_read_registers(client.contexte, 105, 1, mots), 1);

    // Two register reads, one bit write and the refused read make four minus none: 10, 7, 104,
    // 105. Direct calls such as `regler_mot` are not requests.
    EXPECT_EQ(serveur.requetes_recues(), 4u);
    EXPECT_EQ(serveur.connexions_acceptees(), 1u);
}

// Un automate qui tourne des heures ne garde que ses dernières requêtes ;
// l'automate de démonstration n'en garde aucune.
TEST(ServeurModbus, NeGardeQueLesDernieresRequetes) {
    sirvane::pair::ServeurModbus serveur;
    ClientLibmodbus client(serveur.port());
    ASSERT_TRUE(client.connecte);
    const std::size_t plafond = sirvane::pair::ServeurModbus::pdus_gardes_par_defaut;
    std::uint16_t mot = 0;
    // With a cap of 256 this sends 306 reads, at addresses 0 to 305.
    for (std::size_t i = 0; i < plafond + 50; ++i) {
        ASSERT_EQ(modbus_read_registers(client.contexte, static_cast<int>(i), 1, &mot), 1);
    }
    auto pdus = serveur.pdus_recus();
    ASSERT_EQ(pdus.size(), plafond);
    // The first 50 PDUs (addresses 0 to 49) are gone. The bytes are the function, the address,
    // then the count, high byte first.
    EXPECT_EQ(pdus.front(), (std::vector<std::uint8_t>{3, 0, 50, 0, 1}));
    const std::size_t derniere = plafond + 49;
    // The last address is 305, or 0x0131, so its bytes are 1 and 0x31.
    EXPECT_EQ(pdus.back(), (std::vector<std::uint8_t>{3, static_cast<std::uint8_t>(derniere >> 8),
                                                      static_cast<std::uint8_t>(derniere & 0xFF), 0, 1}));

    serveur.garder_pdus(0);
    ASSERT_EQ(modbus_read_registers(client.contexte, 0, 1, &mot), 1);
    EXPECT_TRUE(serveur.pdus_recus().empty());
    // 306 reads plus the one just made: keeping no PDU does not stop the count.
    EXPECT_EQ(serveur.requetes_recues(), plafond + 51);
}

TEST(AutomateSimule, AnnonceSonPortFaitBattreLeChienDeGardeEtSArreteSansEntree) {
    const auto programme = sirvane::essais::programme_appoint("automate-simule");
    ASSERT_TRUE(std::filesystem::exists(programme)) << programme;
    sirvane::essais::ProcessusEnfant enfant(programme, {"--port", "0"});
    ASSERT_TRUE(enfant.lance());

    // Première ligne : le port, attendue au plus 30 s.
    const std::optional<std::string> ligne = enfant.lire_ligne();
    ASSERT_TRUE(ligne.has_value());
    const int port = std::atoi(ligne->c_str());
    EXPECT_GT(port, 0) << *ligne;

    // EXPECT_GT does not end the test, and atoi gives 0 for text that is not a number.
    if (port > 0) {
        ClientLibmodbus client(static_cast<std::uint16_t>(port));
        ASSERT_TRUE(client.connecte);
        std::uint8_t premier = 0;
        ASSERT_EQ(modbus_read_bits(client.contexte, 0, 1, &premier), 1);
        std::uint8_t suivant = premier;
        // Stops at the first change of %M0, after at most 30 waits of 100 ms, about 3 s.
        for (int i = 0; i < 30 && suivant == premier; ++i) {
            std::this_thread::sleep_for(100ms);
            ASSERT_EQ(modbus_read_bits(client.contexte, 0, 1, &suivant), 1);
        }
        EXPECT_NE(suivant, premier);
    }

    // Fermer l'entrée standard l'arrête.
    enfant.fermer_entree();
    // An empty result means the program was still running after 2.5 s.
    const std::optional<int> code = enfant.attendre_fin(2500ms);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
}
