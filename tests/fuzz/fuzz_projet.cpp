// Fuzzing du lecteur de fichier projet : ce qui est accepté, écrit puis relu
// redonne les mêmes enregistrements (flottants bit pour bit) ; le texte de
// l'écrivain n'est jamais refusé ; chaque refus dit sa position.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "modele/json.hpp"
#include "proprietes_json.hpp"

using namespace sirvane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
    auto lu = lire_liste_machines(texte);
    if (!lu.ok()) {
        if (!fuzz::finit_par_position(lu.erreur())) fuzz::echec("refus sans position", lu.erreur());
        return 0;
    }
    const std::string ecrit = ecrire_projet(lu.valeur());
    auto relu = lire_liste_machines(ecrit);
    if (!relu.ok()) fuzz::echec("texte de l'écrivain refusé", relu.erreur() + "\n" + ecrit);
    if (!fuzz::identiques(lu.valeur(), relu.valeur())) fuzz::echec("enregistrements changés par l'aller-retour", ecrit);
    if (ecrire_projet(relu.valeur()) != ecrit) fuzz::echec("seconde écriture différente", ecrit);
    return 0;
}
