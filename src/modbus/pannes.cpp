/*
 * Applies simulated faults to the values received from a controller, and edits the store that
 * holds those faults. Faults and link cuts sit in two maps that share one system key, so the key
 * given to these functions must have the form cle_panne builds. A received range is handled one
 * address at a time: trouver finds the fault, then imposer turns the received value into the one
 * the rest of the program sees. Reading can change the store, because a frozen fault captures its
 * value on first read.
 */
#include "modbus/pannes.hpp"

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include <fmt/format.h>

#include "es/unicode.hpp"

namespace sirvane {

namespace {

// La panne d'une adresse dans le magasin (constant ou non), ou nul.
template <class Magasin>
auto trouver(Magasin& pannes, std::string_view cle, TypeAdresse type_adresse, std::uint16_t adresse)
    -> decltype(&pannes.par_systeme.begin()->second.front()) {
    // The maps compare with std::less<>, so a string_view is looked up without building a
    // std::string.
    const auto systeme = pannes.par_systeme.find(cle);
    if (systeme == pannes.par_systeme.end()) {
        return nullptr;
    }
    for (auto& p : systeme->second) {
        if (p.type_adresse == type_adresse && p.adresse == adresse) {
            // The pointer leads into the system's vector, so adding or removing a fault there can
            // invalidate it. Callers use it at once and don't keep it.
            return &p;
        }
    }
    return nullptr;
}

// Valeur vue pour une adresse portant la panne p (ou aucune) quand l'automate
// a envoyé recu ; complement est le complément de recu pour un bit inversé.
std::uint16_t imposer(Panne* p, std::uint16_t recu, std::uint16_t complement) {
    if (p == nullptr) {
        return recu;
    }
    // The state is visited by non-const reference so that a captured value is written into the
    // store. On a copy the capture would be lost and the value would never freeze.
    return std::visit(
        [&](auto& etat) -> std::uint16_t {
            using T = std::decay_t<decltype(etat)>;
            if constexpr (std::is_same_v<T, ValeurFigee>) {
                // If the first read receives 120, 120 is stored; a later read that receives 135
                // still returns 120.
                if (!etat.valeur) {
                    etat.valeur = recu;  // première lecture : la valeur se fige
                }
                return *etat.valeur;
            } else if constexpr (std::is_same_v<T, ValeurForcee>) {
                return etat.valeur;
            } else if constexpr (std::is_same_v<T, BitInverse>) {
                return complement;
            } else {
                return recu;  // commande inopérante : la lecture n'est pas touchée
            }
        },
        p->etat);
}

}  // namespace

std::string cle_panne(std::string_view ip, std::uint16_t port) {
    return fmt::format("{}:{}", rogner_blancs(ip), port);
}

std::string cle_panne(const Machine& machine) { return cle_panne(machine.ip, machine.port); }

std::optional<Panne> chercher_panne(const PannesSimulees& pannes, std::string_view cle, TypeAdresse type_adresse,
                                    std::uint16_t adresse) {
    // The caller gets a copy, and a frozen fault not yet read stays uncaptured, since this lookup
    // doesn't go through imposer.
    const Panne* p = trouver(pannes, cle, type_adresse, adresse);
    if (p == nullptr) {
        return std::nullopt;
    }
    return *p;
}

bool commande_inoperante(const PannesSimulees& pannes, std::string_view cle, TypeAdresse type_adresse,
                         std::uint16_t adresse) {
    const auto p = chercher_panne(pannes, cle, type_adresse, adresse);
    return p && std::holds_alternative<CommandeInoperante>(p->etat);
}

bool bit_impose(PannesSimulees& pannes, std::string_view cle, std::uint16_t adresse, bool recu) {
    Panne* p = trouver(pannes, cle, TypeAdresse::BitM, adresse);
    // The complement is 1 or 0 here, not a 16-bit inversion: ~1 would give 65534, which is
    // non-zero and would still read as true. A forced value counts as true as soon as it isn't 0.
    return imposer(p, recu ? 1 : 0, recu ? 0 : 1) != 0;
}

std::uint16_t mot_impose(PannesSimulees& pannes, std::string_view cle, std::uint16_t adresse, std::uint16_t recu) {
    Panne* p = trouver(pannes, cle, TypeAdresse::MotMW, adresse);
    // The ~ operator works on an int, so the cast keeps the low 16 bits: 0x00FF becomes 0xFF00.
    return imposer(p, recu, static_cast<std::uint16_t>(~recu));
}

void effacer_panne(PannesSimulees& pannes, std::string_view cle, TypeAdresse type_adresse, std::uint16_t adresse) {
    const auto systeme = pannes.par_systeme.find(cle);
    if (systeme == pannes.par_systeme.end()) {
        return;
    }
    std::erase_if(systeme->second,
                  [&](const Panne& p) { return p.type_adresse == type_adresse && p.adresse == adresse; });
}

void definir_panne(PannesSimulees& pannes, std::string_view cle, TypeAdresse type_adresse, std::uint16_t adresse,
                   TypePanne etat, const Horloge& horloge) {
    // Removing first keeps a single fault per address, which matters because trouver stops at the
    // first match.
    effacer_panne(pannes, cle, type_adresse, adresse);
    auto systeme = pannes.par_systeme.find(cle);
    if (systeme == pannes.par_systeme.end()) {
        // The std::string key is built only for a system that has no list yet.
        systeme = pannes.par_systeme.emplace(std::string(cle), std::vector<Panne>{}).first;
    }
    systeme->second.push_back(Panne{std::move(etat), horloge.locale(), adresse, type_adresse});
}

void retablir_tout(PannesSimulees& pannes, std::string_view cle) {
    if (const auto systeme = pannes.par_systeme.find(cle); systeme != pannes.par_systeme.end()) {
        pannes.par_systeme.erase(systeme);
    }
    if (const auto coupure = pannes.coupures.find(cle); coupure != pannes.coupures.end()) {
        pannes.coupures.erase(coupure);
    }
}

std::size_t compter_pannes(const PannesSimulees& pannes, std::string_view cle) {
    std::size_t n = 0;
    if (const auto systeme = pannes.par_systeme.find(cle); systeme != pannes.par_systeme.end()) {
        n = systeme->second.size();
    }
    // A system with 3 faults and a cut gives 4; an empty list left by effacer_panne adds nothing.
    if (pannes.coupures.find(cle) != pannes.coupures.end()) {
        ++n;
    }
    return n;
}

void basculer_coupure(PannesSimulees& pannes, std::string_view cle, bool coupee, const Horloge& horloge) {
    const auto coupure = pannes.coupures.find(cle);
    if (coupee) {
        // Cutting twice must not overwrite the stored time, which coupure_depuis returns.
        if (coupure == pannes.coupures.end()) {
            pannes.coupures.emplace(std::string(cle), horloge.locale());
        }
    } else if (coupure != pannes.coupures.end()) {
        pannes.coupures.erase(coupure);
    }
}

std::optional<DateLocale> coupure_depuis(const PannesSimulees& pannes, std::string_view cle) {
    const auto coupure = pannes.coupures.find(cle);
    if (coupure == pannes.coupures.end()) {
        return std::nullopt;
    }
    return coupure->second;
}

namespace {

// Nombre de valeurs reçues qui passent par les pannes : celles de la plage
// demandée, sans dépasser l'adresse 65535.
std::size_t valeurs_concernees(const PlageLecture& plage, std::size_t recues) {
    // From address 65530 only 6 addresses remain. Without this limit the 16-bit cast in the
    // callers would wrap to address 0 and apply its faults to the wrong values.
    const std::size_t jusqu_a_la_fin = 65536u - plage.debut;
    return std::min({recues, static_cast<std::size_t>(plage.nombre), jusqu_a_la_fin});
}

}  // namespace

std::vector<std::uint16_t> lire_mots_avec_pannes(PannesSimulees& pannes, std::string_view cle,
                                                 const PlageLecture& plage, std::vector<std::uint16_t> recus) {
    const std::size_t n = valeurs_concernees(plage, recus.size());
    for (std::size_t i = 0; i < n; ++i) {
        recus[i] = mot_impose(pannes, cle, static_cast<std::uint16_t>(plage.debut + i), recus[i]);
    }
    return recus;
}

std::vector<bool> lire_bits_avec_pannes(PannesSimulees& pannes, std::string_view cle, const PlageLecture& plage,
                                        std::vector<bool> recus) {
    // If 16 bits arrive for a request of 10, the first 10 go through the faults and the last 6 are
    // returned as received.
    const std::size_t n = valeurs_concernees(plage, recus.size());
    for (std::size_t i = 0; i < n; ++i) {
        recus[i] = bit_impose(pannes, cle, static_cast<std::uint16_t>(plage.debut + i), recus[i]);
    }
    return recus;
}

}  // namespace sirvane
