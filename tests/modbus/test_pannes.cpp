// Pannes simulées : clé des systèmes, opérations du magasin et effet sur les
// valeurs reçues.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "modbus/pannes.hpp"

namespace sirvane {
namespace {

using namespace std::chrono_literals;

// Written in the form that cle_panne produces, host:port, which is the key under which the store
// groups the faults of one system.
const std::string cle = "10.0.0.5:502";
// A second system, used to check that an operation on one key leaves the other alone.
const std::string autre = "10.0.0.6:502";

TEST(ClePanne, IpRogneeDeuxPointsPort) {
    Machine m;
    m.ip = " 10.0.0.5 ";
    m.port = 502;
    // The unit number does not enter the key, so machines that share an address and a port also
    // share their simulated faults.
    m.unit_id = 7;
    EXPECT_EQ(cle_panne(m), "10.0.0.5:502");
    // Trimming goes beyond ASCII: the no-break space U+00A0 and the ideographic space U+3000 are
    // removed along with the tab and the line feed.
    m.ip = "\t\u00A0plc.local\u3000\n";
    m.port = 5020;
    EXPECT_EQ(cle_panne(m), "plc.local:5020");
    // Blanks inside the text are kept; only the ends are trimmed.
    EXPECT_EQ(cle_panne("a b", 1), "a b:1");
}

// Ce que voit le reste du système pour chaque sorte de panne.
TEST(PanneImposee, ValeursVuesSelonLaSorte) {
    // One row tests the same fault twice, on a word and on a bit of the same number. For a stored
    // value, the bit reads true when the value is not zero: 1234 gives true, 0 gives false.
    struct Cas {
        const char* nom;
        TypePanne etat;
        std::uint16_t mot_recu;
        std::uint16_t mot_vu;
        bool bit_recu;
        bool bit_vu;
    };
    // Inversion flips all 16 bits of a word: 0x00F0 becomes 0xFF0F and 0 becomes 65535. An
    // inoperative command does not alter what is read, so its received and seen values are equal.
    const std::vector<Cas> cas{
        {"forcée", ValeurForcee{1234}, 7, 1234, false, true},
        {"forcée à 0", ValeurForcee{0}, 7, 0, true, false},
        {"figée déjà capturée", ValeurFigee{42}, 7, 42, false, true},
        {"figée capturée à 0", ValeurFigee{0}, 7, 0, true, false},
        {"inversée", BitInverse{}, 0x00F0, 0xFF0F, true, false},
        {"inversée, 0", BitInverse{}, 0, 65535, false, true},
        {"commande inopérante", CommandeInoperante{}, 99, 99, true, true},
    };
    for (const auto& c : cas) {
        // A new store for each row keeps the faults of one row out of the next.
        PannesSimulees p;
        definir_panne(p, cle, TypeAdresse::MotMW, 10, c.etat);
        definir_panne(p, cle, TypeAdresse::BitM, 10, c.etat);
        EXPECT_EQ(mot_impose(p, cle, 10, c.mot_recu), c.mot_vu) << c.nom;
        EXPECT_EQ(bit_impose(p, cle, 10, c.bit_recu), c.bit_vu) << c.nom;
        // Rien ne déborde sur l'adresse voisine ni sur un autre système.
        EXPECT_EQ(mot_impose(p, cle, 11, c.mot_recu), c.mot_recu) << c.nom;
        EXPECT_EQ(bit_impose(p, cle, 9, c.bit_recu), c.bit_recu) << c.nom;
        EXPECT_EQ(mot_impose(p, autre, 10, c.mot_recu), c.mot_recu) << c.nom;
    }
}

TEST(PanneImposee, BitEtMotDeMemeNumeroSontDistincts) {
    PannesSimulees p;
    // The type of address is part of a fault's identity: %M5 and %MW5 can each have their own
    // fault, and setting one neither replaces nor triggers the other.
    definir_panne(p, cle, TypeAdresse::BitM, 5, CommandeInoperante{});
    EXPECT_TRUE(commande_inoperante(p, cle, TypeAdresse::BitM, 5));
    EXPECT_FALSE(commande_inoperante(p, cle, TypeAdresse::MotMW, 5));
    EXPECT_FALSE(commande_inoperante(p, autre, TypeAdresse::BitM, 5));
    EXPECT_FALSE(chercher_panne(p, cle, TypeAdresse::MotMW, 5).has_value());
    EXPECT_EQ(mot_impose(p, cle, 5, 3), 3);
    definir_panne(p, cle, TypeAdresse::MotMW, 5, ValeurForcee{8});
    EXPECT_FALSE(commande_inoperante(p, cle, TypeAdresse::MotMW, 5));
    EXPECT_TRUE(bit_impose(p, cle, 5, true));
    EXPECT_EQ(mot_impose(p, cle, 5, 3), 8);
}

TEST(PanneImposee, ValeurFigeeCaptureALaPremiereLecture) {
    PannesSimulees p;
    // A frozen fault set without a value is still waiting for one. The first read through
    // bit_impose or mot_impose stores what it received in the fault, so these reads change the
    // store and their order matters.
    definir_panne(p, cle, TypeAdresse::BitM, 5, ValeurFigee{});
    EXPECT_TRUE(bit_impose(p, cle, 5, true));
    // A bit is stored as a number, true as 1, in the same field that holds a frozen word.
    EXPECT_EQ(std::get<ValeurFigee>(chercher_panne(p, cle, TypeAdresse::BitM, 5)->etat).valeur, 1);
    EXPECT_TRUE(bit_impose(p, cle, 5, false));
    // Poser à nouveau la panne figée capture de nouveau.
    definir_panne(p, cle, TypeAdresse::BitM, 5, ValeurFigee{});
    // The new fault has lost the earlier capture of 1, so this false becomes the frozen value and
    // the true received next is hidden.
    EXPECT_FALSE(bit_impose(p, cle, 5, false));
    EXPECT_FALSE(bit_impose(p, cle, 5, true));

    definir_panne(p, cle, TypeAdresse::MotMW, 7, ValeurFigee{});
    EXPECT_EQ(mot_impose(p, cle, 7, 321), 321);
    EXPECT_EQ(mot_impose(p, cle, 7, 999), 321);
}

TEST(MagasinPannes, DefinirRemplaceEtDate) {
    HorlogeManuelle horloge(DateLocale{std::chrono::system_clock::time_point(1'700'000'000s), 3600s});
    PannesSimulees p;
    definir_panne(p, cle, TypeAdresse::MotMW, 10, ValeurForcee{1}, horloge);
    definir_panne(p, cle, TypeAdresse::BitM, 3, BitInverse{}, horloge);
    // Both faults were set at this same time; it is saved before the clock moves so that the one
    // left untouched can be compared with it.
    const DateLocale premiere = horloge.locale();
    horloge.avancer(5s);
    // Changer la valeur forcée : la panne passe en fin de liste et repart de maintenant.
    definir_panne(p, cle, TypeAdresse::MotMW, 10, ValeurForcee{2}, horloge);
    // This is a reference into the store, not a copy, so it is read before the deletions below
    // change the list.
    const auto& liste = p.par_systeme.at(cle);
    ASSERT_EQ(liste.size(), 2u);
    // The bit fault was set second but is now first, because the word fault was taken out and
    // added again at the end with the later time.
    EXPECT_EQ(liste[0], (Panne{BitInverse{}, premiere, 3, TypeAdresse::BitM}));
    EXPECT_EQ(liste[1], (Panne{ValeurForcee{2}, horloge.locale(), 10, TypeAdresse::MotMW}));
    EXPECT_EQ(chercher_panne(p, cle, TypeAdresse::MotMW, 10), liste[1]);

    effacer_panne(p, cle, TypeAdresse::MotMW, 10);
    effacer_panne(p, cle, TypeAdresse::BitM, 3);
    effacer_panne(p, autre, TypeAdresse::BitM, 3);  // système inconnu : rien
    ASSERT_TRUE(p.par_systeme.contains(cle));      // la liste reste, vide
    EXPECT_TRUE(p.par_systeme.at(cle).empty());
    EXPECT_FALSE(p.par_systeme.contains(autre));
    EXPECT_EQ(compter_pannes(p, cle), 0u);
}

TEST(MagasinPannes, CoupureComptageEtRetablissement) {
    HorlogeManuelle horloge(DateLocale{std::chrono::system_clock::time_point(1'700'000'000s), 0s});
    PannesSimulees p;
    // Asking about a system that the store does not know gives zero faults and no cut, not an
    // error.
    EXPECT_EQ(compter_pannes(p, cle), 0u);
    EXPECT_FALSE(coupure_depuis(p, cle).has_value());
    definir_panne(p, cle, TypeAdresse::MotMW, 10, ValeurForcee{1}, horloge);
    definir_panne(p, cle, TypeAdresse::BitM, 10, BitInverse{}, horloge);
    definir_panne(p, autre, TypeAdresse::BitM, 1, BitInverse{}, horloge);
    EXPECT_EQ(compter_pannes(p, cle), 2u);

    // Saved before the second switch-on, three seconds later, which must not move the start of the
    // cut.
    const DateLocale debut = horloge.locale();
    basculer_coupure(p, cle, true, horloge);
    horloge.avancer(3s);
    basculer_coupure(p, cle, true, horloge);  // garde la première heure
    EXPECT_EQ(coupure_depuis(p, cle), debut);
    // A cut counts as one fault: two on addresses plus the cut make 3. Restoring the link brings
    // the count back to 2 and leaves the address faults in place.
    EXPECT_EQ(compter_pannes(p, cle), 3u);
    basculer_coupure(p, cle, false, horloge);
    basculer_coupure(p, cle, false, horloge);  // déjà rétablie : rien
    EXPECT_FALSE(coupure_depuis(p, cle).has_value());
    EXPECT_EQ(compter_pannes(p, cle), 2u);

    basculer_coupure(p, cle, true, horloge);
    basculer_coupure(p, autre, true, horloge);
    // Clears both the address faults and the cut of one system. The other still counts 2, its
    // inverted bit and its own cut.
    retablir_tout(p, cle);
    EXPECT_EQ(compter_pannes(p, cle), 0u);
    EXPECT_FALSE(coupure_depuis(p, cle).has_value());
    EXPECT_EQ(mot_impose(p, cle, 10, 5), 5);
    // L'autre système garde sa panne et sa coupure.
    EXPECT_EQ(compter_pannes(p, autre), 2u);
}

TEST(LectureAvecPannes, ValeursDUnePlageRecue) {
    PannesSimulees p;
    definir_panne(p, cle, TypeAdresse::MotMW, 11, ValeurForcee{1234});
    definir_panne(p, cle, TypeAdresse::MotMW, 12, BitInverse{});
    definir_panne(p, cle, TypeAdresse::MotMW, 13, CommandeInoperante{});
    // The range {10, 4} is a first address and a count, so value i belongs to address 10 + i.
    // %MW11 is forced to 1234, %MW12 gives 65535 - 3 = 65532, and %MW13 keeps its 4 since only its
    // commands are affected.
    EXPECT_EQ(lire_mots_avec_pannes(p, cle, {10, 4}, {1, 2, 3, 4}), (std::vector<std::uint16_t>{1, 1234, 65532, 4}));
    EXPECT_EQ(lire_mots_avec_pannes(p, autre, {10, 4}, {1, 2, 3, 4}), (std::vector<std::uint16_t>{1, 2, 3, 4}));
    // A reply with fewer values than requested is not filled up, even where a fault forces a
    // value: nothing received gives nothing.
    EXPECT_TRUE(lire_mots_avec_pannes(p, cle, {10, 4}, {}).empty());

    definir_panne(p, cle, TypeAdresse::BitM, 1, BitInverse{});
    definir_panne(p, cle, TypeAdresse::BitM, 2, ValeurForcee{1});
    EXPECT_EQ(lire_bits_avec_pannes(p, cle, {0, 3}, {false, false, false}), (std::vector<bool>{false, true, true}));
}

TEST(LectureAvecPannes, ValeursEnTropNiToucheesNiCapturees) {
    // Un automate répond à 3 bits avec un octet complet : les bits de bourrage
    // ne figent pas la panne de %M5, qui n'a pas été lue.
    PannesSimulees p;
    definir_panne(p, cle, TypeAdresse::BitM, 5, ValeurFigee{});
    definir_panne(p, cle, TypeAdresse::BitM, 6, BitInverse{});
    // Three bits were requested but eight are received. Positions 5 and 6 would fall on %M5 and
    // %M6, which both have a fault, yet they must pass through unchanged.
    const std::vector<bool> recus{true, false, true, false, false, false, false, false};
    EXPECT_EQ(lire_bits_avec_pannes(p, cle, {0, 3}, recus), recus);
    // The frozen fault must still be waiting, otherwise padding would have been captured as the
    // value of %M5.
    EXPECT_FALSE(std::get<ValeurFigee>(chercher_panne(p, cle, TypeAdresse::BitM, 5)->etat).valeur.has_value());

    // En fin d'espace d'adresses, les valeurs en trop ne reviennent pas à %MW0.
    definir_panne(p, cle, TypeAdresse::MotMW, 0, ValeurForcee{77});
    definir_panne(p, cle, TypeAdresse::MotMW, 65535, ValeurForcee{9});
    // The range covers %MW65534 and %MW65535. In 16 bits the third value would land on address 0
    // and become 77; it must stay 3, while the second takes the forced 9.
    EXPECT_EQ(lire_mots_avec_pannes(p, cle, {65534, 2}, {1, 2, 3}), (std::vector<std::uint16_t>{1, 9, 3}));
}

}  // namespace
}  // namespace sirvane
