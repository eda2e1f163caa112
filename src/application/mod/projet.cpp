// Cycle de vie du projet : demande d'ouverture, ouverture ou création,
// enregistrement, validation d'une modification, historique, dossier des
// images de fond ; le verrou du projet et la lecture seule.
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "application/mod/application.hpp"
#include "application/mod/ecriture_atomique.hpp"
#include "application/mod/lecture_ordinaire.hpp"
#include "modele/json.hpp"
#include "plateforme/chemins_utf8.hpp"

namespace sirvane {

namespace fs = std::filesystem;

namespace {

// La raison montrée pour un fichier dont les octets ne sont pas de l'UTF-8.
constexpr const char* texte_pas_du_texte = "Impossible de lire le fichier : ce n'est pas un fichier texte";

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

std::string raison_projet_tenu(const DetenteurVerrou& detenteur) {
    if (detenteur.autre_poste) return fmt::format("projet déjà ouvert sur le poste « {} »", detenteur.poste);
    return "projet déjà ouvert dans une autre fenêtre";
}

namespace {

// « dans une autre fenêtre de Sirvane Modbus (processus 1234) », ou le poste.
std::string ou_est_tenu(const DetenteurVerrou& detenteur) {
    if (detenteur.autre_poste) return fmt::format("sur le poste « {} »", detenteur.poste);
    if (detenteur.processus == 0) return "dans une autre fenêtre de Sirvane Modbus";
    return fmt::format("dans une autre fenêtre de Sirvane Modbus (processus {})", detenteur.processus);
}

}  // namespace

std::string message_projet_tenu(const DetenteurVerrou& detenteur) {
    return fmt::format(
        "Ce projet est déjà ouvert {}.\n\nIl est ouvert ici en lecture seule : il ne peut être ni modifié ni "
        "enregistré depuis cette fenêtre. Pour le modifier ici, fermez l'autre fenêtre puis rouvrez le projet.",
        ou_est_tenu(detenteur));
}

std::string message_creation_tenue(const DetenteurVerrou& detenteur) {
    return fmt::format("Ce projet est déjà utilisé {} : il n'est pas créé ici.", ou_est_tenu(detenteur));
}

void ApplicationSupervision::demander_ouverture_projet(const fs::path& chemin) {
    ouverture_demandee = avec_extension_projet(chemin);
}

void ApplicationSupervision::ouvrir_ou_creer_projet(const fs::path& chemin) {
    // Les enregistrements déjà demandés sont écrits avant toute lecture :
    // rouvrir le même fichier lit sa dernière version.
    enregistreur.attendre();

    // Le verrou : gardé quand c'est déjà le projet tenu ici, pris sinon. Le
    // nouveau n'est gardé qu'une fois le projet ouvert ; sur un échec, il est
    // rendu et l'ancien projet garde le sien.
    const bool meme_projet = verrou_projet && verrou_projet->projet() == chemin_reel_projet(chemin);
    std::optional<VerrouProjet> verrou;
    std::optional<DetenteurVerrou> tenu_par;
    if (!meme_projet) {
        PriseVerrou prise = prendre_verrou_projet(chemin);
        if (prise.issue == PriseVerrou::Issue::Pris) verrou = std::move(prise.verrou);
        if (prise.issue == PriseVerrou::Issue::Occupe) tenu_par = prise.detenteur;
        // Impossible : le dossier ne laisse rien créer ; l'enregistrement le
        // dira dans la barre d'état, comme avant.
    }
    const auto garder_verrou = [&] {
        if (!meme_projet) verrou_projet = std::move(verrou);
    };

    // Rien n'existe quand les informations du chemin ne se lisent pas, quelle
    // qu'en soit la raison.
    std::error_code ec;
    const fs::file_status etat = fs::status(chemin, ec);
    const bool existe = !ec && etat.type() != fs::file_type::not_found;
    // Un programme Windows n'a pas de console : chaque échec se lit aussi
    // dans la barre d'état, le projet courant restant ouvert.
    auto echouer = [&](const std::string& texte) {
        derniere_ouverture_echouee = EchecOuverture{"⚠ " + texte, enregistreur.reussies()};
    };
    if (!existe) {
        // Rien à ce chemin : un projet neuf, enregistré aussitôt ; pas quand
        // une autre copie du programme tient déjà ce nom.
        if (tenu_par) {
            if (services.dialogues)
                services.dialogues->boite_message(NiveauMessage::Avertissement, titre_projet_tenu,
                                                  message_creation_tenue(*tenu_par));
            return;
        }
        garder_verrou();
        lecture_seule.reset();
        {
            auto projet = projet_partage->verrouiller();
            *projet = nouveau_projet();
            systeme_courant = 0;
            chemin_projet = chemin;
        }
        derniere_ouverture_echouee.reset();
        (void)enregistrer_projet();
        recommencer_historique();
        return;
    }

    // Seul un fichier ordinaire est lu : un tube nommé, un périphérique ou
    // un dossier ne s'ouvre pas, et rien n'attend.
    FichierLu fichier = lire_fichier_ordinaire(chemin);
    if (fichier.etat == FichierLu::Etat::OuvertureImpossible) {
        const std::string texte = "Impossible d'ouvrir le fichier : " + fichier.erreur;
        std::fprintf(stderr, "❌ %s\n", texte.c_str());
        echouer(texte);
        return;
    }
    const std::string& texte = fichier.contenu;
    // Pas du texte : rien sur la sortie d'erreur, mais la barre d'état le dit.
    if (fichier.etat == FichierLu::Etat::LectureImpossible) {
        echouer("Impossible de lire le fichier : " + fichier.erreur);
        return;
    }
    if (!utf8::valide(texte)) {
        echouer(texte_pas_du_texte);
        return;
    }

    auto lus = lire_liste_machines(texte);
    if (!lus.ok()) {
        const std::string message = "JSON invalide ou obsolète : " + lus.erreur();
        std::fprintf(stderr, "❌ %s\n", message.c_str());
        echouer(message);
        return;
    }

    {
        auto projet = projet_partage->verrouiller();
        *projet = std::move(lus.valeur());
        systeme_courant = 0;
        selection.reset();
        chemin_projet = chemin;
        textures_fond.clear();
    }
    // Le dernier projet n'est écrit qu'après une lecture réussie, verrou
    // rendu : la tâche de communication n'attend pas un fichier.
    if (services.environnement) ecrire_dernier_projet(chemin, *services.environnement);
    derniere_ouverture_echouee.reset();
    garder_verrou();
    if (tenu_par) {
        lecture_seule = raison_projet_tenu(*tenu_par);
        mode_edition = false;
    } else {
        lecture_seule.reset();
        // Un enregistrement interrompu a pu laisser son fichier temporaire
        // (en lecture seule, il peut être celui de l'autre copie).
        retirer_temporaire_perime(chemin);
    }
    recommencer_historique();
    // Dit une fois, à l'ouverture ; la barre d'état le montre ensuite.
    if (tenu_par && services.dialogues)
        services.dialogues->boite_message(NiveauMessage::Avertissement, titre_projet_tenu,
                                          message_projet_tenu(*tenu_par));
}

std::optional<std::string> ApplicationSupervision::echec_ouverture() const {
    if (!derniere_ouverture_echouee) return std::nullopt;
    if (enregistreur.reussies() != derniere_ouverture_echouee->enregistrements_reussis) return std::nullopt;
    return derniere_ouverture_echouee->texte;
}

std::optional<std::string> ApplicationSupervision::enregistrer_projet() {
    // En lecture seule, le fichier est celui d'une autre copie : rien n'y est écrit.
    if (!chemin_projet || lecture_seule) return std::nullopt;
    std::string texte = projet_partage->avec([](const Projet& p) { return ecrire_projet(p); });
    // Le fichier est écrit par l'enregistreur, hors du fil de l'interface,
    // depuis ce même texte. Écriture sûre : un fichier qui ne peut pas être
    // écrit reste entier ; le projet reste en mémoire et l'échec est montré
    // dans la barre d'état jusqu'au prochain enregistrement réussi.
    enregistreur.enregistrer(*chemin_projet, texte);
    return texte;
}

void ApplicationSupervision::valider_modification() {
    if (auto texte = enregistrer_projet()) historique.ajouter_instantane(std::move(*texte));
}

void ApplicationSupervision::recommencer_historique() {
    std::string texte = projet_partage->avec([](const Projet& p) { return ecrire_projet(p); });
    historique.reinitialiser_historique(std::move(texte));
}

void ApplicationSupervision::attendre_enregistrement() const { enregistreur.attendre(); }

std::optional<EchecEnregistrement> ApplicationSupervision::echec_enregistrement() const { return enregistreur.echec(); }

std::optional<fs::path> ApplicationSupervision::resoudre_chemin_image() const {
    if (!chemin_projet) return std::nullopt;
    // Une racine (ou un chemin vide) n'a pas de parent.
    if (!chemin_projet->has_relative_path()) return std::nullopt;
    const fs::path parent = chemin_projet->parent_path();
    if (parent.empty()) return fs::path(".");  // un simple nom de fichier
    return parent;
}

}  // namespace sirvane
