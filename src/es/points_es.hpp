// Points d'entrée et de sortie TOR d'un système (%I, %Q) et le bit %M qui
// recopie chacun, tirés de la table des symboles et des bases de recopie.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "modele/modele.hpp"

namespace sirvane {

struct PointEs {
    std::string nom;             // adresse normalisée, par exemple %I0.3 ou %Q1.12
    std::uint16_t adresse = 0;   // numéro du bit %M qui recopie le point
    bool genere = false;         // vrai quand le point vient d'une base de recopie
    bool operator==(const PointEs&) const = default;
};

// Clé de rangement d'un nom de point : (sortie, module, voie).
struct CleAdresseEs {
    bool sortie = false;
    std::uint32_t module = 0;
    std::uint32_t voie = 0;
    auto operator<=>(const CleAdresseEs&) const = default;
};

// Les points du système, rangés : entrées avant sorties, puis module, puis voie.
std::vector<PointEs> points_es(const Machine& machine);

// La première adresse d'E/S trouvée dans un texte, normalisée (« %i00.03 » → « %I0.3 »).
std::optional<std::string> normaliser_adresse_es(std::string_view texte);

// La clé de rangement d'un nom de point.
CleAdresseEs analyser_adresse_es(std::string_view nom);

}  // namespace sirvane
