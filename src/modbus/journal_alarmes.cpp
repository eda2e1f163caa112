/*
 * Turns the live values of a machine's components into a list of active alarms, then reconciles
 * that list with a journal recording when each alarm appeared, was acknowledged and ended. Alarms
 * are matched from one pass to the next by key, within one system and one key prefix; an entry is
 * active as long as its end time is empty. A merge ends what has gone, adds what is new, and trims
 * the journal last. No function takes a lock, so the caller must hold the one guarding the journal
 * it passes.
 */
#include "modbus/journal_alarmes.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include <fmt/format.h>

#include "es/valeurs.hpp"
#include "modbus/csv.hpp"

namespace sirvane {

namespace {

// The separating blank belongs to the unit: 12 with "bar" reads "12 bar", and 12 without a unit
// leaves no trailing blank.
std::string suffixe_unite(const std::string& unite) { return unite.empty() ? std::string() : " " + unite; }

// Adds at most one alarm, the high threshold being tested first: if both are crossed, only the
// high one is reported. The side is part of the key, so passing from high to low ends one journal
// entry and opens another. The key carries the component's index and not its name, so renaming a
// component does not end its alarm.
void ajouter_alarmes_cadre(std::vector<AlarmeActive>& alarmes, std::size_t i, const WidgetSupervision& composant,
                           const CadreTexte& cadre) {
    if (!composant.valeur_courante) {
        return;
    }
    const auto [v, texte] = valeur_affichee(*composant.valeur_courante, cadre.gain, cadre.offset, cadre.decimales);
    // Avec un v qui n'est pas un nombre, les comparaisons sont fausses.
    if (cadre.alarme_haute && v >= *cadre.alarme_haute) {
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

// Both times are needed: an acknowledged alarm that is still active, or one that ended without
// being acknowledged, does not count as finished.
bool terminee(const EntreeJournal& e) { return e.acquittee.has_value() && e.disparue.has_value(); }

std::string horodatage(const DateLocale& d) { return formater_date(d, "%Y-%m-%d %H:%M:%S"); }

}  // namespace

std::vector<AlarmeActive> alarmes_actives(const Machine& machine) {
    std::vector<AlarmeActive> alarmes;
    for (std::size_t i = 0; i < machine.widgets.size(); ++i) {
        const WidgetSupervision& composant = machine.widgets[i];
        if (const auto* voyant = std::get_if<VoyantTor>(&composant.type_widget)) {
            if (voyant->alarme && composant.valeur_brute != 0) {
                // The cached overload builds this key and message itself, so both places must
                // change together.
                alarmes.emplace_back(fmt::format("w:{}:voyant", i), fmt::format("{} : actif", composant.nom));
            }
        } else if (const auto* cadre = std::get_if<CadreTexte>(&composant.type_widget)) {
            ajouter_alarmes_cadre(alarmes, i, composant, *cadre);
        }
    }
    return alarmes;
}

namespace {

// Même double, bit à bit (un zéro négatif ne s'écrit pas comme un zéro).
bool meme_double(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Gives the same result as the plain overload but rebuilds texts only when their ingredients
// change. Components are remembered by index; if an insertion shifts them, the comparisons of
// kind, name and values detect it slot by slot.
const std::vector<AlarmeActive>& alarmes_actives(const Machine& machine, MemoireAlarmes& memoire) {
    // Compared before the resize: when trailing components are removed, the loop no longer visits
    // them, and only this test gets their alarms out of the list.
    bool changee = memoire.genres.size() != machine.widgets.size();
    memoire.genres.resize(machine.widgets.size(), 0);
    memoire.composants.resize(machine.widgets.size());
    for (std::size_t i = 0; i < machine.widgets.size(); ++i) {
        const WidgetSupervision& composant = machine.widgets[i];
        std::uint8_t& genre_garde = memoire.genres[i];
        std::uint8_t genre = 0;
        if (const auto* voyant = std::get_if<VoyantTor>(&composant.type_widget)) {
            if (voyant->alarme && composant.valeur_brute != 0) {
                genre = 1;
                MemoireAlarmes::Composant& garde = memoire.composants[i];
                // The kept kind still holds the previous pass's value here. Testing it first
                // matters because the slot may hold a text from another kind, or from an alarm
                // that has since ended.
                if (genre_garde != genre || garde.nom != composant.nom) {
                    garde.nom = composant.nom;
                    garde.alarme = AlarmeActive(fmt::format("w:{}:voyant", i), fmt::format("{} : actif", composant.nom));
                    changee = true;
                }
            }
        } else if (const auto* cadre = std::get_if<CadreTexte>(&composant.type_widget);
                   cadre != nullptr && composant.valeur_courante) {
            // Scaling and threshold order must lead to the same decision as ajouter_alarmes_cadre,
            // which is called below to form the text and whose single result is read without a
            // check. With gain 0.1, offset 0 and a high threshold of 80, a value of 850 gives 85
            // and kind 2.
            const double v = *composant.valeur_courante * cadre->gain + cadre->offset;
            double seuil = 0;
            if (cadre->alarme_haute && v >= *cadre->alarme_haute) {
                genre = 2;
                seuil = *cadre->alarme_haute;
            } else if (cadre->alarme_basse && v <= *cadre->alarme_basse) {
                genre = 3;
                seuil = *cadre->alarme_basse;
            }
            MemoireAlarmes::Composant& garde = memoire.composants[i];
            // Everything the message is made of is compared, including the threshold and the
            // decimals; a new ingredient in the message must be added here and stored below, or a
            // stale text would be returned.
            if (genre != 0 &&
                (genre_garde != genre || garde.nom != composant.nom || !meme_double(garde.valeur, *composant.valeur_courante) ||
                 !meme_double(garde.gain, cadre->gain) || !meme_double(garde.offset, cadre->offset) ||
                 !meme_double(garde.seuil, seuil) || garde.decimales != cadre->decimales || garde.unite != cadre->unite)) {
                std::vector<AlarmeActive> une;
                ajouter_alarmes_cadre(une, i, composant, *cadre);
                garde.nom = composant.nom;
                garde.valeur = *composant.valeur_courante;
                garde.gain = cadre->gain;
                garde.offset = cadre->offset;
                garde.seuil = seuil;
                garde.decimales = cadre->decimales;
                garde.unite = cadre->unite;
                garde.alarme = std::move(une.front());
                changee = true;
            }
        }
        // Also covers an alarm that ends: the kind returns to 0 while the old text stays in its
        // slot, unread, until the next alarm rewrites it.
        if (genre_garde != genre) {
            genre_garde = genre;
            changee = true;
        }
    }
    if (changee) {
        memoire.liste.clear();
        for (std::size_t i = 0; i < memoire.genres.size(); ++i) {
            if (memoire.genres[i] != 0) memoire.liste.push_back(memoire.composants[i].alarme);
        }
    }
    return memoire.liste;
}

// An empty list ends the system's active entries under this prefix. Those of the other family are
// left alone, so merging "w:" never closes a "comm:" alarm.
void fusionner_alarmes(JournalAlarmes& journal, const std::string& systeme, const std::string& prefixe,
                       const std::vector<AlarmeActive>& alarmes, const DateLocale& maintenant) {
    // Les clés de la liste, triées, pour ne pas comparer chaque entrée à
    // chaque alarme (le journal tient jusqu'à 1000 entrées et plus).
    std::vector<std::string_view> cles;
    cles.reserve(alarmes.size());
    for (const AlarmeActive& a : alarmes) cles.push_back(a.first);
    std::sort(cles.begin(), cles.end());
    const auto dans_la_liste = [&](std::string_view cle) { return std::binary_search(cles.begin(), cles.end(), cle); };

    // Fin des alarmes qui ne sont plus dans la liste ; les clés actives du
    // système sont relevées au passage.
    std::vector<std::string_view> actives;
    for (EntreeJournal& e : journal.entrees) {
        // Ended entries are skipped, so an alarm that comes back gets a new entry with its own
        // times instead of reviving the old one.
        if (e.disparue || e.systeme != systeme) continue;
        if (commence_par(e.cle, prefixe) && !dans_la_liste(e.cle)) {
            e.disparue = maintenant;
        } else {
            actives.push_back(e.cle);
        }
    }
    std::sort(actives.begin(), actives.end());

    // Apparition des alarmes qui ne sont pas déjà actives (une clé répétée
    // dans la liste ne fait qu'une entrée). Les entrées sont ajoutées après
    // coup : les vues ci-dessus pointent dans le journal.
    std::vector<std::size_t> nouvelles;
    std::vector<std::string_view> ajoutees;
    for (std::size_t k = 0; k < alarmes.size(); ++k) {
        const std::string_view cle = alarmes[k].first;
        if (std::binary_search(actives.begin(), actives.end(), cle) ||
            std::find(ajoutees.begin(), ajoutees.end(), cle) != ajoutees.end()) {
            continue;
        }
        ajoutees.push_back(cle);
        nouvelles.push_back(k);
    }
    for (const std::size_t k : nouvelles) {
        journal.entrees.push_back(
            EntreeJournal{systeme, alarmes[k].first, alarmes[k].second, maintenant, std::nullopt, std::nullopt});
    }
    // Acknowledged, finished entries go first. With 1003 entries the excess is 3; if only two are
    // finished, 1001 remain, and the journal stays above the cap until more qualify.
    if (journal.entrees.size() > plafond_journal) {
        plafonner_journal(journal, journal.entrees.size() - plafond_journal);
    }
    // The size is read again after the first trim, so entries lost without acknowledgement are
    // only those still needed to get back to the limit.
    if (journal.entrees.size() > limite_journal) {
        limiter_journal(journal, journal.entrees.size() - limite_journal);
    }
}

void renommer_alarmes(JournalAlarmes& journal, const std::string& ancien, const std::string& nouveau,
                      const DateLocale& maintenant) {
    // Without this exit, each active entry would find its own key among those already active and
    // be ended.
    if (ancien == nouveau) return;
    // Les clés déjà actives sous le nouveau nom, relevées avant tout changement.
    std::vector<std::string> deja;
    for (const EntreeJournal& e : journal.entrees)
        if (!e.disparue && e.systeme == nouveau) deja.push_back(e.cle);
    std::sort(deja.begin(), deja.end());
    for (EntreeJournal& e : journal.entrees) {
        if (e.disparue || e.systeme != ancien) continue;
        if (std::binary_search(deja.begin(), deja.end(), e.cle)) {
            e.disparue = maintenant;
        } else {
            e.systeme = nouveau;
            // Inserted at its sorted place because the next binary search needs the order; a
            // second active entry with the same key under the old name is then ended rather than
            // moved.
            deja.insert(std::upper_bound(deja.begin(), deja.end(), e.cle), e.cle);
        }
    }
}

// Takes no prefix: component and communication alarms end together.
void terminer_alarmes(JournalAlarmes& journal, const std::string& systeme, const DateLocale& maintenant) {
    for (EntreeJournal& e : journal.entrees)
        if (!e.disparue && e.systeme == systeme) e.disparue = maintenant;
}

namespace {

// Retire, depuis la plus ancienne, au plus `exces` entrées qui satisfont
// `partante` ; les entrées gardées sont recopiées en place, dans leur ordre.
template <typename Partante>
void retirer_anciennes(JournalAlarmes& journal, std::size_t exces, Partante partante) {
    std::size_t retirees = 0;
    std::size_t ecrite = 0;
    for (std::size_t lue = 0; lue < journal.entrees.size(); ++lue) {
        // The quota is tested before the predicate, which is therefore not called once enough
        // entries are removed. limiter_journal relies on this, since its predicate counts as it
        // answers.
        if (retirees < exces && partante(journal.entrees[lue])) {
            ++retirees;
            continue;
        }
        // Avoids moving an entry onto itself while nothing has been removed yet. With A, B, C, D
        // and B leaving, C moves to index 1, D to index 2, and the resize cuts to three.
        if (ecrite != lue) {
            journal.entrees[ecrite] = std::move(journal.entrees[lue]);
        }
        ++ecrite;
    }
    journal.entrees.resize(ecrite);
}

}  // namespace

void plafonner_journal(JournalAlarmes& journal, std::size_t exces) { retirer_anciennes(journal, exces, terminee); }

void limiter_journal(JournalAlarmes& journal, std::size_t exces) {
    retirer_anciennes(journal, exces, [&journal](const EntreeJournal& e) {
        if (!e.disparue) return false;
        // Counted at the moment the predicate accepts the entry, which retirer_anciennes then
        // always removes.
        if (!e.acquittee) ++journal.retirees_non_acquittees;
        return true;
    });
}

void effacer_terminees(JournalAlarmes& journal) { std::erase_if(journal.entrees, terminee); }

std::size_t compter_actives(const JournalAlarmes& journal) {
    return static_cast<std::size_t>(std::count_if(journal.entrees.begin(), journal.entrees.end(),
                                                  [](const EntreeJournal& e) { return !e.disparue; }));
}

// Includes active and ended entries alike, but not those already removed by the limit, which are
// counted separately in the journal.
std::size_t compter_a_acquitter(const JournalAlarmes& journal) {
    return static_cast<std::size_t>(std::count_if(journal.entrees.begin(), journal.entrees.end(),
                                                  [](const EntreeJournal& e) { return !e.acquittee; }));
}

// Acknowledging does not end an alarm: the entry stays active, and the next merge still finds its
// key and adds no duplicate.
void acquitter(EntreeJournal& entree, const DateLocale& maintenant) {
    if (!entree.acquittee) {
        entree.acquittee = maintenant;
    }
}

void acquitter_tout(JournalAlarmes& journal, const DateLocale& maintenant) {
    for (EntreeJournal& e : journal.entrees) {
        acquitter(e, maintenant);
    }
    journal.retirees_non_acquittees = 0;
}

std::string journal_csv(const JournalAlarmes& journal) {
    // The column titles must keep the order of the fields listed below; a missing time gives an
    // empty field, so the columns stay aligned.
    std::string texte = "Apparue;Acquittée;Disparue;Système;Message\n";
    for (const EntreeJournal& e : journal.entrees) {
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
