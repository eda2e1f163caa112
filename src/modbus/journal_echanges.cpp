/*
 * Turns finished Modbus exchanges into EchangeModbus records and appends them to a bounded journal
 * under its lock. For reads, the PDU bytes are rebuilt from the request parameters and the decoded
 * result, then written as hexadecimal text. Reads fill a thread-local record that is moved into
 * the journal and, once the journal is full, replaced by the oldest one; writes build a new record
 * and go through ajouter_echange. Records are formatted before the lock is taken, so it is held
 * only while the queue changes.
 */
#include "modbus/journal_echanges.hpp"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "modbus/csv.hpp"

namespace sirvane {

namespace {

constexpr std::uint8_t fonction_read_coils = 1;
constexpr std::uint8_t fonction_read_holding_registers = 3;

// High byte first, the order Modbus uses on the wire: 0x1234 gives 12 34.
void pousser_u16(Octets& octets, std::uint16_t v) {
    octets.push_back(static_cast<std::uint8_t>(v >> 8));
    octets.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// Nombre d'octets d'une réponse : un seul octet dans le PDU.
std::uint8_t nombre_octets(std::size_t n) { return static_cast<std::uint8_t>(std::min<std::size_t>(n, 255)); }

// Texte des valeurs : les 16 premières des n premières valeurs, ajouté à texte.
template <class Valeurs>
void resume_dans(std::string& texte, const Valeurs& valeurs, std::size_t n_valeurs) {
    // Bounds the text of a long read: 20 values show the first 16, then " … (+4)".
    constexpr std::size_t montrees = 16;
    const std::size_t n = std::min(n_valeurs, montrees);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            texte.push_back(' ');
        }
        // The cast makes bits print as 0 and 1; fmt would write a bool as true or false.
        fmt::format_to(std::back_inserter(texte), "{}", static_cast<unsigned>(valeurs[i]));
    }
    if (n_valeurs > montrees) {
        fmt::format_to(std::back_inserter(texte), " … (+{})", n_valeurs - montrees);
    }
}

void hex_dans(std::string& texte, const Octets& octets) {
    static constexpr char chiffres[] = "0123456789ABCDEF";
    // The empty case must leave early, because 0 * 3 - 1 in unsigned arithmetic would wrap to a
    // huge size.
    if (octets.empty()) {
        texte.clear();
        return;
    }
    // Écrit en place : trois caractères par octet, sans blanc après le dernier.
    texte.resize(octets.size() * 3 - 1);
    // Three bytes take 8 characters, such as 03 00 0A, and the loop below writes exactly that
    // many.
    char* p = texte.data();
    for (std::size_t i = 0; i < octets.size(); ++i) {
        if (i > 0) {
            *p++ = ' ';
        }
        *p++ = chiffres[octets[i] >> 4];
        *p++ = chiffres[octets[i] & 0x0F];
    }
}

// Function, start, then count: reading 10 words from address 100 with function 3 gives 03 00 64 00
// 0A.
void requete_lecture_dans(Octets& octets, std::uint8_t fonction, std::uint16_t debut, std::uint16_t nombre) {
    octets.clear();
    octets.push_back(fonction);
    pousser_u16(octets, debut);
    pousser_u16(octets, nombre);
}

void reponse_mots_dans(Octets& octets, const std::vector<std::uint16_t>& mots) {
    // The buffer may hold an earlier PDU; that is harmless because every byte of the new size is
    // written below. The words 1 and 258 give 03 04 00 01 01 02.
    octets.resize(2 + 2 * mots.size());
    octets[0] = fonction_read_holding_registers;
    octets[1] = nombre_octets(2 * mots.size());
    for (std::size_t i = 0; i < mots.size(); ++i) {
        octets[2 + 2 * i] = static_cast<std::uint8_t>(mots[i] >> 8);
        octets[3 + 2 * i] = static_cast<std::uint8_t>(mots[i] & 0xFF);
    }
}

// Les n premiers bits, 8 par octet, le premier dans le bit de poids faible,
// à partir de l'octet `depuis` (les octets d'avant sont mis à zéro).
void empaqueter_dans(Octets& octets, const std::vector<bool>& bits, std::size_t n, std::size_t depuis = 0) {
    // The division rounds up, so 10 bits take 2 bytes. Zeroing the whole buffer matters because
    // the loop only sets bits and would otherwise keep ones from an earlier PDU. Bit 9 then lands
    // in the second byte with mask 2.
    octets.assign(depuis + (n + 7) / 8, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (bits[i]) {
            std::uint8_t& octet = octets[depuis + i / 8];
            octet = static_cast<std::uint8_t>(octet | (1u << (i % 8)));
        }
    }
}

void reponse_bits_dans(Octets& octets, const std::vector<bool>& bits, std::size_t n) {
    // Packing comes first because it resets the entire buffer; the two header bytes reserved by
    // the offset are filled afterwards.
    empaqueter_dans(octets, bits, n, 2);
    octets[0] = fonction_read_coils;
    octets[1] = nombre_octets(octets.size() - 2);
}

// Chaque fil qui consigne garde l'enregistrement le plus ancien que le journal
// plein vient de lâcher : le suivant s'écrit dans ses textes, sans allouer ni
// libérer de mémoire en régime établi ; de même pour les octets d'un PDU.
thread_local EchangeModbus enregistrement_recycle;
thread_local Octets octets_pdu;

// Ajoute e au journal ; e reçoit en retour l'enregistrement retiré, s'il y en a un.
void ajouter_en_recyclant(const PartagePtr<JournalEchanges>& journal_echanges, EchangeModbus& e) {
    if (!journal_echanges) {
        return;
    }
    auto journal = journal_echanges->verrouiller();
    // Only a real excess is trimmed here. At exactly the capacity the front record must survive so
    // that the next branch can recycle it.
    while (journal->echanges.size() > capacite_journal_echanges) {
        journal->echanges.pop_front();
    }
    if (journal->echanges.size() == capacite_journal_echanges) {
        // The order matters: the oldest record is moved out before its slot is popped, and e is
        // moved into the queue before it receives the old one. The caller's e thus ends up owning
        // text buffers it can reuse.
        EchangeModbus ancien = std::move(journal->echanges.front());
        journal->echanges.pop_front();
        journal->echanges.push_back(std::move(e));
        e = std::move(ancien);
    } else {
        journal->echanges.push_back(std::move(e));
    }
    // Keeps growing when old records are dropped, so it can exceed the number of records held.
    ++journal->total_echanges;
}

// Enregistrement de lecture commun aux mots et aux bits, écrit dans e.
// valeurs_recues écrit, pour une réussite, le texte des valeurs et les
// octets de la réponse.
template <class Valeurs, class Issue, class Reponse>
void echange_lecture(EchangeModbus& e, std::uint8_t fonction, const std::string& automate,
                     const std::string& adresses, std::uint16_t debut, std::uint16_t nombre, const Issue& issue,
                     Duree duree, Reponse&& valeurs_recues) {
    // assign copies into the text already held by e, which lets a recycled buffer be reused when
    // it is large enough.
    e.automate.assign(automate);
    e.fonction = fonction;
    e.adresses.assign(adresses);
    requete_lecture_dans(octets_pdu, fonction, debut, nombre);
    // The request must become text now, because valeurs_recues reuses the same byte buffer for the
    // response.
    hex_dans(e.requete_pdu, octets_pdu);
    e.duree = duree;
    e.sens = SensEchange::Lecture;
    // A recycled record still carries the texts of an older exchange. Without these clears, a
    // failed read would show the values and response of that earlier one.
    e.valeurs.clear();
    e.reponse_pdu.clear();
    e.resultat.texte.clear();
    if (const auto* valeurs = std::get_if<Valeurs>(&issue)) {
        valeurs_recues(*valeurs, e.valeurs, octets_pdu);
        hex_dans(e.reponse_pdu, octets_pdu);
        e.resultat.variante = ResultatEchange::Ok;
    } else if (const auto* refus = std::get_if<RefusModbus>(&issue)) {
        // The refusal is shown as the exception PDU rebuilt from the function and code, not as
        // bytes kept from the network.
        hex_dans(e.reponse_pdu, pdu_exception(fonction, refus->code));
        e.resultat.variante = ResultatEchange::Exception;
        e.resultat.texte.assign(refus->texte);
    } else {
        // A failure has no response to show, so its PDU text stays empty. std::get would throw if
        // the variant held yet another alternative.
        e.resultat.variante = ResultatEchange::Erreur;
        e.resultat.texte.assign(std::get<EchecModbus>(issue).texte);
    }
}

}  // namespace

void ajouter_echange(const PartagePtr<JournalEchanges>& journal_echanges, EchangeModbus echange) {
    if (!journal_echanges) {
        return;
    }
    auto journal = journal_echanges->verrouiller();
    // Makes room before the push, so the journal does not exceed its capacity afterwards. Unlike
    // the recycling path, the dropped record is destroyed here.
    while (journal->echanges.size() >= capacite_journal_echanges) {
        journal->echanges.pop_front();
    }
    journal->echanges.push_back(std::move(echange));
    ++journal->total_echanges;
}

void consigner_lecture_mots(const PartagePtr<JournalEchanges>& journal_echanges, std::string automate,
                            std::string adresses, std::uint16_t debut, std::uint16_t nombre,
                            const IssueLectureMots& issue, Duree duree, const Horloge& horloge) {
    // Each thread has its own record, so it can be filled without a lock. After the append it
    // holds either the record the full journal gave up or a moved-from one, and the next read
    // refills it.
    EchangeModbus& e = enregistrement_recycle;
    echange_lecture<std::vector<std::uint16_t>>(
        e, fonction_read_holding_registers, automate, adresses, debut, nombre, issue, duree,
        [](const std::vector<std::uint16_t>& mots, std::string& texte, Octets& reponse) {
            resume_dans(texte, mots, mots.size());
            reponse_mots_dans(reponse, mots);
        });
    // The time is taken when the outcome is recorded, hence after the exchange and not at its
    // start.
    e.heure = horloge.locale();
    ajouter_en_recyclant(journal_echanges, e);
}

void consigner_lecture_bits(const PartagePtr<JournalEchanges>& journal_echanges, std::string automate,
                            std::string adresses, std::uint16_t debut, std::uint16_t nombre,
                            const IssueLectureBits& issue, Duree duree, const Horloge& horloge) {
    EchangeModbus& e = enregistrement_recycle;
    echange_lecture<std::vector<bool>>(
        e, fonction_read_coils, automate, adresses, debut, nombre, issue, duree,
        [nombre](const std::vector<bool>& recus, std::string& texte, Octets& reponse) {
            // Un automate peut compléter l'octet : seuls les nombre premiers bits comptent.
            const std::size_t n = std::min<std::size_t>(recus.size(), nombre);
            // For 10 bits requested and 16 received, the summary and the rebuilt response both
            // stop at 10; the response takes 2 data bytes with the unused bits at zero.
            resume_dans(texte, recus, n);
            reponse_bits_dans(reponse, recus, n);
        });
    e.heure = horloge.locale();
    ajouter_en_recyclant(journal_echanges, e);
}

void consigner_ecriture(const PartagePtr<JournalEchanges>& journal_echanges, std::string automate,
                        std::string adresses, std::uint8_t fonction, std::string valeurs, const Octets& requete,
                        const IssueEcriture& issue, Duree duree, const Horloge& horloge) {
    EchangeModbus e;
    e.automate = std::move(automate);
    e.fonction = fonction;
    e.adresses = std::move(adresses);
    e.valeurs = std::move(valeurs);
    e.requete_pdu = octets_hex(requete);
    e.duree = duree;
    e.sens = SensEchange::Ecriture;
    if (std::holds_alternative<EcritureAcquittee>(issue)) {
        // A successful reply to functions 05 and 06 echoes the request, so the request text serves
        // as the response.
        e.reponse_pdu = e.requete_pdu;
        e.resultat = ResultatEchange::ok();
    } else if (const auto* refus = std::get_if<RefusModbus>(&issue)) {
        e.reponse_pdu = octets_hex(pdu_exception(fonction, refus->code));
        e.resultat = ResultatEchange::exception(refus->texte);
    } else {
        // The response text stays empty here, as no reply is available to show.
        e.resultat = ResultatEchange::erreur(std::get<EchecModbus>(issue).texte);
    }
    e.heure = horloge.locale();
    ajouter_echange(journal_echanges, std::move(e));
}

Octets pdu_requete_lecture(std::uint8_t fonction, std::uint16_t debut, std::uint16_t nombre) {
    Octets octets;
    requete_lecture_dans(octets, fonction, debut, nombre);
    return octets;
}

// The first bit goes to the lowest position: true, false, true gives the single byte 05.
Octets empaqueter_bits(const std::vector<bool>& bits) {
    Octets octets;
    empaqueter_dans(octets, bits, bits.size());
    return octets;
}

Octets pdu_reponse_bits(const std::vector<bool>& bits) {
    const Octets donnees = empaqueter_bits(bits);
    // Taille fixée d'avance : GCC 12 voit à tort un débordement dans un
    // insert() après une liste de deux octets.
    Octets octets(2 + donnees.size());
    octets[0] = fonction_read_coils;
    octets[1] = nombre_octets(donnees.size());
    // The data starts after the function code and the byte count, in the two places reserved by
    // the size above.
    std::copy(donnees.begin(), donnees.end(), octets.begin() + 2);
    return octets;
}

Octets pdu_reponse_mots(const std::vector<std::uint16_t>& mots) {
    Octets octets;
    reponse_mots_dans(octets, mots);
    return octets;
}

Octets pdu_ecriture_bit(std::uint16_t adresse, bool actif) {
    // The braces create one element holding the function code; parentheses would create five zero
    // bytes.
    Octets octets{5};
    pousser_u16(octets, adresse);
    // A coil is written as FF00 for on and 0000 for off: switching on coil 3 gives 05 00 03 FF 00.
    pousser_u16(octets, actif ? 0xFF00 : 0x0000);
    return octets;
}

Octets pdu_ecriture_mot(std::uint16_t adresse, std::uint16_t valeur) {
    Octets octets{6};
    pousser_u16(octets, adresse);
    pousser_u16(octets, valeur);
    return octets;
}

Octets pdu_exception(std::uint8_t fonction, std::uint8_t code) {
    // The high bit of the function marks an exception: function 3 refused with code 2 gives 83 02.
    return Octets{static_cast<std::uint8_t>(fonction | 0x80), code};
}

std::string octets_hex(const Octets& octets) {
    std::string texte;
    hex_dans(texte, octets);
    return texte;
}

std::string resume_mots(const std::vector<std::uint16_t>& mots) {
    std::string texte;
    resume_dans(texte, mots, mots.size());
    return texte;
}

std::string resume_bits(const std::vector<bool>& bits) {
    std::string texte;
    resume_dans(texte, bits, bits.size());
    return texte;
}

std::string nom_fonction_modbus(const EchangeModbus& echange) {
    if (!echange.fonction) {
        return "—";
    }
    switch (*echange.fonction) {
        case 1: return "01 Read Coils";
        case 3: return "03 Read Holding Registers";
        case 5: return "05 Write Single Coil";
        case 6: return "06 Write Single Register";
        // Other codes appear as a bare number of at least two digits, so 7 becomes 07.
        default: return fmt::format("{:02}", static_cast<unsigned>(*echange.fonction));
    }
}

namespace {

std::string texte_resultat_csv(const ResultatEchange& resultat) {
    switch (resultat.variante) {
        case ResultatEchange::Ok: return "OK";
        case ResultatEchange::Exception: return "Exception : " + resultat.texte;
        // Leaves the switch for the final return, which also gives the function a result on every
        // path.
        case ResultatEchange::Erreur: break;
    }
    return "Erreur : " + resultat.texte;
}

std::string duree_ms_csv(const std::optional<Duree>& duree) {
    if (!duree) {
        return {};
    }
    // Converting to floating-point milliseconds keeps the fraction: 1234 microseconds become
    // 1.234, written 1.2. An absent duration gives an empty field instead of 0.0.
    const double ms = std::chrono::duration<double, std::milli>(*duree).count();
    return fmt::format("{:.1f}", ms);
}

}  // namespace

std::string exporter_echanges_csv(const std::vector<EchangeModbus>& echanges) {
    std::string texte =
        "Heure;Automate;Fonction;Adresses;Valeurs;Requête (PDU);Réponse (PDU);Durée (ms);Résultat\n";
    for (const EchangeModbus& e : echanges) {
        // These nine fields follow the order of the header line above; a column added to one must
        // be added to the other.
        texte += ligne_csv({
            formater_date(e.heure, "%Y-%m-%d %H:%M:%S%.3f"),
            e.automate,
            nom_fonction_modbus(e),
            e.adresses,
            e.valeurs,
            e.requete_pdu,
            e.reponse_pdu,
            duree_ms_csv(e.duree),
            texte_resultat_csv(e.resultat),
        });
        texte.push_back('\n');
    }
    return texte;
}

}  // namespace sirvane
