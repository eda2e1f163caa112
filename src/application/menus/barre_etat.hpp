// La barre d'état : l'état de la liaison avec l'automate interrogé, la
// fraîcheur des valeurs, la dernière écriture en échec, l'enregistrement ou
// l'ouverture du projet en échec (un programme Windows n'a pas de console
// pour les dire) et les alarmes à acquitter.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "application/mod/enregistreur.hpp"
#include "modbus/etat.hpp"
#include "modbus/journal_alarmes.hpp"
#include "modele/horloge.hpp"
#include "modele/modele.hpp"
#include "modele/partage.hpp"
#include "plateforme/fenetre.hpp"

namespace sirvane {

// Couleurs de la barre d'état.
inline constexpr Couleur couleur_gris{160, 160, 160};
inline constexpr Couleur couleur_vert{60, 200, 90};
inline constexpr Couleur couleur_orange{240, 150, 30};
inline constexpr Couleur couleur_rouge{220, 60, 60};
inline constexpr Couleur couleur_alarme_vive{230, 40, 40};
inline constexpr Couleur couleur_alarme_sombre{120, 40, 40};

// Le texte de l'état de la liaison et sa couleur (aussi pour le bandeau du
// synoptique).
std::pair<std::string, Couleur> texte_etat_liaison(const EtatCommunication& etat);

// Ce que montre la barre pour une image, calculé depuis les copies.
struct ElementsBarreEtat {
    std::optional<std::pair<std::string, Couleur>> liaison;  // projet ouvert seulement
    std::optional<std::string> fraicheur;                     // « (n requête(s), lu il y a x s) »
    std::optional<std::string> erreur_ecriture;               // « ⚠ Écriture échouée : ... »
    std::optional<std::string> echec_enregistrement;          // « ⚠ Enregistrement impossible : ... »
    std::optional<std::string> echec_ouverture;               // « ⚠ Impossible d'ouvrir le fichier : ... »
    std::optional<std::string> lecture_seule;                 // « 🔒 Lecture seule : ... »
    std::optional<std::string> alarmes;                       // « 🔔 n alarme(s) à acquitter »
};
// `echec` : le dernier enregistrement du projet, quand il a échoué ; montré
// jusqu'au prochain enregistrement réussi. `echec_ouverture` : le texte de
// la dernière ouverture échouée, montré avec ou sans projet ouvert.
// `lecture_seule` : la raison pour laquelle le projet ouvert ne peut être ni
// modifié ni enregistré.
ElementsBarreEtat elements_barre_etat(bool projet_ouvert, const EtatCommunication& etat,
                                      std::size_t alarmes_a_acquitter, Monotone maintenant,
                                      const std::optional<EchecEnregistrement>& echec = std::nullopt,
                                      const std::optional<std::string>& echec_ouverture = std::nullopt,
                                      const std::optional<std::string>& lecture_seule = std::nullopt);

// « 🔒 Lecture seule : {raison} ».
std::string texte_lecture_seule(const std::string& raison);

// « ⚠ Enregistrement impossible : {chemin} : {raison} ».
std::string texte_echec_enregistrement(const EchecEnregistrement& echec);

// La phase du clignotement : allumée quand la partie entière de deux fois le
// temps (en secondes) est paire.
bool phase_clignotement(double temps_secondes);

// Dessine la barre dans sa rangée ; peut ouvrir le journal et demander une
// image dans les 250 ms.
void contenu_barre_etat(const std::optional<std::filesystem::path>& chemin_projet,
                        const PartagePtr<EtatCommunication>& etat_communication,
                        const PartagePtr<JournalAlarmes>& journal_alarmes, bool& afficher_journal,
                        ContexteFenetre& contexte, const Horloge& horloge,
                        const std::optional<EchecEnregistrement>& echec_enregistrement = std::nullopt,
                        const std::optional<std::string>& echec_ouverture = std::nullopt,
                        const std::optional<std::string>& lecture_seule = std::nullopt);

}  // namespace sirvane
