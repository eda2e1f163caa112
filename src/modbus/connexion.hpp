// Connexion à un automate et requêtes Modbus : ouvrir la connexion, lire les
// plages d'une passe, écrire une valeur, fermer. Chaque étape a sa limite de
// temps, chaque échange laisse un enregistrement dans l'inspecteur et chaque
// échec devient un texte français que l'appelant montre tel quel.
//
// Seule la tâche de communication appelle ces opérations, sur les fils du
// runtime ; elles ne touchent jamais au projet.
#pragma once

#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "es/valeurs.hpp"
#include "modbus/cible.hpp"
#include "modbus/client_tcp.hpp"
#include "modbus/commande.hpp"
#include "modbus/journal_echanges.hpp"
#include "modbus/pannes.hpp"
#include "modbus/planification.hpp"
#include "modele/horloge.hpp"
#include "modele/partage.hpp"
#include "modele/resultat.hpp"

namespace sirvane {

// Limites de temps.
inline constexpr std::chrono::milliseconds limite_resolution{1500};
inline constexpr std::chrono::milliseconds limite_connexion{1500};
inline constexpr std::chrono::milliseconds limite_requete{500};
inline constexpr std::chrono::milliseconds limite_deconnexion{500};

// Les valeurs lues pendant une passe : chaque adresse de chaque plage lue, y
// compris celles qu'aucun composant ne demande.
struct LecturesPasse {
    TableMots mots_lus;                       // numéro de %MW → valeur
    TableAdresses<bool> bits_lus;             // numéro de %M → valeur
    bool operator==(const LecturesPasse&) const = default;
};

// Issue d'une passe de lectures : les valeurs, un refus (l'automate a répondu
// par une exception : le client reste) ou un échec (le client est à jeter).
using IssueLectures = std::variant<LecturesPasse, RefusModbus, EchecModbus>;

// Ouvre la connexion : résolution (1,5 s au plus), puis connexion TCP au
// premier résultat (1,5 s au plus) ; la tentative laisse un enregistrement de
// connexion. Rend le client ou le texte de l'erreur.
asio::awaitable<Resultat<ClientModbusTcp>> connecter_automate(CibleAutomate cible,
                                                             PartagePtr<JournalEchanges> journal_echanges);

// Lit les plages de mots puis de bits, une requête à la fois (500 ms au plus
// chacune), les valeurs passant par les pannes simulées à leur arrivée. Le
// premier refus ou échec arrête la passe ; rien de ce qui a été lu n'est rendu.
// La lecture d'une plage (Read Holding Registers pour MotMW, Read Coils pour
// BitM) bornée à limite_requete, telle que lire_plages l'envoie : rien quand
// la limite passe d'abord, la socket étant alors fermée.
asio::awaitable<std::optional<ReponseModbus>> lecture_bornee(ClientModbusTcp& client, TypeAdresse type,
                                                             std::uint16_t debut, std::uint16_t nombre);

asio::awaitable<IssueLectures> lire_plages(ClientModbusTcp& client, CibleAutomate cible,
                                           std::vector<PlageLecture> plages_mots,
                                           std::vector<PlageLecture> plages_bits,
                                           PartagePtr<PannesSimulees> pannes_partagees,
                                           PartagePtr<JournalEchanges> journal_echanges);

// Écrit un bit %M (fonction 05, ON pour toute valeur non nulle) ou un mot %MW
// (fonction 06), 500 ms au plus, et laisse l'enregistrement de l'écriture.
asio::awaitable<IssueEcriture> envoyer_ecriture(ClientModbusTcp& client, CommandeEcriture commande,
                                                PartagePtr<JournalEchanges> journal_echanges);

// Ferme la connexion en l'attendant 500 ms au plus ; l'issue est ignorée, le
// client est lâché dans tous les cas et rien n'est consigné.
asio::awaitable<void> deconnecter(ClientModbusTcp client);

// Un enregistrement de connexion : succès (Ok) ou échec (Erreur avec le texte).
void journaliser_connexion(const PartagePtr<JournalEchanges>& journal_echanges, const CibleAutomate& cible,
                           const std::string& texte, bool succes, const Horloge& horloge = *horloge_systeme());

// « %MW10 » pour (10, 1), « %MW10..14 » pour (10, 5).
std::string texte_adresses(std::string_view prefixe, const PlageLecture& plage);
// « lecture %M0..7 ».
std::string texte_lecture(std::string_view prefixe, const PlageLecture& plage);
// « adresse hors limites (code 2) », « exception Modbus (code 32) »...
std::string texte_exception_modbus(std::uint8_t code);

}  // namespace sirvane
