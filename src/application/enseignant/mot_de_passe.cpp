#include "application/enseignant/mot_de_passe.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "es/unicode.hpp"
#include "plateforme/sha256.hpp"

namespace sirvane {

namespace fs = std::filesystem;

namespace {

// Le contenu entier d'un fichier, ou rien s'il ne se lit pas. Un dossier
// s'ouvre comme un fichier mais sa lecture lève une exception : elle ne doit
// pas sortir d'ici.
std::optional<std::string> lire_fichier(const fs::path& chemin) {
    try {
        std::ifstream entree(chemin, std::ios::binary);
        if (!entree) return std::nullopt;
        std::string texte{std::istreambuf_iterator<char>(entree), std::istreambuf_iterator<char>()};
        if (entree.bad()) return std::nullopt;
        return texte;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool utf8_valide(std::string_view texte) {
    for (const UniteTexte& u : unites_texte(texte))
        if (!u.valide) return false;
    return true;
}

// Écrit l'empreinte à côté du fichier, puis lui donne son nom d'un seul coup.
// Le fichier à côté est d'abord créé vide et réservé à l'utilisateur (sous
// Windows aussi, où les droits de std::filesystem ne changent rien).
Resultat<Rien> ecrire_empreinte(const fs::path& fichier, std::string_view empreinte) {
    fs::path temporaire = fichier;
    temporaire += ".nouveau";
    std::error_code ec;
    auto cree = creer_fichier_prive(temporaire);
    if (!cree.ok()) return cree;
    auto ecrit = ecrire_fichier_entier(temporaire, empreinte);
    if (!ecrit.ok()) {
        fs::remove(temporaire, ec);
        return ecrit;
    }
    fs::rename(temporaire, fichier, ec);
    if (ec) {
        const std::string texte = texte_erreur(ec);
        std::error_code ignore;
        fs::remove(temporaire, ignore);
        return erreur(texte);
    }
    return Rien{};
}

}  // namespace

bool egaux_en_temps_constant(std::string_view a, std::string_view b) {
    // La longueur d'une empreinte n'est pas un secret ; le contenu, si.
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
    return difference == 0;
}

void effacer_octets(void* debut, std::size_t taille) {
    // Écriture par un pointeur volatil : le compilateur ne peut pas la retirer.
    volatile unsigned char* p = static_cast<unsigned char*>(debut);
    for (std::size_t i = 0; i < taille; ++i) p[i] = 0;
}

void effacer_secret(std::string& texte) {
    effacer_octets(texte.data(), texte.capacity());
    texte.clear();
}

bool mot_de_passe_defini(const Environnement& env) {
    const auto chemin = chemin_mot_de_passe(env);
    if (!chemin) return false;
    std::error_code ec;
    const fs::file_status etat = fs::status(*chemin, ec);
    return !ec && fs::exists(etat);
}

std::string empreinte_mot_de_passe(std::string_view mot) {
    std::string sale;
    sale.reserve(prefixe_empreinte.size() + mot.size());
    sale.append(prefixe_empreinte);
    sale.append(mot);
    std::string empreinte = sha256_hex(sale);
    effacer_secret(sale);
    return empreinte;
}

Resultat<Rien> definir_mot_de_passe(std::string_view mot, const Environnement& env) {
    if (unites_texte(mot).size() < longueur_minimale_mot_de_passe)
        return erreur("Le mot de passe doit comporter au moins 4 caractères");
    const auto chemin = chemin_mot_de_passe(env);
    if (!chemin) return erreur("Dossier de configuration introuvable");
    auto dossier = creer_dossiers(chemin->parent_path());
    if (!dossier.ok()) return dossier;
    return ecrire_empreinte(*chemin, empreinte_mot_de_passe(mot));
}

bool verifier_mot_de_passe(std::string_view mot, const Environnement& env) {
    const auto chemin = chemin_mot_de_passe(env);
    if (!chemin) return false;
    const auto texte = lire_fichier(*chemin);
    if (!texte || !utf8_valide(*texte)) return false;
    return egaux_en_temps_constant(rogner_blancs(*texte), empreinte_mot_de_passe(mot));
}

}  // namespace sirvane
