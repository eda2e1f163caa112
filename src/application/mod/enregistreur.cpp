#include "application/mod/enregistreur.hpp"

#include <exception>
#include <system_error>
#include <utility>

#include "application/mod/ecriture_atomique.hpp"

namespace sirvane {

EnregistreurProjet::EnregistreurProjet() : EnregistreurProjet(Ecriture(remplacer_fichier_entier)) {}

EnregistreurProjet::EnregistreurProjet(Ecriture ecriture) : ecriture_(std::move(ecriture)) {}

EnregistreurProjet::~EnregistreurProjet() {
    {
        std::lock_guard<std::mutex> garde(verrou_);
        fin_ = true;
    }
    reveil_.notify_all();
    // La demande en attente est écrite avant que le fil ne s'arrête.
    if (fil_.joinable()) fil_.join();
}

void EnregistreurProjet::definir_ecriture(Ecriture ecriture) {
    std::lock_guard<std::mutex> garde(verrou_);
    if (!fil_.joinable() && ecriture) ecriture_ = std::move(ecriture);
}

void EnregistreurProjet::enregistrer(std::filesystem::path chemin, std::string texte) {
    {
        std::lock_guard<std::mutex> garde(verrou_);
        if (!fil_.joinable()) {
            try {
                fil_ = std::thread([this] { boucle(); });
            } catch (const std::system_error&) {
                // Pas de fil (ressources épuisées) : le fichier est écrit ici,
                // comme s'il n'y avait pas d'enregistreur.
                ++demandees_;
                ecrire(chemin, texte, demandees_);
                return;
            }
        }
        // Une demande pas encore commencée est remplacée : elle est comptée
        // comme finie avec celle qui la remplace.
        demande_.emplace(std::move(chemin), std::move(texte));
        ++demandees_;
    }
    reveil_.notify_one();
}

void EnregistreurProjet::ecrire(const std::filesystem::path& chemin, std::string_view texte, std::uint64_t numero) {
    // Appelé verrou tenu quand il n'y a pas de fil ; sinon par le fil, verrou rendu.
    Resultat<Rien> r = Rien{};
    try {
        r = ecriture_(chemin, texte);
    } catch (const std::exception& e) {
        r = erreur(e.what());  // mémoire épuisée : un échec comme un autre
    }
    resultat(chemin, r, numero);
}

void EnregistreurProjet::resultat(const std::filesystem::path& chemin, const Resultat<Rien>& r, std::uint64_t numero) {
    if (r.ok()) {
        echec_.reset();
        ++reussies_;
    } else {
        echec_ = EchecEnregistrement{chemin, r.erreur()};
    }
    finies_ = numero;
    termine_.notify_all();
}

void EnregistreurProjet::attendre() const {
    std::unique_lock<std::mutex> garde(verrou_);
    const std::uint64_t attendue = demandees_;
    termine_.wait(garde, [&] { return finies_ >= attendue; });
}

std::optional<EchecEnregistrement> EnregistreurProjet::echec() const {
    std::lock_guard<std::mutex> garde(verrou_);
    return echec_;
}

std::uint64_t EnregistreurProjet::reussies() const {
    std::lock_guard<std::mutex> garde(verrou_);
    return reussies_;
}

void EnregistreurProjet::boucle() {
    std::unique_lock<std::mutex> garde(verrou_);
    for (;;) {
        reveil_.wait(garde, [&] { return demande_.has_value() || fin_; });
        if (!demande_) return;  // fin, plus rien à écrire
        auto [chemin, texte] = std::move(*demande_);
        demande_.reset();
        const std::uint64_t numero = demandees_;
        garde.unlock();
        // Le disque, hors du verrou : l'interface peut déposer la demande
        // suivante pendant ce temps.
        Resultat<Rien> r = Rien{};
        try {
            r = ecriture_(chemin, texte);
        } catch (const std::exception& e) {
            r = erreur(e.what());  // mémoire épuisée : un échec comme un autre
        }
        garde.lock();
        resultat(chemin, r, numero);
    }
}

}  // namespace sirvane
