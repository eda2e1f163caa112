#include "annulation/texte_composant.hpp"

#include <utility>

#include "es/unicode.hpp"
#include "modele/json.hpp"

namespace sirvane {

std::optional<std::string> texte_composant(const WidgetSupervision& composant) {
    // L'écrivain compact n'échoue pour aucune valeur des enregistrements.
    const std::string json = ecrire_widget(composant);
    std::string texte;
    texte.reserve(prefixe_texte_composant.size() + json.size());
    texte.append(prefixe_texte_composant);
    texte.append(json);
    return texte;
}

std::optional<WidgetSupervision> lire_texte_composant(std::string_view texte) {
    texte = rogner_blancs(texte);
    if (texte.substr(0, prefixe_texte_composant.size()) != prefixe_texte_composant) {
        return std::nullopt;
    }
    // Même tolérance que le fichier projet ; rien d'autre que des blancs après
    // le composant.
    auto lu = lire_widget(texte.substr(prefixe_texte_composant.size()));
    if (!lu.ok()) {
        return std::nullopt;
    }
    WidgetSupervision composant = std::move(lu).valeur();
    composant.valeur_courante.reset();
    composant.valeur_brute = 0;
    return composant;
}

}  // namespace sirvane
