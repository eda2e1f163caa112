// Fichiers du disque sous Linux : appels POSIX.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "plateforme/fichiers.hpp"
#include "plateforme/texte_erreur.hpp"

namespace sirvane {

namespace fs = std::filesystem;

FichierLu lire_fichier_ouvert_ordinaire(const fs::path& chemin) {
    // Sans attente : un tube nommé mis à la place du fichier entre-temps
    // s'ouvre aussitôt, puis il est refusé ci-dessous.
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return FichierLu::ouverture_impossible(texte_erreur_systeme(errno));
    struct stat infos {};
    if (::fstat(fd, &infos) != 0) {
        const int code = errno;
        ::close(fd);
        return FichierLu::ouverture_impossible(texte_erreur_systeme(code));
    }
    if (!S_ISREG(infos.st_mode)) {
        ::close(fd);
        return FichierLu::ouverture_impossible(S_ISDIR(infos.st_mode) ? texte_erreur_systeme(EISDIR)
                                                                      : std::string(texte_pas_un_fichier_ordinaire));
    }
    FichierLu lu;
    if (infos.st_size > 0) lu.contenu.reserve(static_cast<std::size_t>(infos.st_size));
    char tampon[65536];
    for (;;) {
        const ssize_t n = ::read(fd, tampon, sizeof tampon);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            FichierLu echec;
            echec.etat = FichierLu::Etat::LectureImpossible;
            echec.erreur = texte_erreur_systeme(code);
            return echec;
        }
        if (n == 0) break;
        lu.contenu.append(tampon, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return lu;
}

Resultat<FichierARemplacer> examiner_fichier_a_remplacer(const fs::path& chemin) {
    // Un fichier existant que l'on ne peut pas ouvrir en écriture reste tel
    // quel. On l'ouvre sans le tronquer, ce qui ne le change pas.
    const int fd = ::open(chemin.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) return erreur(texte_erreur_systeme(errno));
    } else {
        ::close(fd);
    }
    // Le nouveau fichier garde les droits de l'ancien.
    struct stat infos {};
    FichierARemplacer cible;
    cible.existe = ::stat(chemin.c_str(), &infos) == 0;
    if (cible.existe && !S_ISREG(infos.st_mode)) return erreur(texte_pas_un_fichier_ordinaire);
    cible.droits = cible.existe ? (infos.st_mode & 07777) : 0666;
    return cible;
}

Resultat<Rien> ecrire_jusqu_au_disque(const fs::path& chemin, std::string_view contenu,
                                      const FichierARemplacer& cible) {
    const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(cible.droits));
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

Resultat<Rien> mettre_a_la_place(const fs::path& temporaire, const fs::path& chemin, const FichierARemplacer& cible) {
    if (cible.existe) {
        // L'umask a pu retrancher des droits à la création.
        (void)::chmod(temporaire.c_str(), static_cast<mode_t>(cible.droits));
    }
    if (::rename(temporaire.c_str(), chemin.c_str()) != 0) return erreur(texte_erreur_systeme(errno));
    return Rien{};
}

void retirer_sauf_dossier(const fs::path& chemin) {
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(chemin, ec))) fs::remove(chemin, ec);
}

std::FILE* ouvrir_en_lecture(const fs::path& chemin) { return std::fopen(chemin.c_str(), "rb"); }

}  // namespace sirvane
