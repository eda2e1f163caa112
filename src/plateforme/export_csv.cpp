/*
 * Asks for a destination through the dialogs it is given, writes the text there, and reports a
 * failed write through those same dialogs.
 */
#include "plateforme/export_csv.hpp"

#include <fmt/format.h>

#include "plateforme/chemins.hpp"

namespace sirvane {

void exporter_csv(Dialogues& dialogues, std::string nom_defaut, std::string contenu) {
    const auto chemin = dialogues.enregistrer_fichier({FiltreFichier{"CSV", {"csv"}}}, nom_defaut, std::nullopt);
    if (!chemin) {
        return;
    }
    // The outcome is not returned: the caller cannot tell a cancelled or failed export from a
    // successful one.
    const auto ecrit = ecrire_fichier_entier(*chemin, contenu);
    if (!ecrit) {
        dialogues.boite_message(NiveauMessage::Erreur, "Export impossible",
                                fmt::format("{} : {}", texte_chemin(*chemin), ecrit.erreur()));
    }
}

std::string horodatage_fichier(const Horloge& horloge) { return formater_date(horloge.locale(), "%Y-%m-%d_%H-%M"); }

std::string horodatage_fichier() { return horodatage_fichier(*horloge_systeme()); }

}  // namespace sirvane
