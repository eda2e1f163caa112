/*
 * Turns each image's size and changed zone into one of three outcomes: nothing, a full swap, or a
 * bounded zone copy. A size change refills a countdown, and zones are used only once it reaches
 * zero.
 */
#include "plateforme/presentation.hpp"

#include <algorithm>

namespace sirvane {

DecisionImage PlanPresentation::decider(int largeur, int hauteur, const ZonePixels& zone) {
    const ZonePixels entier{0, 0, std::max(largeur, 0), std::max(hauteur, 0)};
    if (entier.vide()) return DecisionImage{};
    if (largeur != largeur_ || hauteur != hauteur_) {
        // Nouvelle taille : le compte des échanges repart de zéro.
        largeur_ = largeur;
        hauteur_ = hauteur;
        echanges_restants_ = echanges_apres_changement;
    }
    // From 2, two calls return the entire image even if `zone` is empty; the third looks at
    // `zone`.
    if (echanges_restants_ > 0) {
        --echanges_restants_;
        return DecisionImage{Presentation::Echange, entier};
    }
    const ZonePixels bornee{std::clamp(zone.x0, 0, largeur), std::clamp(zone.y0, 0, hauteur),
                            std::clamp(zone.x1, 0, largeur), std::clamp(zone.y1, 0, hauteur)};
    if (bornee.vide()) return DecisionImage{};
    return DecisionImage{Presentation::Zone, bornee};
}

}  // namespace sirvane
