// La tâche de communication en charge, contre l'automate simulé (libmodbus)
// sur 127.0.0.1, avec un système de 500 puis de 5000 composants (%MW, dont des
// mots doubles, et %M) répartis en plusieurs plages.
//
// 1. Passages en boucle, comme la vraie tâche (un passage, 150 ms de pause),
//    sur le runtime du programme (Runtime par défaut, la tâche sur son fil) :
//    chaque passage est chronométré, et la somme des allers-retours de ce
//    même passage (leurs durées consignées par l'inspecteur, même connexion)
//    en fait le rapport. Le temps CPU du fil pendant le passage est relevé.
//    Même mesure avec la tâche sur un brin du contexte à plusieurs fils
//    (l'ancienne façon), pour comparer.
// 2. Les étapes du passage hors du réseau (instantané et plan, chien de garde,
//    valeurs vivantes, alarmes, tendances, état) sur des lectures déjà faites.
//
// Chaque rapport est écrit à côté de sa cible.
//
// Usage : bench_tache_charge [--duree=10] [options de Google Benchmark]
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "modbus/connexion.hpp"
#include "modbus/planification.hpp"
#include "modbus/runtime.hpp"
#include "modbus/tache.hpp"
#include "modbus/tendances.hpp"
#include "mesure_tache.hpp"
#include "pair/serveur_modbus.hpp"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

using namespace sirvane;
using namespace std::chrono;

namespace {

double duree_mesure_s = 10.0;  // --duree=N sur la ligne de commande

// Les lignes du bilan, écrites ensemble à la fin : chaque rapport et sa cible.
std::vector<std::string> bilan;
std::string ligne_bilan_etapes[2];

// Les groupes de composants d'un bloc de 500 : (genre, première adresse,
// nombre). Les écarts entre groupes dépassent 8 adresses ; le groupe de 1000
// est espacé d'un mot sur deux et fait deux plages.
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
constexpr std::uint32_t pas_des_blocs = 6500;  // 500 composants par bloc

Machine machine_charge(std::uint16_t port, int blocs) {
    Machine m;
    m.nom = "Charge";
    m.ip = "127.0.0.1";
    m.port = port;
    m.unit_id = 1;
    int n = 0;
    for (int b = 0; b < blocs; ++b) {
        for (const Groupe& g : groupes) {
            std::uint32_t adresse = g.debut + static_cast<std::uint32_t>(b) * pas_des_blocs;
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
                    if (g.debut == 1000) adresse += 1;
                }
                m.widgets.push_back(std::move(w));
            }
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

double cpu_du_fil_s() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double mediane(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Releve {
    std::size_t passages = 0;
    std::size_t requetes = 0;
    double passage_ms = 0;          // médiane des durées des passages
    double aller_retours_ms = 0;    // médiane des sommes des allers-retours du même passage
    double rapport = 0;             // médiane des rapports passage / allers-retours, passage par passage
    double cpu_passage_us = 0;      // médiane du temps CPU du fil pendant un passage
    bool en_ligne = false;
};

// La boucle de la tâche (un passage, la pause), instrumentée : chaque passage
// est chronométré et comparé à ses propres allers-retours.
asio::awaitable<Releve> boucle_mesuree(ContexteTache& c, double duree_s) {
    Releve r;
    std::vector<double> passages, sommes, rapports, cpu;
    co_await passe_communication(c);  // connexion
    co_await dormir(pause_entre_passes);
    const auto fin = steady_clock::now() + duration<double>(duree_s);
    while (steady_clock::now() < fin) {
        const std::uint64_t avant =
            c.journal_echanges_partage->avec([](const JournalEchanges& j) { return j.total_echanges; });
        const double cpu_depart = cpu_du_fil_s();
        const auto depart = steady_clock::now();
        co_await passe_communication(c);
        const double passage = duration<double, std::milli>(steady_clock::now() - depart).count();
        const double cpu_passage = (cpu_du_fil_s() - cpu_depart) * 1e6;
        double somme = 0;
        std::size_t lectures = 0;
        c.journal_echanges_partage->avec([&](const JournalEchanges& j) {
            const std::size_t nouveaux = static_cast<std::size_t>(j.total_echanges - avant);
            for (std::size_t k = j.echanges.size() - std::min(nouveaux, j.echanges.size()); k < j.echanges.size();
                 ++k) {
                const EchangeModbus& e = j.echanges[k];
                if (e.sens != SensEchange::Lecture || !e.duree) continue;
                somme += duration<double, std::milli>(*e.duree).count();
                ++lectures;
            }
        });
        if (lectures > 0 && somme > 0) {
            passages.push_back(passage);
            sommes.push_back(somme);
            rapports.push_back(passage / somme);
            cpu.push_back(cpu_passage);
            r.requetes = lectures;
        }
        co_await dormir(pause_entre_passes);
    }
    r.passages = passages.size();
    r.passage_ms = mediane(passages);
    r.aller_retours_ms = mediane(sommes);
    r.rapport = mediane(rapports);
    r.cpu_passage_us = mediane(cpu);
    r.en_ligne = c.etat_communication_partage->copie().etat.variante == EtatLiaison::EnLigne;
    co_return r;
}

// Passages en boucle : arg 0 = blocs de 500 composants ; arg 1 = 1 sur le fil
// de la tâche (le programme), 0 sur un brin du contexte à plusieurs fils.
void passages_en_boucle(benchmark::State& etat) {
    const int blocs = static_cast<int>(etat.range(0));
    const bool fil_de_la_tache = etat.range(1) != 0;
    pair::ServeurModbus serveur;
    const Machine machine = machine_charge(serveur.port(), blocs);
    remplir(serveur, machine);
    Releve r;
    for (auto _ : etat) {
        auto canal = canal_commandes();
        ContexteTache contexte = mesures::contexte_de(machine, std::move(canal.reception_commandes));
        Runtime runtime;  // le nombre de fils par défaut, comme le programme
        auto futur = fil_de_la_tache ? runtime.lancer_futur_tache(boucle_mesuree(contexte, duree_mesure_s))
                                     : runtime.lancer_futur(boucle_mesuree(contexte, duree_mesure_s));
        if (futur.wait_for(duration<double>(duree_mesure_s + 30)) != std::future_status::ready) {
            etat.SkipWithError("passages bloqués");
            return;
        }
        r = futur.get();
        contexte.etat.client.reset();  // tant que le runtime existe
        etat.SetIterationTime(duree_mesure_s);
    }
    if (!r.en_ligne || r.passages < 3) {
        etat.SkipWithError("la liaison n'est pas en ligne");
        return;
    }
    const double cible = blocs == 1 ? 1.15 : 1.3;
    etat.counters["composants"] = static_cast<double>(machine.widgets.size());
    etat.counters["passages"] = static_cast<double>(r.passages);
    etat.counters["requetes"] = static_cast<double>(r.requetes);
    etat.counters["passage_ms"] = r.passage_ms;
    etat.counters["aller_retours_ms"] = r.aller_retours_ms;
    etat.counters["rapport"] = r.rapport;
    etat.counters["cpu_passage_us"] = r.cpu_passage_us;
    char cpu[96] = "";
    if (fil_de_la_tache) {
        // Sur un brin, le passage change de fil : le CPU d'un fil n'y dit rien.
        std::snprintf(cpu, sizeof cpu, " ; CPU du fil %.0f µs par passage (réseau compris)", r.cpu_passage_us);
    }
    char texte[512];
    std::snprintf(texte, sizeof texte,
                  "%-34s %4zu composants, %2zu requêtes : passage %7.3f ms, ses allers-retours %7.3f ms, "
                  "rapport %.3f (cible : au plus %.2f%s)%s",
                  fil_de_la_tache ? "fil de la tâche (le programme)" : "brin sur plusieurs fils (avant)",
                  machine.widgets.size(), r.requetes, r.passage_ms, r.aller_retours_ms, r.rapport, cible,
                  fil_de_la_tache ? "" : ", pour comparer", cpu);
    bilan.emplace_back(texte);
}

// Les étapes du passage hors du réseau, sur des lectures déjà faites : ce que
// le passage coûte au processeur en plus de ses requêtes.
void etapes_hors_reseau(benchmark::State& etat) {
    const int blocs = static_cast<int>(etat.range(0));
    pair::ServeurModbus serveur;
    const Machine machine = machine_charge(serveur.port(), blocs);
    remplir(serveur, machine);
    auto canal = canal_commandes();
    ContexteTache c = mesures::contexte_de(machine, std::move(canal.reception_commandes));
    Runtime runtime;
    // Un passage réel pour la connexion et le plan, puis une lecture réelle
    // dont les valeurs servent à chaque tour.
    runtime.lancer_futur_tache(passe_communication(c)).get();
    auto issue = runtime
                     .lancer_futur_tache(lire_plages(*c.etat.client, c.etat.cible_courante.value(),
                                                     c.etat.plan.plages.plages_mots, c.etat.plan.plages.plages_bits,
                                                     c.pannes_partagees, c.journal_echanges_partage))
                     .get();
    c.etat.client.reset();
    if (!std::holds_alternative<LecturesPasse>(issue)) {
        etat.SkipWithError("lecture en échec");
        return;
    }
    const LecturesPasse lu = std::get<LecturesPasse>(issue);
    // Les séries pleines (900 s à 150 ms) : l'échantillonnage retire autant
    // qu'il ajoute, comme en régime établi.
    auto horloge = std::make_shared<HorlogeManuelle>(DateLocale{system_clock::time_point(hours(480000)), hours(1)});
    c.horloge = horloge;
    for (int i = 0; i < 6000; ++i) {
        horloge->avancer(milliseconds(150));
        c.tendances_partagees->avec([&](HistoriqueTendances& h) {
            c.projet_partage->avec([&](const Projet& p) {
                echantillonner_tendances(h, p[0], horloge->locale(), c.etat.series);
            });
        });
    }
    const double cpu_depart = cpu_du_fil_s();
    for (auto _ : etat) {
        horloge->avancer(milliseconds(150));
        const std::optional<InstantaneSysteme> s = instantane(c, 0);
        if (!c.etat.plan.valide) planifier(c.etat.plan);
        publier_lectures(c, 0, *s, lu);
    }
    const double us = (cpu_du_fil_s() - cpu_depart) * 1e6 / static_cast<double>(std::max<benchmark::IterationCount>(1, etat.iterations()));
    etat.counters["composants"] = static_cast<double>(machine.widgets.size());
    char texte[256];
    std::snprintf(texte, sizeof texte, "étapes du passage hors réseau, %4zu composants : %.1f µs de CPU%s",
                  machine.widgets.size(), us, blocs == 1 ? " (cible : au plus 100 µs)" : "");
    ligne_bilan_etapes[blocs == 1 ? 0 : 1] = texte;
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
    benchmark::RegisterBenchmark("passages_en_boucle", passages_en_boucle)
        ->ArgNames({"blocs_de_500", "fil_de_la_tache"})
        ->Args({1, 1})
        ->Args({1, 0})
        ->Args({10, 1})
        ->Args({10, 0})
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("etapes_hors_reseau", etapes_hors_reseau)
        ->ArgName("blocs_de_500")
        ->Arg(1)
        ->Arg(10)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&nombre, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n--- Bilan (passages de %.0f s, charge : voir Load Average ci-dessus) ---\n", duree_mesure_s);
    for (const std::string& l : bilan) std::printf("%s\n", l.c_str());
    for (const std::string& l : ligne_bilan_etapes) {
        if (!l.empty()) std::printf("%s\n", l.c_str());
    }
    return 0;
}
