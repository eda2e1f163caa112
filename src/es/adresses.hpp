// Adresses mémoire du M221 sous forme de texte : bits %M, mots %MW, valeurs
// 32 bits %MD et %MF sur deux mots consécutifs, bit d'un mot %MWn:Xb.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modele/modele.hpp"

namespace sirvane {

// Une adresse reconnue.
struct AdresseAutomate {
    TypeAdresse type_adresse = TypeAdresse::MotMW;  // MotMW pour toutes les formes de mot
    std::uint16_t numero = 0;                        // numéro du mot %MW ou du bit %M
    FormatMot format = FormatMot::EntierNonSigne;    // DoubleSigne pour %MD, Flottant pour %MF, Bit pour :Xb
    bool operator==(const AdresseAutomate&) const = default;
};

// Lit une adresse tapée ou lue dans une table des symboles ; rien quand le
// texte n'est pas une adresse.
std::optional<AdresseAutomate> analyser_adresse(std::string_view texte);

// Le texte d'adresse d'un composant ; le format ne compte que pour MotMW.
std::string texte_adresse(TypeAdresse type_adresse, FormatMot format, std::uint16_t numero);

// Les mots %MW qu'occupe une valeur de ce format, dans l'ordre de lecture
// (aucun pour une valeur 32 bits au mot 65535).
std::vector<std::uint16_t> mots_occupes(FormatMot format, std::uint16_t numero);

}  // namespace sirvane
