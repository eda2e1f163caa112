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

void pousser_u16(Octets& octets, std::uint16_t v) {
    octets.push_back(static_cast<std::uint8_t>(v >> 8));
    octets.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// Nombre d'octets d'une réponse : un seul octet dans le PDU.
std::uint8_t nombre_octets(std::size_t n) { return static_cast<std::uint8_t>(std::min<std::size_t>(n, 255)); }

template <class Valeur>
std::string resume(const std::vector<Valeur>& valeurs) {
    constexpr std::size_t montrees = 16;
    std::string texte;
    const std::size_t n = std::min(valeurs.size(), montrees);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            texte.push_back(' ');
        }
        fmt::format_to(std::back_inserter(texte), "{}", static_cast<unsigned>(valeurs[i]));
    }
    if (valeurs.size() > montrees) {
        fmt::format_to(std::back_inserter(texte), " … (+{})", valeurs.size() - montrees);
    }
    return texte;
}

// Enregistrement de lecture commun aux mots et aux bits. valeurs_recues donne,
// pour une réussite, le texte des valeurs et les octets de la réponse.
template <class Valeurs, class Issue, class Reponse>
EchangeModbus echange_lecture(std::uint8_t fonction, std::string automate, std::string adresses, std::uint16_t debut,
                              std::uint16_t nombre, const Issue& issue, Duree duree, Reponse&& valeurs_recues) {
    EchangeModbus e;
    e.automate = std::move(automate);
    e.fonction = fonction;
    e.adresses = std::move(adresses);
    e.requete_pdu = octets_hex(pdu_requete_lecture(fonction, debut, nombre));
    e.duree = duree;
    e.sens = SensEchange::Lecture;
    if (const auto* valeurs = std::get_if<Valeurs>(&issue)) {
        auto [texte, reponse] = valeurs_recues(*valeurs);
        e.valeurs = std::move(texte);
        e.reponse_pdu = octets_hex(reponse);
        e.resultat = ResultatEchange::ok();
    } else if (const auto* refus = std::get_if<RefusModbus>(&issue)) {
        e.reponse_pdu = octets_hex(pdu_exception(fonction, refus->code));
        e.resultat = ResultatEchange::exception(refus->texte);
    } else {
        e.resultat = ResultatEchange::erreur(std::get<EchecModbus>(issue).texte);
    }
    return e;
}

}  // namespace

void ajouter_echange(const PartagePtr<JournalEchanges>& journal_echanges, EchangeModbus echange) {
    if (!journal_echanges) {
        return;
    }
    auto journal = journal_echanges->verrouiller();
    while (journal->echanges.size() >= capacite_journal_echanges) {
        journal->echanges.pop_front();
    }
    journal->echanges.push_back(std::move(echange));
    ++journal->total_echanges;
}

void consigner_lecture_mots(const PartagePtr<JournalEchanges>& journal_echanges, std::string automate,
                            std::string adresses, std::uint16_t debut, std::uint16_t nombre,
                            const IssueLectureMots& issue, Duree duree, const Horloge& horloge) {
    EchangeModbus e = echange_lecture<std::vector<std::uint16_t>>(
        fonction_read_holding_registers, std::move(automate), std::move(adresses), debut, nombre, issue, duree,
        [](const std::vector<std::uint16_t>& mots) { return std::pair(resume_mots(mots), pdu_reponse_mots(mots)); });
    e.heure = horloge.locale();
    ajouter_echange(journal_echanges, std::move(e));
}

void consigner_lecture_bits(const PartagePtr<JournalEchanges>& journal_echanges, std::string automate,
                            std::string adresses, std::uint16_t debut, std::uint16_t nombre,
                            const IssueLectureBits& issue, Duree duree, const Horloge& horloge) {
    EchangeModbus e = echange_lecture<std::vector<bool>>(
        fonction_read_coils, std::move(automate), std::move(adresses), debut, nombre, issue, duree,
        [nombre](const std::vector<bool>& recus) {
            // Un automate peut compléter l'octet : seuls les nombre premiers bits comptent.
            const std::vector<bool> bits(recus.begin(),
                                         recus.begin() + std::min<std::size_t>(recus.size(), nombre));
            return std::pair(resume_bits(bits), pdu_reponse_bits(bits));
        });
    e.heure = horloge.locale();
    ajouter_echange(journal_echanges, std::move(e));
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
        e.reponse_pdu = e.requete_pdu;
        e.resultat = ResultatEchange::ok();
    } else if (const auto* refus = std::get_if<RefusModbus>(&issue)) {
        e.reponse_pdu = octets_hex(pdu_exception(fonction, refus->code));
        e.resultat = ResultatEchange::exception(refus->texte);
    } else {
        e.resultat = ResultatEchange::erreur(std::get<EchecModbus>(issue).texte);
    }
    e.heure = horloge.locale();
    ajouter_echange(journal_echanges, std::move(e));
}

Octets pdu_requete_lecture(std::uint8_t fonction, std::uint16_t debut, std::uint16_t nombre) {
    Octets octets{fonction};
    pousser_u16(octets, debut);
    pousser_u16(octets, nombre);
    return octets;
}

Octets empaqueter_bits(const std::vector<bool>& bits) {
    Octets octets((bits.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i]) {
            octets[i / 8] = static_cast<std::uint8_t>(octets[i / 8] | (1u << (i % 8)));
        }
    }
    return octets;
}

Octets pdu_reponse_bits(const std::vector<bool>& bits) {
    const Octets donnees = empaqueter_bits(bits);
    // Taille fixée d'avance : GCC 12 voit à tort un débordement dans un
    // insert() après une liste de deux octets.
    Octets octets(2 + donnees.size());
    octets[0] = fonction_read_coils;
    octets[1] = nombre_octets(donnees.size());
    std::copy(donnees.begin(), donnees.end(), octets.begin() + 2);
    return octets;
}

Octets pdu_reponse_mots(const std::vector<std::uint16_t>& mots) {
    Octets octets{fonction_read_holding_registers, nombre_octets(2 * mots.size())};
    for (const std::uint16_t mot : mots) {
        pousser_u16(octets, mot);
    }
    return octets;
}

Octets pdu_ecriture_bit(std::uint16_t adresse, bool actif) {
    Octets octets{5};
    pousser_u16(octets, adresse);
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
    return Octets{static_cast<std::uint8_t>(fonction | 0x80), code};
}

std::string octets_hex(const Octets& octets) {
    static constexpr char chiffres[] = "0123456789ABCDEF";
    std::string texte;
    texte.reserve(octets.size() * 3);
    for (std::size_t i = 0; i < octets.size(); ++i) {
        if (i > 0) {
            texte.push_back(' ');
        }
        texte.push_back(chiffres[octets[i] >> 4]);
        texte.push_back(chiffres[octets[i] & 0x0F]);
    }
    return texte;
}

std::string resume_mots(const std::vector<std::uint16_t>& mots) { return resume(mots); }

std::string resume_bits(const std::vector<bool>& bits) {
    std::vector<std::uint8_t> valeurs(bits.begin(), bits.end());
    return resume(valeurs);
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
        default: return fmt::format("{:02}", static_cast<unsigned>(*echange.fonction));
    }
}

namespace {

std::string texte_resultat_csv(const ResultatEchange& resultat) {
    switch (resultat.variante) {
        case ResultatEchange::Ok: return "OK";
        case ResultatEchange::Exception: return "Exception : " + resultat.texte;
        case ResultatEchange::Erreur: break;
    }
    return "Erreur : " + resultat.texte;
}

std::string duree_ms_csv(const std::optional<Duree>& duree) {
    if (!duree) {
        return {};
    }
    const double ms = std::chrono::duration<double, std::milli>(*duree).count();
    return fmt::format("{:.1f}", ms);
}

}  // namespace

std::string exporter_echanges_csv(const std::vector<EchangeModbus>& echanges) {
    std::string texte =
        "Heure;Automate;Fonction;Adresses;Valeurs;Requête (PDU);Réponse (PDU);Durée (ms);Résultat\n";
    for (const EchangeModbus& e : echanges) {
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
