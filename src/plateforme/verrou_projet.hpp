// Le verrou d'un fichier projet : deux copies du programme ouvertes sur le
// même projet ne s'écrasent pas l'une l'autre sans rien dire.
//
// Le verrou est un fichier caché à côté du projet (« .essai.qzt.verrou »),
// créé par la création exclusive du système, qui tient le numéro du
// processus, son jeton de démarrage et le nom du poste. Sous Linux, le
// processus tient en plus un verrou flock sur le fichier ; sous Windows, le
// fichier n'est pas gardé ouvert (le dossier du projet reste effaçable).
// Un verrou périmé n'est effacé que par la poignée même qui vient d'en relire
// le contenu : deux copies qui le trouvent ensemble ne peuvent pas effacer le
// verrou neuf de l'autre.
//
// Un verrou laissé par un processus disparu (plantage, kill -9,
// TerminateProcess) est périmé : il est remplacé à la prise suivante. Le
// processus est jugé vivant quand son numéro existe encore ET qu'il est le
// même processus (jeton : heure de démarrage, et sous Linux l'identifiant du
// démarrage de la machine), ce qui écarte un numéro réutilisé. Un verrou
// posé depuis un autre poste (projet sur un partage réseau) ne se vérifie
// pas d'ici : il compte comme vivant.
//
// Le verrou est rendu à la destruction de VerrouProjet (fermeture, sortie,
// ouverture d'un autre projet).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace sirvane {

// Le fichier verrou du projet `projet` : même dossier, nom caché.
std::filesystem::path chemin_verrou_projet(const std::filesystem::path& projet);

// Qui tient un verrou.
struct DetenteurVerrou {
    std::uint64_t processus = 0;  // 0 : inconnu (fichier illisible)
    std::string poste;            // nom du poste qui l'a posé
    bool autre_poste = false;     // posé depuis un autre poste que celui-ci
};

// Un verrou tenu par ce processus ; le rend quand il est détruit.
class VerrouProjet {
public:
    struct Poignee;  // propre au système
    VerrouProjet(std::filesystem::path projet, std::filesystem::path fichier, std::unique_ptr<Poignee> poignee);
    VerrouProjet(VerrouProjet&&) noexcept;
    VerrouProjet& operator=(VerrouProjet&&) noexcept;
    ~VerrouProjet();

    // Le projet verrouillé, tel qu'il a été désigné (chemin réel du fichier).
    const std::filesystem::path& projet() const { return projet_; }
    // Le fichier verrou.
    const std::filesystem::path& fichier() const { return fichier_; }

private:
    std::filesystem::path projet_;
    std::filesystem::path fichier_;
    std::unique_ptr<Poignee> poignee_;
};

// Le résultat d'une prise.
struct PriseVerrou {
    enum class Issue {
        Pris,        // `verrou` est tenu
        Occupe,      // un autre processus vivant le tient : `detenteur`
        Impossible,  // le fichier verrou ne peut pas être créé : `erreur`
    };
    Issue issue = Issue::Impossible;
    std::optional<VerrouProjet> verrou;
    DetenteurVerrou detenteur;
    std::string erreur;  // texte du système, en français
};

// Prend le verrou du projet `projet` (qui peut ne pas encore exister : le
// dossier, lui, doit exister). Un verrou périmé est remplacé. Ce processus
// lui-même compte comme un autre : le prendre deux fois rend Occupe.
PriseVerrou prendre_verrou_projet(const std::filesystem::path& projet);

// Le chemin réel d'un projet, pour comparer deux désignations du même fichier.
std::filesystem::path chemin_reel_projet(const std::filesystem::path& projet);

}  // namespace sirvane
