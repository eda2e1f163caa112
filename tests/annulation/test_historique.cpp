// Historique d'annulation : fusion à 800 ms, suite à rétablir, glissement à 100.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "annulation/historique.hpp"

using namespace sirvane;
using namespace std::chrono_literals;

namespace {

// Un historique sur une horloge que le test avance lui-même.
struct Historique : ::testing::Test {
    std::shared_ptr<HorlogeManuelle> horloge = std::make_shared<HorlogeManuelle>();
    HistoriqueAnnulation h{horloge};

    void valider(const std::string& texte, Duree apres) {
        horloge->avancer(apres);
        h.ajouter_instantane(texte);
    }
};

}  // namespace

TEST_F(Historique, PremiereValidationDonneLaBase) {
    EXPECT_FALSE(h.instantane_precedent());
    EXPECT_FALSE(h.instantane_suivant());
    h.ajouter_instantane("A");
    EXPECT_EQ(h.instantanes(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(h.position(), 0u);
    EXPECT_FALSE(h.dernier_ajout());
    // La base n'est jamais remplacée, même aussitôt après.
    h.ajouter_instantane("B");
    EXPECT_EQ(h.instantanes(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(h.position(), 1u);
}

TEST_F(Historique, FusionDesValidationsRapprochees) {
    h.reinitialiser_historique("base");
    valider("v1", 100ms);
    EXPECT_EQ(h.position(), 1u);
    valider("v2", 100ms);  // remplace v1
    EXPECT_EQ(h.instantanes(), (std::vector<std::string>{"base", "v2"}));
    valider("v3", 800ms);  // nouvelle étape
    EXPECT_EQ(h.instantanes(), (std::vector<std::string>{"base", "v2", "v3"}));
    EXPECT_EQ(h.position(), 2u);
}

TEST_F(Historique, LimiteDesHuitCentsMillisecondes) {
    struct Cas {
        Duree ecart;
        std::size_t taille;
    };
    for (const Cas& c : {Cas{799ms, 2}, Cas{799'999'999ns, 2}, Cas{800ms, 3}, Cas{5s, 3}}) {
        SCOPED_TRACE(std::chrono::nanoseconds(c.ecart).count());
        h.reinitialiser_historique("base");
        valider("v1", 0ms);
        valider("v2", c.ecart);
        EXPECT_EQ(h.instantanes().size(), c.taille);
        EXPECT_EQ(h.instantanes().back(), "v2");
        EXPECT_EQ(h.position(), c.taille - 1);
    }
}

TEST_F(Historique, LaFenetreCompteDepuisLaDerniereValidation) {
    h.reinitialiser_historique("base");
    for (int i = 1; i <= 10; ++i) {
        valider("v" + std::to_string(i), 500ms);  // 5 s en tout, jamais 800 ms d'écart
    }
    EXPECT_EQ(h.instantanes(), (std::vector<std::string>{"base", "v10"}));
}

TEST_F(Historique, TexteIdentiqueNeChangeRien) {
    h.reinitialiser_historique("base");
    valider("v1", 0ms);
    const auto ajout = h.dernier_ajout();
    // Le même texte 700 ms plus tard ne prolonge pas la fenêtre...
    valider("v1", 700ms);
    EXPECT_EQ(h.dernier_ajout(), ajout);
    // ... donc 100 ms après, on est à 800 ms de la dernière vraie validation.
    valider("v2", 100ms);
    EXPECT_EQ(h.instantanes(), (std::vector<std::string>{"base", "v1", "v2"}));

    // Après une annulation, le texte courant validé à nouveau garde la suite.
    ASSERT_EQ(h.instantane_precedent(), "v1");
    valider("v1", 0ms);
    EXPECT_EQ(h.instantanes().size(), 3u);
    EXPECT_EQ(h.instantane_suivant(), "v2");
}

TEST_F(Historique, ValidationApresAnnulationCoupeLaSuiteSansFusion) {
    h.reinitialiser_historique("base");
    valider("v1", 0ms);
    valider("v2", 1s);
    valider("v3", 1s);
    ASSERT_EQ(h.instantane_precedent(), "v2");
    EXPECT_FALSE(h.dernier_ajout());
    valider("w", 10ms);  // moins de 800 ms après v3, mais l'annulation a clos la fusion
    EXPECT_EQ(h.instantanes(), (std::vector<std::string>{"base", "v1", "v2", "w"}));
    EXPECT_EQ(h.position(), 3u);
    EXPECT_FALSE(h.instantane_suivant());
    // La fusion reprend ensuite.
    valider("w2", 10ms);
    EXPECT_EQ(h.instantanes(), (std::vector<std::string>{"base", "v1", "v2", "w2"}));
}

TEST_F(Historique, AnnulerRetablirRendentDesCopies) {
    h.reinitialiser_historique("base");
    valider("v1", 1s);
    valider("v2", 1s);
    EXPECT_EQ(h.instantane_precedent(), "v1");
    EXPECT_EQ(h.instantane_precedent(), "base");
    EXPECT_FALSE(h.instantane_precedent());  // au début : rien ne bouge
    EXPECT_EQ(h.position(), 0u);
    EXPECT_EQ(h.instantane_suivant(), "v1");
    EXPECT_EQ(h.instantane_suivant(), "v2");
    EXPECT_FALSE(h.instantane_suivant());  // au plus récent : rien ne bouge
    EXPECT_EQ(h.position(), 2u);
    EXPECT_EQ(h.instantanes(), (std::vector<std::string>{"base", "v1", "v2"}));
}

TEST_F(Historique, RetablirAuBoutGardeLaFusion) {
    h.reinitialiser_historique("base");
    valider("v1", 0ms);
    // Rétablir sans rien à rétablir n'efface pas l'instant du dernier ajout :
    // la validation suivante fusionne encore.
    EXPECT_FALSE(h.instantane_suivant());
    EXPECT_TRUE(h.dernier_ajout());
    valider("v2", 10ms);
    EXPECT_EQ(h.instantanes(), (std::vector<std::string>{"base", "v2"}));
    EXPECT_EQ(h.instantane_precedent(), "base");
    EXPECT_FALSE(h.dernier_ajout());
}

TEST_F(Historique, GlissementACentInstantanes) {
    h.reinitialiser_historique("s0");
    for (int i = 1; i < 100; ++i) {
        valider("s" + std::to_string(i), 1s);
    }
    ASSERT_EQ(h.instantanes().size(), 100u);
    ASSERT_EQ(h.position(), 99u);
    valider("s100", 1s);
    EXPECT_EQ(h.instantanes().size(), 100u);
    EXPECT_EQ(h.position(), 99u);
    EXPECT_EQ(h.instantanes().front(), "s1");
    EXPECT_EQ(h.instantanes().back(), "s100");
    std::optional<std::string> dernier;
    for (int i = 0; i < 99; ++i) {
        dernier = h.instantane_precedent();
        ASSERT_TRUE(dernier);
    }
    EXPECT_EQ(dernier, "s1");
    EXPECT_FALSE(h.instantane_precedent());
}

TEST_F(Historique, ReinitialiserEfface) {
    h.reinitialiser_historique("base");
    valider("v1", 1s);
    h.reinitialiser_historique("autre");
    EXPECT_EQ(h.instantanes(), (std::vector<std::string>{"autre"}));
    EXPECT_EQ(h.position(), 0u);
    EXPECT_FALSE(h.dernier_ajout());
    // La première validation après une remise à zéro ne fusionne jamais avec la base.
    valider("v", 0ms);
    EXPECT_EQ(h.instantanes().size(), 2u);
}
