// Règles de la tâche de communication sans réseau : valeur d'un descripteur,
// chien de garde, valeurs vivantes des composants, alarme de communication.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "modbus/tache.hpp"

using namespace sirvane;
using namespace std::chrono;

namespace {

// Checks the rules that turn one pass of Modbus readings into component values, a running or
// stopped verdict and communication alarms, with hand-filled tables in place of a network. Small
// builders make the read descriptors, which go with the word and bit tables into the function
// under test. The watchdog and alarm tests carry state from one call to the next, so the order of
// their calls matters. Time comes from fixed instants or a manual clock, so results don't depend
// on how fast the tests run.
DescripteurLecture mot(std::uint16_t adresse, FormatMot format = FormatMot::EntierNonSigne, std::uint64_t index = 0) {
    DescripteurLecture d;
    d.index = index;
    d.adresse = adresse;
    d.format = format;
    d.bit = format.numero_bit;
    d.type_adresse = TypeAdresse::MotMW;
    return d;
}

// No format is set: the value of a bit address comes from the bit table, not from a decoded word.
DescripteurLecture bit(std::uint16_t adresse, std::uint64_t index = 0) {
    DescripteurLecture d;
    d.index = index;
    d.adresse = adresse;
    d.type_adresse = TypeAdresse::BitM;
    return d;
}

// Works on a copy, so it can wrap the result of either builder, as in watchdog(bit(7)).
DescripteurLecture watchdog(DescripteurLecture d) {
    d.est_watchdog = true;
    return d;
}

const Monotone t0{hours(100)};

}  // namespace

TEST(TacheRegles, ValeurLue) {
    // The tables map an address to what was read there; a missing key means the address was not
    // read. Word 40 has no neighbour at 41, which makes it half of a double word.
    const TableMots mots{{10, 1}, {11, 0}, {20, 0x0000}, {21, 0x3FC0}, {30, 0xFFFF}, {40, 5}};
    const TableBitsLus bits{{3, true}, {4, false}};
    struct Cas {
        const char* nom;
        DescripteurLecture d;
        bool poids_fort;
        std::optional<double> attendu;
    };
    // The second word of a double sits at the next address. Words {1, 0} give 1 + 0 × 65536 = 1
    // with the low word first, and 1 × 65536 + 0 = 65536 with the high word first. Words {0x0000,
    // 0x3FC0} form 0x3FC00000, the float 1.5. Word 40 holds 5, binary 101, so its bit 1 is 0.
    const Cas cas[] = {
        {"bit à 1", bit(3), false, 1.0},
        {"bit à 0", bit(4), false, 0.0},
        {"bit non lu", bit(5), false, std::nullopt},
        {"mot non signé", mot(30), false, 65535.0},
        {"mot signé", mot(30, FormatMot::EntierSigne), false, -1.0},
        {"double, mot de poids faible en tête", mot(10, FormatMot::DoubleNonSigne), false, 1.0},
        {"double, mot de poids fort en tête", mot(10, FormatMot::DoubleNonSigne), true, 65536.0},
        {"double sans son second mot", mot(40, FormatMot::DoubleSigne), false, std::nullopt},
        {"flottant", mot(20, FormatMot::Flottant), false, 1.5},
        {"bit 15 d'un mot", mot(30, FormatMot::bit(15)), false, 1.0},
        {"bit 1 d'un mot", mot(40, FormatMot::bit(1)), false, 0.0},
        {"mot non lu", mot(12), false, std::nullopt},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // Compares optionals, so an unread address must give no value at all; a 0.0 would fail.
        EXPECT_EQ(valeur_lue(c.d, mots, bits, c.poids_fort), c.attendu);
    }
}

TEST(TacheRegles, ChienDeGarde) {
    const std::vector<DescripteurLecture> un_watchdog{mot(0), watchdog(bit(7))};
    auto bits = [](bool v) { return TableBitsLus{{7, v}}; };

    // Sans composant de vie, ou quand il n'a pas été lu : l'automate tourne.
    SuiviWatchdog suivi{std::nullopt, t0};
    EXPECT_TRUE(automate_en_marche(suivi, {mot(0)}, {}, {}, false, t0 + hours(1)));
    // The watchdog is listed but the tables are empty: an hour without a reading is not taken for
    // a frozen value.
    EXPECT_TRUE(automate_en_marche(suivi, un_watchdog, {}, {}, false, t0 + hours(1)));
    EXPECT_FALSE(suivi.valeur_watchdog.has_value());

    // La première valeur vue compte comme un changement ; figée, l'automate
    // tourne encore 1,1 s tout juste, puis il est arrêté.
    EXPECT_TRUE(automate_en_marche(suivi, un_watchdog, {}, bits(true), false, t0 + hours(2)));
    EXPECT_EQ(suivi.valeur_watchdog, 1);
    // The age runs from the last change, at t0 + 2 h, so repeated calls with the same value don't
    // extend the delay. The limit is inclusive: 1100 ms passes, one nanosecond more fails.
    EXPECT_TRUE(automate_en_marche(suivi, un_watchdog, {}, bits(true), false, t0 + hours(2) + milliseconds(1100)));
    EXPECT_FALSE(
        automate_en_marche(suivi, un_watchdog, {}, bits(true), false, t0 + hours(2) + milliseconds(1100) + nanoseconds(1)));
    // Il repart dès que la valeur bascule, puis bascule chaque seconde.
    Monotone t = t0 + hours(2) + seconds(5);
    // The tracker still holds 1, so the first pass must read 0 to count as a change; i % 2 == 1
    // yields 0, 1, 0, 1, 0.
    for (int i = 0; i < 5; ++i, t += seconds(1)) {
        EXPECT_TRUE(automate_en_marche(suivi, un_watchdog, {}, bits(i % 2 == 1), false, t)) << i;
    }

    // Deux composants de vie de valeurs différentes : deux changements par passe.
    const std::vector<DescripteurLecture> deux{watchdog(mot(5)), watchdog(bit(7))};
    SuiviWatchdog deux_suivi{std::nullopt, t0};
    // Both watchdogs share one tracker, which goes from 0 to non-zero and back to 0 within a pass.
    // Passes are 10 s apart, well over the limit, so comparing only the values at the end of each
    // pass would report a stop.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(automate_en_marche(deux_suivi, deux, TableMots{{5, 42}}, bits(false), false, t0 + seconds(10 * i)));
    }

    // Un NaN compte comme non nul : passer de 0 à NaN est un changement.
    SuiviWatchdog flottant{0, t0};
    const std::vector<DescripteurLecture> f{watchdog(mot(20, FormatMot::Flottant))};
    // The words form 0x7FC00001, a NaN. With 60 s since the last change, only a new change can
    // keep the verdict true.
    EXPECT_TRUE(automate_en_marche(flottant, f, TableMots{{20, 0x0001}, {21, 0x7FC0}}, {}, false, t0 + seconds(60)));
    EXPECT_EQ(flottant.valeur_watchdog, 1);
}

TEST(TacheRegles, ValeursVivantes) {
    const TableMots mots{{0, 0xFFFF}, {1, 0x0001}, {2, 0x1170}, {3, 0x0001}, {4, 0x0000}, {5, 0x7FC0}};
    const TableBitsLus bits{{9, true}};
    struct Cas {
        const char* nom;
        DescripteurLecture d;
        bool en_marche;
        std::optional<double> courante;
        std::uint16_t brute;
    };
    auto run = [](DescripteurLecture d) {
        d.est_run = true;
        return d;
    };
    // A stopped controller wins over everything, even a RUN indicator whose bit reads 1. When
    // running, the RUN indicator gives 1 although bit 8 was never read. Words 2 and 3 give 0x1170
    // + 65536 = 70000, which doesn't fit the 16-bit raw image, so that image is 1.
    const Cas cas[] = {
        {"automate arrêté", mot(0), false, 0.0, 0},
        {"automate arrêté, indicateur RUN", run(bit(9)), false, 0.0, 0},
        {"indicateur RUN, quel que soit son bit", run(bit(8)), true, 1.0, 1},
        {"non lu", mot(100), true, std::nullopt, 0},
        {"bit", bit(9), true, 1.0, 1},
        {"mot non signé", mot(0), true, 65535.0, 65535},
        {"mot signé", mot(0, FormatMot::EntierSigne), true, -1.0, 65535},
        {"double : image tout ou rien", mot(2, FormatMot::DoubleNonSigne), true, 70000.0, 1},
        {"bit d'un mot à 0", mot(1, FormatMot::bit(3)), true, 0.0, 0},
        {"flottant NaN : non nul", mot(4, FormatMot::Flottant), true, std::nullopt, 1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Machine m;
        m.widgets.resize(1);
        // Starting values that no case expects, so a field left unwritten shows up as a failure.
        m.widgets[0].valeur_courante = 123.0;
        m.widgets[0].valeur_brute = 77;
        ecrire_valeurs_vivantes(m, {c.d}, mots, bits, false, c.en_marche);
        // NaN never equals itself, so the table marks that case with no current value and a raw
        // image of 1. The unread case also has no current value, but its raw image is 0.
        if (!c.courante && c.brute == 1) {
            ASSERT_TRUE(m.widgets[0].valeur_courante.has_value());
            EXPECT_TRUE(std::isnan(*m.widgets[0].valeur_courante));
        } else {
            EXPECT_EQ(m.widgets[0].valeur_courante, c.courante);
        }
        EXPECT_EQ(m.widgets[0].valeur_brute, c.brute);
    }
}

TEST(TacheRegles, IndicesIgnoresOuDisparus) {
    Machine m;
    m.widgets.resize(2);
    m.widgets[1].valeur_brute = 1;  // bouton monostable tenu : l'affaire du synoptique
    DescripteurLecture monostable = bit(9, 1);
    monostable.ignore = true;
    const DescripteurLecture disparu = bit(9, 5);
    // Bit 9 reads 0, so failing to skip the ignored descriptor would overwrite the raw 1. Index 5
    // lies past the two widgets and must be passed over without access.
    ecrire_valeurs_vivantes(m, {monostable, disparu}, {}, TableBitsLus{{9, false}}, false, true);
    EXPECT_EQ(m.widgets[1].valeur_brute, 1);
    EXPECT_FALSE(m.widgets[0].valeur_courante.has_value());
}

TEST(TacheRegles, AlarmeDeCommunication) {
    HorlogeManuelle horloge(DateLocale{sys_days{2026y / 3 / 7}, hours(1)});
    auto journal = partager<JournalAlarmes>();
    journal->avec([&](JournalAlarmes& j) {
        fusionner_alarmes(j, "Four", "w:", {{"w:0:voyant", "Lampe : actif"}}, horloge.locale());
    });
    signaler_alarme_comm(journal, "Four", AlarmeCommunication{"liaison", "Communication perdue : x"}, horloge);
    horloge.avancer(seconds(1));
    const DateLocale t1 = horloge.locale();
    // Same code with another text: the open entry stays as it is, with its first message, and no
    // entry is added.
    signaler_alarme_comm(journal, "Four", AlarmeCommunication{"liaison", "Communication perdue : y"}, horloge);
    // A different code closes the previous communication alarm at the current time, t1, and opens
    // its own entry.
    signaler_alarme_comm(journal, "Four", AlarmeCommunication{"refus", "Requête refusée : z"}, horloge);
    horloge.avancer(seconds(1));
    // No alarm means the link is back, which closes whichever communication entry is still open.
    signaler_alarme_comm(journal, "Four", std::nullopt, horloge);

    const JournalAlarmes j = journal->copie();
    ASSERT_EQ(j.entrees.size(), 3u);
    EXPECT_EQ(j.entrees[1].cle, "comm:liaison");
    EXPECT_EQ(j.entrees[1].message, "Communication perdue : x");
    EXPECT_EQ(j.entrees[1].disparue, t1);
    EXPECT_EQ(j.entrees[2].cle, "comm:refus");
    EXPECT_EQ(j.entrees[2].disparue, horloge.locale());
    EXPECT_FALSE(j.entrees[0].disparue.has_value()) << "les alarmes des composants restent";
}
