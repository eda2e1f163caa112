// Textes d'erreur du système sous Linux : strerror dans une locale française.
#include <asio/error.hpp>

#include <locale.h>
#include <string.h>

#include <string>

#include "plateforme/chemins_utf8.hpp"
#include "plateforme/texte_erreur.hpp"

namespace sirvane {

namespace {

// Une locale française pour les messages du système, cherchée une fois.
// Nulle quand le système n'en a aucune.
locale_t locale_francaise() {
    static const locale_t locale = [] {
        for (const char* nom : {"fr_FR.UTF-8", "fr_FR.utf8", "fr_BE.UTF-8", "fr_CA.UTF-8", "fr_CH.UTF-8",
                                "fr_LU.UTF-8"}) {
            if (locale_t l = newlocale(LC_ALL_MASK, nom, static_cast<locale_t>(nullptr))) {
                return l;
            }
        }
        return static_cast<locale_t>(nullptr);
    }();
    return locale;
}

}  // namespace

std::string texte_erreur_systeme(int code) {
    if (locale_t fr = locale_francaise()) {
        return utf8::remplacer_invalides(strerror_l(code, fr));
    }
    return utf8::remplacer_invalides(std::system_category().message(code));
}

std::string texte_erreur(const std::error_code& code) {
    // Sous Linux, ces trois catégories portent des codes errno : celle du
    // système, celle de la bibliothèque et celle des prises d'Asio, qui a la
    // sienne propre.
    if (code.category() == std::system_category() || code.category() == std::generic_category() ||
        code.category() == asio::system_category()) {
        return texte_erreur_systeme(code.value());
    }
    return utf8::remplacer_invalides(code.message());
}

}  // namespace sirvane
