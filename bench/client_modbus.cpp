// Aller-retour Read Holding Registers de 125 mots face au même automate simulé
// (libmodbus) : par notre client (limite de 500 ms comprise, bornée comme
// dans lire_plages) et par le client de libmodbus
// (modbus_read_registers). En tête : notre client sur le runtime du programme,
// sur le fil de la tâche de communication ; cible : au plus 1,1.
#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/strand.hpp>

#include <chrono>
#include <cstdio>
#include <map>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <algorithm>
#include <vector>

#include "modbus/client_tcp.hpp"
#include "modbus/connexion.hpp"
#include "modbus/runtime.hpp"
#include "pair/serveur_modbus.hpp"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

using namespace sirvane;

namespace {

constexpr std::uint16_t nombre_mots = 125;

pair::ServeurModbus& serveur() {
    static pair::ServeurModbus s;
    return s;
}

void remplir(pair::ServeurModbus& s) {
    for (std::uint16_t i = 0; i < nombre_mots; ++i) s.regler_mot(i, static_cast<std::uint16_t>(i * 3));
}

// Notre client, sur un io_context servi par le fil de la mesure (comme le
// client de libmodbus, qui travaille dans le fil appelant).
void notre_client(benchmark::State& etat) {
    auto& s = serveur();
    asio::io_context contexte(1);
    std::optional<ClientModbusTcp> client;
    asio::co_spawn(
        contexte,
        [&]() -> asio::awaitable<void> {
            ConnexionTcp c = co_await connecter_tcp(
                asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), s.port()), 1);
            if (c.client) client.emplace(std::move(*c.client));
        },
        asio::detached);
    contexte.run();
    if (!client) {
        etat.SkipWithError("connexion impossible");
        return;
    }
    // La boucle de mesure tourne dans la coroutine même, sur ce fil, et sur un
    // brin comme les tâches du runtime.
    contexte.restart();
    asio::co_spawn(
        asio::make_strand(contexte),
        [&]() -> asio::awaitable<void> {
            for (auto _ : etat) {
                auto r = co_await lecture_bornee(*client, TypeAdresse::MotMW, 0, nombre_mots);
                if (!r || !r->reponse() || r->mots.size() != nombre_mots) {
                    etat.SkipWithError("lecture en échec");
                    break;
                }
                benchmark::DoNotOptimize(r->mots.data());
            }
        },
        asio::detached);
    contexte.run();
    client.reset();
}

// Notre client sur le runtime du programme (Runtime par défaut) : arg 1, sur
// le fil de la tâche de communication, comme les lectures d'un passage ;
// arg 0, sur un brin du contexte à plusieurs fils (l'ancienne façon). Les
// lectures s'enchaînent dans une même coroutine, comme dans lire_plages.
void notre_client_runtime(benchmark::State& etat) {
    auto& s = serveur();
    const bool fil_de_la_tache = etat.range(0) != 0;
    Runtime runtime;
    std::optional<ClientModbusTcp> client;
    auto boucle = [&]() -> asio::awaitable<bool> {
        ConnexionTcp c =
            co_await connecter_tcp(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), s.port()), 1);
        if (!c.client) co_return false;
        client.emplace(std::move(*c.client));
        for (auto _ : etat) {
            auto r = co_await lecture_bornee(*client, TypeAdresse::MotMW, 0, nombre_mots);
            if (!r || !r->reponse() || r->mots.size() != nombre_mots) co_return false;
            benchmark::DoNotOptimize(r->mots.data());
        }
        client.reset();
        co_return true;
    };
    auto futur = fil_de_la_tache ? runtime.lancer_futur_tache(boucle()) : runtime.lancer_futur(boucle());
    if (!futur.get()) etat.SkipWithError("lecture en échec");
}

void client_libmodbus(benchmark::State& etat) {
    auto& s = serveur();
    modbus_t* contexte = modbus_new_tcp("127.0.0.1", s.port());
    if (contexte == nullptr || modbus_connect(contexte) != 0) {
        etat.SkipWithError("connexion libmodbus impossible");
        if (contexte) modbus_free(contexte);
        return;
    }
    modbus_set_response_timeout(contexte, 0, 500'000);
    std::vector<std::uint16_t> mots(nombre_mots);
    for (auto _ : etat) {
        if (modbus_read_registers(contexte, 0, nombre_mots, mots.data()) != nombre_mots) {
            etat.SkipWithError("lecture libmodbus en échec");
            break;
        }
        benchmark::DoNotOptimize(mots.data());
    }
    modbus_close(contexte);
    modbus_free(contexte);
}

// Garde le temps moyen de chaque mesure pour calculer le rapport à la fin.
class Rapporteur : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // La médiane des répétitions quand il y en a, sinon la mesure seule.
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            std::string nom = r.benchmark_name();
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name != "median") continue;
                nom = nom.substr(0, nom.size() - std::string("_median").size());
            } else if (r.iterations == 0 || r.repetitions > 1) {
                continue;
            }
            temps[nom] = r.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> temps;  // en microsecondes
};

}  // namespace

int main(int argc, char** argv) {
    remplir(serveur());
    benchmark::RegisterBenchmark("client_libmodbus", client_libmodbus)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("notre_client", notre_client)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("notre_client_runtime", notre_client_runtime)
        ->ArgName("fil_de_la_tache")
        ->Arg(1)
        ->Arg(0)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    // Par défaut : 5 répétitions entrelacées au hasard et leur médiane, pour
    // que la charge de la machine pèse autant sur les deux clients. Les
    // options données sur la ligne de commande l'emportent.
    std::vector<char*> arguments{argv[0]};
    std::string defauts[] = {"--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                             "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.5"};
    for (auto& d : defauts) arguments.push_back(d.data());
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    int nombre = static_cast<int>(arguments.size());
    benchmark::Initialize(&nombre, arguments.data());
    Rapporteur rapporteur;
    benchmark::RunSpecifiedBenchmarks(&rapporteur);
    benchmark::Shutdown();

    const auto& t = rapporteur.temps;
    if (t.count("client_libmodbus") && t.at("client_libmodbus") > 0) {
        const double reference = t.at("client_libmodbus");
        const auto rapport = [&](const char* nom, const char* quoi, const char* cible) {
            for (const auto& [n, temps] : t) {
                if (n == nom || n.rfind(std::string(nom) + "/", 0) == 0) {
                    std::printf("%-58s %7.1f µs, rapport à libmodbus %.3f%s\n", quoi, temps, temps / reference, cible);
                }
            }
        };
        std::printf("\n--- Lecture de %u mots, même automate simulé ---\n", static_cast<unsigned>(nombre_mots));
        std::printf("%-58s %7.1f µs\n", "libmodbus (modbus_read_registers)", reference);
        rapport("notre_client_runtime/fil_de_la_tache:1", "le programme : notre client sur le fil de la tâche",
                " (cible : au plus 1,1)");
        rapport("notre_client_runtime/fil_de_la_tache:0", "notre client sur un brin à plusieurs fils (avant)",
                " (pour comparer)");
        rapport("notre_client", "notre client sur le fil de la mesure", " (pour comparer)");
    }
    return 0;
}
