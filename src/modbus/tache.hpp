// La tâche de communication : elle suit le système choisi dans l'interface,
// exécute les commandes d'écriture, lit les plages prévues, décide si
// l'automate tourne et écrit les valeurs vivantes des composants, les
// tendances, les alarmes et l'état de la communication.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>

#include "es/valeurs.hpp"
#include "modbus/cible.hpp"
#include "modbus/client_tcp.hpp"
#include "modbus/commandes.hpp"
#include "modbus/connexion.hpp"
#include "modbus/etat.hpp"
#include "modbus/journal_alarmes.hpp"
#include "modbus/journal_echanges.hpp"
#include "modbus/objets_partages.hpp"
#include "modbus/pannes.hpp"
#include "modbus/planification.hpp"
#include "modbus/tendances.hpp"
#include "modele/horloge.hpp"
#include "modele/modele.hpp"
#include "modele/partage.hpp"

namespace sirvane {

// Les bits reçus pendant un passage : numéro de %M → valeur.
using TableBitsLus = TableAdresses<bool>;

// Délais de la tâche.
inline constexpr std::chrono::milliseconds pause_entre_passes{150};
inline constexpr std::chrono::seconds attente_reconnexion{2};
inline constexpr std::chrono::milliseconds delai_watchdog{1100};

// Ce que la règle du chien de garde garde d'un passage au suivant.
struct SuiviWatchdog {
    std::optional<std::uint8_t> valeur_watchdog;  // 0 ou 1, dernier état vu
    Monotone dernier_changement_watchdog{};
};

// La valeur d'un descripteur d'après les valeurs lues du passage.
std::optional<double> valeur_lue(const DescripteurLecture& descripteur, const TableMots& mots_lus,
                                 const TableBitsLus& bits_lus, bool mots_poids_fort_en_premier);

// Règle du chien de garde : met à jour le suivi et dit si l'automate tourne.
bool automate_en_marche(SuiviWatchdog& suivi, const std::vector<DescripteurLecture>& descripteurs,
                        const TableMots& mots_lus, const TableBitsLus& bits_lus, bool mots_poids_fort_en_premier,
                        Monotone maintenant);

// Écrit valeur_courante et valeur_brute des composants lus de la machine.
void ecrire_valeurs_vivantes(Machine& machine, const std::vector<DescripteurLecture>& descripteurs,
                             const TableMots& mots_lus, const TableBitsLus& bits_lus, bool mots_poids_fort_en_premier,
                             bool en_marche);

// Alarme de communication : une sorte ("liaison", "refus" ou "arret") et un message.
using AlarmeCommunication = std::pair<std::string, std::string>;

// Pose ou lève l'alarme de communication du système nommé nom (rien : toutes levées).
void signaler_alarme_comm(const PartagePtr<JournalAlarmes>& journal_alarmes, const std::string& nom,
                          const std::optional<AlarmeCommunication>& alarme,
                          const Horloge& horloge = *horloge_systeme());

// Un système du projet tel qu'un passage l'a vu : son nom et sa cible, telle
// qu'écrite dans le projet.
struct SystemeVu {
    std::string nom;
    std::string ip;
    std::uint16_t port = 0;
    std::uint8_t unit_id = 0;
};

// Un nom de système que plus aucun système ne porte depuis le passage
// précédent. `nouveau` : le système au même rang, avec la même cible, porte ce
// nouveau nom (il a été renommé) ; sinon le système a disparu (supprimé, ou
// projet remplacé).
struct NomDisparu {
    std::string ancien;
    std::optional<std::string> nouveau;
    bool operator==(const NomDisparu&) const = default;
};

// Compare les systèmes du projet à ceux du passage précédent (`vus`, mis à
// jour) et rend les noms disparus. Sans changement, rien n'est alloué.
std::vector<NomDisparu> suivre_noms(std::vector<SystemeVu>& vus, const Projet& projet);

// Ce que la tâche garde d'un passage au suivant.
struct EtatTache {
    std::optional<CibleAutomate> cible_courante;   // la cible du passage précédent
    std::optional<ClientModbusTcp> client;         // la connexion ouverte à cible_courante
    std::optional<Monotone> derniere_tentative;    // connexion manquée, liaison perdue ou coupure signalée
    SuiviWatchdog watchdog;
    bool coupee = false;                           // l'enseignant a coupé le système interrogé
    // Gardés d'un passage à l'autre tant que les composants ne changent pas :
    // le plan des lectures, les séries des tendances et les textes des alarmes.
    PlanLecture plan;
    MemoireSeries series;
    MemoireAlarmes alarmes;
    // Les systèmes vus au dernier instantané, et les noms disparus depuis le
    // précédent, que le passage reporte dans le journal des alarmes.
    std::vector<SystemeVu> systemes_vus;
    std::vector<NomDisparu> noms_disparus;
};

// La connexion au système interrogé vient d'être (r)ouverte : elle devient
// celle de la tâche et le chien de garde repart de zéro, comme à un changement
// de système. Sa dernière valeur date d'avant la coupure ou la perte de
// liaison : la revoir identique ne veut pas dire que l'automate s'est arrêté.
void adopter_client(EtatTache& etat, ClientModbusTcp client, Monotone maintenant);

// Tout ce que tient la tâche : les objets partagés (le paquet entier), le
// bout de réception des commandes, l'horloge (monotone et locale) et l'état
// d'un passage au suivant. Un contexte neuf a ses propres objets neufs.
struct ContexteTache : ObjetsPartages {
    ReceptionCommandes reception_commandes;
    std::shared_ptr<Horloge> horloge = horloge_systeme();
    EtatTache etat;
};

// Ce que la passe copie du système choisi sous le verrou du projet ; ses
// descripteurs sont ceux du plan de la tâche.
struct InstantaneSysteme {
    std::string nom;
    CibleAutomate cible;
    bool mots_poids_fort_en_premier = false;
};

// Étape 2 : l'instantané du système d'indice donné (rien quand il n'existe
// pas), le plan de la tâche refait sous le même verrou si les composants ont
// changé (ses plages restent alors à refaire, planifier(plan)). Les noms de
// systèmes disparus depuis le passage précédent sont relevés sous le même
// verrou (`etat.noms_disparus`).
std::optional<InstantaneSysteme> instantane(ContexteTache& contexte, std::size_t indice);

// Juste après l'instantané, verrou du projet rendu : les alarmes actives d'un
// système renommé passent à son nouveau nom, celles d'un système disparu
// prennent fin. Sans cela elles resteraient actives jusqu'à la fin du
// programme : aucune fusion ne vient plus pour un nom que rien ne porte.
void reporter_noms_disparus(ContexteTache& contexte);

// Étapes 13 à 17, une fois tout lu : chien de garde, valeurs vivantes,
// alarmes, tendances et état publié.
void publier_lectures(ContexteTache& contexte, std::size_t indice, const InstantaneSysteme& systeme,
                      const LecturesPasse& lu);

// Un passage de la tâche, sans la pause qui le suit.
asio::awaitable<void> passe_communication(ContexteTache& contexte);

// Le corps de la tâche : des passages séparés de 150 ms, jusqu'à la fin du
// runtime, qui l'abandonne à son attente du moment.
asio::awaitable<void> tache_communication(ObjetsPartages objets, ReceptionCommandes reception_commandes,
                                          std::shared_ptr<Horloge> horloge = horloge_systeme());

}  // namespace sirvane
