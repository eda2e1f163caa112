// La présentation par zones d'une fenêtre dont la taille change : chaque
// séquence est jouée image par image, et chaque décision est comparée à ce
// que l'écran doit recevoir.
#include "plateforme/presentation.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sirvane {
namespace {

// Une image de la séquence : la taille du tampon, la zone changée, un
// éventuel `tout_refaire` avant elle, et la décision attendue.
struct Image {
    int largeur, hauteur;
    ZonePixels zone;
    bool refaire;
    // Both fields are compared, so an expected zone matters even when the whole image is exchanged
    // or nothing is presented.
    DecisionImage attendue;
};

// Lies inside each non-empty size it is paired with, the smallest being 700 by 400, so bounding
// leaves it intact and the expected zone is exactly this one.
constexpr ZonePixels petite{10, 20, 30, 40};
constexpr ZonePixels aucune{};
// An exchange covers the whole buffer, from 0,0 to l,h, however small the changed zone was.
DecisionImage echange(int l, int h) { return {Presentation::Echange, ZonePixels{0, 0, l, h}}; }
// Takes the zone already bounded by the image: for 100 by 50, a change of -5,40,300,700 is
// expected as 0,40,100,50.
DecisionImage zone(const ZonePixels& z) { return {Presentation::Zone, z}; }
const DecisionImage rien{};

// The order of the images matters: each decision depends on the sizes and exchanges that came
// before it.
struct Sequence {
    std::string nom;
    std::vector<Image> images;
};

// Two exchanges must follow each other at the same size before a zone is allowed. Going from
// 1280x800 to 800x450 and then 700x400, the single exchange at 800x450 counts for nothing and
// 700x400 still needs two of its own.
TEST(PlanPresentation, ChaqueChangementDeTailleOuImagePerdueRepasseParDeuxEchanges) {
    const std::vector<Sequence> sequences = {
        {"démarrage : deux échanges, puis par zones ; rien de changé, rien de présenté",
         {{1150, 620, petite, false, echange(1150, 620)},
          {1150, 620, petite, false, echange(1150, 620)},
          {1150, 620, petite, false, zone(petite)},
          {1150, 620, aucune, false, rien}}},
        {"agrandir puis rétrécir : jamais une zone avant deux échanges à la nouvelle taille",
         {{1150, 620, aucune, false, echange(1150, 620)},
          {1150, 620, aucune, false, echange(1150, 620)},
          {1280, 800, petite, false, echange(1280, 800)},
          {1280, 800, aucune, false, echange(1280, 800)},
          {1280, 800, petite, false, zone(petite)},
          {800, 450, petite, false, echange(800, 450)},
          {700, 400, petite, false, echange(700, 400)},
          {700, 400, petite, false, echange(700, 400)},
          {700, 400, petite, false, zone(petite)}}},
        {"une taille qui revient avant la fin des échanges les recommence",
         {{1150, 620, aucune, false, echange(1150, 620)},
          {1150, 620, aucune, false, echange(1150, 620)},
          {800, 450, petite, false, echange(800, 450)},
          {1150, 620, petite, false, echange(1150, 620)},
          {1150, 620, petite, false, echange(1150, 620)},
          {1150, 620, petite, false, zone(petite)}}},
        {"exposition, retour d'une réduction, autre écran : deux échanges même sans changement",
         {{1150, 620, aucune, false, echange(1150, 620)},
          {1150, 620, aucune, false, echange(1150, 620)},
          {1150, 620, aucune, true, echange(1150, 620)},
          {1150, 620, aucune, false, echange(1150, 620)},
          {1150, 620, aucune, false, rien}}},
        {"une zone qui déborde de l'image est bornée par elle",
         {{100, 50, aucune, false, echange(100, 50)},
          {100, 50, aucune, false, echange(100, 50)},
          {100, 50, ZonePixels{-5, 40, 300, 700}, false, zone(ZonePixels{0, 40, 100, 50})},
          {100, 50, ZonePixels{120, 0, 300, 50}, false, rien}}},
        {"fenêtre réduite (taille nulle) : rien, puis deux échanges au retour",
         {{1150, 620, aucune, false, echange(1150, 620)},
          {1150, 620, aucune, false, echange(1150, 620)},
          {0, 0, petite, false, rien},
          {1150, 620, petite, true, echange(1150, 620)},
          {1150, 620, petite, false, echange(1150, 620)},
          {1150, 620, petite, false, zone(petite)}}},
    };
    for (const Sequence& s : sequences) {
        // A new plan for each sequence, since the first two images of each one expect the
        // exchanges of a start.
        PlanPresentation plan;
        for (std::size_t i = 0; i < s.images.size(); ++i) {
            const Image& im = s.images[i];
            // Must come before the decision, so that this very image is exchanged even when its
            // changed zone is empty.
            if (im.refaire) plan.tout_refaire();
            // Called once per image, because the call itself moves the plan forward: the same
            // arguments give an exchange twice, then a zone.
            const DecisionImage d = plan.decider(im.largeur, im.hauteur, im.zone);
            EXPECT_EQ(d.presentation, im.attendue.presentation) << s.nom << ", image " << i;
            // Also checks the empty case: a change from x 120 to 300 in an image 100 wide must
            // come back equal to the default zone.
            EXPECT_EQ(d.zone, im.attendue.zone) << s.nom << ", image " << i;
        }
    }
}

}  // namespace
}  // namespace sirvane
