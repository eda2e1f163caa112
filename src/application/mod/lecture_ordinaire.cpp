/*
 * Reads a whole file into memory and reports file system failures as a state in FichierLu. The
 * entry by name filters on the path, then hands over to the function that opens the file and
 * judges the opened object itself. Both platform branches keep the same order: open, check the
 * kind, read blocks until a read returns zero bytes, close. Each return after a successful open
 * closes the handle or descriptor first.
 */
#include "application/mod/lecture_ordinaire.hpp"

#include <cerrno>
#include <system_error>

#include "plateforme/chemins.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace sirvane {

namespace fs = std::filesystem;

namespace {

FichierLu ouverture_impossible(std::string texte) {
    FichierLu f;
    f.etat = FichierLu::Etat::OuvertureImpossible;
    f.erreur = std::move(texte);
    return f;
}

// Starts from a fresh FichierLu, so the blocks read before the error are dropped and no partial
// text reaches the caller; `erreur` stays empty.
FichierLu lecture_impossible() {
    FichierLu f;
    f.etat = FichierLu::Etat::LectureImpossible;
    return f;
}

// Le texte d'un dossier ouvert comme fichier.
std::string texte_dossier() { return texte_erreur(std::error_code(EISDIR, std::generic_category())); }

}  // namespace

FichierLu lire_fichier_ordinaire(const fs::path& chemin) {
    // D'abord d'après le nom : ce qui n'est pas un fichier ordinaire n'est
    // pas même ouvert (l'ouverture d'un périphérique peut avoir des effets).
    std::error_code ec;
    // status() follows symbolic links: a link to an ordinary file is accepted.
    const fs::file_status etat = fs::status(chemin, ec);
    if (!ec) {
        if (fs::is_directory(etat)) return ouverture_impossible(texte_dossier());
        // A missing name is let through on purpose of exists(): the open then fails and supplies
        // the system's own reason.
        if (fs::exists(etat) && !fs::is_regular_file(etat)) return ouverture_impossible(texte_pas_un_fichier_ordinaire);
    }
    return lire_fichier_ouvert_ordinaire(chemin);
}

FichierLu lire_fichier_ouvert_ordinaire(const fs::path& chemin) {

#if defined(_WIN32)
    // Full sharing lets other programs write, rename or delete the file during the read.
    HANDLE h = CreateFileW(chemin.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ouverture_impossible(texte_erreur_systeme(static_cast<int>(GetLastError())));
    // Le fichier ouvert, lui, doit être un fichier du disque.
    BY_HANDLE_FILE_INFORMATION infos{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &infos) ||
        (infos.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(h);
        return ouverture_impossible(texte_pas_un_fichier_ordinaire);
    }
    FichierLu lu;
    char tampon[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, tampon, sizeof tampon, &n, nullptr)) {
            CloseHandle(h);
            return lecture_impossible();
        }
        if (n == 0) break;
        lu.contenu.append(tampon, n);
    }
    CloseHandle(h);
    return lu;
#else
    // Sans attente : un tube nommé mis à la place du fichier entre-temps
    // s'ouvre aussitôt, puis il est refusé ci-dessous.
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return ouverture_impossible(texte_erreur_systeme(errno));
    struct stat infos {};
    if (::fstat(fd, &infos) != 0) {
        // Saved first, because close() may overwrite errno.
        const int code = errno;
        ::close(fd);
        return ouverture_impossible(texte_erreur_systeme(code));
    }
    if (!S_ISREG(infos.st_mode)) {
        ::close(fd);
        return ouverture_impossible(S_ISDIR(infos.st_mode) ? texte_dossier() : texte_pas_un_fichier_ordinaire);
    }
    FichierLu lu;
    // The size only spares reallocations; the loop decides where the file ends. With 150000 bytes,
    // full reads give 65536, 65536, 18928, then 0.
    if (infos.st_size > 0) lu.contenu.reserve(static_cast<std::size_t>(infos.st_size));
    char tampon[65536];
    for (;;) {
        const ssize_t n = ::read(fd, tampon, sizeof tampon);
        if (n < 0) {
            // A signal arrived before any byte was read: nothing is lost by trying again.
            if (errno == EINTR) continue;
            ::close(fd);
            return lecture_impossible();
        }
        if (n == 0) break;
        lu.contenu.append(tampon, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return lu;
#endif
}

}  // namespace sirvane
