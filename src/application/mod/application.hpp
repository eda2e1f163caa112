// L'enregistrement de l'application : tout l'état de l'interface pendant
// l'exécution (objets partagés, système choisi, projet ouvert, fenêtres
// d'outils, état de l'édition, historique d'annulation), son opération par
// image et le cycle de vie du projet (ouvrir, créer, enregistrer, valider).
//
// Il n'est touché que sur le fil de l'interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <asio/any_io_executor.hpp>

#include "annulation/historique.hpp"
#include "application/mod/enregistreur.hpp"
#include "modbus/commandes.hpp"
#include "modbus/etat.hpp"
#include "modbus/journal_alarmes.hpp"
#include "modbus/journal_echanges.hpp"
#include "modbus/objets_partages.hpp"
#include "modbus/pannes.hpp"
#include "modbus/tendances.hpp"
#include "modele/horloge.hpp"
#include "modele/modele.hpp"
#include "modele/partage.hpp"
#include "plateforme/chemins.hpp"
#include "plateforme/dialogues.hpp"
#include "plateforme/fenetre.hpp"
#include "plateforme/navigateur.hpp"
#include "plateforme/verrou_projet.hpp"

namespace sirvane {

// La fenêtre de saisie d'une consigne ouverte depuis le synoptique.
struct SaisieConsigne {
    std::size_t index = 0;              // position du composant dans le système courant
    double valeur = 0.0;                // valeur en cours de saisie, en unités
    std::optional<std::string> erreur;  // refus de la dernière tentative
    // Vrai tant que le champ n'a pas encore pris le clavier : une saisie
    // neuve (fenêtre ouverte, ou remplacée par une autre consigne) donne le
    // clavier au champ, texte sélectionné, pour que la frappe remplace la valeur.
    bool prendre_clavier = true;
};

// Une courbe choisie : position du composant dans le système courant et son nom.
using CourbeChoisie = std::pair<std::size_t, std::string>;

// D'où vient un composant collé : la copie interne de l'application, ou un
// composant lu dans le texte du presse-papiers.
struct SourceCollage {
    enum class Genre { CopieInterne, Composant };
    Genre genre = Genre::CopieInterne;
    WidgetSupervision composant;  // pour Composant seulement

    static SourceCollage copie_interne() { return {}; }
    static SourceCollage depuis(WidgetSupervision w) { return {Genre::Composant, std::move(w)}; }
};

// Les services du système dont l'interface se sert : les vrais dans le
// programme, des versions scriptées dans les essais.
struct ServicesApplication {
    std::shared_ptr<Dialogues> dialogues;
    std::shared_ptr<Navigateur> navigateur;
    std::shared_ptr<const Environnement> environnement;  // APPDATA (dernier projet)
    std::shared_ptr<Horloge> horloge;                    // barre d'état, historique
    // L'exécuteur du runtime, pour les tâches courtes (fin d'impulsion des
    // boutons) ; rien dans les essais sans runtime.
    std::optional<asio::any_io_executor> executeur;
    // L'écriture du fichier projet ; vide : le remplacement sûr du fichier.
    // Les essais y mettent une écriture qu'ils retiennent.
    EnregistreurProjet::Ecriture ecriture_projet;
};

// Ceux du système.
ServicesApplication services_systeme();

// Les objets partagés viennent du paquet entier (modbus/objets_partages.hpp,
// qui dit aussi les règles des fils) ; seul le bout d'envoi du canal est à part.
class ApplicationSupervision final : public ApplicationFenetre, public ObjetsPartages {
public:
    // --- Bout d'envoi du canal des commandes ------------------------------
    EnvoiCommandes envoi_commandes;

    // --- Projet et sélection ---------------------------------------------
    std::size_t systeme_courant = 0;
    std::optional<std::filesystem::path> chemin_projet;
    std::optional<std::filesystem::path> ouverture_demandee;
    std::optional<std::filesystem::path> ouverture_en_attente;
    HistoriqueAnnulation historique;
    // Images de fond décodées : « disk:<chemin> » ou « embedded:<nom> ».
    std::map<std::string, TexturePtr> textures_fond;

    // --- Fenêtres d'outils -------------------------------------------------
    bool mode_edition = false;
    bool afficher_courbes = false;
    bool afficher_inspecteur = false;
    bool afficher_journal = false;
    bool afficher_enseignant = false;
    std::optional<SaisieConsigne> saisie_consigne;

    // --- État des fenêtres d'outils ----------------------------------------
    double duree_courbes = 60.0;
    std::vector<CourbeChoisie> courbes_choisies;
    std::optional<double> pause_courbes;
    std::optional<std::vector<EchangeModbus>> echanges_figes;
    bool filtre_lectures = true;
    bool filtre_ecritures = true;
    bool filtre_connexions = true;
    bool erreurs_seulement = false;
    bool enseignant_deverrouille = false;
    std::string mot_de_passe_saisi;
    std::string confirmation_saisie;
    std::optional<std::string> message_enseignant;

    // --- État de l'édition ---------------------------------------------------
    std::optional<std::size_t> selection;
    std::optional<WidgetSupervision> copie_composant;
    TypeWidget modele_voyant;
    TypeWidget modele_cadre;
    TypeWidget modele_bouton_capteur;
    float taille_defaut_voyant = 1.0f;
    float taille_defaut_cadre = 1.0f;
    float taille_defaut_bouton = 1.0f;
    std::optional<Couleur> couleur_copiee;
    std::vector<Machine> systemes_a_importer;
    std::string recherche_symbole;
    bool confirmer_suppression_systeme = false;

    // --- Services du système -------------------------------------------------
    ServicesApplication services;

    // --- Une autre copie du programme sur le même projet ---------------------
    // Le verrou du projet ouvert, quand ce programme le tient. Déclaré avant
    // l'enregistreur : rendu après sa dernière écriture.
    std::optional<VerrouProjet> verrou_projet;
    // Présente quand le projet ouvert est tenu par une autre copie : la
    // raison, montrée dans la barre d'état ; ni mode Édition ni enregistrement.
    std::optional<std::string> lecture_seule;

    // L'écriture du fichier projet, sur un fil à elle ; détruit, il finit la
    // dernière écriture demandée.
    EnregistreurProjet enregistreur;

    // La dernière ouverture de projet échouée : son texte, et le nombre
    // d'enregistrements réussis à ce moment-là (un enregistrement réussi
    // depuis efface le message).
    struct EchecOuverture {
        std::string texte;
        std::uint64_t enregistrements_reussis = 0;
    };
    std::optional<EchecOuverture> derniere_ouverture_echouee;

    // Opération de chaque image.
    void mettre_a_jour(ContexteFenetre& contexte) override;

    // --- Cycle de vie du projet ---------------------------------------------
    // Demande l'ouverture (ou la création) du projet `chemin`, avec
    // l'extension « qzt ».
    void demander_ouverture_projet(const std::filesystem::path& chemin);
    // Ouvre le projet, ou le crée quand rien n'existe à ce chemin. Le verrou
    // du projet est pris d'abord : tenu par une autre copie du programme, le
    // projet s'ouvre en lecture seule (une boîte le dit), et rien n'est créé.
    void ouvrir_ou_creer_projet(const std::filesystem::path& chemin);
    // Enregistre le projet : produit son texte et le confie à l'enregistreur,
    // qui écrit le fichier hors du fil de l'interface ; rend ce texte (même
    // si l'écriture échoue), rien sans projet ouvert ni en lecture seule.
    std::optional<std::string> enregistrer_projet();
    // Attend que les enregistrements demandés soient écrits (ou aient échoué).
    void attendre_enregistrement() const;
    // L'échec du dernier enregistrement fini ; rien quand il a réussi.
    std::optional<EchecEnregistrement> echec_enregistrement() const;
    // Le texte de la dernière ouverture échouée (« ⚠ … »), montré en rouge
    // dans la barre d'état jusqu'à la prochaine ouverture ou le prochain
    // enregistrement réussis ; rien sinon.
    std::optional<std::string> echec_ouverture() const;
    // Enregistre et pousse l'instantané dans l'historique.
    void valider_modification();
    // Recommence l'historique depuis le projet courant.
    void recommencer_historique();
    // Le dossier du fichier projet (« . » pour un simple nom de fichier).
    std::optional<std::filesystem::path> resoudre_chemin_image() const;

    // --- Annulation et presse-papiers de l'édition ---------------------------
    void annuler_modification();
    void retablir_modification();
    void restaurer_instantane(const std::string& texte);
    bool copier_composant();
    void coller_composant(SourceCollage source);
    void supprimer_composant();
};

// Construit l'enregistrement avec les objets partagés donnés : relit le
// fichier du dernier projet et en demande l'ouverture quand ce chemin existe.
// N'échoue jamais.
std::unique_ptr<ApplicationSupervision> creer_application(ContexteFenetre& contexte, ObjetsPartages objets,
                                                          EnvoiCommandes envoi_commandes,
                                                          ServicesApplication services = services_systeme());

// Le projet neuf : un seul système « Système Principal » (127.0.0.1:502, unité 255).
Projet nouveau_projet();

// Le chemin avec l'extension « qzt » (gardée telle quelle, remplacée ou ajoutée).
std::filesystem::path avec_extension_projet(const std::filesystem::path& chemin);

// La raison de la lecture seule quand une autre copie du programme tient le
// projet (barre d'état), et la boîte qui le dit à l'ouverture.
std::string raison_projet_tenu(const DetenteurVerrou& detenteur);
inline constexpr const char* titre_projet_tenu = "Projet déjà ouvert";
std::string message_projet_tenu(const DetenteurVerrou& detenteur);
// La boîte quand le projet à créer est tenu par une autre copie.
std::string message_creation_tenue(const DetenteurVerrou& detenteur);

// Le texte du centre sans projet.
inline constexpr const char* texte_sans_projet = "📁 Veuillez ouvrir ou créer un projet pour commencer.";

// Le contenu du panneau central sans projet : le texte centré.
void panneau_sans_projet();

// Largeur du volet des propriétés pour un écran de `largeur_ecran` points :
// la largeur par défaut et la plage permise.
struct LargeurVolet {
    float defaut = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
};
LargeurVolet largeur_volet_proprietes(float largeur_ecran);

}  // namespace sirvane
