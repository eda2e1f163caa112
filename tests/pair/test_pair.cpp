// L'automate simulé lui-même, vu par un client libmodbus : mémoire, refus,
// comptage ; et le programme automate-simule (port annoncé, chien de garde,
// arrêt à la fermeture de l'entrée standard).
#include <gtest/gtest.h>
#include <modbus.h>

#include <errno.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "pair/serveur_modbus.hpp"

using namespace std::chrono_literals;

namespace {

// Checks the simulated server through a real libmodbus client, first inside the test process, then
// through a separate program. The in-process tests set state on ServeurModbus, send requests with
// ClientLibmodbus and compare replies, counters and kept PDUs. The last test starts the program
// with ProgrammeEnfant, reads the port from its output, connects to it, then closes its input and
// waits for the exit code. Both helpers release their resources in their destructors, so a failed
// ASSERT, which leaves the test early, still cleans up.
struct ClientLibmodbus {
    explicit ClientLibmodbus(std::uint16_t port) : contexte(modbus_new_tcp("127.0.0.1", port)) {
        modbus_set_response_timeout(contexte, 1, 0);
        connecte = modbus_connect(contexte) == 0;
    }
    ~ClientLibmodbus() {
        modbus_close(contexte);
        modbus_free(contexte);
    }
    modbus_t* contexte;
    bool connecte = false;
};

}  // namespace

TEST(ServeurModbus, MemoireRefusEtComptage) {
    sirvane::pair::ServeurModbus serveur;
    ASSERT_NE(serveur.port(), 0);
    // Declared after the server, so the client disconnects before the server is destroyed.
    ClientLibmodbus client(serveur.port());
    ASSERT_TRUE(client.connecte);

    serveur.regler_mot(10, 4321);
    std::uint16_t mots[2] = {};
    ASSERT_EQ(modbus_read_registers(client.contexte, 10, 2, mots), 2);
    EXPECT_EQ(mots[0], 4321);
    // Checks the opposite direction: the client writes over the network and the test reads the
    // server's memory directly.
    ASSERT_EQ(modbus_write_bit(client.contexte, 7, 1), 1);
    EXPECT_TRUE(serveur.bit(7));

    // Refuses 100 to 104. The next two reads probe both sides of the exclusive end: 104 gets the
    // exception, 105 gets a value.
    serveur.refuser(0x03, 100, 5, 2);
    EXPECT_EQ(modbus_read_registers(client.contexte, 104, 1, mots), -1);
    // libmodbus turns exception code 2 into this errno value.
    EXPECT_EQ(errno, EMBXILADD);
    EXPECT_EQ(modbus_read_registers(client.contexte, 105, 1, mots), 1);

    // Two accepted reads, one write and one refused read: a refused request counts too.
    EXPECT_EQ(serveur.requetes_recues(), 4u);
    EXPECT_EQ(serveur.connexions_acceptees(), 1u);
}

// Un automate qui tourne des heures ne garde que ses dernières requêtes ;
// l'automate de démonstration n'en garde aucune.
TEST(ServeurModbus, NeGardeQueLesDernieresRequetes) {
    sirvane::pair::ServeurModbus serveur;
    ClientLibmodbus client(serveur.port());
    ASSERT_TRUE(client.connecte);
    const std::size_t plafond = sirvane::pair::ServeurModbus::pdus_gardes_par_defaut;
    std::uint16_t mot = 0;
    // Each request reads a different address, so a kept PDU tells which request it came from.
    for (std::size_t i = 0; i < plafond + 50; ++i) {
        ASSERT_EQ(modbus_read_registers(client.contexte, static_cast<int>(i), 1, &mot), 1);
    }
    auto pdus = serveur.pdus_recus();
    ASSERT_EQ(pdus.size(), plafond);
    // 306 requests go out for 256 places, so those for addresses 0 to 49 are gone and the oldest
    // kept one reads address 50. The bytes are the function, the address and the count, high byte
    // first.
    EXPECT_EQ(pdus.front(), (std::vector<std::uint8_t>{3, 0, 50, 0, 1}));
    const std::size_t derniere = plafond + 49;
    // The last address is 305, or 0x0131, hence the bytes 1 and 49.
    EXPECT_EQ(pdus.back(), (std::vector<std::uint8_t>{3, static_cast<std::uint8_t>(derniere >> 8),
                                                      static_cast<std::uint8_t>(derniere & 0xFF), 0, 1}));

    serveur.garder_pdus(0);
    ASSERT_EQ(modbus_read_registers(client.contexte, 0, 1, &mot), 1);
    EXPECT_TRUE(serveur.pdus_recus().empty());
    // The 306 reads plus the one made after garder_pdus(0): keeping no PDU doesn't stop the
    // counting.
    EXPECT_EQ(serveur.requetes_recues(), plafond + 51);
}

namespace {

// Le programme automate-simule lancé à part, son entrée et sa sortie
// standard reliées à des tubes.
class ProgrammeEnfant {
public:
#ifdef _WIN32
    explicit ProgrammeEnfant(const std::filesystem::path& programme) {
        SECURITY_ATTRIBUTES heritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE entree_enfant = nullptr;
        HANDLE sortie_enfant = nullptr;
        if (!CreatePipe(&entree_enfant, &entree_, &heritable, 0)) return;
        if (!CreatePipe(&sortie_, &sortie_enfant, &heritable, 0)) return;
        // The parent's ends must not be inherited. If the child held the write end of its own
        // input, closing it here would never give it an end of file.
        SetHandleInformation(entree_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(sortie_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW demarrage{};
        demarrage.cb = sizeof demarrage;
        demarrage.dwFlags = STARTF_USESTDHANDLES;
        demarrage.hStdInput = entree_enfant;
        demarrage.hStdOutput = sortie_enfant;
        demarrage.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        // The quotes keep a path with spaces in one piece. CreateProcessW may write into this
        // buffer, hence a mutable string.
        std::wstring ligne = L"\"" + programme.wstring() + L"\" --port 0";
        PROCESS_INFORMATION infos{};
        if (CreateProcessW(nullptr, ligne.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &demarrage, &infos)) {
            processus_ = infos.hProcess;
            CloseHandle(infos.hThread);
        }
        // The child has its own copies; the parent gives up these so that the output pipe breaks
        // once the child ends.
        CloseHandle(entree_enfant);
        CloseHandle(sortie_enfant);
    }
    ~ProgrammeEnfant() {
        fermer_entree();
        if (processus_ != nullptr) {
            // A zero wait only tests the state: a program still running is killed, a finished one
            // is left alone.
            if (WaitForSingleObject(processus_, 0) == WAIT_TIMEOUT) TerminateProcess(processus_, 1);
            CloseHandle(processus_);
        }
        if (sortie_ != nullptr) CloseHandle(sortie_);
    }
    bool lance() const { return processus_ != nullptr; }
    // Ce qui est prêt à lire sur la sortie, après au plus 100 ms d'attente.
    std::string lire() {
        DWORD disponibles = 0;
        // ReadFile would block on an empty pipe, so the content is peeked at up to 10 times, 10 ms
        // apart.
        for (int i = 0; i < 10 && PeekNamedPipe(sortie_, nullptr, 0, nullptr, &disponibles, nullptr) && disponibles == 0; ++i)
            Sleep(10);
        if (disponibles == 0) return {};
        char c[64];
        DWORD lus = 0;
        if (!ReadFile(sortie_, c, sizeof c, &lus, nullptr)) return {};
        return std::string(c, lus);
    }
    void fermer_entree() {
        if (entree_ != nullptr) CloseHandle(entree_);
        entree_ = nullptr;
    }
    // Le code de sortie, si le programme a fini dans la limite.
    std::optional<int> attendre_fin(std::chrono::milliseconds limite) {
        if (WaitForSingleObject(processus_, static_cast<DWORD>(limite.count())) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(processus_, &code);
        return static_cast<int>(code);
    }

private:
    HANDLE processus_ = nullptr;
    HANDLE entree_ = nullptr;
    HANDLE sortie_ = nullptr;
#else
    explicit ProgrammeEnfant(const std::filesystem::path& programme) {
        int entree[2];
        int sortie[2];
        if (::pipe(entree) != 0) return;
        if (::pipe(sortie) != 0) return;
        // The child puts the pipe ends on its standard streams before execl, and leaves with 127
        // if that fails. Each process closes the ends it doesn't use; otherwise the child would
        // keep its own input open and never see it end.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(entree[0], STDIN_FILENO);
            ::dup2(sortie[1], STDOUT_FILENO);
            ::close(entree[1]);
            ::close(sortie[0]);
            ::execl(programme.c_str(), programme.c_str(), "--port", "0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(entree[0]);
        ::close(sortie[1]);
        entree_ = entree[1];
        sortie_ = sortie[0];
    }
    ~ProgrammeEnfant() {
        fermer_entree();
        // fini_ means waitpid has already collected the process; its number may since belong to
        // another one, so it must not be signalled.
        if (pid_ > 0 && !fini_) {
            ::kill(pid_, SIGKILL);
            int statut = 0;
            ::waitpid(pid_, &statut, 0);
        }
        if (sortie_ >= 0) ::close(sortie_);
    }
    // True as soon as fork succeeds; a failed execl shows up later, through missing output and
    // exit code 127.
    bool lance() const { return pid_ > 0; }
    std::string lire() {
        pollfd attente{sortie_, POLLIN, 0};
        // Waits at most 100 ms, so the caller's loop can check its own deadline between calls.
        if (::poll(&attente, 1, 100) <= 0) return {};
        char c[64];
        const ssize_t n = ::read(sortie_, c, sizeof c);
        if (n <= 0) return {};
        return std::string(c, static_cast<std::size_t>(n));
    }
    void fermer_entree() {
        if (entree_ >= 0) ::close(entree_);
        // The reset makes a second call, such as the destructor's, do nothing.
        entree_ = -1;
    }
    std::optional<int> attendre_fin(std::chrono::milliseconds limite) {
        const auto fin = std::chrono::steady_clock::now() + limite;
        int statut = 0;
        while (std::chrono::steady_clock::now() < fin) {
            // WNOHANG returns at once while the child runs, so the limit is checked about every 50
            // ms.
            if (::waitpid(pid_, &statut, WNOHANG) == pid_) {
                fini_ = true;
                // A program ended by a signal has no exit code and gives -1, which the test tells
                // apart from 0.
                return WIFEXITED(statut) ? WEXITSTATUS(statut) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
    bool fini_ = false;
    int entree_ = -1;
    int sortie_ = -1;
#endif
};

// Le dossier du programme de tests en cours.
std::filesystem::path dossier_du_programme() {
#ifdef _WIN32
    std::wstring chemin(32768, L'\0');
    // GetModuleFileNameW returns the number of characters written, which cuts off the unused end
    // of the buffer.
    chemin.resize(GetModuleFileNameW(nullptr, chemin.data(), static_cast<DWORD>(chemin.size())));
    return std::filesystem::path(chemin).parent_path();
#else
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
}

}  // namespace

TEST(AutomateSimule, AnnonceSonPortFaitBattreLeChienDeGardeEtSArreteSansEntree) {
#ifdef _WIN32
    const auto programme = dossier_du_programme() / "automate-simule.exe";
#else
    const auto programme = dossier_du_programme() / "automate-simule";
#endif
    ASSERT_TRUE(std::filesystem::exists(programme)) << programme;
    ProgrammeEnfant enfant(programme);
    ASSERT_TRUE(enfant.lance());

    // Première ligne : le port, attendue au plus 5 s.
    std::string ligne;
    // The line may arrive in several pieces, so they are joined until the newline appears.
    const auto limite = std::chrono::steady_clock::now() + 5s;
    while (ligne.find('\n') == std::string::npos && std::chrono::steady_clock::now() < limite) ligne += enfant.lire();
    // atoi gives 0 when the text doesn't start with a number, which the next check reports along
    // with the text received.
    const int port = std::atoi(ligne.c_str());
    EXPECT_GT(port, 0) << ligne;

    if (port > 0) {
        ClientLibmodbus client(static_cast<std::uint16_t>(port));
        ASSERT_TRUE(client.connecte);
        std::uint8_t premier = 0;
        ASSERT_EQ(modbus_read_bits(client.contexte, 0, 1, &premier), 1);
        std::uint8_t suivant = premier;
        // Bit 0 has to change within about 3 s: 30 readings, 100 ms apart, stopping at the first
        // difference.
        for (int i = 0; i < 30 && suivant == premier; ++i) {
            std::this_thread::sleep_for(100ms);
            ASSERT_EQ(modbus_read_bits(client.contexte, 0, 1, &suivant), 1);
        }
        EXPECT_NE(suivant, premier);
    }

    // Fermer l'entrée standard l'arrête.
    enfant.fermer_entree();
    const std::optional<int> code = enfant.attendre_fin(2500ms);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
}
