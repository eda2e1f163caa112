#include "application/mod/ecriture_atomique.hpp"

#include <cerrno>
#include <string>
#include <system_error>

#include "application/mod/lecture_ordinaire.hpp"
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

fs::path chemin_temporaire(const fs::path& chemin) {
    fs::path nom = chemin.filename();
    fs::path temporaire = chemin;
    temporaire.replace_filename(fs::path(".") += nom += fs::path(".enregistrement"));
    return temporaire;
}

// Le fichier réellement visé : la cible d'un lien symbolique, pour ne pas
// remplacer le lien par un fichier.
fs::path cible_reelle(const fs::path& chemin) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(chemin, ec))) {
        fs::path reel = fs::canonical(chemin, ec);
        if (!ec) return reel;
    }
    return chemin;
}

void retirer_temporaire_perime(const fs::path& chemin) {
    const fs::path temporaire = chemin_temporaire(cible_reelle(chemin));
    std::error_code ec;
    // Ni un dossier ni un lien de ce nom : ils ne viennent pas de nous.
    if (fs::is_regular_file(fs::symlink_status(temporaire, ec))) fs::remove(temporaire, ec);
}

namespace {

#if defined(_WIN32)

Resultat<Rien> ecrire_et_vider(const fs::path& chemin, std::string_view contenu) {
    HANDLE f = CreateFileW(chemin.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return erreur(texte_erreur_systeme(static_cast<int>(GetLastError())));
    const char* p = contenu.data();
    std::size_t reste = contenu.size();
    while (reste > 0) {
        DWORD ecrit = 0;
        const DWORD morceau = reste > 0x40000000u ? 0x40000000u : static_cast<DWORD>(reste);
        if (!WriteFile(f, p, morceau, &ecrit, nullptr)) {
            const DWORD code = GetLastError();
            CloseHandle(f);
            return erreur(texte_erreur_systeme(static_cast<int>(code)));
        }
        p += ecrit;
        reste -= ecrit;
    }
    if (!FlushFileBuffers(f)) {
        const DWORD code = GetLastError();
        CloseHandle(f);
        return erreur(texte_erreur_systeme(static_cast<int>(code)));
    }
    CloseHandle(f);
    return Rien{};
}

// Un fichier existant en lecture seule ne doit pas être remplacé.
bool modifiable(const fs::path& chemin) {
    const DWORD attributs = GetFileAttributesW(chemin.c_str());
    if (attributs == INVALID_FILE_ATTRIBUTES) return true;  // absent : il sera créé
    return (attributs & FILE_ATTRIBUTE_READONLY) == 0;
}

Resultat<Rien> remplacer(const fs::path& temporaire, const fs::path& chemin) {
    if (!MoveFileExW(temporaire.c_str(), chemin.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return erreur(texte_erreur_systeme(static_cast<int>(GetLastError())));
    return Rien{};
}

#else

Resultat<Rien> ecrire_et_vider(const fs::path& chemin, std::string_view contenu, mode_t mode) {
    const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return erreur(texte_erreur_systeme(errno));
    const char* p = contenu.data();
    std::size_t reste = contenu.size();
    while (reste > 0) {
        const ssize_t n = ::write(fd, p, reste);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            return erreur(texte_erreur_systeme(code));
        }
        p += n;
        reste -= static_cast<std::size_t>(n);
    }
    // Les données doivent être sur le disque avant que le nom ne change.
    if (::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        return erreur(texte_erreur_systeme(code));
    }
    if (::close(fd) != 0 && errno != EINTR) return erreur(texte_erreur_systeme(errno));
    return Rien{};
}

// Un fichier existant que l'on ne peut pas ouvrir en écriture reste tel quel.
// On l'ouvre sans le tronquer, ce qui ne le change pas.
Resultat<Rien> verifier_modifiable(const fs::path& chemin) {
    const int fd = ::open(chemin.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return Rien{};  // absent : il sera créé
        return erreur(texte_erreur_systeme(errno));
    }
    ::close(fd);
    return Rien{};
}

#endif

}  // namespace

Resultat<Rien> remplacer_fichier_entier(const fs::path& chemin_demande, std::string_view contenu) {
    const fs::path chemin = cible_reelle(chemin_demande);
    const fs::path temporaire = chemin_temporaire(chemin);
    std::error_code ec;

#if defined(_WIN32)
    // Le texte du système pour un fichier en lecture seule (le chemin est
    // montré à côté par l'appelant).
    if (!modifiable(chemin)) return erreur(texte_erreur_systeme(ERROR_ACCESS_DENIED));
    // DeleteFileW n'efface qu'un fichier : un dossier qui porterait le nom du
    // temporaire (fs::remove l'effacerait s'il est vide) reste en place.
    auto ecrit = ecrire_et_vider(temporaire, contenu);
    if (!ecrit.ok()) {
        DeleteFileW(temporaire.c_str());
        return ecrit;
    }
    auto remplace = remplacer(temporaire, chemin);
    if (!remplace.ok()) DeleteFileW(temporaire.c_str());
    return remplace;
#else
    auto droit = verifier_modifiable(chemin);
    if (!droit.ok()) return droit;

    // Le nouveau fichier garde les droits de l'ancien.
    struct stat infos {};
    const bool existe = ::stat(chemin.c_str(), &infos) == 0;
    if (existe && !S_ISREG(infos.st_mode))
        return erreur(texte_pas_un_fichier_ordinaire);
    const mode_t mode = existe ? (infos.st_mode & 07777) : 0666;

    auto ecrit = ecrire_et_vider(temporaire, contenu, mode);
    if (!ecrit.ok()) {
        // Ne retirer que ce qui est bien un fichier : un dossier du même nom
        // n'est pas à nous.
        if (!fs::is_directory(fs::symlink_status(temporaire, ec))) fs::remove(temporaire, ec);
        return ecrit;
    }
    if (existe) {
        // L'umask a pu retrancher des droits à la création.
        (void)::chmod(temporaire.c_str(), mode);
    }
    if (::rename(temporaire.c_str(), chemin.c_str()) != 0) {
        const int code = errno;
        fs::remove(temporaire, ec);
        return erreur(texte_erreur_systeme(code));
    }
    return Rien{};
#endif
}

}  // namespace sirvane
