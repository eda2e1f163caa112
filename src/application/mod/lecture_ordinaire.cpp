#include "application/mod/lecture_ordinaire.hpp"

#include <cerrno>
#include <system_error>

#include "plateforme/texte_erreur.hpp"

namespace sirvane {

namespace fs = std::filesystem;

namespace {

// Le texte d'un dossier ouvert comme fichier.
std::string texte_dossier() { return texte_erreur(std::error_code(EISDIR, std::generic_category())); }

}  // namespace

FichierLu lire_fichier_ordinaire(const fs::path& chemin) {
    // D'abord d'après le nom : ce qui n'est pas un fichier ordinaire n'est
    // pas même ouvert (l'ouverture d'un périphérique peut avoir des effets).
    std::error_code ec;
    const fs::file_status etat = fs::status(chemin, ec);
    if (!ec) {
        if (fs::is_directory(etat)) return FichierLu::ouverture_impossible(texte_dossier());
        if (fs::exists(etat) && !fs::is_regular_file(etat)) return FichierLu::ouverture_impossible(texte_pas_un_fichier_ordinaire);
    }
    return lire_fichier_ouvert_ordinaire(chemin);
}

}  // namespace sirvane
