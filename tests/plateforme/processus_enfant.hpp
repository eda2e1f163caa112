// Un programme d'appoint lancé à part, son entrée et sa sortie standard
// reliées à des tubes : lire une ligne (attente bornée), fermer l'entrée,
// le tuer net (SIGKILL, TerminateProcess), attendre sa fin.
#pragma once

#ifdef _WIN32
// Sans winsock.h : Asio, inclus après, veut winsock2.h.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sirvane::essais {

// Le dossier du programme de tests en cours (les programmes d'appoint sont
// construits à côté).
inline std::filesystem::path dossier_du_programme() {
#ifdef _WIN32
    std::wstring chemin(32768, L'\0');
    // The call returns the length written, without the final null; cutting there keeps padding
    // nulls out of the path.
    chemin.resize(GetModuleFileNameW(nullptr, chemin.data(), static_cast<DWORD>(chemin.size())));
    return std::filesystem::path(chemin).parent_path();
#else
    // This link names the running executable, so the result does not depend on the current
    // directory.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
#endif
}

// Le programme d'appoint `nom` (« .exe » ajouté sous Windows).
inline std::filesystem::path programme_appoint(const std::string& nom) {
#ifdef _WIN32
    return dossier_du_programme() / (nom + ".exe");
#else
    return dossier_du_programme() / nom;
#endif
}

// Owns the child process and this side's two pipe ends. Each system has its own `lancer`,
// `lire_un_peu` and closing methods; the line splitting in `lire_ligne` is shared. A launch
// failure does not throw: it shows in `lance()`.
class ProcessusEnfant {
public:
    ProcessusEnfant(const std::filesystem::path& programme, const std::vector<std::filesystem::path>& arguments) {
        lancer(programme, arguments);
    }
    // Killing before waiting keeps a child that ignores the end of its input from using up the 10
    // s. The wait also collects its exit status.
    ~ProcessusEnfant() {
        fermer_entree();
        tuer();
        attendre_fin(std::chrono::seconds(10));
        fermer_sortie();
    }
    // A copy would close the same pipe ends and kill the same process a second time.
    ProcessusEnfant(const ProcessusEnfant&) = delete;
    ProcessusEnfant& operator=(const ProcessusEnfant&) = delete;

    // Stays true after the child has ended. Under Linux it means that fork succeeded; a program
    // that cannot be executed ends with code 127.
    bool lance() const { return numero_ != 0; }
    std::uint64_t numero() const { return numero_; }

    // La prochaine ligne de la sortie (sans sa fin), dans la limite.
    std::optional<std::string> lire_ligne(std::chrono::milliseconds limite = std::chrono::seconds(30)) {
        // One deadline for the whole call, however many partial reads the line takes.
        const auto fin = std::chrono::steady_clock::now() + limite;
        for (;;) {
            // Text already received is served first: if "a\nb\n" comes in one read, the next call
            // returns "b" without touching the pipe.
            const std::size_t n = recu_.find('\n');
            if (n != std::string::npos) {
                std::string ligne = recu_.substr(0, n);
                recu_.erase(0, n + 1);
                if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
                return ligne;
            }
            if (std::chrono::steady_clock::now() >= fin) return std::nullopt;
            // The output is finished or unreadable. A last piece without a line ending stays in
            // `recu_` and is not returned.
            if (!lire_un_peu()) return std::nullopt;
        }
    }

#ifdef _WIN32
    void fermer_entree() {
        if (entree_ != nullptr) CloseHandle(entree_);
        // Lets the destructor call this again after a test has already closed the input.
        entree_ = nullptr;
    }
    // Tué net, comme le gestionnaire des tâches.
    void tuer() {
        // A zero wait only asks whether the process is still running. 137 matches what the Linux
        // side reports for SIGKILL, 128 + 9.
        if (processus_ != nullptr && WaitForSingleObject(processus_, 0) == WAIT_TIMEOUT)
            TerminateProcess(processus_, 137);
    }
    std::optional<int> attendre_fin(std::chrono::milliseconds limite) {
        if (processus_ == nullptr) return std::nullopt;
        // On timeout the handle is kept, so the caller can kill the child and wait again.
        if (WaitForSingleObject(processus_, static_cast<DWORD>(limite.count())) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(processus_, &code);
        CloseHandle(processus_);
        processus_ = nullptr;
        code_ = static_cast<int>(code);
        return code_;
    }

private:
    void lancer(const std::filesystem::path& programme, const std::vector<std::filesystem::path>& arguments) {
        SECURITY_ATTRIBUTES heritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE entree_enfant = nullptr;
        HANDLE sortie_enfant = nullptr;
        if (!CreatePipe(&entree_enfant, &entree_, &heritable, 0)) return;
        if (!CreatePipe(&sortie_, &sortie_enfant, &heritable, 0)) return;
        // Our own ends must not be inherited: a child holding the write end of its own input would
        // never see that input end.
        SetHandleInformation(entree_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(sortie_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW demarrage{};
        demarrage.cb = sizeof demarrage;
        demarrage.dwFlags = STARTF_USESTDHANDLES;
        demarrage.hStdInput = entree_enfant;
        demarrage.hStdOutput = sortie_enfant;
        // Errors are not captured; they go where those of the tests go.
        demarrage.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        // Quotes keep a path containing spaces in one argument. CreateProcessW may write into this
        // buffer, so it has to be modifiable.
        std::wstring ligne = L"\"" + programme.wstring() + L"\"";
        for (const auto& a : arguments) ligne += L" \"" + a.wstring() + L"\"";
        PROCESS_INFORMATION infos{};
        if (CreateProcessW(nullptr, ligne.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &demarrage, &infos)) {
            processus_ = infos.hProcess;
            numero_ = infos.dwProcessId;
            CloseHandle(infos.hThread);
        }
        // Our copies of the child's ends are closed, otherwise the output pipe would never report
        // that its writer has gone.
        CloseHandle(entree_enfant);
        CloseHandle(sortie_enfant);
    }
    bool lire_un_peu() {
        DWORD disponibles = 0;
        // ReadFile would block on an empty pipe and overrun the limit of `lire_ligne`, so the
        // available bytes are counted first. True with nothing read means try again.
        if (!PeekNamedPipe(sortie_, nullptr, 0, nullptr, &disponibles, nullptr)) return false;
        if (disponibles == 0) {
            Sleep(10);
            return true;
        }
        char c[256];
        DWORD lus = 0;
        if (!ReadFile(sortie_, c, sizeof c, &lus, nullptr) || lus == 0) return false;
        recu_.append(c, lus);
        return true;
    }
    void fermer_sortie() {
        if (sortie_ != nullptr) CloseHandle(sortie_);
        sortie_ = nullptr;
    }

    HANDLE processus_ = nullptr;
    HANDLE entree_ = nullptr;
    HANDLE sortie_ = nullptr;
#else
    void fermer_entree() {
        if (entree_ >= 0) ::close(entree_);
        entree_ = -1;
    }
    void tuer() {
        // Once `code_` is set the process has been collected and its number may belong to another
        // one, so no signal is sent.
        if (numero_ != 0 && !code_) ::kill(static_cast<pid_t>(numero_), SIGKILL);
    }
    std::optional<int> attendre_fin(std::chrono::milliseconds limite) {
        // waitpid gives the status only once; later calls return the stored code. With nothing
        // launched, `code_` is empty.
        if (code_ || numero_ == 0) return code_;
        const auto fin = std::chrono::steady_clock::now() + limite;
        int statut = 0;
        for (;;) {
            // WNOHANG returns 0 while the child runs. The check comes before the deadline, so even
            // a zero limit looks once.
            if (::waitpid(static_cast<pid_t>(numero_), &statut, WNOHANG) == static_cast<pid_t>(numero_)) {
                // A normal exit gives its own code; death by signal gives 128 plus the signal, so
                // 137 for SIGKILL.
                code_ = WIFEXITED(statut) ? WEXITSTATUS(statut) : 128 + WTERMSIG(statut);
                return code_;
            }
            if (std::chrono::steady_clock::now() >= fin) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    void lancer(const std::filesystem::path& programme, const std::vector<std::filesystem::path>& arguments) {
        int entree[2];
        int sortie[2];
        if (::pipe(entree) != 0) return;
        if (::pipe(sortie) != 0) {
            ::close(entree[0]);
            ::close(entree[1]);
            return;
        }
        // All the texts are stored before any pointer is taken, since a growing vector would move
        // them. Doing this before fork also leaves the child no memory to allocate.
        std::vector<std::string> textes{programme.string()};
        for (const auto& a : arguments) textes.push_back(a.string());
        std::vector<char*> argv;
        for (auto& t : textes) argv.push_back(t.data());
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        // The child moves its pipe ends to descriptors 0 and 1, then closes the originals,
        // including the write end that would keep its input open. If execv fails, _exit leaves
        // without running the test program's exit handlers.
        if (pid == 0) {
            ::dup2(entree[0], STDIN_FILENO);
            ::dup2(sortie[1], STDOUT_FILENO);
            ::close(entree[0]);
            ::close(entree[1]);
            ::close(sortie[0]);
            ::close(sortie[1]);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(entree[0]);
        ::close(sortie[1]);
        entree_ = entree[1];
        sortie_ = sortie[0];
        // If fork fails, `numero_` stays 0 and the destructor still closes the two ends kept
        // above.
        if (pid > 0) numero_ = static_cast<std::uint64_t>(pid);
    }
    bool lire_un_peu() {
        pollfd attente{sortie_, POLLIN, 0};
        // Waits at most 10 ms, so that `lire_ligne` regularly checks its deadline.
        const int r = ::poll(&attente, 1, 10);
        if (r < 0) return false;
        if (r == 0) return true;
        char c[256];
        const ssize_t n = ::read(sortie_, c, sizeof c);
        // Zero bytes means that no writer is left on the pipe.
        if (n <= 0) return false;
        recu_.append(c, static_cast<std::size_t>(n));
        return true;
    }
    void fermer_sortie() {
        if (sortie_ >= 0) ::close(sortie_);
        sortie_ = -1;
    }

    int entree_ = -1;
    int sortie_ = -1;
#endif
    std::uint64_t numero_ = 0;
    // Under Linux, a value here also means that the child has been collected.
    std::optional<int> code_;
    // Bytes received but not yet returned as a line.
    std::string recu_;
};

}  // namespace sirvane::essais
