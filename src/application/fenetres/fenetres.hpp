// Le contenu de trois fenêtres d'outils : le journal des alarmes,
// l'inspecteur Modbus, et les deux petites fenêtres qui terminent l'import et
// la suppression d'un système. La mise à jour par image crée les fenêtres
// (titre, place, taille, fermeture) et appelle ces contenus dans la fenêtre
// ImGui courante.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "modbus/journal_alarmes.hpp"
#include "modbus/journal_echanges.hpp"
#include "modele/horloge.hpp"
#include "modele/modele.hpp"
#include "modele/partage.hpp"
#include "plateforme/dialogues.hpp"
#include "plateforme/fenetre.hpp"

namespace sirvane {

class ApplicationSupervision;

// Ce dont les exports ont besoin : le dialogue d'enregistrement (et sa boîte
// de message) et l'horloge des noms de fichier proposés.
struct ServicesExport {
    Dialogues& dialogues;
    const Horloge& horloge;
};

// --- Journal des alarmes -------------------------------------------------------

inline constexpr const char* texte_acquitter_tout = "✔ Acquitter tout";
inline constexpr const char* texte_effacer_terminees = "🗑 Effacer les alarmes terminées";
inline constexpr const char* texte_exporter_csv = "💾 Exporter CSV…";
inline constexpr const char* texte_acquitter = "Acquitter";
inline constexpr const char* texte_aucune_alarme = "Aucune alarme.";
inline constexpr const char* texte_sources_alarmes =
    "Sources : seuils d'alarme des cadres de valeur, voyants marqués « voyant d'alarme », perte de "
    "communication et automate à l'arrêt (watchdog).";
inline constexpr const char* id_tableau_journal = "journal_alarmes";

// L'état d'une entrée : son texte et la couleur de l'état et du message.
struct EtatEntree {
    const char* texte = "";
    Couleur couleur;
    bool operator==(const EtatEntree&) const = default;
};
EtatEntree etat_entree(const EntreeJournal& entree, bool clignotement);

// « %d/%m %H:%M:%S » : jour et mois, sans l'année.
std::string heure_journal(const DateLocale& date);
// « %Y-%m-%d %H:%M:%S » : celle du texte CSV du journal.
std::string horodatage_csv(const DateLocale& date);

// « {} active(s) · {} à acquitter · {} au total ».
std::string texte_comptes_journal(const JournalAlarmes& journal);
// « ⚠ N alarme(s) terminée(s) et non acquittée(s) … retirée(s) du journal … »,
// montré tant que la limite du journal en a retiré depuis « Acquitter tout ».
std::string texte_retirees_non_acquittees(const JournalAlarmes& journal);

// Un export décidé pendant l'image : le nom proposé et le texte, pris au
// moment du clic.
struct ExportCsv {
    std::string nom_defaut;
    std::string contenu;
};

// Le contenu entier de la fenêtre, une fois par image. Le journal reste
// verrouillé pendant le dessin ; le dialogue d'un export vient après, verrou
// rendu, avec le texte du journal tel qu'il était au clic.
void fenetre_journal(ContexteFenetre& ui, const PartagePtr<JournalAlarmes>& journal_alarmes, bool clignotement,
                     ServicesExport services);

// La barre d'outils ; rend l'export demandé.
std::optional<ExportCsv> outils_journal(ContexteFenetre& ui, JournalAlarmes& journal, const DateLocale& maintenant,
                                        const Horloge& horloge);

// La zone défilante et son tableau ; un bouton « Acquitter » pose la demande
// (l'indice de l'entrée ; un second clic la remplace).
void zone_journal(ContexteFenetre& ui, const JournalAlarmes& journal, bool clignotement,
                  std::optional<std::size_t>& demande_acquittement);
void tableau_journal(ContexteFenetre& ui, const JournalAlarmes& journal, bool clignotement,
                     std::optional<std::size_t>& demande_acquittement);

// --- Inspecteur Modbus -----------------------------------------------------------

inline constexpr const char* texte_pause = "⏸ Pause";
inline constexpr const char* texte_reprendre = "▶ Reprendre";
inline constexpr const char* texte_filtre_lectures = "Lectures";
inline constexpr const char* texte_filtre_ecritures = "Écritures";
inline constexpr const char* texte_filtre_connexions = "Connexions";
inline constexpr const char* texte_erreurs_seulement = "Erreurs seulement";
inline constexpr const char* texte_effacer_echanges = "🗑 Effacer";
inline constexpr const char* texte_aide_pdu =
    "PDU : trame Modbus sans l'en-tête TCP (MBAP, 7 octets), en hexadécimal. Requête = fonction, adresse, "
    "quantité (ou valeur) ; réponse = fonction, nombre d'octets, données. Une exception renvoie la fonction + 80 "
    "et un code d'erreur.";
inline constexpr const char* id_lignes_echanges = "lignes_echanges";

// Une colonne fixe du tableau des échanges.
struct ColonneEchanges {
    const char* entete;
    float largeur;
    bool mono;
};
inline constexpr ColonneEchanges colonnes_echanges[] = {
    {"Heure", 112.0f, true},          {"Fonction", 185.0f, false},      {"Adresses", 120.0f, false},
    {"Valeurs", 190.0f, true},        {"Requête (PDU)", 125.0f, true},  {"Réponse (PDU)", 190.0f, true},
    {"Durée", 60.0f, true},
};
inline constexpr const char* entete_resultat = "Résultat";

// Les échanges qui passent les filtres, dans leur ordre.
std::vector<const EchangeModbus*> filtrer_echanges(const std::vector<EchangeModbus>& echanges, bool filtre_lectures,
                                                   bool filtre_ecritures, bool filtre_connexions,
                                                   bool erreurs_seulement);

// Les textes des cellules d'un échange, dans l'ordre des colonnes fixes, puis
// celui de « Résultat ».
std::vector<std::string> cellules_echange(const EchangeModbus& echange);
// « 12.3 ms » ; vide sans durée.
std::string texte_duree(const std::optional<Duree>& duree);
// La couleur d'une ligne ; rien : la couleur normale du texte du thème.
std::optional<Couleur> couleur_echange(const EchangeModbus& echange);
// « {} affichés · {} échanges depuis le lancement ».
std::string texte_comptes_echanges(std::size_t affiches, std::uint64_t total);

// Le contenu entier de la fenêtre, une fois par image.
void fenetre_inspecteur(ContexteFenetre& ui, const PartagePtr<JournalEchanges>& journal_echanges,
                        std::optional<std::vector<EchangeModbus>>& echanges_figes, bool& filtre_lectures,
                        bool& filtre_ecritures, bool& filtre_connexions, bool& erreurs_seulement,
                        ServicesExport services);

// Les échanges montrés à une image, sans copie du journal : la position de
// chaque échange qui passe les filtres, parmi `taille` échanges montrés (le
// journal vivant tel qu'il était à sa lecture, ou la copie figée).
struct VueEchanges {
    const std::vector<EchangeModbus>* figes = nullptr;  // la copie figée ; nul : le journal vivant
    std::vector<std::uint32_t> positions;
    std::size_t taille = 0;
    std::uint64_t total = 0;  // `total_echanges` à la lecture du journal vivant
};
// Garde dans `vue` les positions des échanges de `echanges` qui passent les filtres.
void filtrer_vue(VueEchanges& vue, const std::deque<EchangeModbus>& echanges, bool filtre_lectures,
                 bool filtre_ecritures, bool filtre_connexions, bool erreurs_seulement);
void filtrer_vue(VueEchanges& vue, const std::vector<EchangeModbus>& echanges, bool filtre_lectures,
                 bool filtre_ecritures, bool filtre_connexions, bool erreurs_seulement);
// Copie dans `sortie` les échanges de la vue aux positions [debut, fin) de
// `positions` (journal vivant : sous son verrou, le temps de la copie ; un
// échange sorti du journal depuis sa lecture donne un échange vide).
void copier_vue(const PartagePtr<JournalEchanges>& journal_echanges, const VueEchanges& vue,
                const std::vector<std::uint32_t>& positions, std::size_t debut, std::size_t fin,
                std::vector<EchangeModbus>& sortie);

// La barre d'outils : pause et reprise, filtres, effacement, export, comptes.
void outils_inspecteur(const PartagePtr<JournalEchanges>& journal_echanges, const VueEchanges& vue,
                       std::uint64_t total, std::optional<std::vector<EchangeModbus>>& echanges_figes,
                       bool& filtre_lectures, bool& filtre_ecritures, bool& filtre_connexions,
                       bool& erreurs_seulement, ServicesExport services);

// La rangée des en-têtes, au-dessus de la zone défilante.
void entete_echanges();
// Les lignes de la liste filtrée à partir du rang `premier`.
void lignes_echanges(ContexteFenetre& ui, const std::vector<EchangeModbus>& lignes, std::size_t premier,
                     float hauteur_ligne);
void ligne_echange(ContexteFenetre& ui, const EchangeModbus& echange, float hauteur_ligne);
// Une cellule fixe : exactement `largeur` × `hauteur`, texte coupé d'une
// ellipse, le texte entier en bulle au survol.
void cellule_echange(float largeur, float hauteur, const std::string& texte, ImU32 couleur, ImFont* police);

// --- Import et suppression d'un système ----------------------------------------------

inline constexpr const char* texte_question_import = "Ce projet contient plusieurs systèmes. Lequel importer ?";
inline constexpr const char* texte_annuler = "Annuler";
inline constexpr const char* texte_question_suppression = "Supprimer ce système et ses composants du projet ?";
inline constexpr const char* texte_oui_supprimer = "Oui, Supprimer";

// La réponse de la fenêtre d'import pour une image.
struct ReponseImportSysteme {
    enum class Genre { Rien, Choix, Annuler };
    Genre genre = Genre::Rien;
    std::size_t index = 0;  // Choix : indice dans systemes_a_importer
    bool operator==(const ReponseImportSysteme&) const = default;
};

// Le libellé du bouton d'un système : « ➕ », deux blancs et son nom.
std::string libelle_systeme_a_importer(const Machine& machine);

ReponseImportSysteme fenetre_import_systeme(ContexteFenetre& ui, const std::vector<Machine>& systemes_a_importer);

// Ce qui suit la réponse, juste après la fenêtre : un système choisi est
// ajouté en fin de projet et devient le système courant, la modification est
// validée, puis la liste est vidée ; « Annuler » vide la liste.
void appliquer_reponse_import(ApplicationSupervision& application, const ReponseImportSysteme& reponse);

void fenetre_suppression_systeme(ContexteFenetre& ui, ApplicationSupervision& application);
// « Oui, Supprimer » et « Annuler » ; le premier supprime le système courant.
void boutons_suppression_systeme(ApplicationSupervision& application);

}  // namespace sirvane
