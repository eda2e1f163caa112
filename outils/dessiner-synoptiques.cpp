// Dessine les deux images intégrées du synoptique (assets/*.png) :
//   m221.png            un petit automate programmable vu de face, 900 × 560
//   ondel_grafcet.png   un banc de formation (convoyeur, vérins, cuve, pupitre), 1200 × 800
// Construction et usage (une fois, les PNG produits sont dans le dépôt) :
//   g++ -std=c++20 -O2 outils/dessiner-synoptiques.cpp -o /tmp/dessiner-synoptiques
//   /tmp/dessiner-synoptiques assets
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// Three bytes without padding, so a vector of Rvb is the packed buffer that enregistrer hands over
// with 3 components per pixel. A fourth field would break that layout.
struct Rvb {
    std::uint8_t r, v, b;
};

// Une toile RVB avec quelques formes lissées (couverture par 4 × 4 échantillons),
// chaque forme n'étant évaluée que dans sa boîte englobante.
class Toile {
public:
    Toile(int largeur, int hauteur, Rvb fond)
        : largeur_(largeur), hauteur_(hauteur), pixels_(static_cast<std::size_t>(largeur * hauteur), fond) {}

    // The shapes below all end up here; only degrade writes pixels directly. The predicate dedans
    // receives positions in pixel units, and the box must contain the shape, since whatever lies
    // past its small margin is cut off.
    template <class Dedans>
    void remplir(double x0, double y0, double x1, double y1, Dedans dedans, Rvb c, double opacite = 1.0) {
        // The box is widened by about a pixel, then clipped to the canvas, so a shape may overhang
        // the edges. On a 900-wide canvas, x1 = 900 gives 901, clipped to 899; the upper bounds
        // are inclusive. A box wholly outside leaves the loops empty.
        const int ax = std::max(0, static_cast<int>(std::floor(x0)) - 1);
        const int ay = std::max(0, static_cast<int>(std::floor(y0)) - 1);
        const int bx = std::min(largeur_ - 1, static_cast<int>(std::ceil(x1)) + 1);
        const int by = std::min(hauteur_ - 1, static_cast<int>(std::ceil(y1)) + 1);
        for (int y = ay; y <= by; ++y) {
            for (int x = ax; x <= bx; ++x) {
                int n = 0;
                // Samples sit at 0.125, 0.375, 0.625 and 0.875 in each direction, so n runs from 0
                // to 16.
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        if (dedans(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0)) ++n;
                if (n == 0) continue;
                // An edge covering 8 samples out of 16 gives a = 0.5, or 0.25 at opacity 0.5. The
                // colour is mixed into what is already there, so call order decides what lies on
                // top.
                const double a = opacite * n / 16.0;
                Rvb& p = pixels_[static_cast<std::size_t>(y * largeur_ + x)];
                p.r = melange(p.r, c.r, a);
                p.v = melange(p.v, c.v, a);
                p.b = melange(p.b, c.b, a);
            }
        }
    }

    void rectangle(double x0, double y0, double x1, double y1, Rvb c, double rayon = 0.0, double opacite = 1.0) {
        remplir(
            x0, y0, x1, y1,
            [=](double x, double y) {
                if (x < x0 || x > x1 || y < y0 || y > y1) return false;
                if (rayon <= 0.0) return true;
                // Takes the nearest point of the rectangle shrunk by rayon, then tests the
                // distance to it. With corner (84, 52) and radius 14, that point is (98, 66): 392
                // > 196, so the corner is cut. The radius must not exceed half the shorter side,
                // or std::clamp would get reversed bounds.
                const double cx = std::clamp(x, x0 + rayon, x1 - rayon);
                const double cy = std::clamp(y, y0 + rayon, y1 - rayon);
                return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= rayon * rayon;
            },
            c, opacite);
    }

    // Un cadre : le rectangle moins son intérieur.
    void cadre(double x0, double y0, double x1, double y1, double epaisseur, Rvb c) {
        // The four strips lie inside the given bounds and overlap at the corners, which are square
        // whatever the radius of the rectangle underneath.
        rectangle(x0, y0, x1, y0 + epaisseur, c);
        rectangle(x0, y1 - epaisseur, x1, y1, c);
        rectangle(x0, y0, x0 + epaisseur, y1, c);
        rectangle(x1 - epaisseur, y0, x1, y1, c);
    }

    void disque(double cx, double cy, double r, Rvb c, double opacite = 1.0) {
        remplir(
            cx - r, cy - r, cx + r, cy + r,
            [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }, c, opacite);
    }

    void anneau(double cx, double cy, double r_int, double r_ext, Rvb c) {
        remplir(
            cx - r_ext, cy - r_ext, cx + r_ext, cy + r_ext,
            [=](double x, double y) {
                const double d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                // Compares squared distances, which avoids a square root: radii 12 and 17 keep
                // values from 144 to 289.
                return d <= r_ext * r_ext && d >= r_int * r_int;
            },
            c);
    }

    // Un trait épais aux bouts arrondis.
    void trait(double xa, double ya, double xb, double yb, double epaisseur, Rvb c) {
        // Half the thickness is both the radius of the round ends and the margin the box needs to
        // hold them.
        const double e = epaisseur / 2.0;
        remplir(
            std::min(xa, xb) - e, std::min(ya, yb) - e, std::max(xa, xb) + e, std::max(ya, yb) + e,
            [=](double x, double y) {
                const double dx = xb - xa, dy = yb - ya;
                const double l2 = dx * dx + dy * dy;
                // Position of the point's projection along the segment, 0 at the start and 1 at
                // the end. A zero-length segment takes t = 0 instead of dividing by zero, and
                // comes out as a disc.
                double t = l2 > 0.0 ? ((x - xa) * dx + (y - ya) * dy) / l2 : 0.0;
                // Clamping makes the ends round. From (0, 0) to (10, 0) with thickness 4, point
                // (12, 1) gives t = 1.2, brought back to 1; its squared distance 5 exceeds 4, so
                // it is outside.
                t = std::clamp(t, 0.0, 1.0);
                const double px = xa + t * dx - x, py = ya + t * dy - y;
                return px * px + py * py <= e * e;
            },
            c);
    }

    // Une suite de traits (lettres, tuyaux).
    void ligne(const std::vector<std::pair<double, double>>& points, double epaisseur, Rvb c) {
        // Starts at the second point, so an empty list or a single point draws nothing. The round
        // ends of neighbouring strokes fill the joints.
        for (std::size_t i = 1; i < points.size(); ++i)
            trait(points[i - 1].first, points[i - 1].second, points[i].first, points[i].second, epaisseur, c);
    }

    // Dégradé vertical sur toute la largeur.
    void degrade(double y0, double y1, Rvb haut, Rvb bas) {
        for (int y = std::max(0, static_cast<int>(y0)); y < std::min(hauteur_, static_cast<int>(y1)); ++y) {
            // The divisor is at least 1, so equal bounds cannot divide by zero. From 0 to 560, row
            // 280 gives t = 0.5, and the last row stops just short of the bottom colour.
            const double t = (y - y0) / std::max(1.0, y1 - y0);
            const Rvb c{melange(haut.r, bas.r, t), melange(haut.v, bas.v, t), melange(haut.b, bas.b, t)};
            // Overwrites the row without blending, so a gradient must come before the shapes it is
            // meant to lie behind.
            for (int x = 0; x < largeur_; ++x) pixels_[static_cast<std::size_t>(y * largeur_ + x)] = c;
        }
    }

    bool enregistrer(const std::string& chemin) const {
        // The last argument is the row stride in bytes; stb returns 0 when the write fails.
        return stbi_write_png(chemin.c_str(), largeur_, hauteur_, 3, pixels_.data(), largeur_ * 3) != 0;
    }

private:
    static std::uint8_t melange(std::uint8_t a, std::uint8_t b, double t) {
        // The subtraction is done in int, so b may be below a: from 200 to 100 with t = 0.25 gives
        // 175. With t between 0 and 1 the result stays within a byte.
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
    }
    int largeur_, hauteur_;
    std::vector<Rvb> pixels_;
};

constexpr Rvb noir{20, 20, 22};
constexpr Rvb blanc{245, 245, 242};
constexpr Rvb gris_clair{214, 216, 218};
constexpr Rvb gris{150, 154, 158};
constexpr Rvb gris_fonce{70, 74, 78};
constexpr Rvb vert{40, 190, 70};
constexpr Rvb orange{240, 140, 30};
constexpr Rvb rouge{210, 40, 40};
constexpr Rvb bleu{40, 110, 200};
constexpr Rvb vert_schneider{61, 205, 88};

// Les lettres « M221 » en traits, hauteur h, depuis le coin (x, y).
void ecrire_m221(Toile& t, double x, double y, double h, Rvb c) {
    // Width and stroke follow the height: h = 60 gives w = 36 and e = 8.4. Points are stroke
    // centres, so the ink overruns the box by e / 2.
    const double w = h * 0.6, e = h * 0.14;
    t.ligne({{x, y + h}, {x, y}, {x + w / 2, y + h * 0.55}, {x + w, y}, {x + w, y + h}}, e, c);
    for (int k = 0; k < 2; ++k) {
        // Each character advances by w + 0.35 h, which is 57 for h = 60: from x = 140, the two 2s
        // start at 197 and 254, and the 1 at 311.
        const double x2 = x + (w + h * 0.35) * (k + 1);
        t.ligne({{x2, y + h * 0.2}, {x2 + w * 0.3, y}, {x2 + w * 0.8, y}, {x2 + w, y + h * 0.25},
                 {x2, y + h}, {x2 + w, y + h}},
                e, c);
    }
    const double x4 = x + (w + h * 0.35) * 3;
    t.ligne({{x4, y + h * 0.25}, {x4 + w * 0.45, y}, {x4 + w * 0.45, y + h}}, e, c);
}

// Une rangée de bornes à vis entre x0 et x1.
void bornier(Toile& t, double x0, double x1, double y, int n) {
    t.rectangle(x0, y, x1, y + 46, gris_fonce, 4);
    // Widths and screw radius derive from this pitch while heights are fixed. Over 450 pixels, 14
    // terminals are about 32 apart and 10 are 45 apart; n must not be zero.
    const double pas = (x1 - x0) / n;
    for (int i = 0; i < n; ++i) {
        const double cx = x0 + pas * (i + 0.5);
        t.rectangle(cx - pas * 0.4, y + 4, cx + pas * 0.4, y + 42, noir, 2);
        t.disque(cx, y + 23, pas * 0.28, gris);
        t.trait(cx - pas * 0.18, y + 23, cx + pas * 0.18, y + 23, 2.5, gris_fonce);
    }
}

void dessiner_m221(Toile& t) {
    // Comes first because it replaces the whole canvas, including the constructor's fill.
    t.degrade(0, 560, Rvb{232, 236, 240}, Rvb{196, 202, 210});
    // Le rail DIN derrière l'automate.
    t.rectangle(0, 262, 900, 300, gris);
    t.rectangle(0, 270, 900, 292, gris_clair);
    // Ombre, puis le boîtier.
    t.rectangle(96, 66, 816, 516, Rvb{120, 124, 130}, 14, 0.5);
    // Offset 12 left and 14 up from the shadow, which therefore shows only along the right and
    // bottom.
    t.rectangle(84, 52, 804, 502, blanc, 14);
    t.cadre(84, 52, 804, 502, 3, gris);
    // Bornier des entrées en haut, des sorties en bas.
    bornier(t, 110, 560, 70, 14);
    bornier(t, 110, 560, 436, 10);
    // Alimentation et port Ethernet à droite.
    t.rectangle(590, 70, 780, 170, gris_clair, 6);
    t.rectangle(620, 96, 690, 150, noir, 4);
    t.rectangle(632, 106, 678, 140, gris_fonce, 2);
    t.disque(730, 120, 18, gris_fonce);
    t.disque(730, 120, 10, gris);
    // Face avant : le nom et les voyants d'état.
    t.rectangle(110, 140, 560, 420, Rvb{236, 238, 236}, 8);
    ecrire_m221(t, 140, 300, 60, gris_fonce);
    t.rectangle(140, 380, 330, 392, vert_schneider, 3);
    for (int i = 0; i < 14; ++i) {
        const double x = 150 + i * 28;
        t.rectangle(x, 160, x + 18, 172, i % 3 == 0 ? vert : Rvb{190, 200, 190}, 3);
    }
    for (int i = 0; i < 10; ++i) {
        const double x = 150 + i * 28;
        t.rectangle(x, 196, x + 18, 208, i % 4 == 1 ? orange : Rvb{200, 196, 186}, 3);
    }
    // Voyants PWR, RUN, ERR.
    const Rvb etats[] = {vert, vert, rouge};
    for (int i = 0; i < 3; ++i) t.disque(470, 250 + i * 36, 9, etats[i]);
    // Carte d'extension et fente SD.
    t.rectangle(590, 200, 780, 420, Rvb{228, 230, 232}, 8);
    t.rectangle(610, 220, 760, 236, noir, 3);
    for (int i = 0; i < 4; ++i) t.rectangle(612, 260 + i * 36, 758, 284 + i * 36, gris_clair, 4);
}

// Un vérin horizontal : corps de x0 à x1, tige sortie de `sortie` points.
void verin(Toile& t, double x0, double x1, double y, double sortie) {
    // Here y is the axis of the body. The whole drawing overruns x0 and x1: for 420, 600 and a rod
    // of 60, it spans 410 to 678.
    t.rectangle(x0, y - 22, x1, y + 22, gris_clair, 6);
    t.cadre(x0, y - 22, x1, y + 22, 2, gris);
    t.rectangle(x0 - 10, y - 26, x0, y + 26, gris_fonce, 3);
    t.rectangle(x1, y - 26, x1 + 10, y + 26, gris_fonce, 3);
    t.rectangle(x1 + 10, y - 6, x1 + 10 + sortie, y + 6, Rvb{200, 204, 208}, 3);
    // Starts 4 pixels before the end of the rod and is drawn after it, so no gap shows between
    // them.
    t.rectangle(x1 + 6 + sortie, y - 18, x1 + 18 + sortie, y + 18, gris_fonce, 3);
}

void dessiner_banc(Toile& t) {
    t.degrade(0, 800, Rvb{222, 228, 236}, Rvb{176, 186, 198});
    // Le plateau du banc et son profilé alu.
    t.rectangle(40, 60, 1160, 560, Rvb{196, 202, 208}, 10);
    for (int i = 0; i < 6; ++i) t.rectangle(50, 90 + i * 80, 1150, 100 + i * 80, Rvb{178, 184, 192});
    t.cadre(40, 60, 1160, 560, 6, gris);
    // Convoyeur : bande, rouleaux, moteur.
    t.rectangle(120, 300, 900, 360, gris_fonce, 30);
    t.rectangle(150, 310, 870, 350, noir, 20);
    // The rollers are concentric with the rounded ends of the outer belt (radius 30), leaving a
    // 4-pixel dark rim around their radius of 26.
    t.disque(150, 330, 26, gris);
    t.disque(870, 330, 26, gris);
    t.disque(150, 330, 8, gris_fonce);
    t.disque(870, 330, 8, gris_fonce);
    t.rectangle(900, 308, 990, 352, bleu, 8);
    t.rectangle(985, 318, 1010, 342, gris_fonce, 4);
    // Pièces sur la bande.
    t.rectangle(300, 262, 360, 308, orange, 6);
    t.rectangle(560, 262, 620, 308, Rvb{120, 120, 200}, 6);
    // Vérins d'éjection au-dessus et au bout.
    verin(t, 420, 600, 190, 60);
    verin(t, 700, 860, 430, 20);
    // Capteurs (détecteurs de proximité).
    for (double x : {260.0, 520.0, 780.0}) {
        t.rectangle(x - 10, 230, x + 10, 290, gris_fonce, 4);
        t.disque(x, 236, 6, orange);
    }
    // Cuve et tuyau.
    t.rectangle(1000, 120, 1120, 260, Rvb{210, 226, 240}, 12);
    t.rectangle(1004, 180, 1116, 256, Rvb{90, 150, 220}, 10);
    t.cadre(1000, 120, 1120, 260, 3, gris);
    t.ligne({{1060, 260}, {1060, 290}, {1130, 290}, {1130, 420}}, 12, gris);
    // Drawn after the pipe to cover its rounded lower end at y = 420.
    t.disque(1130, 430, 22, Rvb{90, 150, 220});
    // Pupitre de commande : boutons et voyants.
    t.rectangle(120, 600, 1080, 760, Rvb{60, 66, 74}, 12);
    t.rectangle(132, 612, 1068, 748, Rvb{84, 90, 100}, 10);
    const Rvb boutons[] = {vert, rouge, Rvb{230, 230, 230}, Rvb{240, 200, 40}};
    for (int i = 0; i < 4; ++i) {
        const double x = 220 + i * 140;
        t.disque(x, 680, 40, noir);
        // The smaller disc over the black one leaves a 10-pixel rim.
        t.disque(x, 680, 30, boutons[i]);
    }
    // Arrêt d'urgence.
    t.disque(820, 680, 52, Rvb{240, 200, 40});
    t.disque(820, 680, 36, rouge);
    // Voyants.
    for (int i = 0; i < 3; ++i) {
        // The ring's inner radius equals the disc's radius, so the two meet without a gap.
        t.anneau(960, 640 + i * 40, 12, 17, gris_clair);
        t.disque(960, 640 + i * 40, 12, i == 0 ? vert : (i == 1 ? orange : rouge));
    }
    // Un petit automate posé sur le plateau.
    t.rectangle(80, 90, 300, 200, blanc, 8);
    t.rectangle(92, 100, 288, 118, gris_fonce, 3);
    t.rectangle(92, 172, 288, 190, gris_fonce, 3);
    // At height 26 the lettering ends near x = 191, clear of the green mark at 248.
    ecrire_m221(t, 110, 132, 26, gris_fonce);
    t.rectangle(248, 140, 280, 160, vert_schneider, 3);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dossier = argc > 1 ? argv[1] : "assets";
    Toile m221(900, 560, blanc);
    dessiner_m221(m221);
    Toile banc(1200, 800, blanc);
    dessiner_banc(banc);
    // Both pictures are fully drawn before anything is written. If the first write fails, the
    // second is not attempted; if only the second fails, the first image stays on disk and the
    // exit code is still 1.
    if (!m221.enregistrer(dossier + "/m221.png") || !banc.enregistrer(dossier + "/ondel_grafcet.png")) {
        std::fprintf(stderr, "Écriture impossible dans %s\n", dossier.c_str());
        return 1;
    }
    return 0;
}
