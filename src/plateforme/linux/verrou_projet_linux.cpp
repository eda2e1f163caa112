// Le verrou d'un projet sous Linux : création exclusive (O_EXCL), flock
// tenu pendant toute la vie du verrou, vie d'un processus par kill(pid, 0)
// et son heure de démarrage dans /proc (avec l'identifiant du démarrage de
// la machine, pour qu'un numéro réutilisé ne passe pas pour l'ancien).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "plateforme/chemins.hpp"
#include "plateforme/verrou_projet_systeme.hpp"

namespace sirvane::verrou_systeme {

namespace fs = std::filesystem;

namespace {

std::string lire_petit_fichier(const char* chemin) {
    std::ifstream f(chemin, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// L'état et l'heure de démarrage (en tics depuis le démarrage de la machine)
// d'un processus, lus dans /proc/<pid>/stat ; rien s'il n'y est pas.
struct EtatProc {
    char etat = '?';
    std::string demarrage;
};
std::optional<EtatProc> lire_stat(std::uint64_t processus) {
    const std::string texte = lire_petit_fichier(("/proc/" + std::to_string(processus) + "/stat").c_str());
    // Le nom du programme, entre parenthèses, peut contenir des blancs : on
    // compte les champs après la dernière parenthèse (champ 3 : l'état,
    // champ 22 : l'heure de démarrage).
    const std::size_t p = texte.rfind(')');
    if (p == std::string::npos) return std::nullopt;
    std::istringstream champs(texte.substr(p + 1));
    EtatProc e;
    std::string champ;
    for (int n = 3; champs >> champ; ++n) {
        if (n == 3) e.etat = champ.empty() ? '?' : champ[0];
        if (n == 22) {
            e.demarrage = champ;
            return e;
        }
    }
    return std::nullopt;
}

std::string identifiant_demarrage() {
    std::string id = lire_petit_fichier("/proc/sys/kernel/random/boot_id");
    while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
    return id;
}

std::string jeton_de(const std::string& demarrage) { return identifiant_demarrage() + ":" + demarrage; }

int descripteur(const VerrouProjet::Poignee& p) { return static_cast<int>(p.systeme); }

}  // namespace

Identite identite_courante() {
    Identite moi;
    moi.processus = static_cast<std::uint64_t>(::getpid());
    const auto stat = lire_stat(moi.processus);
    moi.jeton = jeton_de(stat ? stat->demarrage : std::string("?"));
    char nom[HOST_NAME_MAX + 1] = {};
    if (::gethostname(nom, sizeof nom - 1) == 0) moi.poste = nom;
    return moi;
}

bool processus_vivant(std::uint64_t processus, const std::string& jeton) {
    if (processus == 0 || processus > static_cast<std::uint64_t>(INT_MAX)) return false;
    // EPERM : il existe, mais appartient à un autre utilisateur.
    if (::kill(static_cast<pid_t>(processus), 0) != 0 && errno != EPERM) return false;
    const auto stat = lire_stat(processus);
    // Sans /proc lisible, le numéro seul fait foi.
    if (!stat) return true;
    // Un processus tué que son parent n'a pas encore recueilli n'est plus là.
    if (stat->etat == 'Z' || stat->etat == 'X') return false;
    return jeton_de(stat->demarrage) == jeton;
}

Creation creer_exclusif(const fs::path& fichier, std::string_view contenu,
                        std::unique_ptr<VerrouProjet::Poignee>& poignee, std::string& erreur) {
    const int fd = ::open(fichier.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int code = errno;
        if (code == EEXIST) return Creation::Existe;
        erreur = texte_erreur_systeme(code);
        return Creation::Erreur;
    }
    // Tenu avant d'être écrit : un autre qui le trouverait vide ne peut pas
    // le croire libre.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Seul un système de fichiers sans flock refuse ici ; le contenu et
        // la vie du processus suffisent alors.
    }
    std::size_t ecrits = 0;
    while (ecrits < contenu.size()) {
        const ssize_t n = ::write(fd, contenu.data() + ecrits, contenu.size() - ecrits);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            erreur = texte_erreur_systeme(n < 0 ? errno : ENOSPC);
            ::unlink(fichier.c_str());
            ::close(fd);
            return Creation::Erreur;
        }
        ecrits += static_cast<std::size_t>(n);
    }
    (void)::fsync(fd);
    poignee = std::make_unique<VerrouProjet::Poignee>();
    poignee->systeme = fd;
    return Creation::Cree;
}

std::optional<Lecture> lire(const fs::path& fichier) {
    const int fd = ::open(fichier.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    Lecture l;
    struct stat infos {};
    if (::fstat(fd, &infos) == 0) {
        struct timespec maintenant {};
        ::clock_gettime(CLOCK_REALTIME, &maintenant);
        l.age_secondes = static_cast<double>(maintenant.tv_sec - infos.st_mtim.tv_sec) +
                         static_cast<double>(maintenant.tv_nsec - infos.st_mtim.tv_nsec) / 1e9;
    }
    char tampon[512];
    for (;;) {
        const ssize_t n = ::read(fd, tampon, sizeof tampon);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        l.contenu.append(tampon, static_cast<std::size_t>(n));
        if (l.contenu.size() > 4096) break;  // pas un verrou de chez nous
    }
    ::close(fd);
    return l;
}

Retrait retirer_si_libre(const fs::path& fichier, std::string_view contenu_lu, std::string& erreur) {
    const int fd = ::open(fichier.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT) return Retrait::Change;
        erreur = texte_erreur_systeme(errno);
        return Retrait::Erreur;
    }
    Retrait r = Retrait::Change;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        r = Retrait::Tenu;
    } else {
        // Le nom désigne-t-il encore le fichier ouvert, avec le contenu lu ?
        struct stat ouvert {}, nomme {};
        const auto relu = lire(fichier);
        if (::fstat(fd, &ouvert) == 0 && ::lstat(fichier.c_str(), &nomme) == 0 && ouvert.st_dev == nomme.st_dev &&
            ouvert.st_ino == nomme.st_ino && relu && relu->contenu == contenu_lu) {
            if (::unlink(fichier.c_str()) == 0) {
                r = Retrait::Retire;
            } else if (errno != ENOENT) {
                erreur = texte_erreur_systeme(errno);
                r = Retrait::Erreur;
            }
        }
    }
    ::close(fd);
    return r;
}

void liberer(const fs::path& fichier, VerrouProjet::Poignee& poignee) {
    const int fd = descripteur(poignee);
    if (fd < 0) return;
    // Effacé seulement s'il est encore le nôtre.
    struct stat ouvert {}, nomme {};
    if (::fstat(fd, &ouvert) == 0 && ::lstat(fichier.c_str(), &nomme) == 0 && ouvert.st_dev == nomme.st_dev &&
        ouvert.st_ino == nomme.st_ino)
        ::unlink(fichier.c_str());
    ::close(fd);
    poignee.systeme = -1;
}

}  // namespace sirvane::verrou_systeme
