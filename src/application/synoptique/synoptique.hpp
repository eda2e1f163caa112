// Le synoptique du système courant : l'image de fond, la toile logique de
// 1000 × 1000 unités posée sur elle, une zone flottante par composant, la
// sélection et les déplacements de l'édition, le bandeau de la liaison et
// l'ouverture de la saisie d'une consigne.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <imgui.h>

#include "modbus/cible.hpp"
#include "modbus/commandes.hpp"
#include "modbus/etat.hpp"
#include "modele/modele.hpp"
#include "modele/partage.hpp"
#include "plateforme/fenetre.hpp"

namespace sirvane {

class ApplicationSupervision;
struct SaisieConsigne;

// --- Toile et contexte d'une image -------------------------------------------

// Passage linéaire des unités logiques (0..1000 sur chaque axe) à l'écran.
struct TransformationToile {
    ImVec2 min;  // coin haut gauche de la toile à l'écran
    ImVec2 max;  // coin bas droit
    ImVec2 vers_ecran(float x, float y) const {
        return ImVec2(min.x + x * (max.x - min.x) / 1000.0f, min.y + y * (max.y - min.y) / 1000.0f);
    }
};

// Ce que le synoptique calcule une fois par image et passe au dessin de
// chaque composant, avec les trois sorties de l'image.
struct ContexteSynoptique {
    TransformationToile transformation;
    float zoom = 1.0f;  // largeur de la toile à l'écran ÷ 1000
    bool valeurs_a_jour = true;
    CibleAutomate cible;
    bool mode_edition = false;
    std::optional<std::size_t> selection;
    EnvoiCommandes envoi_commandes;
    // L'exécuteur du runtime qui porte les fins d'impulsion des boutons
    // monostables ; sans lui, un fil détaché en tient lieu.
    std::optional<asio::any_io_executor> executeur_impulsions;
    // Le rectangle du panneau, auquel les dessins des composants sont limités.
    ImVec2 panneau_min;
    ImVec2 panneau_max;

    // Sorties, vides au début de l'image.
    std::optional<std::size_t> composant_clique;
    bool deplacement_termine = false;
    std::optional<std::pair<std::size_t, double>> demande_consigne;
};

// Taille en points de la zone d'un composant (multipliée par `taille`, pas
// par le zoom).
ImVec2 taille_zone(const WidgetSupervision& composant);

// Le texte affiché quand le projet n'a aucun système.
inline constexpr const char* texte_aucun_systeme = "Créez un système dans le panneau de gauche pour commencer.";
inline constexpr const char* texte_image_manquante = "⚠️ Image manquante";

// --- Le synoptique ---------------------------------------------------------------

// Ce dont le synoptique a besoin de l'application pour une image.
struct EntreesSynoptique {
    PartagePtr<Projet> projet_partage;
    PartagePtr<EtatCommunication> etat_communication_partage;
    EnvoiCommandes envoi_commandes;
    std::optional<asio::any_io_executor> executeur_impulsions;
    std::size_t systeme_courant = 0;
    bool mode_edition = false;
    std::optional<std::filesystem::path> dossier_projet;  // resoudre_chemin_image
    std::optional<std::size_t>* selection = nullptr;
    std::optional<SaisieConsigne>* saisie_consigne = nullptr;
    std::map<std::string, TexturePtr>* textures_fond = nullptr;
    std::function<void()> valider_modification;  // enregistrer et pousser un instantané
};

// Dessine le synoptique dans la zone libre de la fenêtre ImGui courante (le
// panneau central).
void dessiner_synoptique(EntreesSynoptique& entrees, ContexteFenetre& ui);
// Depuis l'enregistrement de l'application ; `executeur_impulsions` est
// l'exécuteur du runtime pour les fins d'impulsion (rien : un fil détaché).
void dessiner_synoptique(ApplicationSupervision& application, ContexteFenetre& ui,
                         const std::optional<asio::any_io_executor>& executeur_impulsions);

// Le titre « Créez un système… », centré dans la zone libre.
void texte_sans_systeme(ContexteFenetre& ui);

// Applique les flèches appuyées pendant l'image (Gauche, Droite, Haut, Bas) ;
// chaque coordonnée changée reste dans 10..990. Vrai si une flèche l'a été.
bool deplacer_selection_clavier(float& pos_x, float& pos_y, float pas);

// --- Image de fond ---------------------------------------------------------------

// Les deux clés possibles d'une image de fond et le nom d'image intégrée.
struct ClesImageFond {
    std::optional<std::filesystem::path> chemin_disque;  // dossier du projet joint au chemin nettoyé
    std::optional<std::string> cle_disque;                // « disk:<chemin> »
    std::string nom_integre;                              // barres inverses en « / », un « images/ » retiré
    std::string cle_integree;                             // « embedded:<nom> »
};

// Le chemin enregistré sans ses « file:// » puis ses « / » de tête.
std::string nettoyer_chemin_image(std::string_view image_fond);
ClesImageFond cles_image_fond(std::string_view image_fond, const std::optional<std::filesystem::path>& dossier_projet);

// L'image de fond, depuis le cache, un fichier à côté du projet ou les images
// intégrées ; rien quand aucune ne convient. Montre le curseur d'attente quand
// aucune des deux clés n'est en cache.
TexturePtr charger_image_fond(std::map<std::string, TexturePtr>& textures_fond,
                              const std::optional<std::filesystem::path>& dossier_projet, ContexteFenetre& ui,
                              std::string_view image_fond);
TexturePtr charger_image_fond(ApplicationSupervision& application, ContexteFenetre& ui, std::string_view image_fond);

// Le rectangle de la toile : l'image ajustée dans le panneau en gardant ses
// proportions et centrée ; le panneau entier sans image.
TransformationToile rectangle_toile(ImVec2 panneau_min, ImVec2 panneau_max, const Texture* image);

// --- Composants --------------------------------------------------------------------

// Une couleur avec transparence.
struct CouleurRvba {
    std::uint8_t r = 0;
    std::uint8_t v = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    bool operator==(const CouleurRvba&) const = default;
};
inline CouleurRvba opaque(Couleur c) { return CouleurRvba{c.r, c.v, c.b, 255}; }
inline ImU32 en_imgui(CouleurRvba c) { return IM_COL32(c.r, c.v, c.b, c.a); }
inline ImU32 en_imgui(Couleur c) { return IM_COL32(c.r, c.v, c.b, 255); }

// Les quatre canaux (transparence comprise) × 0,3, arrondis : valeurs qui ne
// sont pas à jour.
CouleurRvba couleur_estompee(Couleur c);

// Ce qu'affiche un composant à valeur : la valeur mise à l'échelle et son
// texte (« #### » si elle n'est pas finie). La valeur brute est
// `valeur_courante`, sinon `valeur_brute` non signée.
std::pair<double, std::string> valeur_composant(const WidgetSupervision& composant, double gain, double offset,
                                                std::uint8_t decimales);

// Le texte montré au survol d'un composant lié à un point d'E/S ; rien sans lien.
std::optional<std::string> texte_survol(const WidgetSupervision& composant);

// Ce que montre un cadre de valeur : son texte (« --- » quand les valeurs ne
// sont pas à jour, suivi de l'unité quand elle est montrée) et s'il est en alarme.
struct AffichageCadre {
    std::string texte;
    bool alarme = false;
};
AffichageCadre affichage_cadre(const WidgetSupervision& composant, const CadreTexte& reglages, bool valeurs_a_jour);
// Le texte d'une consigne (« --- » quand les valeurs ne sont pas à jour).
std::string texte_consigne(const WidgetSupervision& composant, const Consigne& reglages, bool valeurs_a_jour);

// La boîte d'un cadre de valeur ou d'une consigne centrée en c à l'échelle z,
// et la taille de son texte.
struct BoiteValeur {
    ImVec2 min, max;
    float police = 10.0f;
};
BoiteValeur boite_valeur(ImVec2 c, float z);
// Rayon d'un voyant à l'échelle z.
inline float rayon_voyant(float z) { return z * 12.0f > 6.0f ? z * 12.0f : 6.0f; }

// Dessine un composant dans sa zone (la fenêtre ImGui courante) et traite le
// pointeur ; rend compte par les sorties du contexte et en changeant le
// composant (position, état d'un bouton).
void dessiner_composant(ContexteFenetre& ui, WidgetSupervision& composant, std::size_t index, ImVec2 taille_zone,
                        ContexteSynoptique& contexte);

// La fin d'impulsion d'un bouton monostable : la même commande à 0, 200 ms
// plus tard, sans jamais bloquer l'interface.
void relacher_plus_tard(const std::optional<asio::any_io_executor>& executeur, const EnvoiCommandes& envoi,
                        const CommandeEcriture& commande);

}  // namespace sirvane
