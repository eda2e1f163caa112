// Les textes de l'utilisateur (noms de systèmes, de composants, symboles)
// donnés à ImGui comme libellés. ImGui lit « ## » comme le début d'un
// identifiant et n'en montre pas la suite : un système nommé « Four ## 2 »
// s'afficherait « Four ». Ces libellés montrent le texte entier, et leur
// identifiant ne vient pas du texte.
#pragma once

#include <string>
#include <string_view>

namespace sirvane {

// Le texte qu'ImGui montre en entier : un retour chariot suit chaque « # ».
// ImGui ne dessine ni ne mesure « \r » : le texte montré et sa largeur restent
// ceux d'origine, mais « ## » n'y figure plus (ni avec un « ### » ajouté).
inline std::string texte_entier(std::string_view texte) {
    std::string r;
    r.reserve(texte.size() + 8);
    for (const char c : texte) {
        r += c;
        if (c == '#') r += '\r';
    }
    return r;
}

// Un libellé qui montre tout `texte` et dont l'identifiant vient de `id`
// seul ; à poser sous un PushID propre à l'élément quand il se répète.
inline std::string libelle_entier(std::string_view texte, std::string_view id) {
    return texte_entier(texte) + "###" + std::string(id);
}

}  // namespace sirvane
