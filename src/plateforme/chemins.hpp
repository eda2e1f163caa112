// Chemins de l'utilisateur, variables d'environnement et écriture de fichiers
// entiers : la couche mince au-dessus du système pour le dossier
// « Sirvane Modbus M221 » (dernier projet, empreinte du mot de passe).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <string_view>

#include "modele/resultat.hpp"
#include "plateforme/texte_erreur.hpp"

namespace sirvane {

// Texte natif du système : octets sous Linux, UTF-16 sous Windows.
using ChaineNative = std::filesystem::path::string_type;

// Accès aux variables d'environnement, remplaçable dans les tests.
class Environnement {
public:
    virtual ~Environnement() = default;
    // La valeur telle que le système la donne ; absente quand la variable
    // n'existe pas.
    virtual std::optional<ChaineNative> lire(std::string_view nom) const = 0;
};

// Les variables du processus.
class EnvironnementSysteme final : public Environnement {
public:
    std::optional<ChaineNative> lire(std::string_view nom) const override;
};

// L'environnement du processus (jamais détruit avant la fin du programme).
const Environnement& environnement_systeme();

// Environnement des tests : une table que le test remplit.
class EnvironnementScripte final : public Environnement {
public:
    std::optional<ChaineNative> lire(std::string_view nom) const override;
    void definir(std::string nom, ChaineNative valeur);
    void retirer(const std::string& nom);

private:
    std::map<std::string, ChaineNative, std::less<>> valeurs_;
};

// Noms fixes du dossier de l'utilisateur et de ses fichiers.
inline constexpr const char* nom_dossier_utilisateur = "Sirvane Modbus M221";
inline constexpr const char* nom_fichier_dernier_projet = "dernier_projet.txt";
inline constexpr const char* nom_fichier_mot_de_passe = "enseignant.sha256";

// Le texte natif est-il de l'Unicode valide (UTF-8 bien formé sous Linux,
// UTF-16 sans demi-paire isolée sous Windows) ?
bool unicode_valide(const ChaineNative& texte);

// Le dossier de l'utilisateur : APPDATA puis « Sirvane Modbus M221 ».
// Absent quand APPDATA manque ou n'est pas de l'Unicode valide.
std::optional<std::filesystem::path> dossier_utilisateur(const Environnement& env);

// Le fichier du dernier projet ouvert ; absent sans dossier de l'utilisateur.
// Ne crée rien.
std::optional<std::filesystem::path> chemin_dernier_projet(const Environnement& env);
std::optional<std::filesystem::path> chemin_dernier_projet();

// Le fichier de l'empreinte du mot de passe enseignant : sous APPDATA s'il
// existe, sinon sous HOME puis « .config » ; absent sans l'un ni l'autre.
// Les valeurs servent telles quelles (une valeur vide donne un chemin relatif).
std::optional<std::filesystem::path> chemin_mot_de_passe(const Environnement& env);

// Le chemin tel qu'on l'affiche, en UTF-8 ; ce qui n'a pas de forme UTF-8
// devient U+FFFD.
std::string texte_chemin(const std::filesystem::path& chemin);

// Un chemin depuis un texte UTF-8.
std::filesystem::path chemin_depuis_utf8(std::string_view texte);

// Retire les blancs Unicode (White_Space) aux deux bouts d'un texte UTF-8.
std::string_view sans_blancs_autour(std::string_view texte);

// Crée (ou vide) un fichier que seul l'utilisateur courant peut lire et
// écrire : droits 0600 sous Linux, sous Windows une liste d'accès réduite à
// l'utilisateur courant, posée dès la création. L'erreur est le texte du
// système.
Resultat<Rien> creer_fichier_prive(const std::filesystem::path& chemin);

// Écrit `contenu` comme contenu entier du fichier, octet pour octet, en le
// créant ou en le remplaçant. L'erreur est le texte du système.
Resultat<Rien> ecrire_fichier_entier(const std::filesystem::path& chemin, std::string_view contenu);

// Crée le dossier et ceux qui lui manquent au-dessus ; un dossier déjà là
// n'est pas une erreur. L'erreur est le texte du système.
Resultat<Rien> creer_dossiers(const std::filesystem::path& dossier);

// Dernier projet : le chemin lu dans le fichier (texte UTF-8, blancs autour
// retirés), absent sans dossier, sans fichier, si le texte n'est pas de
// l'UTF-8 ou s'il est vide.
std::optional<std::filesystem::path> lire_dernier_projet(const Environnement& env);

// Enregistre `projet` comme dernier projet : crée le dossier et ses parents,
// écrit le chemin en UTF-8 sans fin de ligne. Tout échec est ignoré ; rien
// n'est écrit sans dossier de l'utilisateur.
void ecrire_dernier_projet(const std::filesystem::path& projet, const Environnement& env);

}  // namespace sirvane
