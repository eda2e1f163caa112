// La prise du verrou d'un projet, commune aux deux systèmes : création
// exclusive, lecture du détenteur, remplacement d'un verrou périmé.
#include "plateforme/verrou_projet.hpp"

#include <charconv>
#include <chrono>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "plateforme/verrou_projet_systeme.hpp"

namespace sirvane {

namespace fs = std::filesystem;

namespace {

// Le contenu du fichier : une ligne de titre puis « clé=valeur ».
std::string contenu_verrou(const verrou_systeme::Identite& moi) {
    return "Sirvane Modbus\nprocessus=" + std::to_string(moi.processus) + "\njeton=" + moi.jeton +
           "\nposte=" + moi.poste + "\n";
}

struct ContenuLu {
    std::uint64_t processus = 0;
    std::string jeton;
    std::string poste;
};

// Rien quand le contenu n'a pas le numéro et le jeton (fichier en cours
// d'écriture, tronqué, ou d'une autre origine).
std::optional<ContenuLu> lire_contenu(std::string_view texte) {
    ContenuLu lu;
    bool processus = false;
    while (!texte.empty()) {
        const std::size_t fin = texte.find('\n');
        if (fin == std::string_view::npos) break;  // dernière ligne non finie : écriture en cours
        std::string_view ligne = texte.substr(0, fin);
        texte.remove_prefix(fin + 1);
        if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
        const std::size_t egal = ligne.find('=');
        if (egal == std::string_view::npos) continue;
        const std::string_view cle = ligne.substr(0, egal);
        const std::string_view valeur = ligne.substr(egal + 1);
        if (cle == "processus") {
            const auto [p, ec] = std::from_chars(valeur.data(), valeur.data() + valeur.size(), lu.processus);
            processus = ec == std::errc{} && p == valeur.data() + valeur.size() && lu.processus != 0;
        } else if (cle == "jeton") {
            lu.jeton = valeur;
        } else if (cle == "poste") {
            lu.poste = valeur;
        }
    }
    if (!processus || lu.jeton.empty()) return std::nullopt;
    return lu;
}

// Un fichier illisible plus jeune que cela est sans doute en cours
// d'écriture : on attend qu'il soit fini plutôt que de le croire périmé.
constexpr double age_ecriture_secondes = 2.0;
// Au-delà, le verrou qui ne se laisse ni prendre ni lire compte comme tenu.
constexpr auto limite_prise = std::chrono::seconds(3);
constexpr auto pause_reprise = std::chrono::milliseconds(20);

}  // namespace

fs::path chemin_reel_projet(const fs::path& projet) {
    std::error_code ec;
    fs::path reel = fs::weakly_canonical(projet, ec);
    if (ec || reel.empty()) reel = fs::absolute(projet, ec);
    if (ec || reel.empty()) reel = projet;
    return reel;
}

fs::path chemin_verrou_projet(const fs::path& projet) {
    fs::path verrou = projet;
    verrou.replace_filename(fs::path(".") += projet.filename() += fs::path(".verrou"));
    return verrou;
}

VerrouProjet::VerrouProjet(fs::path projet, fs::path fichier, std::unique_ptr<Poignee> poignee)
    : projet_(std::move(projet)), fichier_(std::move(fichier)), poignee_(std::move(poignee)) {}

VerrouProjet::VerrouProjet(VerrouProjet&&) noexcept = default;

VerrouProjet& VerrouProjet::operator=(VerrouProjet&& autre) noexcept {
    if (this != &autre) {
        if (poignee_) verrou_systeme::liberer(fichier_, *poignee_);
        projet_ = std::move(autre.projet_);
        fichier_ = std::move(autre.fichier_);
        poignee_ = std::move(autre.poignee_);
    }
    return *this;
}

VerrouProjet::~VerrouProjet() {
    if (poignee_) verrou_systeme::liberer(fichier_, *poignee_);
}

PriseVerrou prendre_verrou_projet(const fs::path& projet) {
    const fs::path reel = chemin_reel_projet(projet);
    const fs::path fichier = chemin_verrou_projet(reel);
    const verrou_systeme::Identite moi = verrou_systeme::identite_courante();
    const std::string contenu = contenu_verrou(moi);

    PriseVerrou prise;
    prise.issue = PriseVerrou::Issue::Occupe;
    const auto fin = std::chrono::steady_clock::now() + limite_prise;
    for (;;) {
        std::unique_ptr<VerrouProjet::Poignee> poignee;
        std::string erreur;
        switch (verrou_systeme::creer_exclusif(fichier, contenu, poignee, erreur)) {
            case verrou_systeme::Creation::Cree:
                poignee->contenu = contenu;
                prise.issue = PriseVerrou::Issue::Pris;
                prise.verrou.emplace(reel, fichier, std::move(poignee));
                prise.detenteur = {};
                return prise;
            case verrou_systeme::Creation::Erreur:
                prise.issue = PriseVerrou::Issue::Impossible;
                prise.erreur = std::move(erreur);
                return prise;
            case verrou_systeme::Creation::Existe:
                break;
        }

        // Un verrou est là : à qui est-il ?
        if (std::chrono::steady_clock::now() >= fin) return prise;  // Occupe, dernier détenteur connu
        const std::optional<verrou_systeme::Lecture> lecture = verrou_systeme::lire(fichier);
        if (!lecture) continue;  // disparu entre-temps
        const std::optional<ContenuLu> lu = lire_contenu(lecture->contenu);
        if (lu) {
            prise.detenteur = DetenteurVerrou{lu->processus, lu->poste, lu->poste != moi.poste};
            // Un autre poste : on ne peut pas savoir, il compte comme vivant.
            if (prise.detenteur.autre_poste) return prise;
            if (verrou_systeme::processus_vivant(lu->processus, lu->jeton)) return prise;
        } else if (lecture->age_secondes < age_ecriture_secondes) {
            std::this_thread::sleep_for(pause_reprise);
            continue;
        }

        // Périmé (processus disparu, ou fichier illisible et ancien) : on le
        // retire, sauf si quelqu'un le tient ou l'a remplacé entre-temps.
        switch (verrou_systeme::retirer_si_libre(fichier, lecture->contenu, erreur)) {
            case verrou_systeme::Retrait::Retire:
            case verrou_systeme::Retrait::Change:
                break;
            case verrou_systeme::Retrait::Tenu:
                std::this_thread::sleep_for(pause_reprise);
                break;
            case verrou_systeme::Retrait::Erreur:
                prise.issue = PriseVerrou::Issue::Impossible;
                prise.erreur = std::move(erreur);
                return prise;
        }
    }
}

}  // namespace sirvane
