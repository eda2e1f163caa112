// La tâche de communication en charge : la vraie tâche (tache_communication
// sur le runtime, l'horloge du système) tourne 30 s contre l'automate simulé
// sur 127.0.0.1 avec un système de 500 composants (%MW, dont des mots doubles,
// et %M) répartis en plusieurs plages de lecture. On relève le temps de chaque
// passage au-delà de la pause de 150 ms, les requêtes par passage, la mémoire
// des tendances, puis les allers-retours nus des mêmes plages par notre client
// pour en faire le rapport (cible : au plus 1,2).
//
// Usage : bench_tache_charge [--duree=30] [options de Google Benchmark]
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "modbus/client_tcp.hpp"
#include "modbus/connexion.hpp"
#include "modbus/planification.hpp"
#include "modbus/runtime.hpp"
#include "modbus/tache.hpp"
#include "modbus/tendances.hpp"
#include "pair/serveur_modbus.hpp"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

using namespace sirvane;
using namespace std::chrono;

namespace {

double duree_mesure_s = 30.0;  // --duree=N sur la ligne de commande

// Les groupes de composants : (première adresse, nombre de composants, pas
// entre deux composants). Les écarts entre groupes dépassent 8 adresses, et le
// groupe de 100 mots au pas de 2 dépasse 125 mots : il fait deux plages.
struct Groupe {
    TypeAdresse type;
    std::uint16_t debut;
    int nombre;
};
constexpr Groupe groupes[] = {
    {TypeAdresse::MotMW, 0, 70},    {TypeAdresse::MotMW, 300, 70},  {TypeAdresse::MotMW, 1000, 100},
    {TypeAdresse::MotMW, 2000, 60}, {TypeAdresse::MotMW, 4000, 50}, {TypeAdresse::BitM, 0, 60},
    {TypeAdresse::BitM, 3000, 50},  {TypeAdresse::BitM, 6000, 40},
};

Machine machine_charge(std::uint16_t port) {
    Machine m;
    m.nom = "Charge";
    m.ip = "127.0.0.1";
    m.port = port;
    m.unit_id = 1;
    int n = 0;
    for (const Groupe& g : groupes) {
        std::uint32_t adresse = g.debut;
        for (int k = 0; k < g.nombre; ++k, ++n) {
            WidgetSupervision w;
            w.nom = "Composant " + std::to_string(n);
            w.type_adresse = g.type;
            w.adresse_mw = static_cast<std::uint16_t>(adresse);
            w.pos_x = static_cast<float>((n * 37) % 900);
            w.pos_y = static_cast<float>((n * 53) % 900);
            if (g.type == TypeAdresse::BitM) {
                VoyantTor v;
                v.alarme = k % 7 == 0;
                w.type_widget = v;
                adresse += 1;
            } else {
                CadreTexte c;
                c.gain = 0.1;
                c.unite = "°C";
                c.alarme_haute = 50.0;
                w.type_widget = c;
                // Un composant sur cinq sur deux mots (%MD, %MF).
                if (k % 5 == 4) {
                    w.format = k % 10 == 4 ? FormatMot::DoubleSigne : FormatMot::Flottant;
                    adresse += 2;
                } else {
                    w.format = k % 3 == 0 ? FormatMot::EntierSigne : FormatMot::EntierNonSigne;
                    adresse += 1;
                }
                // Le groupe de 1000 est espacé : deux plages de mots.
                if (g.debut == 1000) adresse += 1;
            }
            m.widgets.push_back(std::move(w));
        }
    }
    return m;
}

void remplir(pair::ServeurModbus& s, const Machine& m) {
    for (const WidgetSupervision& w : m.widgets) {
        if (w.type_adresse == TypeAdresse::BitM) {
            s.regler_bit(w.adresse_mw, w.adresse_mw % 3 == 0);
        } else {
            s.regler_mot(w.adresse_mw, static_cast<std::uint16_t>(w.adresse_mw % 1000));
            s.regler_mot(static_cast<std::uint16_t>(w.adresse_mw + 1), 0x4120);
        }
    }
}

double pic_rss_mo() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // ru_maxrss en kio sous Linux
}

struct Releve {
    std::size_t passages = 0;
    double depassement_moyen_ms = 0;
    double depassement_max_ms = 0;
    double requetes_par_passe = 0;        // d'après l'état publié
    double requetes_pair_par_passe = 0;   // d'après le compteur de l'automate simulé
    double echanges_par_passe = 0;        // d'après le journal de l'inspecteur
    std::size_t echantillons = 0;         // total des échantillons des séries
    std::size_t series = 0;
    double memoire_tendances_mo = 0;      // échantillons × taille d'un échantillon
    double aller_retours_nus_ms = 0;      // somme moyenne des allers-retours d'une passe
    double aller_retours_passe_ms = 0;    // la même somme vue par l'inspecteur pendant la tâche
    std::size_t plages = 0;
    double retard_reveil_ms = 0;          // dormir(150 ms) au-delà de 150 ms, sur le runtime
};

// Le retard moyen du réveil de dormir(150 ms) sur le runtime, en ms.
double retard_reveil(int tours) {
    Runtime runtime(0);
    auto mesure = runtime.lancer_futur([&]() -> asio::awaitable<double> {
        double somme = 0;
        for (int i = 0; i < tours; ++i) {
            const auto depart = steady_clock::now();
            co_await dormir(pause_entre_passes);
            somme += duration<double, std::milli>(steady_clock::now() - depart - pause_entre_passes).count();
        }
        co_return somme / tours;
    }());
    if (mesure.wait_for(seconds(30)) != std::future_status::ready) return -1.0;
    return mesure.get();
}

// Les allers-retours nus des plages, un à la fois, par notre client (course
// contre la minuterie de 500 ms comprise, comme dans lire_plages) ; rend la
// somme moyenne sur `tours` passes, en ms, ou une valeur négative en échec.
double aller_retours_nus(std::uint16_t port, const PlagesLecture& plages, int tours) {
    Runtime runtime(0);
    std::optional<ClientModbusTcp> client;
    auto connexion = runtime.lancer_futur([&]() -> asio::awaitable<bool> {
        ConnexionTcp c =
            co_await connecter_tcp(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), 1);
        if (c.client) client.emplace(std::move(*c.client));
        co_return client.has_value();
    }());
    if (connexion.wait_for(seconds(5)) != std::future_status::ready || !connexion.get()) return -1.0;
    double total_s = 0;
    for (int t = 0; t < tours; ++t) {
        auto somme = runtime.lancer_futur([&]() -> asio::awaitable<double> {
            double s = 0;
            for (const PlageLecture& p : plages.plages_mots) {
                const auto depart = steady_clock::now();
                auto r = co_await avec_delai(client->lire_registres(p.debut, p.nombre), limite_requete);
                if (!r || !r->reponse()) co_return -1.0;
                s += duration<double>(steady_clock::now() - depart).count();
            }
            for (const PlageLecture& p : plages.plages_bits) {
                const auto depart = steady_clock::now();
                auto r = co_await avec_delai(client->lire_bobines(p.debut, p.nombre), limite_requete);
                if (!r || !r->reponse()) co_return -1.0;
                s += duration<double>(steady_clock::now() - depart).count();
            }
            co_return s;
        }());
        if (somme.wait_for(seconds(5)) != std::future_status::ready) return -1.0;
        const double s = somme.get();
        if (s < 0) return -1.0;
        total_s += s;
        // Même rythme que la tâche : l'automate simulé et le réseau ne sont
        // pas mieux « chauds » que pendant les passages.
        std::this_thread::sleep_for(pause_entre_passes);
    }
    client.reset();
    return total_s / tours * 1000.0;
}

void tache_en_charge(benchmark::State& etat) {
    pair::ServeurModbus serveur;
    const Machine machine = machine_charge(serveur.port());
    remplir(serveur, machine);
    const PlagesLecture plages = planifier_lectures(descripteurs_lecture(machine.widgets));
    Releve r;
    r.plages = plages.plages_mots.size() + plages.plages_bits.size();

    for (auto _ : etat) {
        auto canal = canal_commandes();
        auto projet = partager<Projet>(Projet{machine});
        auto systeme = partager<std::size_t>(0);
        auto etat_comm = partager<EtatCommunication>();
        auto echanges = partager<JournalEchanges>();
        auto alarmes = partager<JournalAlarmes>();
        auto pannes = partager<PannesSimulees>();
        auto tendances = partager<HistoriqueTendances>();

        // Les fins de passages complets, relevées par la tâche elle-même
        // (dernier_echange) ; l'observateur passe bien plus souvent que 150 ms.
        std::vector<Monotone> fins;
        std::size_t requetes_publiees = 0;
        std::size_t requetes_pair_debut = 0, echanges_debut = 0;
        std::size_t requetes_pair_fin = 0, echanges_fin = 0;
        {
            Runtime runtime(0);
            runtime.lancer(tache_communication(projet, systeme, std::move(canal.reception_commandes), etat_comm,
                                               echanges, alarmes, pannes, tendances));
            const auto depart = steady_clock::now();
            const auto limite = depart + duration<double>(duree_mesure_s);
            while (steady_clock::now() < limite) {
                const EtatCommunication e = etat_comm->copie();
                if (e.dernier_echange && (fins.empty() || *e.dernier_echange != fins.back())) {
                    if (fins.empty()) {
                        // Premier passage complet (connexion comprise) : les
                        // compteurs partent d'ici.
                        requetes_pair_debut = serveur.requetes_recues();
                        echanges_debut = echanges->copie().total_echanges;
                    }
                    fins.push_back(*e.dernier_echange);
                    requetes_publiees = e.nb_requetes;
                    requetes_pair_fin = serveur.requetes_recues();
                    echanges_fin = echanges->copie().total_echanges;
                }
                std::this_thread::sleep_for(milliseconds(2));
            }
            // Le runtime détruit abandonne la tâche à son attente du moment.
        }
        if (fins.size() < 3) {
            etat.SkipWithError("la tâche n'a pas fait assez de passages complets");
            return;
        }
        const EtatCommunication fin = etat_comm->copie();
        if (fin.etat.variante != EtatLiaison::EnLigne) {
            etat.SkipWithError("la liaison n'est pas en ligne à la fin");
            return;
        }

        // Intervalle entre deux fins = passage + pause de 150 ms (+ retard du
        // réveil de la minuterie) : le dépassement est l'intervalle moins 150 ms.
        double somme = 0, maxi = 0;
        for (std::size_t i = 1; i < fins.size(); ++i) {
            const double d = duration<double, std::milli>(fins[i] - fins[i - 1] - pause_entre_passes).count();
            somme += d;
            maxi = std::max(maxi, d);
        }
        const double intervalles = static_cast<double>(fins.size() - 1);
        r.passages = fins.size();
        r.depassement_moyen_ms = somme / intervalles;
        r.depassement_max_ms = maxi;
        r.requetes_par_passe = static_cast<double>(requetes_publiees);
        r.requetes_pair_par_passe = static_cast<double>(requetes_pair_fin - requetes_pair_debut) / intervalles;
        r.echanges_par_passe = static_cast<double>(echanges_fin - echanges_debut) / intervalles;

        // Les durées des lectures consignées par l'inspecteur (les 2000
        // dernières) : ce que pèsent les requêtes dans le passage même.
        echanges->avec([&](const JournalEchanges& j) {
            double somme_s = 0;
            std::size_t n = 0;
            for (const EchangeModbus& e : j.echanges) {
                if (e.sens != SensEchange::Lecture || !e.duree) continue;
                somme_s += duration<double>(*e.duree).count();
                ++n;
            }
            if (n > 0) r.aller_retours_passe_ms = somme_s / static_cast<double>(n) * r.requetes_par_passe * 1000.0;
        });
        tendances->avec([&](const HistoriqueTendances& h) {
            r.series = h.size();
            for (const auto& [cle, serie] : h) r.echantillons += serie.echantillons.size();
        });
        r.memoire_tendances_mo = static_cast<double>(r.echantillons * sizeof(Echantillon)) / (1024.0 * 1024.0);

        r.aller_retours_nus_ms = aller_retours_nus(serveur.port(), plages, 200);
        if (r.aller_retours_nus_ms <= 0) {
            etat.SkipWithError("allers-retours nus en échec");
            return;
        }
        r.retard_reveil_ms = retard_reveil(20);
        etat.SetIterationTime(duree_mesure_s);
    }

    const double rapport = r.depassement_moyen_ms / r.aller_retours_nus_ms;
    // 900 s de tendances à 150 ms + passage : échantillons par série au plus.
    const double par_serie_900 = 900.0 / (0.150 + r.depassement_moyen_ms / 1000.0);
    const double memoire_900_mo =
        static_cast<double>(r.series) * par_serie_900 * sizeof(Echantillon) / (1024.0 * 1024.0);
    etat.counters["passages"] = static_cast<double>(r.passages);
    etat.counters["plages"] = static_cast<double>(r.plages);
    etat.counters["depassement_moyen_ms"] = r.depassement_moyen_ms;
    etat.counters["depassement_max_ms"] = r.depassement_max_ms;
    etat.counters["requetes_passe"] = r.requetes_par_passe;
    etat.counters["requetes_pair_passe"] = r.requetes_pair_par_passe;
    etat.counters["echanges_passe"] = r.echanges_par_passe;
    etat.counters["aller_retours_nus_ms"] = r.aller_retours_nus_ms;
    etat.counters["aller_retours_passe_ms"] = r.aller_retours_passe_ms;
    etat.counters["rapport"] = rapport;
    etat.counters["retard_reveil_ms"] = r.retard_reveil_ms;
    etat.counters["tendances_Mo"] = r.memoire_tendances_mo;
    etat.counters["tendances_900s_Mo"] = memoire_900_mo;
    etat.counters["rss_max_Mo"] = pic_rss_mo();

    std::printf("\n--- Tâche de communication, %.0f s, %zu composants, %zu plages ---\n", duree_mesure_s,
                machine.widgets.size(), r.plages);
    std::printf("passages complets                : %zu\n", r.passages);
    std::printf("au-delà de la pause de 150 ms    : moyenne %.3f ms, max %.3f ms\n", r.depassement_moyen_ms,
                r.depassement_max_ms);
    std::printf("requêtes par passage             : %.0f (état publié), %.2f (automate simulé), %.2f (inspecteur)\n",
                r.requetes_par_passe, r.requetes_pair_par_passe, r.echanges_par_passe);
    std::printf("allers-retours nus (somme)       : %.3f ms par passage\n", r.aller_retours_nus_ms);
    std::printf("allers-retours dans les passages : %.3f ms par passage (durées de l'inspecteur)\n",
                r.aller_retours_passe_ms);
    std::printf("rapport passage / allers-retours : %.3f (cible : au plus 1,2)\n", rapport);
    std::printf("réveil de dormir(150 ms)         : %.3f ms au-delà de 150 ms (compris dans le dépassement)\n",
                r.retard_reveil_ms);
    std::printf("tendances (estimation)           : %zu séries, %zu échantillons × %zu o = %.2f Mo ;"
                " à 900 s : %.1f Mo (sans le surcoût des deque)\n",
                r.series, r.echantillons, sizeof(Echantillon), r.memoire_tendances_mo, memoire_900_mo);
    std::printf("pic de mémoire du processus (RSS): %.1f Mo (getrusage, automate simulé compris)\n", pic_rss_mo());
}

// Les passages seuls, enchaînés sans la pause, sur le même système : le temps
// d'un passage sans le réveil de la minuterie, à comparer à la somme des
// allers-retours nus.
void passages_enchaines(benchmark::State& etat) {
    pair::ServeurModbus serveur;
    const Machine machine = machine_charge(serveur.port());
    remplir(serveur, machine);
    auto canal = canal_commandes();
    ContexteTache contexte;
    contexte.projet_partage = partager<Projet>(Projet{machine});
    contexte.systeme_courant_partage = partager<std::size_t>(0);
    contexte.reception_commandes = std::move(canal.reception_commandes);
    contexte.etat_communication_partage = partager<EtatCommunication>();
    contexte.journal_echanges_partage = partager<JournalEchanges>();
    contexte.journal_alarmes_partage = partager<JournalAlarmes>();
    contexte.pannes_partagees = partager<PannesSimulees>();
    contexte.tendances_partagees = partager<HistoriqueTendances>();
    Runtime runtime(0);
    runtime.lancer_futur(passe_communication(contexte)).get();  // connexion
    for (auto _ : etat) {
        runtime.lancer_futur(passe_communication(contexte)).get();
    }
    const EtatCommunication fin = contexte.etat_communication_partage->copie();
    if (fin.etat.variante != EtatLiaison::EnLigne) etat.SkipWithError("le passage n'a pas tout lu");
    etat.counters["requetes"] = static_cast<double>(fin.nb_requetes);
    // Le client se ferme tant que le runtime existe.
    contexte.etat.client.reset();
}

}  // namespace

int main(int argc, char** argv) {
    // --duree=N (secondes) est à nous ; le reste va à Google Benchmark.
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--duree=", 8) == 0) {
            char* fin = nullptr;
            const double d = std::strtod(argv[i] + 8, &fin);
            if (fin == argv[i] + 8 || *fin != '\0' || !(d > 0.5) || d > 3600) {
                std::fprintf(stderr, "Durée invalide : %s (secondes, de 1 à 3600)\n", argv[i] + 8);
                return 2;
            }
            duree_mesure_s = d;
        } else {
            arguments.push_back(argv[i]);
        }
    }
    int nombre = static_cast<int>(arguments.size());
    benchmark::RegisterBenchmark("tache_en_charge", tache_en_charge)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("passages_enchaines", passages_enchaines)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&nombre, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
