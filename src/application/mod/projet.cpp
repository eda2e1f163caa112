// Cycle de vie du projet : demande d'ouverture, ouverture ou création,
// enregistrement, validation d'une modification, historique, dossier des
// images de fond.
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "application/mod/application.hpp"
#include "application/mod/ecriture_atomique.hpp"
#include "modele/json.hpp"
#include "plateforme/chemins_utf8.hpp"

namespace sirvane {

namespace fs = std::filesystem;

namespace {

// Le texte du système pour un échec d'ouverture (code errno).
std::string texte_echec_ouverture(int code) {
    return texte_erreur(std::error_code(code, std::generic_category()));
}

}  // namespace

Projet nouveau_projet() {
    Machine m;
    m.nom = "Système Principal";
    m.ip = "127.0.0.1";
    m.port = 502;
    m.unit_id = 255;
    m.mots_poids_fort_en_premier = false;
    return Projet{m};
}

fs::path avec_extension_projet(const fs::path& chemin) {
    // Seule l'extension « qzt » en minuscules compte.
    if (chemin.extension().native() == fs::path(".qzt").native()) return chemin;
    fs::path resultat = chemin;
    resultat.replace_extension("qzt");
    return resultat;
}

void ApplicationSupervision::demander_ouverture_projet(const fs::path& chemin) {
    ouverture_demandee = avec_extension_projet(chemin);
}

void ApplicationSupervision::ouvrir_ou_creer_projet(const fs::path& chemin) {
    // Rien n'existe quand les informations du chemin ne se lisent pas, quelle
    // qu'en soit la raison.
    std::error_code ec;
    const fs::file_status etat = fs::status(chemin, ec);
    const bool existe = !ec && etat.type() != fs::file_type::not_found;
    if (!existe) {
        // Rien à ce chemin : un projet neuf, enregistré aussitôt.
        {
            auto projet = projet_partage->verrouiller();
            *projet = nouveau_projet();
            systeme_courant = 0;
            chemin_projet = chemin;
        }
        (void)enregistrer_projet();
        recommencer_historique();
        return;
    }

    if (fs::is_directory(etat)) {
        std::fprintf(stderr, "❌ Impossible d'ouvrir le fichier : %s\n", texte_echec_ouverture(EISDIR).c_str());
        return;
    }
    errno = 0;
    std::ifstream entree(chemin, std::ios::binary);
    if (!entree) {
        const int code = errno != 0 ? errno : EIO;
        std::fprintf(stderr, "❌ Impossible d'ouvrir le fichier : %s\n", texte_echec_ouverture(code).c_str());
        return;
    }
    std::string texte{std::istreambuf_iterator<char>(entree), std::istreambuf_iterator<char>()};
    if (entree.bad() || !utf8::valide(texte)) return;  // pas du texte : rien n'est dit

    auto lus = lire_liste_machines(texte);
    if (!lus.ok()) {
        std::fprintf(stderr, "❌ JSON invalide ou obsolète : %s\n", lus.erreur().c_str());
        return;
    }

    {
        auto projet = projet_partage->verrouiller();
        *projet = std::move(lus.valeur());
        systeme_courant = 0;
        selection.reset();
        // Le dernier projet n'est écrit qu'après une lecture réussie.
        if (services.environnement) ecrire_dernier_projet(chemin, *services.environnement);
        chemin_projet = chemin;
        textures_fond.clear();
    }
    recommencer_historique();
}

std::optional<std::string> ApplicationSupervision::enregistrer_projet() {
    if (!chemin_projet) return std::nullopt;
    std::string texte = projet_partage->avec([](const Projet& p) { return ecrire_projet(p); });
    // Écriture sûre : un fichier qui ne peut pas être écrit reste entier ;
    // l'échec est ignoré, le projet reste en mémoire.
    (void)remplacer_fichier_entier(*chemin_projet, texte);
    return texte;
}

void ApplicationSupervision::valider_modification() {
    if (auto texte = enregistrer_projet()) historique.ajouter_instantane(std::move(*texte));
}

void ApplicationSupervision::recommencer_historique() {
    std::string texte = projet_partage->avec([](const Projet& p) { return ecrire_projet(p); });
    historique.reinitialiser_historique(std::move(texte));
}

std::optional<fs::path> ApplicationSupervision::resoudre_chemin_image() const {
    if (!chemin_projet) return std::nullopt;
    // Une racine (ou un chemin vide) n'a pas de parent.
    if (!chemin_projet->has_relative_path()) return std::nullopt;
    const fs::path parent = chemin_projet->parent_path();
    if (parent.empty()) return fs::path(".");  // un simple nom de fichier
    return parent;
}

}  // namespace sirvane
