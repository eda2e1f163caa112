// Mémoire des magasins au-delà de leurs plafonds, sur une horloge qu'on avance
// (des heures simulées en quelques secondes) :
// 1. un historique de tendances de 500 composants échantillonné toutes les
//    150 ms pendant 4 × 900 s, un journal de l'inspecteur de 5 × 2000
//    enregistrements et un journal d'alarmes qui voit passer 10 × 1000
//    alarmes : les octets vivants du tas (comptés par operator new/delete) ne
//    doivent plus croître une fois le plafond atteint ; le même journal sans
//    aucun acquittement s'arrête, lui, à sa limite de 5000 entrées ;
// 2. la vraie tâche (passages enchaînés contre l'automate simulé, horloge
//    avancée de 150 ms par passage) sur 3 × 900 s : la mémoire que malloc
//    tient (tous ses tas, mallinfo2) et le nombre de ses tas, la tâche sur son
//    fil puis sur un brin du contexte à plusieurs fils (l'ancienne façon).
//
// Usage : bench_memoire_bornee [--horizons=3]
#include <cstdlib>  // d'abord : il dit si c'est la glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "modbus/journal_alarmes.hpp"
#include "modbus/journal_echanges.hpp"
#include "modbus/runtime.hpp"
#include "modbus/tache.hpp"
#include "modbus/tendances.hpp"
#include "mesure_tache.hpp"
#include "octets_vivants.hpp"
#include "pair/serveur_modbus.hpp"

using namespace sirvane;
using namespace std::chrono;

namespace {

double mio(long long octets) { return static_cast<double>(octets) / (1024.0 * 1024.0); }

Machine machine_de(int composants, std::uint16_t port = 0) {
    Machine m;
    m.nom = "Endurance";
    m.ip = "127.0.0.1";
    m.port = port;
    m.unit_id = 1;
    for (int i = 0; i < composants; ++i) {
        WidgetSupervision w;
        w.nom = "Composant " + std::to_string(i);
        w.adresse_mw = static_cast<std::uint16_t>(i * 2);
        if (i % 3 == 0) {
            VoyantTor v;
            v.alarme = true;
            w.type_widget = v;
            w.type_adresse = TypeAdresse::BitM;
            w.valeur_brute = 1;
        } else {
            CadreTexte c;
            c.gain = 0.1;
            c.unite = "°C";
            c.alarme_haute = 50.0;
            w.type_widget = c;
            w.valeur_courante = 400.0 + i;
        }
        m.widgets.push_back(std::move(w));
    }
    return m;
}

DateLocale a(milliseconds ms) { return DateLocale{system_clock::time_point(ms), hours(1)}; }

// Mémoire au plafond, au double du plafond et à la fin ; la croissance
// comptée depuis le double (le temps que les conteneurs prennent leur taille
// de régime : la table des blocs d'un deque, la capacité d'un vecteur).
void ligne(const char* quoi, long long au_plafond, long long au_double, long long a_la_fin, const char* fois) {
    const double croissance = au_double > 0 ? 100.0 * static_cast<double>(a_la_fin - au_double) / au_double : 0;
    std::printf("%-30s %7.2f Mio au plafond, %7.2f Mio au double, %7.2f Mio %s : %+6.2f %% (cible : 0)\n", quoi,
                mio(au_plafond), mio(au_double), mio(a_la_fin), fois, croissance);
}

void magasins() {
    // Tendances : 500 séries, un échantillon toutes les 150 ms.
    {
        const Machine m = machine_de(500);
        HistoriqueTendances historique;
        MemoireSeries memoire;
        const long long depart = mesures::octets_new;
        milliseconds t{1'800'000'000'000};
        long long au_plafond = 0, au_double = 0;
        for (int i = 1; i <= 4 * 6000; ++i) {
            t += milliseconds(150);
            echantillonner_tendances(historique, m, a(t), memoire);
            if (i == 6001) au_plafond = mesures::octets_new - depart;
            if (i == 12001) au_double = mesures::octets_new - depart;
        }
        ligne("tendances (500 × 900 s)", au_plafond, au_double, mesures::octets_new - depart, "à 4 × 900 s");
    }
    // Inspecteur : des lectures de 125 mots consignées.
    {
        auto journal = partager<JournalEchanges>();
        const long long depart = mesures::octets_new;
        const std::vector<std::uint16_t> mots(125, 4242);
        long long au_plafond = 0, au_double = 0;
        for (int i = 1; i <= 5 * 2000; ++i) {
            consigner_lecture_mots(journal, "127.0.0.1:502", "%MW0..124", 0, 125, IssueLectureMots{mots},
                                   microseconds(100));
            if (i == 2001) au_plafond = mesures::octets_new - depart;
            if (i == 4001) au_double = mesures::octets_new - depart;
        }
        ligne("inspecteur (2000 échanges)", au_plafond, au_double, mesures::octets_new - depart, "à 5 × 2000");
    }
    // Journal des alarmes : 100 alarmes qui apparaissent et disparaissent tour
    // à tour. L'enseignant acquitte tout de temps en temps : le plafond de
    // 1000 entrées suffit. Personne n'acquitte (une salle de classe un soir,
    // le programme resté ouvert) : chaque retour d'une alarme ajoute une
    // entrée, les terminées non acquittées restent jusqu'à la limite du
    // journal (5000 entrées), puis les plus anciennes partent.
    const auto journal_alarmes = [](const char* quoi, long long plafond, bool acquitte, const char* fois) {
        JournalAlarmes journal;
        const long long depart = mesures::octets_new;
        long long au_plafond = 0, au_double = 0;
        milliseconds t{1'800'000'000'000};
        long long passees = 0;
        for (int tour = 0; passees < 10 * plafond; ++tour) {
            std::vector<AlarmeActive> liste;
            for (int k = 0; k < 100; ++k) {
                if ((k + tour) % 2 == 0) {
                    liste.emplace_back("w:" + std::to_string(k) + ":voyant",
                                       "Composant " + std::to_string(k) + " : actif");
                }
            }
            t += milliseconds(150);
            fusionner_alarmes(journal, "Endurance", "w:", liste, a(t));
            passees += 50;
            if (acquitte && tour % 10 == 0) acquitter_tout(journal, a(t));
            if (au_plafond == 0 && passees > plafond) au_plafond = mesures::octets_new - depart;
            if (au_double == 0 && passees > 2 * plafond) au_double = mesures::octets_new - depart;
        }
        ligne(quoi, au_plafond, au_double, mesures::octets_new - depart, fois);
    };
    journal_alarmes("journal des alarmes (1000)", plafond_journal, true, "à 10 × 1000");
    journal_alarmes("non acquittées (5000)", limite_journal, false, "à 10 × 5000");
}

struct Releve {
    double tas_mio = 0;     // mallinfo2 : ce que malloc tient, tous tas confondus
    double vivant_mio = 0;  // octets vivants de new
    int tas = 0;            // nombre de tas de malloc (malloc_info)
};

// Ce que malloc tient : seulement avec la glibc (ailleurs, les octets vivants).
Releve relever() {
    Releve r;
    r.vivant_mio = mio(mesures::octets_new);
#if defined(__GLIBC__)
    const struct mallinfo2 m = mallinfo2();
    r.tas_mio = static_cast<double>(m.arena + m.hblkhd) / (1024.0 * 1024.0);
    char* texte = nullptr;
    std::size_t taille = 0;
    if (FILE* f = open_memstream(&texte, &taille)) {
        malloc_info(0, f);
        std::fclose(f);
        for (const char* p = texte; (p = std::strstr(p, "<heap nr=")) != nullptr; ++p) ++r.tas;
        std::free(texte);
    }
#endif
    return r;
}

// La vraie tâche, passages enchaînés, horloge avancée de 150 ms par passage.
void tache_longue(bool fil_de_la_tache, int horizons) {
    pair::ServeurModbus serveur;
    serveur.garder_pdus(0);
    const Machine machine = machine_de(500, serveur.port());
    auto canal = canal_commandes();
    ContexteTache c = mesures::contexte_de(machine, std::move(canal.reception_commandes));
    auto horloge = std::make_shared<HorlogeManuelle>(a(milliseconds(1'800'000'000'000)));
    c.horloge = horloge;
    c.etat.watchdog.dernier_changement_watchdog = horloge->monotone();
    std::vector<Releve> releves;
    {
        Runtime runtime;
        auto boucle = [&]() -> asio::awaitable<void> {
            for (int h = 0; h < horizons; ++h) {
                for (int i = 0; i < 6000; ++i) {
                    co_await passe_communication(c);
                    horloge->avancer(milliseconds(150));
                }
                releves.push_back(relever());
            }
            c.etat.client.reset();
        };
        auto futur = fil_de_la_tache ? runtime.lancer_futur_tache(boucle()) : runtime.lancer_futur(boucle());
        futur.get();
    }
    const bool en_ligne = c.etat_communication_partage->copie().etat.variante == EtatLiaison::EnLigne;
    std::printf("%s%s\n", fil_de_la_tache ? "tâche sur son fil (le programme)" : "tâche sur un brin à plusieurs fils (avant)",
                en_ligne ? "" : " -- LIAISON PAS EN LIGNE");
    for (std::size_t h = 0; h < releves.size(); ++h) {
        std::printf("  à %4zu s simulées : malloc tient %7.2f Mio en %2d tas, dont %7.2f Mio vivants\n", (h + 1) * 900,
                    releves[h].tas_mio, releves[h].tas, releves[h].vivant_mio);
    }
    // Depuis 1800 s : le temps que les deque des séries prennent leur taille
    // de régime (leur table de blocs grandit encore un peu après 900 s).
    if (releves.size() >= 3) {
        const double pente = (releves.back().tas_mio - releves[1].tas_mio) /
                             (static_cast<double>(releves.size() - 2) * 15.0);
        std::printf("  de 1800 s à la fin : %+.3f Mio par minute simulée (cible : 0)\n", pente);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int horizons = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--horizons=", 11) == 0) horizons = std::max(2, std::atoi(argv[i] + 11));
    }
    std::printf("--- Magasins au-delà de leurs plafonds (octets vivants du tas) ---\n");
    magasins();
    std::printf("\n--- La tâche, %d × 900 s simulées, 500 composants ---\n", horizons);
    tache_longue(true, horizons);
    tache_longue(false, horizons);
    return 0;
}
