// Historique des tendances : pour chaque composant de chaque système
// interrogé, les échantillons des 900 dernières secondes, et leur texte CSV.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "modele/horloge.hpp"
#include "modele/modele.hpp"

namespace sirvane {

// Clé d'une série : nom du système, position du composant, nom du composant.
struct CleSerie {
    std::string systeme;
    std::size_t index = 0;
    std::string composant;
    bool operator==(const CleSerie&) const = default;
};

}  // namespace sirvane

template <>
struct std::hash<sirvane::CleSerie> {
    std::size_t operator()(const sirvane::CleSerie& cle) const noexcept;
};

namespace sirvane {

// Un échantillon : (secondes depuis 1970, valeur).
using Echantillon = std::pair<double, double>;

// Un numéro jamais rendu deux fois pendant la vie du programme.
std::uint64_t nouveau_numero_serie();

// Le numéro d'une série : neuf à chaque construction, copie ou affectation,
// si bien que deux séries n'ont jamais le même et qu'une série remplacée en
// place change de numéro.
struct NumeroSerie {
    std::uint64_t valeur = nouveau_numero_serie();
    NumeroSerie() = default;
    NumeroSerie(const NumeroSerie&) {}
    NumeroSerie& operator=(const NumeroSerie&) {
        valeur = nouveau_numero_serie();
        return *this;
    }
};

struct SerieTendance {
    std::string unite;                   // unité du dernier échantillon
    std::deque<Echantillon> echantillons;  // le plus ancien en tête
    // Ce que l'on a copié d'une série vaut tant que son numéro reste le même :
    // elle ne fait alors que s'allonger en queue et perdre ses plus vieux
    // échantillons en tête. Une série remplacée, ou vidée puis recréée à la
    // même adresse, a un autre numéro.
    NumeroSerie numero{};
};

using HistoriqueTendances = std::unordered_map<CleSerie, SerieTendance>;

// Durée gardée dans chaque série, avant son échantillon le plus récent.
inline constexpr double duree_tendances_s = 900.0;

// La valeur échantillonnée d'un composant et son unité, ou rien (bouton
// monostable, valeur non finie d'un cadre ou d'une consigne).
std::optional<std::pair<double, std::string>> valeur_echantillon(const WidgetSupervision& composant);

// Millisecondes entières depuis 1970 (UTC), divisées par 1000.
double secondes_epoque(const DateLocale& date_heure);

// Un échantillon par composant échantillonné de la machine, à l'heure donnée ;
// les échantillons de plus de 900 s des séries touchées sont retirés.
void echantillonner_tendances(HistoriqueTendances& historique, const Machine& machine, const DateLocale& maintenant);

// Ce que la tâche garde d'un échantillonnage au suivant pour retrouver les
// séries sans refaire ni hacher leurs clés : pour chaque composant, sa série
// et le nom sous lequel elle a été trouvée. Les séries d'un unordered_map ne
// bougent pas en mémoire tant qu'on ne les retire pas, et seul le vidage du
// magasin en retire (seule la tâche en ajoute) : un magasin dont la taille
// n'est plus celle du dernier échantillonnage a été vidé, on cherche à nouveau.
struct MemoireSeries {
    std::string systeme;
    std::vector<std::string> noms;
    std::vector<SerieTendance*> series;
    std::size_t taille_magasin = 0;
};

// Même échantillonnage, qui retrouve les séries par la mémoire donnée.
void echantillonner_tendances(HistoriqueTendances& historique, const Machine& machine, const DateLocale& maintenant,
                              MemoireSeries& memoire);

// Vide toutes les séries de tous les systèmes.
void vider_tendances(HistoriqueTendances& historique);

// Texte CSV des séries nommées, lignes triées par heure.
std::string exporter_tendances_csv(const HistoriqueTendances& historique, const std::vector<CleSerie>& cles);

// Heure locale du jour d'un instant t (secondes depuis 1970) : "%H:%M:%S%.3f"
// ou "%H:%M:%S" ; texte vide hors des dates représentables.
std::string heure_ms(double t, bool avec_millisecondes);

}  // namespace sirvane
