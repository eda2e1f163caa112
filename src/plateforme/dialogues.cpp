// Dialogues scriptés des tests.
#include "plateforme/dialogues.hpp"

namespace sirvane {

std::optional<std::filesystem::path> DialoguesScriptes::prochaine_reponse() {
    // An empty queue and a queued cancellation both come back as nullopt, so the caller cannot
    // tell them apart; only the queued one uses up an entry.
    if (reponses.empty()) {
        return std::nullopt;
    }
    // Moved out before pop_front, which destroys the front element.
    auto reponse = std::move(reponses.front());
    reponses.pop_front();
    return reponse;
}

std::optional<std::filesystem::path> DialoguesScriptes::ouvrir_fichier(const std::vector<FiltreFichier>& filtres,
                                                                       const std::optional<std::string>& titre) {
    AppelDialogue appel;
    appel.genre = AppelDialogue::Genre::Ouvrir;
    appel.filtres = filtres;
    appel.titre = titre;
    appels.push_back(std::move(appel));
    // The call is recorded first, so the callback already finds it last in appels. The reference
    // it receives points into that vector and holds only until another call is appended. As the
    // reply is taken afterwards, a path queued by the callback into an empty queue answers this
    // same dialog.
    if (pendant) pendant(appels.back());
    return prochaine_reponse();
}

std::optional<std::filesystem::path> DialoguesScriptes::enregistrer_fichier(
    const std::vector<FiltreFichier>& filtres, const std::string& nom_propose,
    const std::optional<std::string>& titre) {
    AppelDialogue appel;
    appel.genre = AppelDialogue::Genre::Enregistrer;
    appel.filtres = filtres;
    appel.nom_propose = nom_propose;
    appel.titre = titre;
    appels.push_back(std::move(appel));
    if (pendant) pendant(appels.back());
    return prochaine_reponse();
}

void DialoguesScriptes::boite_message(NiveauMessage niveau, const std::string& titre, const std::string& texte) {
    AppelDialogue appel;
    appel.genre = AppelDialogue::Genre::Message;
    appel.titre = titre;
    appel.niveau = niveau;
    appel.texte = texte;
    appels.push_back(std::move(appel));
    // No reply is taken here: queued replies stay for the file dialogs.
    if (pendant) pendant(appels.back());
}

std::vector<AppelDialogue> DialoguesScriptes::appels_de(AppelDialogue::Genre genre) const {
    std::vector<AppelDialogue> choisis;
    for (const auto& a : appels) {
        if (a.genre == genre) {
            choisis.push_back(a);
        }
    }
    // These are copies, so they stay valid when later calls make appels grow.
    return choisis;
}

}  // namespace sirvane
