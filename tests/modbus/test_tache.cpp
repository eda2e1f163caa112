// La tâche de communication de bout en bout, contre l'automate simulé
// (libmodbus) sur 127.0.0.1 : passage par passage avec une horloge qu'on
// avance, puis la vraie boucle sur le runtime.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "modbus/runtime.hpp"
#include "modbus/tache.hpp"
#include "pair/serveur_modbus.hpp"

using namespace sirvane;
using namespace std::chrono;

namespace {

WidgetSupervision composant(std::string nom, TypeAdresse type, std::uint16_t adresse,
                            FormatMot format = FormatMot::EntierNonSigne, TypeWidget sorte = CadreTexte{}) {
    WidgetSupervision w;
    w.nom = std::move(nom);
    w.type_adresse = type;
    w.adresse_mw = adresse;
    w.format = format;
    w.type_widget = std::move(sorte);
    return w;
}

WidgetSupervision voyant_alarme(std::string nom, std::uint16_t bit) {
    VoyantTor v;
    v.alarme = true;
    return composant(std::move(nom), TypeAdresse::BitM, bit, FormatMot::EntierNonSigne, v);
}

Machine systeme(std::string nom, std::uint16_t port, std::vector<WidgetSupervision> widgets) {
    Machine m;
    m.nom = std::move(nom);
    m.ip = "127.0.0.1";
    m.port = port;
    m.unit_id = 1;
    m.widgets = std::move(widgets);
    return m;
}

// Un port de 127.0.0.1 où personne n'écoute : celui d'un serveur arrêté.
std::uint16_t port_ferme() {
    pair::ServeurModbus s;
    return s.port();
}

class Tache : public ::testing::Test {
protected:
    Tache() {
        horloge_ = std::make_shared<HorlogeManuelle>(DateLocale{sys_days{2026y / 3 / 7} + hours(14), hours(1)});
        auto canal = canal_commandes();
        envoi_ = canal.envoi_commandes;
        contexte_.reception_commandes = std::move(canal.reception_commandes);
        contexte_.horloge = horloge_;
        contexte_.etat.watchdog.dernier_changement_watchdog = horloge_->monotone();
    }

    // Un passage, attendu au plus 10 s.
    void passe() {
        auto fin = runtime_.lancer_futur_tache(passe_communication(contexte_));
        ASSERT_EQ(fin.wait_for(seconds(10)), std::future_status::ready) << "passage bloqué";
        fin.get();
    }

    void projet(Projet p) { contexte_.projet_partage->avec([&](Projet& pr) { pr = std::move(p); }); }
    Machine machine(std::size_t i = 0) {
        return contexte_.projet_partage->avec([&](Projet& p) { return p.at(i); });
    }
    EtatCommunication etat() { return contexte_.etat_communication_partage->copie(); }
    JournalAlarmes alarmes() { return contexte_.journal_alarmes_partage->copie(); }
    JournalEchanges echanges() { return contexte_.journal_echanges_partage->copie(); }

    // Les alarmes actives, « clé » par entrée, dans l'ordre du journal.
    std::vector<std::string> alarmes_ouvertes() {
        std::vector<std::string> cles;
        for (const EntreeJournal& e : alarmes().entrees) {
            if (!e.disparue) cles.push_back(e.cle);
        }
        return cles;
    }
    std::string message_ouvert(const std::string& cle) {
        for (const EntreeJournal& e : alarmes().entrees) {
            if (!e.disparue && e.cle == cle) return e.message;
        }
        return "(aucune)";
    }

    std::string cible_texte() { return "127.0.0.1:" + std::to_string(serveur_.port()); }

    pair::ServeurModbus serveur_;
    std::shared_ptr<HorlogeManuelle> horloge_;
    EnvoiCommandes envoi_;
    // Le runtime survit au contexte : la connexion de la tâche se ferme tant
    // que son io_context existe (chaque passage est fini à ce moment-là).
    Runtime runtime_{2};
    ContexteTache contexte_;
};

}  // namespace

TEST_F(Tache, ValeursDecodeesDansLesDeuxOrdresDesMots) {
    serveur_.regler_mot(10, 1);
    serveur_.regler_mot(11, 2);
    serveur_.regler_mot(20, 0xFFFE);
    serveur_.regler_mot(30, 0x0008);
    serveur_.regler_bit(5, true);
    projet({systeme("Four", serveur_.port(),
                    {composant("Compteur", TypeAdresse::MotMW, 10, FormatMot::DoubleNonSigne),
                     composant("Écart", TypeAdresse::MotMW, 20, FormatMot::EntierSigne),
                     composant("Bit 3", TypeAdresse::MotMW, 30, FormatMot::bit(3)),
                     composant("Marche", TypeAdresse::BitM, 5, FormatMot::EntierNonSigne, VoyantTor{}),
                     composant("Absent", TypeAdresse::MotMW, 65535, FormatMot::DoubleSigne)})});
    struct Cas {
        bool poids_fort;
        double compteur;
    };
    for (const Cas& c : {Cas{false, 2 * 65536.0 + 1}, Cas{true, 65536.0 + 2}}) {
        SCOPED_TRACE(c.poids_fort);
        contexte_.projet_partage->avec([&](Projet& p) { p[0].mots_poids_fort_en_premier = c.poids_fort; });
        passe();
        const Machine m = machine();
        EXPECT_EQ(m.widgets[0].valeur_courante, c.compteur);
        EXPECT_EQ(m.widgets[0].valeur_brute, 1);
        EXPECT_EQ(m.widgets[1].valeur_courante, -2.0);
        EXPECT_EQ(m.widgets[1].valeur_brute, 0xFFFE);
        EXPECT_EQ(m.widgets[2].valeur_courante, 1.0);
        EXPECT_EQ(m.widgets[3].valeur_courante, 1.0);
        EXPECT_EQ(m.widgets[3].valeur_brute, 1);
        EXPECT_FALSE(m.widgets[4].valeur_courante.has_value()) << "un 32 bits à 65535 n'est jamais lu";
    }
    const EtatCommunication e = etat();
    EXPECT_EQ(e.etat, EtatLiaison(EtatLiaison::EnLigne));
    EXPECT_EQ(e.cible, (CibleAutomate{"127.0.0.1", serveur_.port(), 1}));
    EXPECT_EQ(e.nb_requetes, 3u) << "mots 10..11, mots 20..30 et bit 5";
    EXPECT_EQ(e.dernier_echange, horloge_->monotone());
    EXPECT_EQ(serveur_.connexions_acceptees(), 1u) << "la connexion sert d'un passage à l'autre";

    // Les tendances sont échantillonnées avec l'heure locale du passage.
    const auto tendances = contexte_.tendances_partagees->copie();
    const auto serie = tendances.find(CleSerie{"Four", 1, "Écart"});
    ASSERT_NE(serie, tendances.end());
    ASSERT_EQ(serie->second.echantillons.size(), 2u);
    EXPECT_DOUBLE_EQ(serie->second.echantillons.back().first, secondes_epoque(horloge_->locale()));
    EXPECT_EQ(serie->second.echantillons.back().second, -2.0);
}

TEST_F(Tache, ChienDeGardeEtIndicateurRun) {
    projet({systeme("Four", serveur_.port(),
                    {composant("WATCHDOG", TypeAdresse::BitM, 0), composant("API RUN", TypeAdresse::BitM, 1),
                     composant("Niveau", TypeAdresse::MotMW, 10), voyant_alarme("Défaut", 2)})});
    serveur_.regler_mot(10, 42);
    serveur_.regler_bit(2, true);

    // Le bit de vie bascule chaque seconde : l'automate tourne, RUN montre 1.
    for (int i = 0; i < 4; ++i) {
        serveur_.regler_bit(0, i % 2 == 0);
        passe();
        horloge_->avancer(seconds(1));
        EXPECT_EQ(etat().etat, EtatLiaison(EtatLiaison::EnLigne)) << i;
    }
    Machine m = machine();
    EXPECT_EQ(m.widgets[1].valeur_courante, 1.0) << "RUN vaut 1 quel que soit son bit";
    EXPECT_EQ(m.widgets[2].valeur_courante, 42.0);
    EXPECT_EQ(alarmes_ouvertes(), std::vector<std::string>{"w:3:voyant"});

    // Figé plus de 1,1 s : automate arrêté, tout à 0, alarme d'arrêt ; les
    // alarmes des composants ne bougent plus (le défaut, disparu, reste ouvert).
    serveur_.regler_bit(2, false);
    horloge_->avancer(milliseconds(200));
    passe();
    EXPECT_EQ(etat().etat, EtatLiaison(EtatLiaison::AutomateArrete));
    m = machine();
    for (const WidgetSupervision& w : m.widgets) {
        EXPECT_EQ(w.valeur_courante, 0.0) << w.nom;
        EXPECT_EQ(w.valeur_brute, 0) << w.nom;
    }
    EXPECT_EQ(alarmes_ouvertes(), (std::vector<std::string>{"w:3:voyant", "comm:arret"}));
    EXPECT_EQ(message_ouvert("comm:arret"), "Automate à l'arrêt (watchdog figé)");

    // Il repart : l'alarme d'arrêt se ferme et les composants reprennent la main.
    serveur_.regler_bit(0, true);
    passe();
    EXPECT_EQ(etat().etat, EtatLiaison(EtatLiaison::EnLigne));
    EXPECT_TRUE(alarmes_ouvertes().empty());
    EXPECT_EQ(machine().widgets[2].valeur_courante, 42.0);
}

TEST_F(Tache, AlarmesDesComposantsLeveesGardeesFiniesPuisReposees) {
    projet({systeme("Four", serveur_.port(), {voyant_alarme("Défaut", 4)})});
    serveur_.regler_bit(4, true);
    passe();
    passe();
    serveur_.regler_bit(4, false);
    passe();
    serveur_.regler_bit(4, true);
    passe();
    const JournalAlarmes j = alarmes();
    ASSERT_EQ(j.entrees.size(), 2u);
    EXPECT_EQ(j.entrees[0].message, "Défaut : actif");
    EXPECT_TRUE(j.entrees[0].disparue.has_value());
    EXPECT_FALSE(j.entrees[1].disparue.has_value());
    EXPECT_EQ(j.entrees[1].systeme, "Four");
}

// La tâche garde son plan, ses séries et ses textes d'alarme d'un passage à
// l'autre : toute modification des composants (ou le vidage des courbes)
// entre deux passages compte dès le passage suivant.
TEST_F(Tache, ModificationsEntreDeuxPassagesCompteesAuPassageSuivant) {
    CadreTexte chaud;
    chaud.alarme_haute = 50.0;
    projet({systeme("Four", serveur_.port(),
                    {composant("Niveau", TypeAdresse::MotMW, 10), composant("Temp", TypeAdresse::MotMW, 18,
                                                                            FormatMot::EntierNonSigne, chaud)})});
    serveur_.regler_mot(10, 1);
    serveur_.regler_mot(11, 2);
    serveur_.regler_mot(40, 4);
    serveur_.regler_mot(18, 60);
    serveur_.regler_bit(3, true);
    passe();
    EXPECT_EQ(etat().nb_requetes, 1u);
    EXPECT_EQ(message_ouvert("w:1:haute"), "Temp : alarme haute (60 ≥ 50)");

    const auto modifier = [&](auto&& changement) {
        contexte_.projet_partage->avec([&](Projet& p) { changement(p[0].widgets); });
        passe();
        return machine();
    };
    // Adresse, format, nom, genre d'adresse, ajout puis retrait.
    EXPECT_EQ(modifier([](auto& w) { w[0].adresse_mw = 40; }).widgets[0].valeur_courante, 4.0);
    EXPECT_EQ(modifier([](auto& w) { w[0].adresse_mw = 10; w[0].format = FormatMot::DoubleNonSigne; })
                  .widgets[0].valeur_courante,
              2 * 65536.0 + 1);
    EXPECT_EQ(modifier([](auto& w) { w[0].nom = "API RUN"; }).widgets[0].valeur_courante, 1.0);
    EXPECT_EQ(modifier([](auto& w) { w[0].type_adresse = TypeAdresse::BitM; w[0].adresse_mw = 3; w[0].nom = "Bit"; })
                  .widgets[0].valeur_courante,
              1.0);
    EXPECT_EQ(etat().nb_requetes, 2u);
    EXPECT_EQ(modifier([](auto& w) { w.push_back(composant("Nouveau", TypeAdresse::MotMW, 11)); })
                  .widgets[2].valeur_courante,
              2.0);
    EXPECT_EQ(modifier([](auto& w) { w.pop_back(); }).widgets.size(), 2u);
    BoutonCapteur poussoir;
    poussoir.comportement = Comportement::Monostable;
    modifier([&](auto& w) { w[0].type_widget = poussoir; });
    EXPECT_EQ(etat().nb_requetes, 1u) << "un bouton monostable n'est plus lu";

    // Les courbes vidées puis un composant renommé : de nouvelles séries.
    contexte_.tendances_partagees->avec([](HistoriqueTendances& h) { vider_tendances(h); });
    passe();
    modifier([](auto& w) { w[1].nom = "Température"; });
    const auto tendances = contexte_.tendances_partagees->copie();
    EXPECT_EQ(tendances.size(), 2u);
    ASSERT_EQ(tendances.count(CleSerie{"Four", 1, "Temp"}), 1u);
    EXPECT_EQ(tendances.at(CleSerie{"Four", 1, "Temp"}).echantillons.size(), 1u);
    EXPECT_EQ(tendances.at(CleSerie{"Four", 1, "Température"}).echantillons.size(), 1u);

    // L'alarme renommée repart sous son nouveau texte ; une valeur qui change
    // pendant l'alarme garde le premier texte, la suivante prend la nouvelle.
    serveur_.regler_mot(18, 70);
    passe();
    EXPECT_EQ(message_ouvert("w:1:haute"), "Temp : alarme haute (60 ≥ 50)");
    serveur_.regler_mot(18, 10);
    passe();
    serveur_.regler_mot(18, 80);
    passe();
    EXPECT_EQ(message_ouvert("w:1:haute"), "Température : alarme haute (80 ≥ 50)");
}

TEST_F(Tache, RefusPuisReprise) {
    projet({systeme("Four", serveur_.port(),
                    {composant("A", TypeAdresse::MotMW, 100), composant("B", TypeAdresse::MotMW, 102)})});
    passe();
    const EtatCommunication avant = etat();
    serveur_.refuser(3, 100, 3, 2);
    horloge_->avancer(milliseconds(150));
    passe();
    const std::string texte = "lecture %MW100..102 refusée : adresse hors limites (code 2)";
    EtatCommunication e = etat();
    EXPECT_EQ(e.etat, EtatLiaison::refus(texte));
    EXPECT_EQ(e.dernier_echange, avant.dernier_echange);
    EXPECT_EQ(e.nb_requetes, avant.nb_requetes);
    EXPECT_EQ(message_ouvert("comm:refus"), "Requête refusée : " + texte);

    // La connexion reste et la passe suivante réessaie sans attendre 2 s.
    serveur_.ne_plus_refuser();
    horloge_->avancer(milliseconds(150));
    passe();
    EXPECT_EQ(etat().etat, EtatLiaison(EtatLiaison::EnLigne));
    EXPECT_EQ(serveur_.connexions_acceptees(), 1u);
    EXPECT_TRUE(alarmes_ouvertes().empty());
}

TEST_F(Tache, LiaisonPerdueEtReconnexionApres2s) {
    projet({systeme("Four", serveur_.port(), {composant("A", TypeAdresse::MotMW, 7)})});
    passe();
    ASSERT_EQ(etat().etat, EtatLiaison(EtatLiaison::EnLigne));

    serveur_.fermer_a_la_prochaine_requete();
    passe();
    const EtatCommunication e = etat();
    ASSERT_EQ(e.etat.variante, EtatLiaison::Erreur);
    EXPECT_EQ(e.etat.texte.rfind("liaison perdue (lecture %MW7) : ", 0), 0u) << e.etat.texte;
    EXPECT_EQ(message_ouvert("comm:liaison"), "Communication perdue : " + e.etat.texte);
    const EchangeModbus dernier = echanges().echanges.back();
    EXPECT_EQ(dernier.sens, SensEchange::Connexion);
    EXPECT_EQ(dernier.valeurs, "Connexion fermée : " + e.etat.texte);
    EXPECT_EQ(dernier.resultat, ResultatEchange::erreur("Connexion fermée : " + e.etat.texte));

    // Pas de nouvelle tentative avant 2 s ; à 2 s tout juste, elle part.
    horloge_->avancer(milliseconds(1999));
    passe();
    EXPECT_EQ(serveur_.connexions_acceptees(), 1u);
    EXPECT_EQ(etat().etat.variante, EtatLiaison::Erreur) << "pas d'état Connexion en se reconnectant";
    horloge_->avancer(milliseconds(1));
    passe();
    EXPECT_EQ(serveur_.connexions_acceptees(), 2u);
    EXPECT_EQ(etat().etat, EtatLiaison(EtatLiaison::EnLigne));
    EXPECT_TRUE(alarmes_ouvertes().empty());
}

TEST_F(Tache, AutomateMuetEtConnexionImpossible) {
    projet({systeme("Four", serveur_.port(), {composant("A", TypeAdresse::MotMW, 7), composant("B", TypeAdresse::BitM, 1)})});
    passe();
    serveur_.retarder_reponses(milliseconds(800));
    passe();
    EXPECT_EQ(etat().etat, EtatLiaison::erreur("pas de réponse (lecture %MW7)"));

    const std::uint16_t port = port_ferme();
    contexte_.projet_partage->avec([&](Projet& p) { p[0].port = port; });
    passe();
    const EtatCommunication e = etat();
    ASSERT_EQ(e.etat.variante, EtatLiaison::Erreur);
    const std::string attendu = "connexion à 127.0.0.1:" + std::to_string(port) + " impossible : ";
    EXPECT_EQ(e.etat.texte.rfind(attendu, 0), 0u) << e.etat.texte;
    // L'alarme de liaison déjà ouverte garde son premier message.
    EXPECT_EQ(message_ouvert("comm:liaison"), "Communication perdue : pas de réponse (lecture %MW7)");
    const std::size_t tentatives = echanges().total_echanges;
    horloge_->avancer(milliseconds(1500));
    passe();
    EXPECT_EQ(echanges().total_echanges, tentatives) << "attente de 2 s après un échec de connexion";
}

TEST_F(Tache, ChangementDeSystemePendantUneLecture) {
    pair::ServeurModbus autre;
    serveur_.regler_mot(3, 111);
    autre.regler_mot(3, 222);
    projet({systeme("Four", serveur_.port(), {composant("Mesure", TypeAdresse::MotMW, 3)}),
            systeme("Presse", autre.port(), {composant("Mesure", TypeAdresse::MotMW, 3)})});
    serveur_.retarder_reponses(milliseconds(300));
    auto fin = runtime_.lancer_futur(passe_communication(contexte_));
    // Pendant la lecture, l'interface retire le premier système : l'indice 0
    // désigne désormais la presse, qui ne doit pas recevoir les valeurs du four.
    const auto limite = steady_clock::now() + seconds(5);
    while (serveur_.requetes_recues() == 0 && steady_clock::now() < limite) {
        std::this_thread::sleep_for(milliseconds(2));
    }
    ASSERT_EQ(serveur_.requetes_recues(), 1u);
    contexte_.projet_partage->avec([](Projet& p) { p.erase(p.begin()); });
    ASSERT_EQ(fin.wait_for(seconds(10)), std::future_status::ready);
    fin.get();
    EXPECT_FALSE(machine().widgets[0].valeur_courante.has_value());
    EXPECT_TRUE(contexte_.tendances_partagees->copie().empty());

    // La passe suivante suit la presse et s'y connecte aussitôt.
    passe();
    EXPECT_EQ(machine().widgets[0].valeur_courante, 222.0);
    EXPECT_EQ(etat().cible, (CibleAutomate{"127.0.0.1", autre.port(), 1}));
    EXPECT_EQ(autre.connexions_acceptees(), 1u);
}

TEST_F(Tache, RienALireEtChangementDeCible) {
    BoutonCapteur poussoir;
    poussoir.comportement = Comportement::Monostable;
    projet({systeme("Four", serveur_.port(), {composant("A", TypeAdresse::MotMW, 7)}),
            systeme("Pupitre", serveur_.port() + 1, {composant("Poussoir", TypeAdresse::BitM, 0, {}, poussoir)})});
    contexte_.journal_alarmes_partage->avec([&](JournalAlarmes& j) {
        fusionner_alarmes(j, "Pupitre", "comm:", {{"comm:liaison", "x"}}, horloge_->locale());
    });
    passe();
    contexte_.etat_communication_partage->avec(
        [&](EtatCommunication& e) { noter_echec_ecriture(e, horloge_->monotone(), "récent"); });

    // Le pupitre n'a qu'un bouton monostable : Inactif, ses alarmes de
    // communication fermées ; le changement de cible efface l'erreur
    // d'écriture et le dernier échange.
    *contexte_.systeme_courant_partage->verrouiller() = 1;
    passe();
    const EtatCommunication e = etat();
    EXPECT_EQ(e.etat, EtatLiaison(EtatLiaison::Inactif));
    EXPECT_EQ(e.cible, (CibleAutomate{"127.0.0.1", static_cast<std::uint16_t>(serveur_.port() + 1), 1}));
    EXPECT_FALSE(e.erreur_ecriture.has_value());
    EXPECT_FALSE(e.dernier_echange.has_value());
    EXPECT_TRUE(alarmes_ouvertes().empty());

    // Plus de système : Inactif sans cible.
    projet({});
    passe();
    EXPECT_EQ(etat().etat, EtatLiaison(EtatLiaison::Inactif));
    EXPECT_FALSE(etat().cible.has_value());
}

TEST_F(Tache, EcrituresDuSystemeInterrogeEtDUnAutre) {
    pair::ServeurModbus autre;
    projet({systeme("Four", serveur_.port(), {composant("A", TypeAdresse::MotMW, 7)})});
    passe();
    const std::uint16_t port = serveur_.port();
    envoi_.envoyer(CommandeEcriture{"127.0.0.1", port, 1, 3, 5, TypeAdresse::BitM});
    envoi_.envoyer(CommandeEcriture{" 127.0.0.1 ", port, 1, 8, 1234, TypeAdresse::MotMW});
    envoi_.envoyer(CommandeEcriture{"127.0.0.1", autre.port(), 1, 9, 77, TypeAdresse::MotMW});
    const std::size_t avant = echanges().total_echanges;
    passe();
    EXPECT_TRUE(serveur_.bit(3));
    EXPECT_EQ(serveur_.mot(8), 1234);
    EXPECT_EQ(autre.mot(9), 77);
    EXPECT_EQ(serveur_.connexions_acceptees(), 1u) << "le système interrogé garde sa connexion";
    EXPECT_FALSE(etat().erreur_ecriture.has_value());

    // Journal : deux écritures au four, puis connexion et écriture à l'autre,
    // puis la lecture de la passe.
    const JournalEchanges j = echanges();
    ASSERT_EQ(j.total_echanges, avant + 5);
    const auto& e = j.echanges;
    const std::size_t n = e.size();
    EXPECT_EQ(e[n - 5].sens, SensEchange::Ecriture);
    EXPECT_EQ(e[n - 5].valeurs, "1");
    EXPECT_EQ(e[n - 4].automate, cible_texte());
    EXPECT_EQ(e[n - 3].sens, SensEchange::Connexion);
    EXPECT_EQ(e[n - 3].automate, "127.0.0.1:" + std::to_string(autre.port()));
    EXPECT_EQ(e[n - 2].sens, SensEchange::Ecriture);
    EXPECT_EQ(e[n - 1].sens, SensEchange::Lecture);
}

TEST_F(Tache, EcrituresSansProjetEtEchecs) {
    pair::ServeurModbus autre;
    envoi_.envoyer(CommandeEcriture{"127.0.0.1", autre.port(), 1, 4, 9, TypeAdresse::MotMW});
    passe();
    EXPECT_EQ(autre.mot(4), 9) << "sans projet, la commande part sur sa propre connexion";

    // Vers un autre système injoignable : l'erreur d'écriture porte le texte de
    // la connexion, l'état de la liaison ne bouge pas.
    projet({systeme("Four", serveur_.port(), {composant("A", TypeAdresse::MotMW, 7)})});
    passe();
    const std::uint16_t ferme = port_ferme();
    envoi_.envoyer(CommandeEcriture{"127.0.0.1", ferme, 1, 4, 9, TypeAdresse::MotMW});
    horloge_->avancer(seconds(1));
    passe();
    EtatCommunication e = etat();
    EXPECT_EQ(e.etat, EtatLiaison(EtatLiaison::EnLigne));
    ASSERT_TRUE(e.erreur_ecriture.has_value());
    EXPECT_EQ(e.erreur_ecriture->first, horloge_->monotone());
    EXPECT_EQ(e.erreur_ecriture->second.rfind("connexion à 127.0.0.1:" + std::to_string(ferme) + " impossible : ", 0),
              0u);

    // Écriture refusée au système interrogé : la connexion reste.
    serveur_.refuser(6, 8, 1, 2);
    envoi_.envoyer(CommandeEcriture{"127.0.0.1", serveur_.port(), 1, 8, 1, TypeAdresse::MotMW});
    passe();
    EXPECT_EQ(etat().erreur_ecriture->second, "écriture %MW8 refusée : adresse hors limites (code 2)");
    EXPECT_EQ(serveur_.connexions_acceptees(), 1u);
    EXPECT_EQ(etat().etat, EtatLiaison(EtatLiaison::EnLigne));

    // Écriture sans réponse : le client tombe, la passe suivante se reconnecte
    // aussitôt (l'attente de 2 s ne change pas).
    serveur_.ne_plus_refuser();
    serveur_.retarder_reponses(milliseconds(800));
    envoi_.envoyer(CommandeEcriture{"127.0.0.1", serveur_.port(), 1, 8, 1, TypeAdresse::MotMW});
    passe();
    EXPECT_EQ(etat().erreur_ecriture->second, "pas de réponse (écriture %MW8)");
    EXPECT_EQ(serveur_.connexions_acceptees(), 2u);
}

TEST_F(Tache, EcritureAuSystemeInterrogeEnAttenteDe2s) {
    projet({systeme("Four", serveur_.port(), {composant("A", TypeAdresse::MotMW, 7)})});
    passe();
    serveur_.fermer_a_la_prochaine_requete();
    passe();
    ASSERT_EQ(etat().etat.variante, EtatLiaison::Erreur);
    // La lecture attend 2 s, mais une écriture se connecte tout de suite et
    // sa connexion sert aussi aux lectures suivantes.
    envoi_.envoyer(CommandeEcriture{"127.0.0.1", serveur_.port(), 1, 2, 1, TypeAdresse::BitM});
    passe();
    EXPECT_TRUE(serveur_.bit(2));
    EXPECT_EQ(serveur_.connexions_acceptees(), 2u);
    EXPECT_EQ(etat().etat, EtatLiaison(EtatLiaison::EnLigne));
}

TEST_F(Tache, CommandeInoperante) {
    projet({systeme("Four", serveur_.port(), {composant("A", TypeAdresse::MotMW, 7)})});
    contexte_.pannes_partagees->avec([&](PannesSimulees& p) {
        definir_panne(p, cible_texte(), TypeAdresse::BitM, 5, CommandeInoperante{});
    });
    passe();
    const std::size_t avant = echanges().total_echanges;
    envoi_.envoyer(CommandeEcriture{"127.0.0.1", serveur_.port(), 1, 5, 1, TypeAdresse::BitM});
    envoi_.envoyer(CommandeEcriture{"127.0.0.1", serveur_.port(), 1, 5, 321, TypeAdresse::MotMW});
    passe();
    EXPECT_FALSE(serveur_.bit(5)) << "commande perdue sans un mot";
    EXPECT_EQ(serveur_.mot(5), 321) << "le mot %MW5 n'est pas touché par la panne de %M5";
    EXPECT_EQ(echanges().total_echanges, avant + 2) << "l'écriture du mot et la lecture";
    EXPECT_FALSE(etat().erreur_ecriture.has_value());
}

TEST_F(Tache, CommunicationCoupee) {
    projet({systeme("Four", serveur_.port(), {composant("A", TypeAdresse::MotMW, 7)})});
    passe();
    const std::string cle = cible_texte();
    contexte_.pannes_partagees->avec([&](PannesSimulees& p) { basculer_coupure(p, cle, true); });
    envoi_.envoyer(CommandeEcriture{"127.0.0.1", serveur_.port(), 1, 1, 1, TypeAdresse::BitM});
    const std::size_t avant = echanges().total_echanges;
    passe();
    const std::string texte = "pas de réponse de " + cle;
    EXPECT_EQ(etat().etat, EtatLiaison::erreur(texte));
    EXPECT_EQ(etat().erreur_ecriture->second, texte);
    EXPECT_FALSE(serveur_.bit(1)) << "aucune requête pendant la coupure";
    EXPECT_EQ(message_ouvert("comm:liaison"), "Communication perdue : " + texte);
    EXPECT_EQ(echanges().total_echanges, avant + 1);
    EXPECT_EQ(echanges().echanges.back().resultat, ResultatEchange::erreur(texte));
    EXPECT_TRUE(serveur_.attendre_traitees(1, seconds(1)));

    // Signalée de nouveau toutes les 2 s seulement.
    horloge_->avancer(milliseconds(1900));
    passe();
    EXPECT_EQ(echanges().total_echanges, avant + 1);
    horloge_->avancer(milliseconds(100));
    passe();
    EXPECT_EQ(echanges().total_echanges, avant + 2);

    // Levée : la première tentative vient 2 s après le dernier signalement.
    contexte_.pannes_partagees->avec([&](PannesSimulees& p) { basculer_coupure(p, cle, false); });
    horloge_->avancer(milliseconds(1000));
    passe();
    EXPECT_EQ(serveur_.connexions_acceptees(), 1u);
    horloge_->avancer(milliseconds(1000));
    passe();
    EXPECT_EQ(serveur_.connexions_acceptees(), 2u);
    EXPECT_EQ(etat().etat, EtatLiaison(EtatLiaison::EnLigne));
}


// L'automate n'a jamais cessé de tourner pendant la coupure (ni pendant une
// écriture qui rouvre la liaison) : revoir au retour le même état du bit de
// vie qu'avant n'est pas un arrêt, le chien de garde repart à chaque connexion.
TEST_F(Tache, ToutRetablirApresUneCoupureNeSignalePasDArret) {
    projet({systeme("Four", serveur_.port(), {composant("WATCHDOG", TypeAdresse::BitM, 0)})});
    serveur_.regler_bit(0, true);
    passe();
    ASSERT_EQ(etat().etat, EtatLiaison(EtatLiaison::EnLigne));

    const std::string cle = cible_texte();
    contexte_.pannes_partagees->avec([&](PannesSimulees& p) { basculer_coupure(p, cle, true); });
    for (int i = 0; i < 4; ++i) {
        passe();
        horloge_->avancer(seconds(1));
    }
    // « 🔧 Tout rétablir » ; le bit de vie a basculé un nombre pair de fois.
    contexte_.pannes_partagees->avec([&](PannesSimulees& p) { retablir_tout(p, cle); });
    horloge_->avancer(seconds(2));
    passe();
    EXPECT_EQ(serveur_.connexions_acceptees(), 2u);
    EXPECT_EQ(etat().etat, EtatLiaison(EtatLiaison::EnLigne));
    for (int i = 0; i < 3; ++i) {
        serveur_.regler_bit(0, i % 2 == 0);
        horloge_->avancer(milliseconds(500));
        passe();
        EXPECT_EQ(etat().etat, EtatLiaison(EtatLiaison::EnLigne)) << i;
    }

    // La liaison perdue puis rouverte par une écriture, 3 s plus tard.
    serveur_.fermer_liaisons();
    horloge_->avancer(milliseconds(200));
    passe();
    ASSERT_EQ(etat().etat.variante, EtatLiaison::Erreur);
    horloge_->avancer(seconds(3));
    envoi_.envoyer(CommandeEcriture{"127.0.0.1", serveur_.port(), 1, 5, 1, TypeAdresse::BitM});
    passe();
    EXPECT_EQ(serveur_.connexions_acceptees(), 3u);
    EXPECT_EQ(etat().etat, EtatLiaison(EtatLiaison::EnLigne));

    for (const EntreeJournal& e : alarmes().entrees) {
        EXPECT_NE(e.cle, "comm:arret") << "arrêt signalé à tort, apparu après la coupure";
    }
}


// La vraie boucle : des passages toutes les 150 ms sur le runtime, avec
// l'horloge du système ; détruire le runtime pendant une lecture en attente
// rend la main tout de suite.
TEST(TacheBoucle, SuitLeSystemeEtSAbandonneALArret) {
    pair::ServeurModbus serveur;
    serveur.regler_mot(12, 345);
    auto projet = partager<Projet>(Projet{systeme("Four", serveur.port(), {composant("Mesure", TypeAdresse::MotMW, 12)})});
    auto etat = partager<EtatCommunication>();
    auto echanges = partager<JournalEchanges>();
    auto canal = canal_commandes();
    auto runtime = std::make_unique<Runtime>(2);
    runtime->lancer_tache(tache_communication(
        ObjetsPartages{.projet_partage = projet, .etat_communication_partage = etat, .journal_echanges_partage = echanges},
        std::move(canal.reception_commandes)));

    // Chaque attente guette son évènement, avec une limite large : une machine
    // chargée ralentit l'essai sans le faire échouer.
    constexpr auto limite = seconds(30);
    auto attendre = [&](auto condition) {
        const auto fin = steady_clock::now() + limite;
        while (!condition() && steady_clock::now() < fin) {
            std::this_thread::sleep_for(milliseconds(10));
        }
        return condition();
    };
    ASSERT_TRUE(attendre([&] { return etat->copie().etat == EtatLiaison(EtatLiaison::EnLigne); }));
    EXPECT_EQ(projet->copie()[0].widgets[0].valeur_courante, 345.0);

    // Une commande envoyée par l'interface part au passage suivant.
    canal.envoi_commandes.envoyer(CommandeEcriture{"127.0.0.1", serveur.port(), 1, 12, 678, TypeAdresse::MotMW});
    ASSERT_TRUE(attendre([&] { return projet->copie()[0].widgets[0].valeur_courante == 678.0; }));

    // Les passages continuent, et jamais à moins de 150 ms l'un de l'autre :
    // l'écart se lit sur les heures des lectures consignées par la tâche
    // elle-même (fin de chaque échange), pas sur le temps de l'essai. Une
    // lecture par passage ; entre deux fins de lecture, il y a au moins la
    // pause et la lecture suivante. Quelques ms de marge pour l'horloge locale.
    const std::size_t traitees = serveur.reponses_envoyees();
    ASSERT_TRUE(serveur.attendre_traitees(traitees + 6, duration_cast<milliseconds>(limite)));
    std::vector<DateLocale> lectures;
    for (const EchangeModbus& e : echanges->copie().echanges) {
        if (e.sens == SensEchange::Lecture) lectures.push_back(e.heure);
    }
    ASSERT_GE(lectures.size(), 6u);
    for (std::size_t i = 1; i < lectures.size(); ++i) {
        EXPECT_GE(lectures[i].instant - lectures[i - 1].instant, milliseconds(145)) << "lecture " << i;
    }

    // Lecture en attente d'une réponse qui ne viendrait qu'après 60 s :
    // l'arrêt du runtime ne l'attend pas.
    serveur.retarder_reponses(milliseconds(60000), 100);
    const std::size_t recues = serveur.requetes_recues();
    ASSERT_TRUE(attendre([&] { return serveur.requetes_recues() > recues; }));
    auto arret = std::async(std::launch::async, [&] { runtime.reset(); });
    EXPECT_EQ(arret.wait_for(limite), std::future_status::ready) << "l'arrêt attend la réponse en retard";
    arret.get();
    canal.envoi_commandes.envoyer(CommandeEcriture{});  // la tâche partie, la commande se perd
}

// Ce que la tâche relève quand les systèmes du projet changent entre deux
// passages : un nom que plus rien ne porte, renommé ou disparu.
TEST(TacheNoms, NomsDisparusEntreDeuxInstantanes) {
    const auto sys = [](std::string nom, std::string ip = "10.0.0.1", std::uint16_t port = 502) {
        Machine m;
        m.nom = std::move(nom);
        m.ip = std::move(ip);
        m.port = port;
        return m;
    };
    struct Cas {
        const char* nom;
        Projet avant;
        Projet apres;
        std::vector<NomDisparu> attendus;
    };
    const Cas cas[] = {
        {"rien de changé", {sys("A"), sys("B")}, {sys("A"), sys("B")}, {}},
        {"renommé au même rang, même cible", {sys("A"), sys("B")}, {sys("A"), sys("B 2")}, {{"B", "B 2"}}},
        {"renommé et changé de cible : traité comme disparu", {sys("A")}, {sys("C", "10.0.0.9")}, {{"A", std::nullopt}}},
        {"supprimé", {sys("A"), sys("B")}, {sys("B")}, {{"A", std::nullopt}}},
        {"un système ajouté ou une cible changée n'efface aucun nom",
         {sys("A")}, {sys("A", "10.0.0.2"), sys("Nouveau Système 2")}, {}},
        {"deux systèmes du même nom : le nom reste porté par l'autre",
         {sys("A"), sys("A", "10.0.0.2")}, {sys("A"), sys("Z", "10.0.0.2")}, {}},
        {"projet vidé", {sys("A"), sys("A", "10.0.0.2")}, {}, {{"A", std::nullopt}}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        std::vector<SystemeVu> vus;
        EXPECT_TRUE(suivre_noms(vus, c.avant).empty());
        EXPECT_EQ(suivre_noms(vus, c.apres), c.attendus);
        EXPECT_TRUE(suivre_noms(vus, c.apres).empty()) << "un changement n'est relevé qu'une fois";
    }
}

// Renommer un système injoignable pendant qu'on tape son nom : une seule
// alarme de communication active, sous le dernier nom, avec son heure
// d'apparition ; puis le système supprimé, plus aucune alarme active.
TEST_F(Tache, RenommerUnSystemeInjoignableNeLaissePasDAlarmeOrpheline) {
    projet({systeme("Nouveau Système 2", port_ferme(), {composant("Mesure", TypeAdresse::MotMW, 3)})});
    passe();
    ASSERT_EQ(alarmes_ouvertes(), std::vector<std::string>{"comm:liaison"});
    const DateLocale apparue = alarmes().entrees.front().apparue;
    for (const char* nom : {"Poste", "Poste 2", "Poste 2 — électrovanne"}) {
        contexte_.projet_partage->avec([&](Projet& p) { p[0].nom = nom; });
        horloge_->avancer(milliseconds(2100));  // une nouvelle tentative de connexion
        passe();
        SCOPED_TRACE(nom);
        const JournalAlarmes j = alarmes();
        EXPECT_EQ(compter_actives(j), 1u);
        EXPECT_EQ(j.entrees.size(), 1u);
        EXPECT_EQ(j.entrees.front().systeme, nom);
        EXPECT_EQ(j.entrees.front().apparue, apparue);
    }
    contexte_.projet_partage->avec([](Projet& p) { p.clear(); });
    passe();
    EXPECT_EQ(compter_actives(alarmes()), 0u);
    EXPECT_EQ(alarmes().entrees.front().systeme, "Poste 2 — électrovanne");
}

// Le nom change pendant une lecture qui échoue : l'alarme levée sous l'ancien
// nom (celui de l'instantané) passe au nouveau dès le passage suivant.
TEST_F(Tache, RenommeAuMilieuDUnPassage) {
    projet({systeme("Four", serveur_.port(), {composant("Mesure", TypeAdresse::MotMW, 3)})});
    serveur_.retarder_reponses(milliseconds(1500), 1);  // au-delà des 500 ms d'une requête
    auto fin = runtime_.lancer_futur(passe_communication(contexte_));
    const auto limite = steady_clock::now() + seconds(30);
    while (serveur_.requetes_recues() == 0 && steady_clock::now() < limite) {
        std::this_thread::sleep_for(milliseconds(2));
    }
    ASSERT_EQ(serveur_.requetes_recues(), 1u);
    contexte_.projet_partage->avec([](Projet& p) { p[0].nom = "Four 2"; });
    ASSERT_EQ(fin.wait_for(seconds(30)), std::future_status::ready);
    fin.get();
    ASSERT_EQ(alarmes_ouvertes(), std::vector<std::string>{"comm:liaison"});
    EXPECT_EQ(alarmes().entrees.front().systeme, "Four");

    passe();
    const JournalAlarmes j = alarmes();
    ASSERT_EQ(j.entrees.size(), 1u);
    EXPECT_EQ(j.entrees.front().systeme, "Four 2");
    EXPECT_FALSE(j.entrees.front().disparue);
}

TEST_F(Tache, DeuxSystemesDeMemeCibleGardentConnexionEtChienDeGarde) {
    projet({systeme("Four", serveur_.port(), {composant("WATCHDOG", TypeAdresse::BitM, 0)}),
            systeme("Four bis", serveur_.port(), {composant("WATCHDOG", TypeAdresse::BitM, 0)})});
    serveur_.regler_bit(0, true);
    passe();
    horloge_->avancer(milliseconds(1200));
    *contexte_.systeme_courant_partage->verrouiller() = 1;
    passe();
    // Même ip, port et unité : pas de changement de cible, donc ni nouvelle
    // connexion ni chien de garde remis à zéro (le bit figé se voit aussitôt).
    EXPECT_EQ(serveur_.connexions_acceptees(), 1u);
    EXPECT_EQ(etat().etat, EtatLiaison(EtatLiaison::AutomateArrete));
    EXPECT_EQ(message_ouvert("comm:arret"), "Automate à l'arrêt (watchdog figé)");
}

TEST_F(Tache, LesPannesPassentAvantLeReste) {
    serveur_.regler_mot(10, 5);
    serveur_.regler_bit(2, true);
    CadreTexte c;
    c.alarme_haute = 1000.0;
    projet({systeme("Four", serveur_.port(),
                    {composant("Pression", TypeAdresse::MotMW, 10, FormatMot::EntierNonSigne, c),
                     voyant_alarme("Défaut", 2)})});
    contexte_.pannes_partagees->avec([&](PannesSimulees& p) {
        definir_panne(p, cible_texte(), TypeAdresse::MotMW, 10, ValeurForcee{1234});
        definir_panne(p, cible_texte(), TypeAdresse::BitM, 2, BitInverse{});
    });
    passe();
    // La valeur forcée et le bit inversé sont ce que voient les composants,
    // les alarmes et les tendances.
    const Machine m = machine();
    EXPECT_EQ(m.widgets[0].valeur_courante, 1234.0);
    EXPECT_EQ(m.widgets[1].valeur_brute, 0);
    EXPECT_EQ(alarmes_ouvertes(), std::vector<std::string>{"w:0:haute"});
    EXPECT_EQ(contexte_.tendances_partagees->copie().at(CleSerie{"Four", 0, "Pression"}).echantillons.back().second,
              1234.0);
}
