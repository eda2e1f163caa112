/*
 * Derives the active alarms of a machine and keeps their history. alarmes_actives builds a fresh
 * list of key and message pairs; fusionner_alarmes compares such a list with the open entries of
 * one system and key family, closing those that vanished and opening those that are new.
 * Acknowledgement and disappearance are independent dates that may come in either order, and an
 * entry can be removed only once both are set.
 */
#include "modbus/journal_alarmes.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "es/valeurs.hpp"
#include "modbus/csv.hpp"

namespace sirvane {

namespace {

std::string suffixe_unite(const std::string& unite) { return unite.empty() ? std::string() : " " + unite; }

void ajouter_alarmes_cadre(std::vector<AlarmeActive>& alarmes, std::size_t i, const WidgetSupervision& composant,
                           const CadreTexte& cadre) {
    // No current value means no alarm, so merging the resulting list closes one that was open.
    if (!composant.valeur_courante) {
        return;
    }
    const auto [v, texte] = valeur_affichee(*composant.valeur_courante, cadre.gain, cadre.offset, cadre.decimales);
    // Avec un v qui n'est pas un nombre, les comparaisons sont fausses.
    if (cadre.alarme_haute && v >= *cadre.alarme_haute) {
        // The key holds the component's position and the alarm kind, for example w:3:haute, and
        // stays the same while the value in the message moves. Passing from high to low changes
        // the key, which closes one entry and opens another.
        alarmes.emplace_back(fmt::format("w:{}:haute", i),
                             fmt::format("{} : alarme haute ({}{} ≥ {})", composant.nom, texte,
                                         suffixe_unite(cadre.unite), texte_nombre(*cadre.alarme_haute)));
    } else if (cadre.alarme_basse && v <= *cadre.alarme_basse) {
        alarmes.emplace_back(fmt::format("w:{}:basse", i),
                             fmt::format("{} : alarme basse ({}{} ≤ {})", composant.nom, texte,
                                         suffixe_unite(cadre.unite), texte_nombre(*cadre.alarme_basse)));
    }
}

bool commence_par(const std::string& texte, const std::string& prefixe) {
    return texte.size() >= prefixe.size() && texte.compare(0, prefixe.size(), prefixe) == 0;
}

bool terminee(const EntreeJournal& e) { return e.acquittee.has_value() && e.disparue.has_value(); }

std::string horodatage(const DateLocale& d) { return formater_date(d, "%Y-%m-%d %H:%M:%S"); }

}  // namespace

std::vector<AlarmeActive> alarmes_actives(const Machine& machine) {
    std::vector<AlarmeActive> alarmes;
    for (std::size_t i = 0; i < machine.widgets.size(); ++i) {
        const WidgetSupervision& composant = machine.widgets[i];
        if (const auto* voyant = std::get_if<VoyantTor>(&composant.type_widget)) {
            // An indicator tests the raw value, and any nonzero one counts as active.
            if (voyant->alarme && composant.valeur_brute != 0) {
                alarmes.emplace_back(fmt::format("w:{}:voyant", i), fmt::format("{} : actif", composant.nom));
            }
        } else if (const auto* cadre = std::get_if<CadreTexte>(&composant.type_widget)) {
            ajouter_alarmes_cadre(alarmes, i, composant, *cadre);
        }
    }
    return alarmes;
}

void fusionner_alarmes(JournalAlarmes& journal, const std::string& systeme, const std::string& prefixe,
                       const std::vector<AlarmeActive>& alarmes, const DateLocale& maintenant) {
    auto dans_la_liste = [&](const std::string& cle) {
        return std::any_of(alarmes.begin(), alarmes.end(), [&](const AlarmeActive& a) { return a.first == cle; });
    };
    // Fin des alarmes qui ne sont plus dans la liste.
    for (EntreeJournal& e : journal.entrees) {
        // The list must be complete for its prefix, since an open key missing from it is closed.
        // The system and prefix tests keep a merge of "w:" alarms from ending "comm:" entries or
        // those of another system.
        if (!e.disparue && e.systeme == systeme && commence_par(e.cle, prefixe) && !dans_la_liste(e.cle)) {
            e.disparue = maintenant;
        }
    }
    // Apparition des alarmes qui ne sont pas déjà actives.
    // Pas de liaison structurée ici : clang 14 refuse qu'un lambda la capture.
    for (const AlarmeActive& alarme : alarmes) {
        const std::string& cle = alarme.first;
        const auto& message = alarme.second;
        // Only open entries count, so an alarm that returns after ending gets a new entry, even if
        // the earlier one still awaits acknowledgement. Entries pushed by this loop are searched
        // too, so a key listed twice opens one entry.
        const bool active = std::any_of(journal.entrees.begin(), journal.entrees.end(), [&](const EntreeJournal& e) {
            return !e.disparue && e.systeme == systeme && e.cle == cle;
        });
        if (!active) {
            journal.entrees.push_back(EntreeJournal{systeme, cle, message, maintenant, std::nullopt, std::nullopt});
        }
    }
    if (journal.entrees.size() > plafond_journal) {
        // With 1003 entries this asks for 3 removals. Fewer may leave if not enough entries are
        // finished, so the journal can stay above its ceiling.
        plafonner_journal(journal, journal.entrees.size() - plafond_journal);
    }
}

void plafonner_journal(JournalAlarmes& journal, std::size_t exces) {
    // Parcours depuis la plus ancienne : les entrées gardées sont recopiées en
    // place, dans leur ordre.
    std::size_t retirees = 0;
    // The write index trails the read index by the number of removals. With A, B, C where only B
    // is finished and an excess of 1, C moves into slot 1 and the size becomes 2.
    std::size_t ecrite = 0;
    for (std::size_t lue = 0; lue < journal.entrees.size(); ++lue) {
        if (retirees < exces && terminee(journal.entrees[lue])) {
            ++retirees;
            continue;
        }
        // Until the first removal both indexes are equal; the test avoids moving an entry onto
        // itself, which could lose its texts.
        if (ecrite != lue) {
            journal.entrees[ecrite] = std::move(journal.entrees[lue]);
        }
        ++ecrite;
    }
    journal.entrees.resize(ecrite);
}

void effacer_terminees(JournalAlarmes& journal) { std::erase_if(journal.entrees, terminee); }

std::size_t compter_actives(const JournalAlarmes& journal) {
    return static_cast<std::size_t>(std::count_if(journal.entrees.begin(), journal.entrees.end(),
                                                  [](const EntreeJournal& e) { return !e.disparue; }));
}

// Alarms that have already ended are counted too, as long as nobody acknowledged them.
std::size_t compter_a_acquitter(const JournalAlarmes& journal) {
    return static_cast<std::size_t>(std::count_if(journal.entrees.begin(), journal.entrees.end(),
                                                  [](const EntreeJournal& e) { return !e.acquittee; }));
}

void acquitter(EntreeJournal& entree, const DateLocale& maintenant) {
    if (!entree.acquittee) {
        entree.acquittee = maintenant;
    }
}

void acquitter_tout(JournalAlarmes& journal, const DateLocale& maintenant) {
    for (EntreeJournal& e : journal.entrees) {
        acquitter(e, maintenant);
    }
}

std::string journal_csv(const JournalAlarmes& journal) {
    std::string texte = "Apparue;Acquittée;Disparue;Système;Message\n";
    for (const EntreeJournal& e : journal.entrees) {
        // A missing date gives an empty field, which keeps the five columns aligned with the
        // header line.
        texte += ligne_csv(std::vector<std::string>{
            horodatage(e.apparue),
            e.acquittee ? horodatage(*e.acquittee) : std::string(),
            e.disparue ? horodatage(*e.disparue) : std::string(),
            e.systeme,
            e.message,
        });
        texte += '\n';
    }
    return texte;
}

}  // namespace sirvane
