// La fenêtre des courbes de tendance : barre d'outils (durée, pause,
// effacement, export CSV), colonne du choix des valeurs tracées et tracé des
// échantillons de l'historique des tendances contre l'heure locale.
//
// La mise à jour par image crée la fenêtre et, avant, tient `courbes_choisies`
// à jour avec `garder_courbes_tracables` et `choix_initial_courbes` ; le
// contenu ne prend jamais le verrou du projet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "application/courbes/trace.hpp"
#include "modbus/tendances.hpp"
#include "modele/horloge.hpp"
#include "modele/modele.hpp"
#include "modele/partage.hpp"
#include "plateforme/dialogues.hpp"
#include "plateforme/fenetre.hpp"

namespace sirvane {

// Une courbe choisie : position du composant dans le système courant et son nom.
using CourbeChoisie = std::pair<std::size_t, std::string>;

inline constexpr const char* texte_duree_courbes = "Durée :";
struct DureeCourbes {
    const char* libelle;
    double secondes;
};
inline constexpr DureeCourbes durees_courbes[] = {{"30 s", 30.0}, {"1 min", 60.0}, {"5 min", 300.0}, {"15 min", 900.0}};
inline constexpr const char* texte_pause_courbes = "⏸ Pause";
inline constexpr const char* texte_reprendre_courbes = "▶ Reprendre";
inline constexpr const char* texte_effacer_courbes = "🗑 Effacer";
inline constexpr const char* texte_exporter_courbes = "💾 Exporter CSV…";
inline constexpr const char* texte_valeurs_tracees = "Valeurs tracées";
inline constexpr const char* texte_aucun_composant_tracable = "Aucun composant à tracer dans ce système.";
inline constexpr const char* id_choix_courbes = "choix_courbes";
inline constexpr const char* id_trace_courbes = "courbes_tendance";
inline constexpr float largeur_min_choix_courbes = 190.0f;
inline constexpr float hauteur_max_choix_courbes = 330.0f;

// --- Le choix des courbes --------------------------------------------------------

// Les composants traçables d'un système, dans son ordre : tous sauf les
// boutons monostables.
std::vector<CourbeChoisie> composants_tracables(const std::vector<WidgetSupervision>& composants);
// La même liste, dans `tracables` dont les textes gardent leur place d'une
// image à l'autre.
void composants_tracables(const std::vector<WidgetSupervision>& composants, std::vector<CourbeChoisie>& tracables);
// Retire de `choisies` les paires sans égale (même position, même nom) dans
// `tracables` ; les autres gardent leur ordre.
void garder_courbes_tracables(std::vector<CourbeChoisie>& choisies, const std::vector<CourbeChoisie>& tracables);
// Un choix vide devient la liste traçable entière.
void choix_initial_courbes(std::vector<CourbeChoisie>& choisies, const std::vector<CourbeChoisie>& tracables);
// Retire toutes les paires égales à `courbe`.
void retirer_courbe(std::vector<CourbeChoisie>& choisies, const CourbeChoisie& courbe);

// --- Les textes et les points du tracé ---------------------------------------------

// Les bornes [t₀, t₁] du tracé : t₁ l'instant de la pause, sinon `t`.
std::pair<double, double> bornes_courbes(double t, double duree_courbes, const std::optional<double>& pause_courbes);
// Les échantillons dont l'heure est dans [t₀ − 1, t₁], du plus ancien au plus récent.
std::vector<PointTrace> points_visibles(const std::deque<Echantillon>& echantillons, double t0, double t1);
// Les mêmes échantillons (trouvés par dichotomie, l'heure allant croissant)
// écrits dans `points`, réduits quand ils sont plus de quatre par tranche de
// (t₁ − t₀) / `tranches` : le premier, le plus bas, le plus haut et le
// dernier de chaque tranche, dans leur ordre, si bien qu'aucun pic ne se
// perd ; une valeur non finie reste à sa place (elle coupe la ligne).
// Rend vrai quand tous les échantillons visibles y sont, sans réduction.
bool copier_points_visibles(const std::deque<Echantillon>& echantillons, double t0, double t1, std::size_t tranches,
                            std::vector<PointTrace>& points);

// Ce qu'une ligne garde d'une image à l'autre pour ne recopier que ce qui a
// changé : la série copiée et
// les bornes de la dernière copie, quand elle était entière. La série se
// reconnaît à son numéro et à son adresse.
struct MemoirePoints {
    std::uint64_t numero_serie = 0;
    const std::deque<Echantillon>* echantillons = nullptr;
    double gauche = 0.0;
    double t1 = 0.0;
    bool entiere = false;
    // Le plus bas et le plus haut des y des points finis copiés (bas > haut :
    // aucun), tenus à jour avec eux.
    double bas = 0.0;
    double haut = 0.0;
};
// Les mêmes points que copier_points_visibles, obtenus depuis ceux de l'image
// précédente quand c'est possible : une série ne fait que s'allonger dans le
// temps et perdre ses plus vieux échantillons, si bien qu'avec des bornes qui
// avancent, il suffit de retirer en tête les points sortis et d'ajouter en
// queue les nouveaux échantillons. Tout autre changement (série vidée ou
// remplacée, bornes reculées, réduction par tranches) recopie tout.
void copier_points_visibles(const SerieTendance& serie, double t0, double t1, std::size_t tranches,
                            std::vector<PointTrace>& points, MemoirePoints& memoire);
// Le nom d'une ligne : le nom du composant, suivi de l'unité entre parenthèses
// quand elle n'est pas vide.
std::string nom_ligne_courbe(const std::string& composant, const std::string& unite);
// Le texte d'une marque de l'axe du temps : « %H:%M:%S » en heure locale ;
// vide hors des dates représentables.
std::string etiquette_axe_temps(double x);
// La bulle du survol : le nom de la ligne (quand il y en a une), l'heure
// locale avec les millisecondes et la valeur à trois décimales, une par ligne.
std::string etiquette_point_courbe(const std::string* ligne, double x, double y);
// Les lignes du tracé pour les courbes choisies (celles qui ont une série).
std::vector<LigneTrace> series_courbes(const HistoriqueTendances& historique, const std::string& nom_systeme,
                                       const std::vector<CourbeChoisie>& courbes_choisies, double t0, double t1);
// Les mêmes lignes écrites dans les `n` premières de `lignes` (qui gardent
// leur place d'une image à l'autre), points réduits à `tranches` tranches
// (copier_points_visibles), chaque ligne avec sa mémoire de l'image
// précédente dans `memoires` (même rang) ; rend n.
std::size_t series_courbes(const HistoriqueTendances& historique, const std::string& nom_systeme,
                           const std::vector<CourbeChoisie>& courbes_choisies, double t0, double t1,
                           std::size_t tranches, std::vector<LigneTrace>& lignes,
                           std::vector<MemoirePoints>& memoires);

// --- L'export CSV ----------------------------------------------------------------

// Le nom proposé : « courbes_ » + « %Y-%m-%d_%H-%M » + « .csv ».
std::string nom_export_courbes(const Horloge& horloge);
// Le texte CSV des courbes choisies (toutes leurs valeurs gardées), le
// magasin verrouillé le temps de le construire.
std::string texte_export_courbes(const PartagePtr<HistoriqueTendances>& tendances, const std::string& nom_systeme,
                                 const std::vector<CourbeChoisie>& courbes_choisies);
// Le dialogue d'enregistrement (filtre « CSV »), puis l'écriture du texte
// comme contenu entier du fichier ; un échec d'écriture est montré dans la
// boîte « Export impossible ». Annuler n'écrit rien.
void enregistrer_export_courbes(Dialogues& dialogues, const std::string& nom_propose, const std::string& contenu);

// --- La fenêtre --------------------------------------------------------------------

// Ce dont la fenêtre a besoin du système : le dialogue d'enregistrement
// (absent : pas d'export possible) et l'horloge.
struct ServicesCourbes {
    Dialogues* dialogues = nullptr;
    const Horloge& horloge;
};

// Le contenu entier de la fenêtre, une fois par image, dans la fenêtre ImGui
// courante. Rend l'état du tracé de cette image.
EtatTrace fenetre_courbes(ContexteFenetre& ui, const std::string& nom_systeme,
                          const std::vector<CourbeChoisie>& tracables, std::vector<CourbeChoisie>& courbes_choisies,
                          double& duree_courbes, std::optional<double>& pause_courbes,
                          const PartagePtr<HistoriqueTendances>& tendances, ServicesCourbes services);

// La barre d'outils, à l'heure `t` de l'image.
void outils_courbes(const std::string& nom_systeme, const std::vector<CourbeChoisie>& courbes_choisies,
                    double& duree_courbes, std::optional<double>& pause_courbes,
                    const PartagePtr<HistoriqueTendances>& tendances, double t, ServicesCourbes services);

// La partie basse : le choix à gauche, le tracé de [t₀, t₁] à droite.
EtatTrace trace_courbes(const std::string& nom_systeme, const std::vector<CourbeChoisie>& tracables,
                        std::vector<CourbeChoisie>& courbes_choisies, double t0, double t1,
                        const PartagePtr<HistoriqueTendances>& tendances);

// La colonne du choix et sa liste de cases.
void volet_choix_courbes(const std::vector<CourbeChoisie>& tracables, std::vector<CourbeChoisie>& courbes_choisies);
void liste_choix_courbes(const std::vector<CourbeChoisie>& tracables, std::vector<CourbeChoisie>& courbes_choisies);
// La case de la `k`-ième courbe traçable.
void case_choix_courbe(const std::vector<CourbeChoisie>& tracables, std::size_t k,
                       std::vector<CourbeChoisie>& courbes_choisies);

}  // namespace sirvane
