// Dialogues natifs : choisir un fichier à ouvrir, un fichier à enregistrer,
// et la boîte de message. Ils sont modaux et ne s'appellent que depuis le
// fil de l'interface.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sirvane {

// Un filtre nommé du dialogue : son nom et ses extensions, sans point
// (« csv »). La casse des extensions est ignorée.
struct FiltreFichier {
    std::string nom;
    std::vector<std::string> extensions;
    bool operator==(const FiltreFichier&) const = default;
};

enum class NiveauMessage { Erreur, Avertissement, Information };

class Dialogues {
public:
    virtual ~Dialogues() = default;

    // Choisir un fichier existant ; absent si l'utilisateur annule.
    virtual std::optional<std::filesystem::path> ouvrir_fichier(const std::vector<FiltreFichier>& filtres,
                                                                const std::optional<std::string>& titre) = 0;

    // Choisir où enregistrer, avec un nom proposé ; absent si l'utilisateur
    // annule.
    virtual std::optional<std::filesystem::path> enregistrer_fichier(const std::vector<FiltreFichier>& filtres,
                                                                     const std::string& nom_propose,
                                                                     const std::optional<std::string>& titre) = 0;

    // Boîte de message avec un seul bouton OK ; rend la main à sa fermeture.
    virtual void boite_message(NiveauMessage niveau, const std::string& titre, const std::string& texte) = 0;
};

// Les dialogues du système : GTK 3 sous Linux, boîtes communes de Win32
// sous Windows. Sous Linux, sans affichage, un dialogue se comporte comme
// s'il était annulé et l'échec est écrit sur la sortie d'erreur.
std::unique_ptr<Dialogues> creer_dialogues_systeme();

// Un appel fait à des dialogues scriptés.
struct AppelDialogue {
    enum class Genre { Ouvrir, Enregistrer, Message };
    Genre genre = Genre::Ouvrir;
    std::vector<FiltreFichier> filtres;   // Ouvrir, Enregistrer
    std::string nom_propose;              // Enregistrer
    std::optional<std::string> titre;     // tous (toujours présent pour Message)
    NiveauMessage niveau = NiveauMessage::Information;  // Message
    std::string texte;                    // Message
};

// Dialogues des tests : les réponses aux dialogues de fichiers sont prises
// dans une file (un chemin, ou une annulation) ; une file vide répond par
// une annulation. Chaque appel est retenu dans `appels`.
class DialoguesScriptes final : public Dialogues {
public:
    std::optional<std::filesystem::path> ouvrir_fichier(const std::vector<FiltreFichier>& filtres,
                                                        const std::optional<std::string>& titre) override;
    std::optional<std::filesystem::path> enregistrer_fichier(const std::vector<FiltreFichier>& filtres,
                                                             const std::string& nom_propose,
                                                             const std::optional<std::string>& titre) override;
    void boite_message(NiveauMessage niveau, const std::string& titre, const std::string& texte) override;

    // Prochaine réponse : ce chemin.
    void repondre(std::filesystem::path chemin) { reponses.emplace_back(std::move(chemin)); }
    // Prochaine réponse : l'utilisateur annule.
    void annuler() { reponses.emplace_back(std::nullopt); }

    std::deque<std::optional<std::filesystem::path>> reponses;
    std::vector<AppelDialogue> appels;
    // Appelé pendant chaque dialogue, avant sa réponse : un essai y tient le
    // dialogue ouvert (il attend un évènement) comme le ferait l'utilisateur.
    std::function<void(const AppelDialogue&)> pendant;

    // Les appels d'un genre, dans l'ordre.
    std::vector<AppelDialogue> appels_de(AppelDialogue::Genre genre) const;

private:
    std::optional<std::filesystem::path> prochaine_reponse();
};

}  // namespace sirvane
