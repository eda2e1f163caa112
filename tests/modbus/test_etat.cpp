// État de la communication : chaque moment de la tâche change ses champs et
// garde tous les autres.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "modbus/etat.hpp"

using namespace sirvane;
using namespace std::chrono;

namespace {
// A fixed instant keeps the comparisons exact; the tests never read the real clock.
const Monotone t0{hours(10)};
const CibleAutomate cible_a{"127.0.0.1", 502, 1};
const CibleAutomate cible_b{"10.0.0.5", 5020, 1};

// Un état où chaque champ a une valeur, pour voir ce que chaque moment garde.
EtatCommunication etat_plein() {
    EtatCommunication e;
    e.etat = EtatLiaison::refus("lecture %MW0 refusée : adresse hors limites (code 2)");
    e.cible = cible_a;
    e.erreur_ecriture = std::make_pair(t0, std::string("écriture %M3 refusée"));
    e.dernier_echange = t0 + seconds(1);
    e.nb_requetes = 5;
    return e;
}
}  // namespace

TEST(EtatCommunication, ValeurInitiale) {
    const EtatCommunication e;
    EXPECT_EQ(e.etat, EtatLiaison(EtatLiaison::Inactif));
    // The conjunction of three checks in one: the expression is false only if the target, the
    // write error and the last exchange are all absent.
    EXPECT_FALSE(e.cible || e.erreur_ecriture || e.dernier_echange);
    EXPECT_EQ(e.nb_requetes, 0u);
}

// Each row applies the function under test to one full state and the expected edits to another,
// then compares the two whole. Fields not mentioned in attendu are thus required to stay
// unchanged.
TEST(EtatCommunication, MomentsDeLaTache) {
    struct Cas {
        const char* nom;
        std::function<void(EtatCommunication&)> moment;
        std::function<void(EtatCommunication&)> attendu;  // appliqué à etat_plein()
    };
    const Cas cas[] = {
        {"nouvelle cible", [](auto& e) { noter_changement_cible(e, cible_b); },
         [](auto& e) {
             e.etat = EtatLiaison::Connexion;
             e.cible = cible_b;
             // A change of target drops what belonged to the old one, the write error and the last
             // exchange, but nb_requetes is not listed and must stay at 5.
             e.erreur_ecriture.reset();
             e.dernier_echange.reset();
         }},
        {"plus de cible", [](auto& e) { noter_changement_cible(e, std::nullopt); },
         [](auto& e) {
             e.etat = EtatLiaison::Inactif;
             e.cible.reset();
             e.erreur_ecriture.reset();
             e.dernier_echange.reset();
         }},
        {"rien à lire", [](auto& e) { noter_rien_a_lire(e); }, [](auto& e) { e.etat = EtatLiaison::Inactif; }},
        {"erreur", [](auto& e) { noter_erreur(e, "pas de réponse de 127.0.0.1:502"); },
         [](auto& e) { e.etat = EtatLiaison::erreur("pas de réponse de 127.0.0.1:502"); }},
        {"refus", [](auto& e) { noter_refus(e, "x"); }, [](auto& e) { e.etat = EtatLiaison::refus("x"); }},
        {"passage complet, automate en marche", [](auto& e) { noter_passe_complete(e, true, t0 + seconds(9), 3); },
         [](auto& e) {
             // A complete pass replaces the state, the time and the request count. The earlier
             // write error is kept, so a successful read does not hide a failed write.
             e.etat = EtatLiaison::EnLigne;
             e.dernier_echange = t0 + seconds(9);
             e.nb_requetes = 3;
         }},
        {"passage complet, automate arrêté", [](auto& e) { noter_passe_complete(e, false, t0, 0); },
         [](auto& e) {
             // A stopped controller still answered, so the exchange time and count are updated
             // just as when it runs; only the state differs.
             e.etat = EtatLiaison::AutomateArrete;
             e.dernier_echange = t0;
             e.nb_requetes = 0;
         }},
        {"écriture en échec", [](auto& e) { noter_echec_ecriture(e, t0 + seconds(4), "10.0.0.9:502 injoignable"); },
         [](auto& e) { e.erreur_ecriture = std::make_pair(t0 + seconds(4), std::string("10.0.0.9:502 injoignable")); }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EtatCommunication obtenu = etat_plein();
        c.moment(obtenu);
        EtatCommunication attendu = etat_plein();
        c.attendu(attendu);
        EXPECT_EQ(obtenu, attendu);
    }
}

// Two states with the same text but a different kind are unequal, and so are two errors with
// different texts: equality covers both parts.
TEST(EtatCommunication, SeulsRefusEtErreurPortentUnTexte) {
    EXPECT_NE(EtatLiaison::refus("a"), EtatLiaison::erreur("a"));
    EXPECT_NE(EtatLiaison::erreur("a"), EtatLiaison::erreur("b"));
    EXPECT_EQ(EtatLiaison(EtatLiaison::EnLigne).texte, "");
}
