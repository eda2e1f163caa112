// Fichiers du disque, au plus près du système : ce que demandent au système
// le remplacement sûr d'un fichier entier, la lecture d'un fichier ordinaire
// et la lecture d'un fichier de symboles, un geste par fonction. Les
// erreurs sont les textes du système (texte_erreur).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <string_view>

#include "modele/resultat.hpp"

namespace sirvane {

// La raison donnée pour ce qui n'est pas un fichier ordinaire.
inline constexpr const char* texte_pas_un_fichier_ordinaire = "Ce n'est pas un fichier ordinaire";

// --- Lecture d'un fichier ordinaire -------------------------------------------

struct FichierLu {
    enum class Etat {
        Lu,                   // `contenu` est le fichier entier
        OuvertureImpossible,  // `erreur` : texte du système, ou pas un fichier ordinaire
        LectureImpossible,    // erreur d'entrée-sortie pendant la lecture ; `erreur` : texte du système
    };
    Etat etat = Etat::Lu;
    std::string contenu;
    std::string erreur;

    // Un fichier qui ne s'ouvre pas, avec sa raison.
    static FichierLu ouverture_impossible(std::string texte) {
        FichierLu f;
        f.etat = Etat::OuvertureImpossible;
        f.erreur = std::move(texte);
        return f;
    }
};

// Ouvre sans attendre (un tube nommé s'ouvre aussitôt), vérifie la sorte du
// fichier ouvert, puis le lit en entier : seul un fichier ordinaire du disque
// est lu, un dossier, un tube ou un périphérique est refusé comme un fichier
// qui ne s'ouvre pas.
FichierLu lire_fichier_ouvert_ordinaire(const std::filesystem::path& chemin);

// --- Remplacement sûr d'un fichier entier ------------------------------------

// Ce que le système dit du fichier à remplacer, avant toute écriture.
struct FichierARemplacer {
    bool existe = false;
    // Droits POSIX que garde le nouveau fichier (sans effet sous Windows).
    std::uint32_t droits = 0666;
};

// Un fichier existant que l'utilisateur ne peut pas écrire (ou, sous Linux,
// qui n'est pas un fichier ordinaire) est refusé sans être touché ; un
// fichier absent sera créé.
Resultat<FichierARemplacer> examiner_fichier_a_remplacer(const std::filesystem::path& chemin);

// Crée ou vide `chemin` et y écrit `contenu`, jusque sur le disque, avant de
// rendre la main.
Resultat<Rien> ecrire_jusqu_au_disque(const std::filesystem::path& chemin, std::string_view contenu,
                                      const FichierARemplacer& cible);

// Met `temporaire` à la place de `chemin` d'un seul coup, avec les droits de
// l'ancien fichier.
Resultat<Rien> mettre_a_la_place(const std::filesystem::path& temporaire, const std::filesystem::path& chemin,
                                 const FichierARemplacer& cible);

// Retire `chemin` sauf si c'est un dossier (il ne vient pas de nous) ; tout
// échec est ignoré.
void retirer_sauf_dossier(const std::filesystem::path& chemin);

// --- Lecture d'octets -----------------------------------------------------------

// Ouvre un fichier pour en lire les octets (nom Unicode sous Windows) ; nul
// en cas d'échec, errno dit alors pourquoi.
std::FILE* ouvrir_en_lecture(const std::filesystem::path& chemin);

}  // namespace sirvane
