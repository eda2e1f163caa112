/*
 * Polls the chosen system in an endless loop, turns the words and bits received into component
 * values, and publishes the link state, alarms and trends. Each pass copies what it needs under
 * the project lock, talks to the network without that lock, then locks again to write the values
 * back if the target is unchanged. The client, watchdog, read plan, names seen and time of the
 * last attempt survive from one pass to the next in a single EtatTache. A pass that cannot go on
 * returns early, and the next one picks up from that state.
 */
#include "modbus/tache.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>

#include "es/unicode.hpp"
#include "modbus/connexion.hpp"
#include "modbus/runtime.hpp"

// GCC 12 croit voir, à la fin des coroutines, un new et un delete mal appariés
// dans l'allocateur de cadres d'Asio (qui recycle les cadres) : fausse alerte,
// tue pour les coroutines de ce fichier seulement.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace sirvane {

// Bits and words come from separate tables. A bit address absent from its table gives nothing,
// which callers must keep apart from 0.0; a bit that was read gives exactly 1.0 or 0.0.
std::optional<double> valeur_lue(const DescripteurLecture& descripteur, const TableMots& mots_lus,
                                 const TableBitsLus& bits_lus, bool mots_poids_fort_en_premier) {
    if (descripteur.type_adresse == TypeAdresse::BitM) {
        const auto trouve = bits_lus.find(descripteur.adresse);
        if (trouve == bits_lus.end()) {
            return std::nullopt;
        }
        return trouve->second ? 1.0 : 0.0;
    }
    FormatMot format = descripteur.format;
    // The descriptor's own bit number is the one that counts, so the format is rebuilt from it:
    // with bit = 5, bit 5 of the word is decoded.
    if (format.est_bit()) {
        format = FormatMot::bit(descripteur.bit);
    }
    return valeur_mot(format, descripteur.adresse, mots_lus, mots_poids_fort_en_premier);
}

// The answer is false only when a watchdog was read in this pass and the last recorded change is
// older than delai_watchdog. Without a watchdog component, or when none could be read, the
// controller counts as running. An age exactly equal to the delay still passes.
bool automate_en_marche(SuiviWatchdog& suivi, const std::vector<DescripteurLecture>& descripteurs,
                        const TableMots& mots_lus, const TableBitsLus& bits_lus, bool mots_poids_fort_en_premier,
                        Monotone maintenant) {
    bool vu = false;
    for (const DescripteurLecture& d : descripteurs) {
        if (!d.est_watchdog) {
            continue;
        }
        const auto v = valeur_lue(d, mots_lus, bits_lus, mots_poids_fort_en_premier);
        if (!v) {
            continue;
        }
        vu = true;
        const std::uint8_t etat = *v != 0.0 ? 1 : 0;  // un NaN compte comme non nul
        // An empty valeur_watchdog differs from both 0 and 1, so the first reading after a reset
        // counts as a change and restarts the delay.
        if (suivi.valeur_watchdog != etat) {
            suivi.valeur_watchdog = etat;
            suivi.dernier_changement_watchdog = maintenant;
        }
    }
    return !vu || maintenant - suivi.dernier_changement_watchdog <= delai_watchdog;
}

namespace {

// Image sur un mot d'une valeur lue, selon le format du composant.
std::uint16_t image_brute(const DescripteurLecture& d, double v) {
    // NaN is kept out of the integer branches, since converting it to an integer is undefined; it
    // falls through to the last line, where NaN != 0.0 holds and gives 1.
    if (d.type_adresse == TypeAdresse::MotMW && !std::isnan(v)) {
        if (d.format.variante == FormatMot::EntierNonSigne) {
            // Clamping first keeps the conversion within range: 70000.0 gives 65535, -3.0 gives 0,
            // and 12.9 is cut to 12.
            return static_cast<std::uint16_t>(std::trunc(std::clamp(v, 0.0, 65535.0)));
        }
        if (d.format.variante == FormatMot::EntierSigne) {
            // Goes through a signed 16-bit value to keep the two's complement pattern: -2.0
            // becomes -2, then 65534.
            const auto signe = static_cast<std::int16_t>(std::trunc(std::clamp(v, -32768.0, 32767.0)));
            return static_cast<std::uint16_t>(signe);
        }
    }
    // Bits and the remaining word formats keep only zero or non-zero here; the full value is in
    // valeur_courante.
    return v != 0.0 ? 1 : 0;
}

}  // namespace

// The order of the cases sets the priority: a stopped controller forces 0 everywhere, even on RUN
// components, and RUN then wins over whatever was read. Ignored components keep the value they
// already had.
void ecrire_valeurs_vivantes(Machine& machine, const std::vector<DescripteurLecture>& descripteurs,
                             const TableMots& mots_lus, const TableBitsLus& bits_lus, bool mots_poids_fort_en_premier,
                             bool en_marche) {
    for (const DescripteurLecture& d : descripteurs) {
        // The descriptors date from an earlier lock of the project, and components may have been
        // removed since, so the index is checked again.
        if (d.ignore || d.index >= machine.widgets.size()) {
            continue;
        }
        WidgetSupervision& w = machine.widgets[d.index];
        if (!en_marche) {
            w.valeur_courante = 0.0;
            w.valeur_brute = 0;
        } else if (d.est_run) {
            w.valeur_courante = 1.0;
            w.valeur_brute = 1;
        } else if (const auto v = valeur_lue(d, mots_lus, bits_lus, mots_poids_fort_en_premier)) {
            w.valeur_courante = *v;
            w.valeur_brute = image_brute(d, *v);
        } else {
            // Nothing was read for this component: the value is emptied instead of set to 0, which
            // would look like a real reading.
            w.valeur_courante.reset();
            w.valeur_brute = 0;
        }
    }
}

// Hands the journal the complete set of communication alarms for this system, which is one entry
// or none. Code "liaison" becomes key "comm:liaison"; the prefix keeps this family apart from the
// "w:" entries of the components.
void signaler_alarme_comm(const PartagePtr<JournalAlarmes>& journal_alarmes, const std::string& nom,
                          const std::optional<AlarmeCommunication>& alarme, const Horloge& horloge) {
    std::vector<AlarmeActive> liste;
    if (alarme) {
        liste.emplace_back("comm:" + alarme->first, alarme->second);
    }
    const DateLocale maintenant = horloge.locale();
    journal_alarmes->avec([&](JournalAlarmes& journal) { fusionner_alarmes(journal, nom, "comm:", liste, maintenant); });
}

// The watchdog restarts with the connection. Otherwise the time spent disconnected would count as
// a frozen watchdog, and a first reading equal to the old one would declare the controller
// stopped.
void adopter_client(EtatTache& etat, ClientModbusTcp client, Monotone maintenant) {
    etat.client.emplace(std::move(client));
    etat.watchdog = SuiviWatchdog{std::nullopt, maintenant};
}

namespace {

// The snapshot and the later check in publier_lectures both build their target here, so blanks
// around the ip cannot make them differ.
CibleAutomate cible_de(const Machine& m) { return CibleAutomate{rogner(m.ip), m.port, m.unit_id}; }

// Ferme et lâche le client de la tâche, s'il y en a un.
asio::awaitable<void> lacher_client(EtatTache& etat) {
    if (!etat.client) {
        co_return;
    }
    // The state is emptied before the wait, so it no longer holds this client if the disconnection
    // is interrupted. The reset is needed because an optional that has been moved from still
    // counts as filled.
    ClientModbusTcp client = std::move(*etat.client);
    etat.client.reset();
    co_await deconnecter(std::move(client));
}

void publier(ContexteTache& c, const std::function<void(EtatCommunication&)>& changement) {
    c.etat_communication_partage->avec(changement);
}

void alarme_liaison(ContexteTache& c, const std::string& nom, const std::string& texte) {
    signaler_alarme_comm(c.journal_alarmes_partage, nom, AlarmeCommunication{"liaison", "Communication perdue : " + texte},
                         *c.horloge);
}

// With no recorded attempt there is nothing to wait for. The simulated cut and the real connection
// share this timestamp, so both follow the same rhythm.
bool attente_en_cours(const EtatTache& etat, Monotone maintenant) {
    return etat.derniere_tentative && maintenant - *etat.derniere_tentative < attente_reconnexion;
}

}  // namespace

// Compares the systems of the previous call with the project and returns the names that are gone,
// then makes vus a copy of the project. From A, B to A, C with the same target in second place, B
// is reported as renamed to C. If A is removed from A, B, the first place now holds B, a name
// already known, so A is reported as gone without a successor. The first call, with vus empty,
// reports nothing.
std::vector<NomDisparu> suivre_noms(std::vector<SystemeVu>& vus, const Projet& projet) {
    const auto meme_cible = [](const SystemeVu& v, const Machine& m) {
        return v.ip == m.ip && v.port == m.port && v.unit_id == m.unit_id;
    };
    bool pareil = vus.size() == projet.size();
    for (std::size_t i = 0; pareil && i < vus.size(); ++i) pareil = vus[i].nom == projet[i].nom && meme_cible(vus[i], projet[i]);
    if (pareil) return {};

    std::vector<NomDisparu> disparus;
    for (std::size_t i = 0; i < vus.size(); ++i) {
        const std::string& ancien = vus[i].nom;
        const auto porte = [&](const auto& s) { return s.nom == ancien; };
        if (std::any_of(projet.begin(), projet.end(), porte)) continue;
        // Several systems may have shared the lost name; it is reported once, judged by the first
        // place that held it.
        if (std::any_of(disparus.begin(), disparus.end(), [&](const NomDisparu& d) { return d.ancien == ancien; }))
            continue;
        NomDisparu d{ancien, std::nullopt};
        // Renommé : au même rang, même cible, et un nom qu'aucun système ne
        // portait avant (sinon les systèmes ont glissé d'un rang).
        const auto nouveau_deja_porte = [&](const SystemeVu& v) { return v.nom == projet[i].nom; };
        // The bound must be tested first, because the other two conditions read projet[i].
        if (i < projet.size() && meme_cible(vus[i], projet[i]) &&
            std::none_of(vus.begin(), vus.end(), nouveau_deja_porte))
            d.nouveau = projet[i].nom;
        disparus.push_back(std::move(d));
    }
    vus.clear();
    for (const Machine& m : projet) vus.push_back(SystemeVu{m.nom, m.ip, m.port, m.unit_id});
    return disparus;
}

// Names, target and descriptors are taken under one lock so that they describe the same state of
// the project. Names are followed even when the index is out of range; the result is then empty
// and the plan is left as it was.
std::optional<InstantaneSysteme> instantane(ContexteTache& c, std::size_t indice) {
    return c.projet_partage->avec([&](const Projet& projet) {
        c.etat.noms_disparus = suivre_noms(c.etat.systemes_vus, projet);
        std::optional<InstantaneSysteme> s;
        if (indice < projet.size()) {
            const Machine& m = projet[indice];
            s = InstantaneSysteme{m.nom, cible_de(m), m.mots_poids_fort_en_premier};
            if (!plan_a_jour(c.etat.plan, m.widgets)) {
                refaire_descripteurs(c.etat.plan, m.widgets);
            }
        }
        return s;
    });
}

// Runs after the project lock is released. Entries of a renamed system move to its new name, and
// those of a system without a successor are ended.
void reporter_noms_disparus(ContexteTache& c) {
    if (c.etat.noms_disparus.empty()) return;
    const DateLocale maintenant = c.horloge->locale();
    c.journal_alarmes_partage->avec([&](JournalAlarmes& journal) {
        for (const NomDisparu& d : c.etat.noms_disparus) {
            if (d.nouveau)
                renommer_alarmes(journal, d.ancien, *d.nouveau, maintenant);
            else
                terminer_alarmes(journal, d.ancien, maintenant);
        }
    });
    c.etat.noms_disparus.clear();
}

void publier_lectures(ContexteTache& c, std::size_t indice, const InstantaneSysteme& systeme, const LecturesPasse& lu) {
    EtatTache& etat = c.etat;
    const Horloge& horloge = *c.horloge;
    const std::vector<DescripteurLecture>& descripteurs = etat.plan.descripteurs;

    // 13. L'automate tourne-t-il ?
    const bool en_marche = automate_en_marche(etat.watchdog, descripteurs, lu.mots_lus, lu.bits_lus,
                                              systeme.mots_poids_fort_en_premier, horloge.monotone());

    // 14. Valeurs vivantes, alarmes et tendances, seulement si le système
    //     choisi est toujours le même automate.
    const std::vector<AlarmeActive>* alarmes = nullptr;
    // The reads took time, and the project may have been edited meanwhile. If the index or target
    // no longer matches, nothing is written and alarmes stays null, so the values of one
    // controller cannot land on another.
    c.projet_partage->avec([&](Projet& projet) {
        if (indice >= projet.size() || cible_de(projet[indice]) != systeme.cible) {
            return;
        }
        Machine& m = projet[indice];
        // Values are written first so that the alarms and trends below work on this pass's data.
        ecrire_valeurs_vivantes(m, descripteurs, lu.mots_lus, lu.bits_lus, systeme.mots_poids_fort_en_premier,
                                en_marche);
        if (en_marche) {
            alarmes = &alarmes_actives(m, etat.alarmes);
        }
        const DateLocale maintenant = horloge.locale();
        // The trends lock is taken inside the project lock. Code that needs both must keep this
        // order, or two threads could block each other.
        c.tendances_partagees->avec(
            [&](HistoriqueTendances& historique) { echantillonner_tendances(historique, m, maintenant, etat.series); });
    });

    // 15. Les alarmes des composants, sous le nom de l'instantané comme celles
    //     de la communication : un nom changé depuis sera reporté au passage
    //     suivant, entrées des deux familles ensemble.
    if (alarmes != nullptr) {
        const DateLocale maintenant = horloge.locale();
        c.journal_alarmes_partage->avec([&](JournalAlarmes& journal) {
            fusionner_alarmes(journal, systeme.nom, "w:", *alarmes, maintenant);
        });
    }

    // 16. L'alarme d'arrêt de l'automate.
    signaler_alarme_comm(c.journal_alarmes_partage, systeme.nom,
                         en_marche ? std::nullopt
                                   : std::optional<AlarmeCommunication>(
                                         AlarmeCommunication{"arret", "Automate à l'arrêt (watchdog figé)"}),
                         horloge);

    // 17. L'état publié.
    const std::size_t nb_requetes = etat.plan.plages.plages_mots.size() + etat.plan.plages.plages_bits.size();
    const Monotone fin = horloge.monotone();
    publier(c, [&](EtatCommunication& e) { noter_passe_complete(e, en_marche, fin, nb_requetes); });
}

// The numbered steps depend on their order: the target and the cut are settled before the commands
// run, and the commands run before any early return.
asio::awaitable<void> passe_communication(ContexteTache& c) {
    EtatTache& etat = c.etat;
    const Horloge& horloge = *c.horloge;

    // 1. L'indice du système choisi.
    const std::size_t indice = c.systeme_courant_partage->copie();

    // 2. L'instantané du système, sous le verrou du projet.
    const std::optional<InstantaneSysteme> systeme = instantane(c, indice);
    const std::optional<CibleAutomate> cible =
        systeme ? std::optional<CibleAutomate>(systeme->cible) : std::nullopt;
    reporter_noms_disparus(c);

    // 3. Changement de cible : l'ancienne connexion se ferme, l'attente et le
    //    chien de garde repartent de zéro.
    if (cible != etat.cible_courante) {
        co_await lacher_client(etat);
        etat.cible_courante = cible;
        // Forgetting the last attempt lets the new target be tried in this very pass instead of
        // inheriting the delay of the old one.
        etat.derniere_tentative.reset();
        etat.watchdog = SuiviWatchdog{std::nullopt, horloge.monotone()};
        publier(c, [&](EtatCommunication& e) { noter_changement_cible(e, cible); });
    }

    // 4. Coupure par l'enseignant.
    etat.coupee = false;
    if (cible) {
        // The lookup works only if this text has the same form as the key given by cle_panne.
        const std::string cle = texte_cible(*cible);
        etat.coupee = c.pannes_partagees->avec(
            [&](const PannesSimulees& pannes) { return pannes.coupures.find(cle) != pannes.coupures.end(); });
        if (etat.coupee) {
            // Dropped before the commands are handled, so they find no open client while the
            // system is cut.
            co_await lacher_client(etat);
        }
    }

    // 5. Les commandes d'écriture, quoi que fasse la suite.
    co_await executer_commandes(c);

    // 6. Pas de système.
    if (!systeme) {
        co_return;
    }

    // 7 et 8. Rien à lire : la connexion ouverte reste ouverte. Les plages ne
    //    sont regroupées que quand le plan vient d'être refait.
    if (!etat.plan.valide) {
        planifier(etat.plan);
    }
    const PlagesLecture& plages = etat.plan.plages;
    if (plages.plages_mots.empty() && plages.plages_bits.empty()) {
        publier(c, [](EtatCommunication& e) { noter_rien_a_lire(e); });
        // With nothing to read there is no link to judge, so an empty set of communication alarms
        // is handed over.
        signaler_alarme_comm(c.journal_alarmes_partage, systeme->nom, std::nullopt, horloge);
        co_return;
    }

    // 9. Communication coupée : signalée tout de suite, puis toutes les 2 s.
    if (etat.coupee) {
        const Monotone maintenant = horloge.monotone();
        if (!attente_en_cours(etat, maintenant)) {
            etat.derniere_tentative = maintenant;
            const std::string texte = "pas de réponse de " + texte_cible(systeme->cible);
            journaliser_connexion(c.journal_echanges_partage, systeme->cible, texte, false, horloge);
            publier(c, [&](EtatCommunication& e) { noter_erreur(e, texte); });
            alarme_liaison(c, systeme->nom, texte);
        }
        co_return;
    }

    // 10. Connexion, au plus une tentative toutes les 2 s.
    if (!etat.client) {
        if (attente_en_cours(etat, horloge.monotone())) {
            co_return;
        }
        auto connexion = co_await connecter_automate(systeme->cible, c.journal_echanges_partage);
        if (!connexion.ok()) {
            // The delay runs from the end of the failed attempt, so a slow connection failure is
            // still followed by the full wait.
            etat.derniere_tentative = horloge.monotone();
            const std::string texte = connexion.erreur();
            publier(c, [&](EtatCommunication& e) { noter_erreur(e, texte); });
            alarme_liaison(c, systeme->nom, texte);
            co_return;
        }
        adopter_client(etat, std::move(connexion).valeur(), horloge.monotone());
    }

    // 11. Les lectures.
    IssueLectures issue = co_await lire_plages(*etat.client, systeme->cible, plages.plages_mots, plages.plages_bits,
                                               c.pannes_partagees, c.journal_echanges_partage);

    // 12. Refus ou échec.
    if (const auto* refus = std::get_if<RefusModbus>(&issue)) {
        const std::string texte = refus->texte;
        // A refusal is an answer, so the client is kept and the next pass reads again without
        // reconnecting. The component values stay as the last complete pass left them.
        publier(c, [&](EtatCommunication& e) { noter_refus(e, texte); });
        signaler_alarme_comm(c.journal_alarmes_partage, systeme->nom,
                             AlarmeCommunication{"refus", "Requête refusée : " + texte}, horloge);
        co_return;
    }
    if (const auto* echec = std::get_if<EchecModbus>(&issue)) {
        const std::string texte = echec->texte;
        // After a failure the client is destroyed directly, without deconnecter, and the timestamp
        // below holds back the reconnection.
        etat.client.reset();
        etat.derniere_tentative = horloge.monotone();
        journaliser_connexion(c.journal_echanges_partage, systeme->cible, "Connexion fermée : " + texte, false, horloge);
        publier(c, [&](EtatCommunication& e) { noter_erreur(e, texte); });
        alarme_liaison(c, systeme->nom, texte);
        co_return;
    }

    // 13 à 17.
    publier_lectures(c, indice, *systeme, std::get<LecturesPasse>(issue));
}

asio::awaitable<void> tache_communication(ObjetsPartages objets, ReceptionCommandes reception_commandes,
                                          std::shared_ptr<Horloge> horloge) {
    // The context lives in this coroutine's frame, so the references handed to each pass stay
    // valid as long as the loop runs. A null clock is replaced by the system one.
    ContexteTache contexte{std::move(objets), std::move(reception_commandes),
                           horloge ? std::move(horloge) : horloge_systeme(), EtatTache{}};
    contexte.etat.watchdog.dernier_changement_watchdog = contexte.horloge->monotone();
    for (;;) {
        // Aucune panne n'arrête la tâche : un passage interrompu par une
        // exception lâche sa connexion et le suivant repart de zéro.
        try {
            co_await passe_communication(contexte);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Tâche de communication : passage interrompu (%s)\n", e.what());
            // A catch handler cannot contain co_await, so the client is destroyed here instead of
            // going through lacher_client. The rest of the state, such as the plan and the names
            // seen, is kept.
            contexte.etat.client.reset();
        }
        // Outside the try block, so the pause also follows a failed pass and a repeated exception
        // cannot make the loop spin.
        co_await dormir(pause_entre_passes);
    }
}

}  // namespace sirvane
