// Journal des alarmes : alarmes des composants, fusion par système et par
// famille de clés, plafond de 1000 entrées, comptes et texte CSV.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "modbus/journal_alarmes.hpp"

using namespace sirvane;
using namespace std::chrono;

namespace {

// The argument is a plain offset in seconds and may go past 59: 70 falls at 14:06:10 UTC and 3600
// at 15:05:00 UTC. The one-hour offset is what the CSV test sees, where second 9 prints as
// 15:05:09.
DateLocale a_la_seconde(int s) {
    // 2026-03-07 14:05:00 UTC, vu à UTC+1.
    return DateLocale{sys_days{2026y / 3 / 7} + hours(14) + minutes(5) + seconds(s), hours(1)};
}

// Fills in the raw value and leaves the current value as constructed, since the lamp cases are
// decided on the raw word. Non-zero counts as lit: the first case of the table uses 3, not 1.
WidgetSupervision voyant(std::string nom, bool alarme, std::uint16_t brute) {
    WidgetSupervision w;
    w.nom = std::move(nom);
    VoyantTor v;
    v.alarme = alarme;
    w.type_widget = v;
    w.valeur_brute = brute;
    return w;
}

// The value is given before scaling and the thresholds after it: 873 with a gain of 0.1 is
// compared as 87.3. An empty threshold means no limit on that side, and an empty value stands for
// a component that has not been read.
WidgetSupervision cadre(std::string nom, std::optional<double> valeur, std::optional<double> basse,
                        std::optional<double> haute, double gain = 1.0, std::uint8_t decimales = 0,
                        std::string unite = "") {
    WidgetSupervision w;
    w.nom = std::move(nom);
    CadreTexte c;
    c.gain = gain;
    c.decimales = decimales;
    c.unite = std::move(unite);
    c.alarme_basse = basse;
    c.alarme_haute = haute;
    w.type_widget = c;
    w.valeur_courante = valeur;
    return w;
}

// The order of the list matters, because the rank of a component becomes the number in its alarm
// key. The name is fixed, and the tests that merge the alarms of this machine use it as the system
// name.
Machine machine(std::vector<WidgetSupervision> widgets) {
    Machine m;
    m.nom = "Four";
    m.widgets = std::move(widgets);
    return m;
}

// Forme courte d'une entrée pour les tables : système, clé, active ou non.
struct Ligne {
    std::string systeme;
    std::string cle;
    bool active;
    // Compares the three members, so that EXPECT_EQ can check whole lists, order included.
    bool operator==(const Ligne&) const = default;
};

// GoogleTest picks this operator up when a comparison fails and prints, for example, "S/w:0:voyant
// active" instead of raw bytes. It has to stay in the same namespace as the type to be found.
std::ostream& operator<<(std::ostream& os, const Ligne& l) {
    return os << l.systeme << "/" << l.cle << (l.active ? " active" : " finie");
}

// Each entry appears at second 0, finished ones end at second 1, and none is acknowledged. The
// tests then act at other times, such as second 30, so a stamp tells whether it was set here or by
// the function under test.
JournalAlarmes journal_de(const std::vector<Ligne>& lignes) {
    JournalAlarmes j;
    for (const Ligne& l : lignes) {
        // The values follow the member order of the entry: system, key, message, appeared,
        // acknowledged, disappeared. The last two have the same type, so swapping them would still
        // compile.
        EntreeJournal e{l.systeme, l.cle, "message " + l.cle, a_la_seconde(0), std::nullopt, std::nullopt};
        if (!l.active) {
            e.disparue = a_la_seconde(1);
        }
        j.entrees.push_back(e);
    }
    return j;
}

// Reverse of journal_de, in journal order. Times, acknowledgement and message are dropped here,
// which is why the tests that care about them check them separately.
std::vector<Ligne> lignes_de(const JournalAlarmes& j) {
    std::vector<Ligne> lignes;
    for (const EntreeJournal& e : j.entrees) {
        lignes.push_back(Ligne{e.systeme, e.cle, !e.disparue.has_value()});
    }
    return lignes;
}

// Un journal de `taille` entrées du système « S », de clés « w:0 », « w:1 »…,
// chacune dans l'état que `etat_de` donne à son rang.
enum class Etat { Active, Acquittee, Disparue, Finie };
// The rule is a template parameter so that a lambda can be passed directly. It is called once per
// rank, in increasing order, and rank 0 is the oldest entry since new ones are added at the back.
template <typename EtatDe>
JournalAlarmes journal_d_etats(std::size_t taille, EtatDe etat_de) {
    JournalAlarmes j;
    for (std::size_t i = 0; i < taille; ++i) {
        EntreeJournal e{"S", "w:" + std::to_string(i), "m", a_la_seconde(0), std::nullopt, std::nullopt};
        const Etat etat = etat_de(i);
        // Acknowledged and disappeared are two independent times. Finie satisfies this condition
        // and the next one, so it receives both, while Active receives neither.
        if (etat == Etat::Acquittee || etat == Etat::Finie) e.acquittee = a_la_seconde(1);
        if (etat == Etat::Disparue || etat == Etat::Finie) e.disparue = a_la_seconde(1);
        j.entrees.push_back(e);
    }
    return j;
}

// Used as a gain: the scaled value is then NaN, and any ordered comparison with a threshold is
// false, so no alarm is expected even though 5 lies below the low limit of 10.
constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_ = std::numeric_limits<double>::infinity();

}  // namespace

TEST(JournalAlarmes, AlarmesActivesDesComposants) {
    struct Cas {
        const char* nom;
        WidgetSupervision composant;
        std::vector<AlarmeActive> attendu;  // le composant est en position 0
    };
    // Thresholds are inclusive: 80.0 against 80 raises the alarm, 79.9 does not. With 55 between a
    // high limit of 50 and a low limit of 60, both conditions hold and a single high alarm is
    // expected. The texts also fix the number formats: the value follows the decimals of the
    // component (12.50), the threshold is written without padding zeros (12.5) or exponent, and an
    // infinite value shows as ####.
    const Cas cas[] = {
        {"voyant d'alarme allumé", voyant("Arrêt urgence", true, 3), {{"w:0:voyant", "Arrêt urgence : actif"}}},
        {"voyant d'alarme éteint", voyant("Lampe", true, 0), {}},
        {"voyant sans alarme allumé", voyant("Lampe", false, 1), {}},
        {"juste sous le seuil haut", cadre("T", 79.9, std::nullopt, 80.0, 1.0, 1), {}},
        {"au seuil haut", cadre("T", 80.0, std::nullopt, 80.0), {{"w:0:haute", "T : alarme haute (80 ≥ 80)"}}},
        {"au seuil bas, seuil fractionnaire", cadre("Niveau", 12.5, 12.5, std::nullopt, 1.0, 2, "%"),
         {{"w:0:basse", "Niveau : alarme basse (12.50 % ≤ 12.5)"}}},
        {"les deux seuils : le haut gagne", cadre("P", 55.0, 60.0, 50.0), {{"w:0:haute", "P : alarme haute (55 ≥ 50)"}}},
        {"entre les seuils", cadre("P", 55.0, 10.0, 90.0), {}},
        {"sans valeur courante", cadre("P", std::nullopt, 10.0, 90.0), {}},
        {"valeur non numérique", cadre("P", 5.0, 10.0, 0.0, nan_), {}},
        {"valeur infinie", cadre("P", inf_, std::nullopt, 1e6), {{"w:0:haute", "P : alarme haute (#### ≥ 1000000)"}}},
        {"seuil minuscule sans exposant", cadre("P", 1.0, std::nullopt, 0.0000001, 1.0, 9),
         {{"w:0:haute", "P : alarme haute (1.000000 ≥ 0.0000001)"}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The machine is rebuilt with this single component, hence the w:0 in the expected keys.
        // This overload takes no memory, so each case is judged on its own.
        EXPECT_EQ(alarmes_actives(machine({c.composant})), c.attendu);
    }
    // La tâche garde ses textes d'un passage à l'autre : passer d'un cas à
    // chaque autre avec la même mémoire donne les textes du cas, ni plus ni
    // moins.
    MemoireAlarmes memoire;
    // Holds pointers into the table, which outlives the list. With 12 cases there are 144 ordered
    // pairs, so 288 passes, including each case followed by itself, where the remembered text
    // should serve again unchanged.
    std::vector<const Cas*> suite;
    for (const Cas& a : cas) {
        for (const Cas& b : cas) {
            suite.push_back(&a);
            suite.push_back(&b);
        }
    }
    for (const Cas* c : suite) {
        SCOPED_TRACE(std::string("avec mémoire : ") + c->nom);
        // The same memory goes through the whole sequence. A text left over from the previous
        // case, or an alarm not cleared, would show up here although the memoryless loop above
        // passes.
        EXPECT_EQ(alarmes_actives(machine({c->composant}), memoire), c->attendu);
    }
    // Deux composants, puis un seul : la liste suit le nombre de composants.
    EXPECT_EQ(alarmes_actives(machine({cas[0].composant, cas[4].composant}), memoire).size(), 2u);
    // Shrinking the list must also drop what was remembered for position 1: the high alarm seen
    // there just before may not come back.
    EXPECT_EQ(alarmes_actives(machine({cas[0].composant}), memoire), cas[0].attendu);
}

TEST(JournalAlarmes, ClesSelonLaPositionEtOrdreDesComposants) {
    // La Température, quatrième composant : valeur brute 873, gain 0,1, une décimale.
    const Machine m = machine({
        voyant("Défaut", true, 1),
        cadre("Sans seuil", 10.0, std::nullopt, std::nullopt),
        voyant("Éteint", true, 0),
        cadre("Température", 873.0, std::nullopt, 80.0, 0.1, 1, "°C"),
    });
    // Silent components still take up a position: ranks 1 and 2 raise nothing, yet the temperature
    // keeps w:3. Its text shows the scaled value, 873 × 0.1 = 87.3, which is also the one compared
    // with 80.
    EXPECT_EQ(alarmes_actives(m), (std::vector<AlarmeActive>{
                                      {"w:0:voyant", "Défaut : actif"},
                                      {"w:3:haute", "Température : alarme haute (87.3 °C ≥ 80)"},
                                  }));
}

TEST(JournalAlarmes, Fusion) {
    struct Cas {
        const char* nom;
        std::vector<Ligne> avant;
        std::string systeme;
        std::string prefixe;
        std::vector<std::string> cles;
        std::vector<Ligne> apres;
    };
    // Each case merges one list for one system and one key prefix. The list is the full state of
    // that family: an active entry of the family that is missing from it ends, and an empty list
    // ends the whole family. Entries with another prefix or another system are left as they are,
    // and names are compared with case, so "four" is not "Four".
    const Cas cas[] = {
        {"une alarme apparaît", {}, "S", "w:", {"w:0:voyant"}, {{"S", "w:0:voyant", true}}},
        {"une alarme qui dure reste une seule entrée",
         {{"S", "w:0:voyant", true}}, "S", "w:", {"w:0:voyant"}, {{"S", "w:0:voyant", true}}},
        {"une alarme qui cesse disparaît", {{"S", "w:0:voyant", true}}, "S", "w:", {}, {{"S", "w:0:voyant", false}}},
        {"une alarme qui revient fait une nouvelle entrée",
         {{"S", "w:0:voyant", false}}, "S", "w:", {"w:0:voyant"},
         {{"S", "w:0:voyant", false}, {"S", "w:0:voyant", true}}},
        {"la perte de liaison remplace le refus, sans toucher aux composants",
         {{"S", "comm:refus", true}, {"S", "w:1:haute", true}}, "S", "comm:", {"comm:liaison"},
         {{"S", "comm:refus", false}, {"S", "w:1:haute", true}, {"S", "comm:liaison", true}}},
        {"une liste vide de comm: les termine toutes",
         {{"S", "comm:refus", true}, {"S", "comm:liaison", true}, {"S", "w:0:voyant", true}}, "S", "comm:", {},
         {{"S", "comm:refus", false}, {"S", "comm:liaison", false}, {"S", "w:0:voyant", true}}},
        {"les composants ne touchent pas aux alarmes de communication",
         {{"S", "comm:arret", true}}, "S", "w:", {}, {{"S", "comm:arret", true}}},
        {"un autre système n'est pas touché",
         {{"T", "w:0:voyant", true}, {"four", "w:0:voyant", true}}, "Four", "w:", {},
         {{"T", "w:0:voyant", true}, {"four", "w:0:voyant", true}}},
        {"une clé en double dans la liste ne fait qu'une entrée",
         {}, "S", "w:", {"w:2:basse", "w:2:basse"}, {{"S", "w:2:basse", true}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        JournalAlarmes j = journal_de(c.avant);
        std::vector<AlarmeActive> alarmes;
        for (const std::string& cle : c.cles) {
            alarmes.emplace_back(cle, "message " + cle);
        }
        // Second 30 differs from the times set by journal_de, so the loop below can tell new
        // stamps from old ones.
        fusionner_alarmes(j, c.systeme, c.prefixe, alarmes, a_la_seconde(30));
        EXPECT_EQ(lignes_de(j), c.apres);
        // Walking by index works because a merge keeps existing entries in place and adds new ones
        // at the end: ranks below the initial size are old entries, the others were created by
        // this merge.
        for (std::size_t i = 0; i < j.entrees.size(); ++i) {
            if (i >= c.avant.size()) {
                EXPECT_EQ(j.entrees[i].apparue, a_la_seconde(30));
            } else if (c.avant[i].active && !c.apres[i].active) {
                EXPECT_EQ(j.entrees[i].disparue, a_la_seconde(30));
            }
        }
    }
}

// Un système renommé garde ses alarmes actives sous son nouveau nom ; un
// système disparu voit les siennes prendre fin. Le reste du journal ne bouge pas.
TEST(JournalAlarmes, ChangementDeNomDUnSysteme) {
    struct Cas {
        const char* nom;
        std::vector<Ligne> avant;
        std::optional<std::string> nouveau;  // rien : le système « S » a disparu
        std::vector<Ligne> apres;
    };
    // In the second case the key comm:liaison is already active under "T". Moving the entry of "S"
    // would give two active entries for one alarm, so it ends under its old name while w:1:haute,
    // which has no rival, moves to "T".
    const Cas cas[] = {
        {"les entrées actives des deux familles suivent le nom, les finies le gardent",
         {{"S", "comm:liaison", true}, {"S", "w:0:voyant", true}, {"S", "comm:refus", false}},
         "S 2",
         {{"S 2", "comm:liaison", true}, {"S 2", "w:0:voyant", true}, {"S", "comm:refus", false}}},
        {"une clé déjà active sous le nouveau nom : l'ancienne entrée prend fin",
         {{"T", "comm:liaison", true}, {"S", "comm:liaison", true}, {"S", "w:1:haute", true}},
         "T",
         {{"T", "comm:liaison", true}, {"S", "comm:liaison", false}, {"T", "w:1:haute", true}}},
        {"les autres systèmes ne sont pas touchés",
         {{"S", "comm:arret", true}, {"s", "comm:arret", true}, {"S 2", "comm:refus", false}},
         "S 2",
         {{"S 2", "comm:arret", true}, {"s", "comm:arret", true}, {"S 2", "comm:refus", false}}},
        {"un système disparu : ses entrées actives prennent fin",
         {{"S", "comm:liaison", true}, {"S", "w:0:voyant", true}, {"T", "w:0:voyant", true}},
         std::nullopt,
         {{"S", "comm:liaison", false}, {"S", "w:0:voyant", false}, {"T", "w:0:voyant", true}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        JournalAlarmes j = journal_de(c.avant);
        // Every case starts with at least one entry. Acknowledging the first one lets the loop
        // below check that neither renaming nor ending touches an acknowledgement, nor adds one
        // elsewhere.
        j.entrees[0].acquittee = a_la_seconde(5);
        if (c.nouveau)
            renommer_alarmes(j, "S", *c.nouveau, a_la_seconde(30));
        else
            terminer_alarmes(j, "S", a_la_seconde(30));
        EXPECT_EQ(lignes_de(j), c.apres);
        for (std::size_t i = 0; i < j.entrees.size(); ++i) {
            // Heures d'apparition, d'acquittement et messages : ceux d'avant.
            EXPECT_EQ(j.entrees[i].apparue, a_la_seconde(0));
            EXPECT_EQ(j.entrees[i].message, "message " + c.avant[i].cle);
            EXPECT_EQ(j.entrees[i].acquittee.has_value(), i == 0);
            if (c.avant[i].active && !c.apres[i].active) {
                EXPECT_EQ(j.entrees[i].disparue, a_la_seconde(30));
            }
            // An entry that had already ended keeps its first end time, second 1, and is not
            // stamped again at second 30.
            if (!c.avant[i].active) {
                EXPECT_EQ(j.entrees[i].disparue, a_la_seconde(1));
            }
        }
        // Jamais deux entrées actives pour un même système et une même clé.
        std::vector<std::pair<std::string, std::string>> actives;
        for (const EntreeJournal& e : j.entrees)
            if (!e.disparue) actives.emplace_back(e.systeme, e.cle);
        // Sorting brings equal pairs side by side, which adjacent_find needs in order to spot a
        // duplicate.
        std::sort(actives.begin(), actives.end());
        EXPECT_EQ(std::adjacent_find(actives.begin(), actives.end()), actives.end());
    }
}

TEST(JournalAlarmes, LeMessageResteCeluiDeLApparition) {
    JournalAlarmes j;
    Machine m = machine({cadre("P", 85.0, std::nullopt, 80.0)});
    fusionner_alarmes(j, m.nom, "w:", alarmes_actives(m), a_la_seconde(0));
    // The alarm stays on under the same key, w:0:haute, but its text would now say 90. The merge
    // finds the entry still active and leaves it alone, message and time included.
    m.widgets[0].valeur_courante = 90.0;
    fusionner_alarmes(j, m.nom, "w:", alarmes_actives(m), a_la_seconde(1));
    ASSERT_EQ(j.entrees.size(), 1u);
    EXPECT_EQ(j.entrees[0].message, "P : alarme haute (85 ≥ 80)");
    EXPECT_EQ(j.entrees[0].apparue, a_la_seconde(0));
}

TEST(JournalAlarmes, Plafond) {
    // Une entrée « finie » est acquittée et disparue ; les autres restent
    // toujours. `a_moitie` : acquittée au rang pair, disparue au rang impair.
    auto journal = [](std::size_t taille, std::vector<std::size_t> finies, std::vector<std::size_t> a_moitie) {
        // Capturing by reference is fine here because the lambda is used up inside this call,
        // while both lists still exist.
        return journal_d_etats(taille, [&](std::size_t i) {
            const auto dans = [i](const std::vector<std::size_t>& v) { return std::find(v.begin(), v.end(), i) != v.end(); };
            if (dans(finies)) return Etat::Finie;
            // With {1, 2, 3, 4}, ranks 2 and 4 are only acknowledged and ranks 1 and 3 only
            // disappeared, so both half-finished states are covered by one case.
            if (dans(a_moitie)) return i % 2 == 0 ? Etat::Acquittee : Etat::Disparue;
            return Etat::Active;
        });
    };
    struct Cas {
        const char* nom;
        JournalAlarmes avant;
        std::size_t exces;
        std::vector<std::size_t> retirees;
    };
    // The number passed is how many entries to remove at most, not the size to reach. With 1005
    // entries, an excess of 5 and two finished, only those two leave and 1003 remain: the ceiling
    // may stay exceeded.
    const Cas cas[] = {
        {"1005 entrées dont deux finies", journal(1005, {2, 9}, {}), 5, {2, 9}},
        {"au plus l'excès, les plus anciennes d'abord", journal(20, {3, 5, 7}, {}), 2, {3, 5}},
        {"acquittée seule ou disparue seule : gardée", journal(10, {8}, {1, 2, 3, 4}), 3, {8}},
        {"rien de fini : tout reste", journal(1001, {}, {}), 1, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        JournalAlarmes j = c.avant;
        plafonner_journal(j, c.exces);
        std::vector<std::string> attendu;
        // Expected keys are those of the untouched copy minus the removed ranks, in the same
        // order, so the check also covers the order of the survivors.
        for (std::size_t i = 0; i < c.avant.entrees.size(); ++i) {
            if (std::find(c.retirees.begin(), c.retirees.end(), i) == c.retirees.end()) {
                attendu.push_back(c.avant.entrees[i].cle);
            }
        }
        std::vector<std::string> reste;
        for (const EntreeJournal& e : j.entrees) {
            reste.push_back(e.cle);
        }
        EXPECT_EQ(reste, attendu);
    }

    // La fusion applique le plafond : 1000 entrées dont deux finies, deux
    // nouvelles alarmes, et le journal revient à 1000.
    JournalAlarmes j = journal(1000, {0, 500}, {});
    // 1000 + 2 gives an excess of 2, matched by the finished ranks 0 and 500. The oldest entry
    // left is therefore w:1.
    fusionner_alarmes(j, "T", "w:", {{"w:0:voyant", "a"}, {"w:1:voyant", "b"}}, a_la_seconde(9));
    EXPECT_EQ(j.entrees.size(), 1000u);
    EXPECT_EQ(j.entrees.front().cle, "w:1");
    EXPECT_EQ(j.entrees.back().systeme, "T");
}

TEST(JournalAlarmes, LimiteQuandPersonneNAcquitte) {
    // Au-delà de la limite, les plus anciennes terminées partent même sans
    // acquittement (et sont comptées) ; une entrée active ne part jamais.
    using enum Etat;
    const auto journal = [](std::size_t taille, auto etat_de) { return journal_d_etats(taille, etat_de); };
    struct Cas {
        const char* nom;
        JournalAlarmes avant;
        std::size_t taille_apres;
        std::size_t retirees_non_acquittees;
        const char* plus_ancienne_gardee;
    };
    // Two steps follow one another: the ceiling, then the limit. In the half-finished case, 5002
    // entries exceed the ceiling by 4002, so all 2500 finished ones leave; the 2502 left are under
    // the limit, and nothing unacknowledged is removed or counted.
    const Cas cas[] = {
        // 5000 + 2 nouvelles : le plafond de 1000 ne trouve rien de fini, la
        // limite retire les deux plus anciennes disparues.
        {"tout disparu, rien d'acquitté", journal(limite_journal, [](std::size_t) { return Disparue; }),
         limite_journal, 2, "w:2"},
        // Les actives en tête restent ; les disparues qui les suivent partent.
        {"les actives restent", journal(limite_journal, [](std::size_t i) { return i < 3 ? Active : Disparue; }),
         limite_journal, 2, "w:0"},
        // Les acquittées et disparues partent d'abord, par le plafond : elles
        // ne comptent pas parmi les retirées sans acquittement.
        {"les finies d'abord",
         journal(limite_journal, [](std::size_t i) { return i % 2 == 0 ? Finie : Disparue; }),
         limite_journal / 2 + 2, 0, "w:1"},
        {"rien de terminé : tout reste", journal(limite_journal, [](std::size_t) { return Active; }),
         limite_journal + 2, 0, "w:0"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        JournalAlarmes j = c.avant;
        // Deux alarmes nouvelles d'un autre système : ni l'une ni l'autre ne
        // termine d'entrée du système « S ».
        fusionner_alarmes(j, "T", "w:", {{"w:0:voyant", "a"}, {"w:1:voyant", "b"}}, a_la_seconde(9));
        EXPECT_EQ(j.entrees.size(), c.taille_apres);
        EXPECT_EQ(j.retirees_non_acquittees, c.retirees_non_acquittees);
        ASSERT_FALSE(j.entrees.empty());
        EXPECT_EQ(j.entrees.front().cle, c.plus_ancienne_gardee);
        EXPECT_EQ(j.entrees.back().systeme, "T");
        // The number of active entries must grow by exactly the two new alarms, which shows that
        // trimming took none of them.
        EXPECT_EQ(std::count_if(j.entrees.begin(), j.entrees.end(), [](const EntreeJournal& e) { return !e.disparue; }),
                  std::count_if(c.avant.entrees.begin(), c.avant.entrees.end(),
                                [](const EntreeJournal& e) { return !e.disparue; }) +
                      2);
    }

    // Une soirée sans personne : 100 voyants qui s'allument et s'éteignent
    // tour à tour, 1000 fusions ; le journal s'arrête à la limite, et
    // « Acquitter tout » remet le compte des retirées à zéro.
    JournalAlarmes j;
    std::size_t creees = 0;
    for (int tour = 0; tour < 1000; ++tour) {
        std::vector<AlarmeActive> liste;
        // Even rounds list the even lamps and odd rounds the odd ones, 50 each time. Each merge
        // thus ends the 50 alarms of the round before and creates 50 new entries.
        for (int k = tour % 2; k < 100; k += 2) liste.emplace_back("w:" + std::to_string(k) + ":voyant", "actif");
        fusionner_alarmes(j, "Four", "w:", liste, a_la_seconde(tour));
        creees += liste.size();
        EXPECT_LE(j.entrees.size(), limite_journal);
    }
    EXPECT_EQ(j.entrees.size(), limite_journal);
    // 1000 rounds of 50 make 50,000 entries. Nobody acknowledges, so each one no longer in the
    // journal was removed unacknowledged: 45,000 with a limit of 5000.
    EXPECT_EQ(j.retirees_non_acquittees, creees - limite_journal);
    EXPECT_EQ(compter_actives(j), 50u);
    EXPECT_EQ(j.entrees.back().apparue, a_la_seconde(999));  // les plus récentes restent
    acquitter_tout(j, a_la_seconde(1000));
    EXPECT_EQ(j.retirees_non_acquittees, 0u);
}

TEST(JournalAlarmes, ComptesAcquittementEtEffacement) {
    JournalAlarmes j = journal_de({{"S", "a", true}, {"S", "b", false}, {"S", "c", true}, {"S", "d", false}});
    EXPECT_EQ(compter_actives(j), 2u);
    // An ended alarm still waits for its acknowledgement, so b and d count along with a and c.
    EXPECT_EQ(compter_a_acquitter(j), 4u);

    acquitter(j.entrees[0], a_la_seconde(5));
    acquitter(j.entrees[0], a_la_seconde(6));  // garde sa première heure
    EXPECT_EQ(j.entrees[0].acquittee, a_la_seconde(5));
    acquitter(j.entrees[1], a_la_seconde(5));
    EXPECT_EQ(compter_a_acquitter(j), 2u);

    // Only b goes: it is both ended and acknowledged. The entry d has ended too, but stays until
    // someone has acknowledged it.
    effacer_terminees(j);
    EXPECT_EQ(lignes_de(j), (std::vector<Ligne>{{"S", "a", true}, {"S", "c", true}, {"S", "d", false}}));

    acquitter_tout(j, a_la_seconde(7));
    EXPECT_EQ(compter_a_acquitter(j), 0u);
    EXPECT_EQ(j.entrees[0].acquittee, a_la_seconde(5));
    // Index 2 is now d, since b was erased. Acknowledging everything stamps the entries still
    // waiting and leaves the earlier time of the first one.
    EXPECT_EQ(j.entrees[2].acquittee, a_la_seconde(7));
    // Acknowledged entries that are still active stay; d, now ended and acknowledged, leaves.
    effacer_terminees(j);
    EXPECT_EQ(lignes_de(j), (std::vector<Ligne>{{"S", "a", true}, {"S", "c", true}}));
}

TEST(JournalAlarmes, TexteCsv) {
    const std::string entete = "Apparue;Acquittée;Disparue;Système;Message\n";
    EXPECT_EQ(journal_csv(JournalAlarmes{}), entete);

    JournalAlarmes j;
    // The message contains the separator and quotes, so its field must be quoted and each inner
    // quote doubled, or a spreadsheet would split it into two columns.
    j.entrees.push_back(EntreeJournal{"Four", "w:0:voyant", "Pression; \"haute\" : actif", a_la_seconde(9),
                                      a_la_seconde(70), std::nullopt});
    j.entrees.push_back(EntreeJournal{"Presse", "comm:arret", "Automate à l'arrêt (watchdog figé)", a_la_seconde(75),
                                      std::nullopt, a_la_seconde(3600)});
    // Times are written in local time, 14:05:09 UTC becoming 15:05:09, and a missing time leaves
    // an empty field so the columns stay aligned. The key is not exported. The second message has
    // no separator or quote and is written bare.
    EXPECT_EQ(journal_csv(j), entete +
                                  "2026-03-07 15:05:09;2026-03-07 15:06:10;;Four;\"Pression; \"\"haute\"\" : actif\"\n"
                                  "2026-03-07 15:06:15;;2026-03-07 16:05:00;Presse;Automate à l'arrêt (watchdog figé)\n");
}
