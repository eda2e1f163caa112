// L'enregistreur du projet : un fil à lui qui écrit le fichier projet à la
// place du fil de l'interface. L'interface lui passe le texte déjà produit ;
// seul le plus récent compte (chaque texte est le fichier entier), si bien
// qu'une suite rapide de modifications n'attend jamais le disque. Chaque
// écriture est le remplacement sûr du fichier entier.
//
// Le résultat de la dernière écriture finie se lit à tout moment : un échec
// reste connu jusqu'à l'écriture suivante réussie.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "modele/resultat.hpp"

namespace sirvane {

// Une écriture du projet qui n'a pas pu se faire.
struct EchecEnregistrement {
    std::filesystem::path chemin;
    std::string raison;  // texte français du système
    bool operator==(const EchecEnregistrement&) const = default;
};

class EnregistreurProjet {
public:
    // L'écriture elle-même ; les essais peuvent en donner une autre.
    using Ecriture = std::function<Resultat<Rien>(const std::filesystem::path&, std::string_view)>;

    // Le fil ne démarre qu'au premier enregistrement.
    EnregistreurProjet();
    explicit EnregistreurProjet(Ecriture ecriture);
    // Finit l'écriture en attente, puis arrête le fil.
    ~EnregistreurProjet();
    EnregistreurProjet(const EnregistreurProjet&) = delete;
    EnregistreurProjet& operator=(const EnregistreurProjet&) = delete;

    // Change l'écriture ; seulement avant le premier enregistrement.
    void definir_ecriture(Ecriture ecriture);

    // Demande l'écriture de `texte` dans `chemin` ; remplace une demande pas
    // encore commencée. Ne bloque jamais sur le disque.
    void enregistrer(std::filesystem::path chemin, std::string texte);
    // Attend que toutes les demandes faites jusqu'ici soient écrites (ou
    // aient échoué).
    void attendre() const;
    // L'échec de la dernière écriture finie ; rien quand elle a réussi ou
    // qu'aucune n'est finie.
    std::optional<EchecEnregistrement> echec() const;
    // Le nombre d'écritures finies avec succès depuis la création : un
    // changement dit qu'un enregistrement a réussi entre deux lectures.
    std::uint64_t reussies() const;

private:
    void boucle();
    // L'écriture et son résultat ; `resultat` se fait verrou tenu.
    void ecrire(const std::filesystem::path& chemin, std::string_view texte, std::uint64_t numero);
    void resultat(const std::filesystem::path& chemin, const Resultat<Rien>& r, std::uint64_t numero);

    Ecriture ecriture_;
    mutable std::mutex verrou_;
    mutable std::condition_variable reveil_;   // une demande, ou la fin
    mutable std::condition_variable termine_;  // une écriture finie
    std::optional<std::pair<std::filesystem::path, std::string>> demande_;
    std::uint64_t demandees_ = 0;  // numéro de la dernière demande
    std::uint64_t finies_ = 0;     // numéro de la dernière demande écrite ou abandonnée
    bool fin_ = false;
    std::optional<EchecEnregistrement> echec_;
    std::uint64_t reussies_ = 0;
    std::thread fil_;
};

}  // namespace sirvane
