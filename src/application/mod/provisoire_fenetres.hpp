// PROVISOIRE : le contenu des fenêtres d'outils. La mise à jour par image
// crée les fenêtres (titre, place, taille, fermeture) ; leur contenu est ici,
// vide, en attendant application/fenetres/, application/courbes/ et
// application/enseignant/ où ces fonctions sont à déplacer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "application/mod/application.hpp"

struct ImFont;

namespace sirvane {

// Ce que reçoit la fenêtre de consigne à chaque image : une copie du
// composant et de la cible, prise sous le verrou du projet, et la saisie.
struct ContenuConsigne {
    std::string nom;
    TypeAdresse type_adresse = TypeAdresse::MotMW;
    std::uint16_t adresse_mw = 0;
    FormatMot format;
    std::optional<double> valeur_courante;
    std::uint16_t valeur_brute = 0;
    Consigne reglages;
    CibleAutomate cible;
    double* valeur = nullptr;               // SaisieConsigne::valeur
    std::optional<std::string>* erreur = nullptr;  // SaisieConsigne::erreur
    EnvoiCommandes envoi_commandes;
    bool fermer = false;  // fini : valeur envoyée, ou « Annuler »
    ImFont* police_petite = nullptr;  // pour la plage permise
};
void fenetre_consigne(ContenuConsigne& contenu);

// La réponse de la fenêtre d'import pour une image.
struct ReponseImport {
    enum class Genre { Rien, Choix, Annuler };
    Genre genre = Genre::Rien;
    std::size_t index = 0;  // Choix : indice dans systemes_a_importer
};
ReponseImport fenetre_import_systeme(const std::vector<Machine>& systemes_a_importer);

void fenetre_suppression_systeme(ApplicationSupervision& application);

void fenetre_inspecteur(const PartagePtr<JournalEchanges>& journal_echanges,
                        std::optional<std::vector<EchangeModbus>>& echanges_figes, bool& filtre_lectures,
                        bool& filtre_ecritures, bool& filtre_connexions, bool& erreurs_seulement);

void fenetre_journal(const PartagePtr<JournalAlarmes>& journal_alarmes, bool clignotement);

void fenetre_enseignant(ApplicationSupervision& application);

}  // namespace sirvane
