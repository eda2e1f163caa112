// Règles communes aux textes CSV du programme (journal des alarmes,
// inspecteur Modbus, courbes) : champs séparés par « ; », un enregistrement
// par ligne, la forme que lit un tableur réglé à la française.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sirvane {

// Un champ : entre guillemets, guillemets intérieurs doublés, quand il
// contient « ; », « " » ou un saut de ligne ; sinon le texte tel quel.
std::string champ_csv(std::string_view texte);

// Un enregistrement : chaque champ passé par champ_csv, joints par « ; »,
// sans fin de ligne.
std::string ligne_csv(const std::vector<std::string>& champs);

}  // namespace sirvane
