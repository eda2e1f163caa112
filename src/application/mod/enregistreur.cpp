#include "application/mod/enregistreur.hpp"

#include <exception>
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
        // Une demande pas encore commencée est remplacée : elle est comptée
        // comme finie avec celle qui la remplace.
        demande_.emplace(std::move(chemin), std::move(texte));
        ++demandees_;
        if (!fil_.joinable()) fil_ = std::thread([this] { boucle(); });
    }
    reveil_.notify_one();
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
        if (r.ok()) {
            echec_.reset();
        } else {
            echec_ = EchecEnregistrement{std::move(chemin), r.erreur()};
        }
        finies_ = numero;
        termine_.notify_all();
    }
}

}  // namespace sirvane
