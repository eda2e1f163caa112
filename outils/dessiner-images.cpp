// Dessine les images embarquées dans le programme (assets/*.png) :
//   icone.png           l'icône de la fenêtre, 64 × 64, couleurs RVB 8 bits
// Construction et usage (une fois, les PNG produits sont dans le dépôt) :
//   g++ -std=c++20 -O2 outils/dessiner-images.cpp -o /tmp/dessiner-images
//   /tmp/dessiner-images assets
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rvb {
    std::uint8_t r, v, b;
};

// Une toile RVB avec quelques primitives lissées (couverture par 4 × 4 échantillons).
class Toile {
public:
    Toile(int largeur, int hauteur, Rvb fond)
        : largeur_(largeur), hauteur_(hauteur), pixels_(static_cast<std::size_t>(largeur * hauteur), fond) {}

    // Remplit la forme décrite par « dedans(x, y) » avec la couleur c.
    template <class Forme>
    void remplir(Forme dedans, Rvb c, double opacite = 1.0) {
        for (int y = 0; y < hauteur_; ++y) {
            for (int x = 0; x < largeur_; ++x) {
                int n = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        if (dedans(x + (sx + 0.5) / 4.0, y + (sy + 0.5) / 4.0)) ++n;
                if (n == 0) continue;
                const double a = opacite * n / 16.0;
                Rvb& p = pixels_[static_cast<std::size_t>(y * largeur_ + x)];
                p.r = melange(p.r, c.r, a);
                p.v = melange(p.v, c.v, a);
                p.b = melange(p.b, c.b, a);
            }
        }
    }

    void rectangle_arrondi(double x0, double y0, double x1, double y1, double rayon, Rvb c) {
        remplir([=](double x, double y) {
            if (x < x0 || x > x1 || y < y0 || y > y1) return false;
            const double cx = std::clamp(x, x0 + rayon, x1 - rayon);
            const double cy = std::clamp(y, y0 + rayon, y1 - rayon);
            return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= rayon * rayon;
        }, c);
    }

    void disque(double cx, double cy, double rayon, Rvb c, double opacite = 1.0) {
        remplir([=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= rayon * rayon; },
                c, opacite);
    }

    void segment(double xa, double ya, double xb, double yb, double epaisseur, Rvb c) {
        remplir([=](double x, double y) {
            const double dx = xb - xa, dy = yb - ya;
            const double t = std::clamp(((x - xa) * dx + (y - ya) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            const double px = xa + t * dx - x, py = ya + t * dy - y;
            return px * px + py * py <= epaisseur * epaisseur / 4.0;
        }, c);
    }

    bool enregistrer(const std::string& chemin) const {
        return stbi_write_png(chemin.c_str(), largeur_, hauteur_, 3, pixels_.data(), largeur_ * 3) != 0;
    }

private:
    static std::uint8_t melange(std::uint8_t a, std::uint8_t b, double t) {
        return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
    }

    int largeur_, hauteur_;
    std::vector<Rvb> pixels_;
};

// L'icône : un automate stylisé (boîtier gris, voyants vert, orange et rouge)
// au-dessus d'une courbe de tendance, sur un fond bleu nuit.
bool dessiner_icone(const std::string& dossier) {
    Toile t(64, 64, {18, 32, 58});
    t.rectangle_arrondi(1, 1, 63, 63, 10, {28, 62, 112});
    // Boîtier de l'automate.
    t.rectangle_arrondi(9, 8, 55, 36, 4, {214, 218, 224});
    t.rectangle_arrondi(12, 11, 30, 33, 2, {60, 70, 84});
    t.disque(38, 16, 3.2, {40, 210, 80});
    t.disque(46, 16, 3.2, {250, 170, 30});
    t.disque(38, 27, 3.2, {40, 210, 80});
    t.disque(46, 27, 3.2, {220, 50, 50});
    for (int i = 0; i < 4; ++i) t.segment(15, 15.0 + i * 5, 27, 15.0 + i * 5, 1.4, {150, 200, 255});
    // Courbe de tendance.
    const double points[][2] = {{8, 54}, {18, 46}, {26, 50}, {35, 41}, {44, 47}, {56, 40}};
    for (int i = 0; i + 1 < 6; ++i)
        t.segment(points[i][0], points[i][1], points[i + 1][0], points[i + 1][1], 3.0, {80, 230, 120});
    return t.enregistrer(dossier + "/icone.png");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dossier = argc > 1 ? argv[1] : "assets";
    if (!dessiner_icone(dossier)) {
        std::fprintf(stderr, "Impossible d'écrire les images dans %s\n", dossier.c_str());
        return 1;
    }
    return 0;
}
