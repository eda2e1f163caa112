#include "application/mod/ecriture_atomique.hpp"

#include <string>
#include <system_error>

#include "plateforme/fichiers.hpp"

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

Resultat<Rien> remplacer_fichier_entier(const fs::path& chemin_demande, std::string_view contenu) {
    const fs::path chemin = cible_reelle(chemin_demande);
    const fs::path temporaire = chemin_temporaire(chemin);

    // Un fichier que l'utilisateur ne peut pas écrire reste tel quel.
    auto cible = examiner_fichier_a_remplacer(chemin);
    if (!cible.ok()) return erreur(cible.erreur());

    // Ne retirer que ce qui est bien un fichier : un dossier qui porterait le
    // nom du temporaire n'est pas à nous.
    auto ecrit = ecrire_jusqu_au_disque(temporaire, contenu, cible.valeur());
    if (!ecrit.ok()) {
        retirer_sauf_dossier(temporaire);
        return ecrit;
    }
    auto remplace = mettre_a_la_place(temporaire, chemin, cible.valeur());
    if (!remplace.ok()) retirer_sauf_dossier(temporaire);
    return remplace;
}

}  // namespace sirvane
