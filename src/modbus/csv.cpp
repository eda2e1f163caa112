/*
 * Builds one semicolon-separated record: ligne_csv passes every field through champ_csv, which
 * quotes only the fields that need it.
 */
#include "modbus/csv.hpp"

namespace sirvane {

std::string champ_csv(std::string_view texte) {
    if (texte.find_first_of(";\"\n") == std::string_view::npos) {
        return std::string(texte);
    }
    std::string sortie;
    sortie.reserve(texte.size() + 2);
    sortie.push_back('"');
    for (const char c : texte) {
        // An inner quote is pushed twice, so a"b comes out as "a""b".
        if (c == '"') {
            sortie.push_back('"');
        }
        sortie.push_back(c);
    }
    sortie.push_back('"');
    return sortie;
}

std::string ligne_csv(const std::vector<std::string>& champs) {
    std::string ligne;
    for (std::size_t i = 0; i < champs.size(); ++i) {
        if (i > 0) {
            ligne.push_back(';');
        }
        ligne += champ_csv(champs[i]);
    }
    return ligne;
}

}  // namespace sirvane
