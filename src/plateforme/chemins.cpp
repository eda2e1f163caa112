// Partie commune aux systèmes : dossiers de l'utilisateur, environnement des
// tests, blancs Unicode et fichier du dernier projet.
#include "plateforme/chemins.hpp"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "plateforme/chemins_utf8.hpp"

namespace sirvane {

namespace {

// Nom d'une variable, dans le texte natif (les noms sont en ASCII).
ChaineNative natif_ascii(std::string_view texte) { return ChaineNative(texte.begin(), texte.end()); }

// Point de code Unicode de propriété White_Space ?
bool blanc_unicode(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

// --- Environnement des tests -------------------------------------------------

std::optional<ChaineNative> EnvironnementScripte::lire(std::string_view nom) const {
    const auto it = valeurs_.find(nom);
    if (it == valeurs_.end()) {
        return std::nullopt;
    }
    return it->second;
}

void EnvironnementScripte::definir(std::string nom, ChaineNative valeur) {
    valeurs_[std::move(nom)] = std::move(valeur);
}

void EnvironnementScripte::retirer(const std::string& nom) { valeurs_.erase(nom); }

const Environnement& environnement_systeme() {
    static const EnvironnementSysteme systeme;
    return systeme;
}

// --- Dossiers et fichiers de l'utilisateur -----------------------------------

std::optional<std::filesystem::path> dossier_utilisateur(const Environnement& env) {
    const auto appdata = env.lire("APPDATA");
    if (!appdata || !unicode_valide(*appdata)) {
        return std::nullopt;
    }
    return std::filesystem::path(*appdata) / natif_ascii(nom_dossier_utilisateur);
}

std::optional<std::filesystem::path> chemin_dernier_projet(const Environnement& env) {
    auto dossier = dossier_utilisateur(env);
    if (!dossier) {
        return std::nullopt;
    }
    return *dossier / natif_ascii(nom_fichier_dernier_projet);
}

std::optional<std::filesystem::path> chemin_dernier_projet() {
    return chemin_dernier_projet(environnement_systeme());
}

std::optional<std::filesystem::path> chemin_mot_de_passe(const Environnement& env) {
    std::filesystem::path dossier;
    if (auto appdata = env.lire("APPDATA")) {
        dossier = std::filesystem::path(*appdata);
    } else if (auto home = env.lire("HOME")) {
        dossier = std::filesystem::path(*home) / natif_ascii(".config");
    } else {
        return std::nullopt;
    }
    return dossier / natif_ascii(nom_dossier_utilisateur) / natif_ascii(nom_fichier_mot_de_passe);
}

std::string_view sans_blancs_autour(std::string_view texte) {
    // En tête : on avance tant que le point de code lu est un blanc.
    while (!texte.empty()) {
        const auto [point, longueur] = utf8::decoder_debut(texte);
        if (longueur == 0 || !blanc_unicode(point)) {
            break;
        }
        texte.remove_prefix(longueur);
    }
    // En queue : on recule jusqu'au début du dernier point de code.
    while (!texte.empty()) {
        std::size_t debut = texte.size() - 1;
        while (debut > 0 && texte.size() - debut < 4 &&
               (static_cast<unsigned char>(texte[debut]) & 0xC0) == 0x80) {
            --debut;
        }
        const auto [point, longueur] = utf8::decoder_debut(texte.substr(debut));
        if (longueur != texte.size() - debut || !blanc_unicode(point)) {
            break;
        }
        texte.remove_suffix(longueur);
    }
    return texte;
}

Resultat<Rien> creer_dossiers(const std::filesystem::path& dossier) {
    if (dossier.empty()) {
        return Rien{};  // le dossier courant
    }
    std::error_code ec;
    std::filesystem::create_directories(dossier, ec);
    if (ec) {
        return erreur(texte_erreur(ec));
    }
    return Rien{};
}

// --- Dernier projet ------------------------------------------------------------

std::optional<std::filesystem::path> lire_dernier_projet(const Environnement& env) {
    const auto fichier = chemin_dernier_projet(env);
    if (!fichier) {
        return std::nullopt;
    }
    // Un dossier s'ouvre comme un fichier, mais sa lecture lève une exception
    // dans la bibliothèque standard : seul un fichier ordinaire est lu.
    std::error_code code;
    if (!std::filesystem::is_regular_file(*fichier, code)) {
        return std::nullopt;
    }
    std::string texte;
    try {
        std::ifstream entree(*fichier, std::ios::binary);
        if (!entree) {
            return std::nullopt;
        }
        texte.assign(std::istreambuf_iterator<char>(entree), std::istreambuf_iterator<char>());
        if (entree.bad()) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!utf8::valide(texte)) {
        return std::nullopt;
    }
    const auto chemin = sans_blancs_autour(texte);
    if (chemin.empty()) {
        return std::nullopt;
    }
    return chemin_depuis_utf8(chemin);
}

void ecrire_dernier_projet(const std::filesystem::path& projet, const Environnement& env) {
    const auto fichier = chemin_dernier_projet(env);
    if (!fichier) {
        return;
    }
    // Un échec (dossier ou fichier) est ignoré : le dernier projet n'est
    // qu'une commodité.
    if (!creer_dossiers(fichier->parent_path()).ok()) {
        return;
    }
    (void)ecrire_fichier_entier(*fichier, texte_chemin(projet));
}

}  // namespace sirvane
