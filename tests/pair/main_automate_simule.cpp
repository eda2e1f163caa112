// automate-simule : un automate Modbus TCP de démonstration sur 127.0.0.1.
// Première ligne de la sortie standard : le port d'écoute. Le bit %M0 (chien
// de garde) bascule toutes les 500 ms ; %MW0 compte les demi-secondes, %MW1
// monte de 0 à 100 puis repart, %MW2 oscille autour de 200. Il s'arrête sur
// SIGTERM, SIGINT ou quand son entrée standard se ferme.
#include <signal.h>
#ifdef _WIN32
#include <windows.h>

#include <atomic>
#include <thread>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "pair/serveur_modbus.hpp"

namespace {

// The type that a signal handler may write portably; `volatile` makes the main loop read it again
// on each pass.
volatile sig_atomic_t signal_recu = 0;

// Only raises the flag. Printing or stopping the server here would call functions that are not
// allowed in a signal handler; the main loop does that work once it sees the flag.
void sur_signal(int) { signal_recu = 1; }

#ifdef _WIN32
// Windows n'a pas de poll sur l'entrée standard : un fil la lit jusqu'à sa
// fin, que la boucle principale regarde.
std::atomic<bool> entree_finie{false};

// The thread is detached because it can stay blocked in `ReadFile`, where joining it would hold up
// the exit; it ends with the process. The bytes read are thrown away, only the end or an error
// counts. Without a usable handle the flag stays false, and the program then runs until a signal.
void surveiller_entree() {
    std::thread([] {
        const HANDLE entree = GetStdHandle(STD_INPUT_HANDLE);
        if (entree == nullptr || entree == INVALID_HANDLE_VALUE) return;  // rien à surveiller
        char tampon[256];
        DWORD lus = 0;
        while (ReadFile(entree, tampon, sizeof tampon, &lus, nullptr) && lus > 0) {
        }
        entree_finie = true;
    }).detach();
}
#endif

void afficher_aide(const char* programme) {
    std::fprintf(stderr,
                 "Usage : %s [--port N]\n"
                 "  --port N   port d'écoute sur 127.0.0.1 (502 par défaut ; 0 : un port libre)\n"
                 "Le port choisi est écrit seul sur la première ligne de la sortie standard.\n"
                 "%%M0 bascule toutes les 500 ms ; %%MW0, %%MW1 et %%MW2 changent.\n"
                 "Arrêt : SIGTERM, SIGINT (Ctrl+C) ou fermeture de l'entrée standard.\n",
                 programme);
}

// Lit un port décimal de 0 à 65535 ; faux pour tout autre texte.
bool lire_port(const char* texte, unsigned& port) {
    if (texte == nullptr || *texte == '\0') return false;
    unsigned long valeur = 0;
    for (const char* p = texte; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        // The limit is checked after each digit, so the value is at most 65535 before the
        // multiplication and a long text cannot overflow. `70000` is refused at its fifth digit.
        // `port` is written only on success.
        valeur = valeur * 10 + static_cast<unsigned long>(*p - '0');
        if (valeur > 65535) return false;
    }
    port = static_cast<unsigned>(valeur);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned port = 502;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--aide" || option == "--help" || option == "-h") {
            afficher_aide(argv[0]);
            return 0;
        }
        // A `--port` in last place, with no value after it, does not enter here and ends as an
        // unknown option, with exit code 2.
        if (option == "--port" && i + 1 < argc) {
            // `++i` consumes the value, so `argv[i]` in the message below already refers to it.
            if (!lire_port(argv[++i], port)) {
                std::fprintf(stderr, "port invalide : « %s » (attendu : un nombre de 0 à 65535)\n", argv[i]);
                return 2;
            }
            continue;
        }
        std::fprintf(stderr, "option inconnue : « %s »\n", option.c_str());
        afficher_aide(argv[0]);
        return 2;
    }

#ifdef _WIN32
    signal(SIGTERM, sur_signal);
    signal(SIGINT, sur_signal);
    surveiller_entree();
#else
    // The braces set the whole structure to zero, so no flag is active, before the handler is
    // filled in.
    struct sigaction action {};
    action.sa_handler = sur_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Writing to a pipe or a socket closed at the other end would otherwise kill the process; the
    // write now returns an error.
    signal(SIGPIPE, SIG_IGN);
#endif

    try {
        sirvane::pair::ServeurModbus serveur(static_cast<std::uint16_t>(port));
        serveur.garder_pdus(0);  // la démonstration ne relit aucune requête
        // The port is asked of the server and not taken from the option, since with 0 the system
        // chooses it.
        std::printf("%u\n", static_cast<unsigned>(serveur.port()));
        // Output to a pipe is buffered in blocks: without this flush, a program waiting for the
        // port would receive nothing while the server runs.
        std::fflush(stdout);
        std::fprintf(stderr, "automate simulé à l'écoute sur 127.0.0.1:%u\n", static_cast<unsigned>(serveur.port()));

        using horloge = std::chrono::steady_clock;
        auto prochain = horloge::now() + std::chrono::milliseconds(500);
        std::uint16_t demi_secondes = 0;
        bool entree_ouverte = true;
        while (signal_recu == 0) {
#ifdef _WIN32
            (void)entree_ouverte;
            if (entree_finie) {
                std::fprintf(stderr, "entrée standard fermée : arrêt de l'automate simulé\n");
                break;
            }
            Sleep(50);
#else
            if (entree_ouverte) {
                pollfd entree{STDIN_FILENO, POLLIN, 0};
                // The 50 ms timeout also sets the pace of the loop. A signal interrupts the wait
                // with EINTR, and the loop condition is then tested again.
                int pret = ::poll(&entree, 1, 50);
                if (pret > 0) {
                    char tampon[256];
                    ssize_t n = ::read(STDIN_FILENO, tampon, sizeof tampon);
                    // Reading 0 bytes means the end of the input. Data received is ignored, and an
                    // interrupted or not yet ready read does not count as a closure.
                    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                        std::fprintf(stderr, "entrée standard fermée : arrêt de l'automate simulé\n");
                        break;
                    }
                } else if (pret < 0 && errno != EINTR) {
                    entree_ouverte = false;  // pas d'entrée à surveiller
                }
            } else {
                ::poll(nullptr, 0, 50);
            }
#endif
            if (horloge::now() >= prochain) {
                // The deadline advances from its planned time and not from the present one, so the
                // delays of the loop do not add up. After a long pause, the missed steps are made
                // up one per pass.
                prochain += std::chrono::milliseconds(500);
                ++demi_secondes;
                serveur.regler_bit(0, !serveur.bit(0));
                serveur.regler_mot(0, demi_secondes);
                // The remainder by 101 gives 0 to 100: step 100 writes 100 and step 101 starts
                // again at 0. The counter itself returns to 0 after 65535.
                serveur.regler_mot(1, static_cast<std::uint16_t>(demi_secondes % 101));
                // The result stays between 150 and 250, so the rounding below fits in an unsigned
                // 16-bit word. At step 8, sin(1.6) is about 0.9996 and the word is 250.
                double oscillation = 200.0 + 50.0 * std::sin(demi_secondes * 0.2);
                serveur.regler_mot(2, static_cast<std::uint16_t>(std::lround(oscillation)));
            }
        }
        // Both ways out of the loop, a signal or the end of the input, pass through here, so the
        // server is stopped before it is destroyed.
        serveur.arreter();
    } catch (const std::exception& e) {
        // Also catches an exception from the construction of the server, in which case no port has
        // been printed. Exit code 1 sets this apart from bad arguments, which give 2.
        std::fprintf(stderr, "automate simulé : %s\n", e.what());
        return 1;
    }
    return 0;
}
