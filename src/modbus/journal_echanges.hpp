// Journal de l'inspecteur Modbus : les 2000 derniers échanges de la tâche de
// communication avec les automates (lectures, écritures, connexions), en
// textes prêts à afficher, et le nombre d'échanges depuis le lancement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "modele/horloge.hpp"
#include "modele/partage.hpp"

namespace sirvane {

// Issue d'un échange : Ok, Exception (refus de l'automate) ou Erreur, ces deux
// dernières avec leur texte.
struct ResultatEchange {
    enum Variante : std::uint8_t { Ok = 0, Exception = 1, Erreur = 2 };
    Variante variante = Ok;
    std::string texte;  // vide pour Ok

    static ResultatEchange ok() { return {}; }
    static ResultatEchange exception(std::string t) { return {Exception, std::move(t)}; }
    static ResultatEchange erreur(std::string t) { return {Erreur, std::move(t)}; }
    bool est_ok() const { return variante == Ok; }
    bool operator==(const ResultatEchange&) const = default;
};

enum class SensEchange : std::uint8_t { Lecture = 0, Ecriture = 1, Connexion = 2 };

// Un échange ; chaque champ est déjà un texte d'affichage.
struct EchangeModbus {
    DateLocale heure;                     // fin de l'échange
    std::string automate;                 // « ip:port »
    std::optional<std::uint8_t> fonction; // rien pour une connexion
    std::string adresses;                 // %MW10..14, %M3 ; vide pour une connexion
    std::string valeurs;                  // valeurs, ou message d'une connexion
    std::string requete_pdu;              // hexadécimal ; vide pour une connexion
    std::string reponse_pdu;              // hexadécimal ; vide quand rien n'est reçu
    std::optional<Duree> duree;           // rien pour une connexion
    ResultatEchange resultat;
    SensEchange sens = SensEchange::Lecture;
    bool operator==(const EchangeModbus&) const = default;
};

inline constexpr std::size_t capacite_journal_echanges = 2000;

struct JournalEchanges {
    std::deque<EchangeModbus> echanges;  // le plus ancien en tête, au plus 2000
    std::uint64_t total_echanges = 0;    // depuis le lancement ; vider ne le remet pas à 0
};

using Octets = std::vector<std::uint8_t>;

// Refus de l'automate : le texte de refus et le code d'exception.
struct RefusModbus {
    std::string texte;
    std::uint8_t code = 0;
    bool operator==(const RefusModbus&) const = default;
};
// Échec : délai dépassé, liaison perdue, réponse fautive.
struct EchecModbus {
    std::string texte;
    bool operator==(const EchecModbus&) const = default;
};
// Réussite d'une écriture.
struct EcritureAcquittee {
    bool operator==(const EcritureAcquittee&) const = default;
};

// Issue d'une requête : valeurs reçues (après les pannes), refus ou échec.
using IssueLectureMots = std::variant<std::vector<std::uint16_t>, RefusModbus, EchecModbus>;
using IssueLectureBits = std::variant<std::vector<bool>, RefusModbus, EchecModbus>;
using IssueEcriture = std::variant<EcritureAcquittee, RefusModbus, EchecModbus>;

// Ajoute un échange : au-delà de 2000, le plus ancien s'en va ; le total
// compte un de plus.
void ajouter_echange(const PartagePtr<JournalEchanges>& journal_echanges, EchangeModbus echange);

// Un enregistrement Read Holding Registers (fonction 3), daté de maintenant.
void consigner_lecture_mots(const PartagePtr<JournalEchanges>& journal_echanges, std::string automate,
                            std::string adresses, std::uint16_t debut, std::uint16_t nombre,
                            const IssueLectureMots& issue, Duree duree, const Horloge& horloge = *horloge_systeme());

// Un enregistrement Read Coils (fonction 1) ; seuls les nombre premiers bits reçus comptent.
void consigner_lecture_bits(const PartagePtr<JournalEchanges>& journal_echanges, std::string automate,
                            std::string adresses, std::uint16_t debut, std::uint16_t nombre,
                            const IssueLectureBits& issue, Duree duree, const Horloge& horloge = *horloge_systeme());

// Un enregistrement d'écriture (fonction 5 ou 6) ; valeurs est la valeur
// écrite en texte, requete les octets du PDU envoyé.
void consigner_ecriture(const PartagePtr<JournalEchanges>& journal_echanges, std::string automate,
                        std::string adresses, std::uint8_t fonction, std::string valeurs, const Octets& requete,
                        const IssueEcriture& issue, Duree duree, const Horloge& horloge = *horloge_systeme());

// Les PDU (fonction et données, sans l'en-tête MBAP), nombres de 16 bits
// poids fort en tête.
Octets pdu_requete_lecture(std::uint8_t fonction, std::uint16_t debut, std::uint16_t nombre);
Octets pdu_reponse_bits(const std::vector<bool>& bits);
Octets pdu_reponse_mots(const std::vector<std::uint16_t>& mots);
Octets pdu_ecriture_bit(std::uint16_t adresse, bool actif);
Octets pdu_ecriture_mot(std::uint16_t adresse, std::uint16_t valeur);
Octets pdu_exception(std::uint8_t fonction, std::uint8_t code);
// Bits par groupes de 8, le premier dans le bit de poids faible, dernier
// groupe complété de zéros.
Octets empaqueter_bits(const std::vector<bool>& bits);

// Octets en hexadécimal majuscule séparés d'un blanc (« 03 00 0A 00 05 »).
std::string octets_hex(const Octets& octets);

// Les 16 premières valeurs en décimal, puis « … (+n) » s'il en reste.
std::string resume_mots(const std::vector<std::uint16_t>& mots);
std::string resume_bits(const std::vector<bool>& bits);

// Nom de la fonction d'un échange (« 03 Read Holding Registers », « — »...).
std::string nom_fonction_modbus(const EchangeModbus& echange);

// Texte CSV des échanges donnés, dans leur ordre, en-tête compris.
std::string exporter_echanges_csv(const std::vector<EchangeModbus>& echanges);

}  // namespace sirvane
