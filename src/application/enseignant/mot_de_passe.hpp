// Mot de passe de l'espace enseignant : il n'est jamais gardé lui-même. Seule
// son empreinte SHA-256 (64 chiffres hexadécimaux minuscules) est écrite dans
// « enseignant.sha256 », dans le dossier de l'utilisateur, quand l'enseignant
// le choisit ; pour déverrouiller, on compare les empreintes.
//
// Ces opérations tournent sur le fil de l'interface ; leurs accès aux fichiers
// le bloquent le temps qu'ils durent.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "modele/resultat.hpp"
#include "plateforme/chemins.hpp"

// Le préfixe mêlé au mot de passe avant l'empreinte : un réglage de la
// construction (deux mots, un trait d'union entre eux, deux-points à la fin,
// 21 caractères). Un fichier écrit avec un préfixe n'est pas accepté avec un
// autre.
#ifndef SIRVANE_PREFIXE_EMPREINTE
#define SIRVANE_PREFIXE_EMPREINTE "tessaly-enseignement:"
#endif

namespace sirvane {

namespace detail {
// Forme du préfixe : 21 caractères ASCII, mot-mot: (lettres et chiffres).
constexpr bool prefixe_bien_forme(std::string_view p) {
    if (p.size() != 21 || p.back() != ':') return false;
    const std::string_view mots = p.substr(0, p.size() - 1);
    std::size_t traits = 0;
    for (std::size_t i = 0; i < mots.size(); ++i) {
        const char c = mots[i];
        if (c == '-') {
            if (i == 0 || i + 1 == mots.size()) return false;
            ++traits;
        } else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return traits == 1;
}
}  // namespace detail

inline constexpr std::string_view prefixe_empreinte = SIRVANE_PREFIXE_EMPREINTE;
static_assert(detail::prefixe_bien_forme(prefixe_empreinte),
              "SIRVANE_PREFIXE_EMPREINTE : deux mots, un trait d'union, deux-points final, 21 caractères");

// Nombre minimal de caractères (points de code Unicode, pas octets).
inline constexpr std::size_t longueur_minimale_mot_de_passe = 4;

// Vrai quand le chemin du fichier est connu et qu'un fichier y existe ; son
// contenu n'est pas lu.
bool mot_de_passe_defini(const Environnement& env = environnement_systeme());

// L'empreinte de `mot` : SHA-256 du préfixe suivi du mot, en UTF-8, en 64
// chiffres hexadécimaux minuscules.
std::string empreinte_mot_de_passe(std::string_view mot);

// Choisit le mot de passe : vérifie sa longueur, crée le dossier et écrit
// l'empreinte comme contenu entier du fichier. Le fichier n'est remplacé
// qu'une fois l'empreinte entière écrite à côté : un échec ne laisse jamais un
// fichier tronqué qui refuserait tout mot de passe. Les erreurs sont des
// textes pour la fenêtre enseignant.
Resultat<Rien> definir_mot_de_passe(std::string_view mot, const Environnement& env = environnement_systeme());

// Vrai quand `mot` (tel que tapé, sans rognage) est le mot de passe dont le
// fichier garde l'empreinte ; faux à tout problème (pas de chemin, fichier
// absent ou illisible, pas de l'UTF-8). La comparaison prend le même temps
// quel que soit l'endroit où les empreintes diffèrent.
bool verifier_mot_de_passe(std::string_view mot, const Environnement& env = environnement_systeme());

// Égalité de deux textes sans arrêt au premier octet différent.
bool egaux_en_temps_constant(std::string_view a, std::string_view b);

// Remet à zéro une zone de mémoire, sans que le compilateur ne retire
// l'écriture.
void effacer_octets(void* debut, std::size_t taille);

// Efface un texte secret : remet à zéro toute sa mémoire (capacité comprise)
// avant de le vider, pour que le mot tapé ne traîne pas en mémoire.
void effacer_secret(std::string& texte);

}  // namespace sirvane
