// Chemins, environnement et écriture de fichiers sous Linux.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "plateforme/chemins.hpp"
#include "plateforme/chemins_utf8.hpp"

namespace sirvane {

std::optional<ChaineNative> EnvironnementSysteme::lire(std::string_view nom) const {
    const std::string n(nom);
    const char* valeur = std::getenv(n.c_str());
    if (valeur == nullptr) {
        return std::nullopt;
    }
    return ChaineNative(valeur);
}

bool unicode_valide(const ChaineNative& texte) { return utf8::valide(texte); }

std::string texte_chemin(const std::filesystem::path& chemin) {
    return utf8::remplacer_invalides(chemin.native());
}

std::filesystem::path chemin_depuis_utf8(std::string_view texte) {
    // Sous Linux le chemin est fait d'octets : l'UTF-8 passe tel quel.
    return std::filesystem::path(std::string(texte));
}

Resultat<Rien> creer_fichier_prive(const std::filesystem::path& chemin) {
    const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return erreur(texte_erreur_systeme(errno));
    }
    // Un fichier déjà là garde ses droits à l'ouverture : on les réduit.
    if (::fchmod(fd, 0600) != 0) {
        const int code = errno;
        ::close(fd);
        return erreur(texte_erreur_systeme(code));
    }
    if (::close(fd) != 0 && errno != EINTR) {
        return erreur(texte_erreur_systeme(errno));
    }
    return Rien{};
}

Resultat<Rien> ecrire_fichier_entier(const std::filesystem::path& chemin, std::string_view contenu) {
    const int fd = ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return erreur(texte_erreur_systeme(errno));
    }
    const char* p = contenu.data();
    std::size_t reste = contenu.size();
    while (reste > 0) {
        const ssize_t n = ::write(fd, p, reste);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int code = errno;
            ::close(fd);
            return erreur(texte_erreur_systeme(code));
        }
        p += n;
        reste -= static_cast<std::size_t>(n);
    }
    // La fermeture peut encore signaler un échec d'écriture (disque plein,
    // partage réseau) : il compte comme les autres.
    if (::close(fd) != 0 && errno != EINTR) {
        return erreur(texte_erreur_systeme(errno));
    }
    return Rien{};
}

}  // namespace sirvane

#endif  // _WIN32
