// Fuzzing du texte d'un composant collé : le texte du presse-papiers passe
// tel quel (sans contrôle UTF-8 préalable), comme sur Ctrl+V.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "annulation/texte_composant.hpp"
#include "modele/json.hpp"
#include "proprietes_json.hpp"

using namespace sirvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);

    // Le lecteur du composant seul, sur tout le texte.
    auto lu = lire_widget(texte);
    if (!lu.ok()) {
        if (!fuzz::finit_par_position(lu.erreur())) fuzz::echec("refus sans position", lu.erreur());
    } else {
        const std::string ecrit = ecrire_widget(lu.valeur());
        auto relu = lire_widget(ecrit);
        if (!relu.ok()) fuzz::echec("texte de l'écrivain refusé", relu.erreur() + "\n" + ecrit);
        if (!fuzz::identiques(lu.valeur(), relu.valeur())) fuzz::echec("composant changé par l'aller-retour", ecrit);
    }

    // Le chemin du collage, préfixe compris.
    const auto colle = lire_texte_composant(texte);
    if (colle) {
        const auto texte_copie = texte_composant(*colle);
        if (!texte_copie) fuzz::echec("composant collé sans texte de copie");
        const auto recolle = lire_texte_composant(*texte_copie);
        if (!recolle) fuzz::echec("texte de copie refusé", *texte_copie);
        if (!fuzz::identiques(*colle, *recolle)) fuzz::echec("composant changé par copier-coller", *texte_copie);
    }
    return 0;
}
