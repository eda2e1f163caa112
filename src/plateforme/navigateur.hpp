// Ouverture d'une adresse web dans le navigateur par défaut, sans passer par
// un interpréteur de commandes : l'adresse ne peut pas changer la commande.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modele/resultat.hpp"

namespace sirvane {

// L'adresse de la page « Prise en main », réglée à la construction
// (définition SIRVANE_ADRESSE_DEMARRAGE).
const char* adresse_prise_en_main();

// Ouvre une adresse dans le navigateur.
class Navigateur {
public:
    virtual ~Navigateur() = default;
    // Un échec est ignoré, sans aucun message.
    virtual void ouvrir(std::string_view adresse) = 0;
};

// Lance un programme, cherché dans PATH, avec ses arguments, sans
// interpréteur de commandes et sans l'attendre.
class LanceurProgramme {
public:
    virtual ~LanceurProgramme() = default;
    // arguments[0] est le programme. L'erreur dit pourquoi il n'a pas démarré.
    virtual Resultat<Rien> lancer(const std::vector<std::string>& arguments) = 0;
};

#ifndef _WIN32
// posix_spawnp ; le processus fils est récupéré à sa fin par un fil
// détaché, pour ne pas laisser de zombie. Ses sorties standard et d'erreur
// vont à /dev/null.
class LanceurSysteme final : public LanceurProgramme {
public:
    Resultat<Rien> lancer(const std::vector<std::string>& arguments) override;
};
#endif

// Le navigateur du système : xdg-open sous Linux (par le lanceur donné),
// ShellExecuteW sous Windows.
class NavigateurSysteme final : public Navigateur {
public:
    NavigateurSysteme();
    explicit NavigateurSysteme(std::shared_ptr<LanceurProgramme> lanceur);
    void ouvrir(std::string_view adresse) override;

private:
    std::shared_ptr<LanceurProgramme> lanceur_;
};

// Navigateur des tests : retient les adresses demandées.
class NavigateurScripte final : public Navigateur {
public:
    void ouvrir(std::string_view adresse) override { adresses.emplace_back(adresse); }
    std::vector<std::string> adresses;
};

// Lanceur des tests : retient chaque liste d'arguments et rend la réponse
// réglée (succès par défaut).
class LanceurScripte final : public LanceurProgramme {
public:
    Resultat<Rien> lancer(const std::vector<std::string>& arguments) override {
        appels.push_back(arguments);
        if (echec) {
            return erreur(*echec);
        }
        return Rien{};
    }
    std::vector<std::vector<std::string>> appels;
    std::optional<std::string> echec;
};

}  // namespace sirvane
