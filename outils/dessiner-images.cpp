// Dessine les images embarquées dans le programme (assets/*.png) :
//   icone.png           l'icône de la fenêtre, 64 × 64, couleurs RVB 8 bits
//   m221.png            l'automate, image intégrée du synoptique
//   ondel_grafcet.png   le banc d'essai, image intégrée du synoptique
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

    // Remplit la forme décrite par « dedans(x, y) » avec la couleur c, dans
    // la boîte (x0, y0)–(x1, y1) qui la contient.
    template <class Forme>
    void remplir(Forme dedans, Rvb c, double opacite = 1.0, double bx0 = -1e9, double by0 = -1e9,
                 double bx1 = 1e9, double by1 = 1e9) {
        const int xa = std::max(0, static_cast<int>(std::floor(bx0)) - 1);
        const int ya = std::max(0, static_cast<int>(std::floor(by0)) - 1);
        const int xb = std::min(largeur_, static_cast<int>(std::ceil(bx1)) + 1);
        const int yb = std::min(hauteur_, static_cast<int>(std::ceil(by1)) + 1);
        for (int y = ya; y < yb; ++y) {
            for (int x = xa; x < xb; ++x) {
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
        }, c, 1.0, x0, y0, x1, y1);
    }

    void rectangle(double x0, double y0, double x1, double y1, Rvb c) { rectangle_arrondi(x0, y0, x1, y1, 0.0, c); }

    void anneau(double cx, double cy, double rayon, double epaisseur, Rvb c) {
        remplir([=](double x, double y) {
            const double d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
            return d <= rayon && d >= rayon - epaisseur;
        }, c, 1.0, cx - rayon, cy - rayon, cx + rayon, cy + rayon);
    }

    void disque(double cx, double cy, double rayon, Rvb c, double opacite = 1.0) {
        remplir([=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= rayon * rayon; },
                c, opacite, cx - rayon, cy - rayon, cx + rayon, cy + rayon);
    }

    void segment(double xa, double ya, double xb, double yb, double epaisseur, Rvb c) {
        remplir([=](double x, double y) {
            const double dx = xb - xa, dy = yb - ya;
            const double t = std::clamp(((x - xa) * dx + (y - ya) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            const double px = xa + t * dx - x, py = ya + t * dy - y;
            return px * px + py * py <= epaisseur * epaisseur / 4.0;
        }, c, 1.0, std::min(xa, xb) - epaisseur, std::min(ya, yb) - epaisseur, std::max(xa, xb) + epaisseur,
           std::max(ya, yb) + epaisseur);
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

// Le contrôleur : un automate compact vu de face, borniers en haut et en bas,
// voyants d'état, port Ethernet et carte mémoire.
bool dessiner_m221(const std::string& dossier) {
    const Rvb fond{236, 239, 242}, boitier{250, 250, 248}, trait{150, 156, 162}, bornier{64, 70, 78};
    Toile t(900, 560, fond);
    t.rectangle_arrondi(60, 70, 840, 490, 14, trait);
    t.rectangle_arrondi(63, 73, 837, 487, 12, boitier);
    // Borniers d'entrées (haut) et de sorties (bas), avec leurs vis.
    for (int rangee = 0; rangee < 2; ++rangee) {
        const double y0 = rangee == 0 ? 90 : 420;
        t.rectangle_arrondi(230, y0, 810, y0 + 50, 5, bornier);
        for (int i = 0; i < 16; ++i) {
            const double cx = 250 + i * 36.5;
            t.disque(cx, y0 + 25, 11, {190, 196, 204});
            t.segment(cx - 7, y0 + 25, cx + 7, y0 + 25, 3, {90, 96, 104});
        }
    }
    // Bloc d'alimentation et voyants d'état.
    t.rectangle_arrondi(90, 90, 210, 470, 8, {222, 226, 230});
    const Rvb voyants[] = {{40, 200, 80}, {40, 200, 80}, {230, 60, 50}, {250, 170, 30}, {40, 200, 80}};
    for (int i = 0; i < 5; ++i) {
        t.disque(120, 130 + i * 34.0, 8, voyants[i]);
        t.rectangle(138, 126 + i * 34.0, 190, 134 + i * 34.0, {170, 176, 182});
    }
    // Voyants des entrées et des sorties.
    for (int i = 0; i < 16; ++i) {
        t.disque(250 + i * 36.5, 170, 6, i % 3 == 0 ? Rvb{40, 200, 80} : Rvb{200, 206, 210});
        t.disque(250 + i * 36.5, 390, 6, i % 4 == 1 ? Rvb{250, 170, 30} : Rvb{200, 206, 210});
    }
    // Port Ethernet, port série et carte mémoire.
    t.rectangle_arrondi(250, 230, 330, 300, 4, {70, 76, 84});
    t.rectangle(265, 245, 315, 290, {30, 34, 40});
    t.disque(258, 238, 4, {40, 200, 80});
    t.rectangle_arrondi(360, 230, 430, 300, 4, {70, 76, 84});
    t.rectangle(372, 245, 418, 290, {30, 34, 40});
    t.rectangle_arrondi(470, 240, 560, 290, 4, {40, 90, 160});
    // Bande verte de la marque.
    t.rectangle(600, 220, 810, 310, {61, 205, 88});
    t.rectangle(612, 232, 798, 298, {250, 250, 248});
    for (int i = 0; i < 4; ++i) t.rectangle(628, 246 + i * 12.0, 782 - i * 30.0, 252 + i * 12.0, {160, 166, 172});
    return t.enregistrer(dossier + "/m221.png");
}

// Le banc d'essai : une cuve et sa pompe, un vérin et un convoyeur, et le
// pupitre avec ses boutons et voyants.
bool dessiner_banc(const std::string& dossier) {
    const Rvb fond{228, 232, 236}, plaque{206, 212, 218}, metal{150, 158, 166}, sombre{70, 76, 84};
    Toile t(1000, 700, fond);
    t.rectangle_arrondi(30, 30, 970, 670, 16, plaque);
    // Cuve, niveau d'eau et tuyauterie vers la pompe.
    t.rectangle_arrondi(90, 90, 290, 380, 12, metal);
    t.rectangle_arrondi(100, 100, 280, 370, 8, {236, 240, 244});
    t.rectangle_arrondi(100, 230, 280, 370, 8, {90, 160, 225});
    t.rectangle(280, 330, 420, 350, metal);
    t.disque(450, 340, 40, sombre);
    t.disque(450, 340, 26, {120, 128, 136});
    t.rectangle(480, 330, 560, 350, metal);
    t.rectangle(540, 120, 560, 350, metal);
    t.rectangle(180, 110, 560, 130, metal);
    t.rectangle(180, 110, 200, 150, metal);
    // Vanne sur le retour.
    t.segment(350, 100, 390, 140, 6, sombre);
    t.segment(350, 140, 390, 100, 6, sombre);
    t.rectangle(366, 80, 374, 120, sombre);
    // Vérin horizontal.
    t.rectangle_arrondi(620, 110, 820, 170, 8, metal);
    t.rectangle(820, 132, 900, 148, {190, 196, 204});
    t.rectangle_arrondi(895, 115, 915, 165, 4, sombre);
    // Convoyeur et ses colis.
    t.rectangle_arrondi(600, 300, 930, 340, 20, sombre);
    for (int i = 0; i < 6; ++i) t.disque(625 + i * 56.0, 320, 14, metal);
    t.rectangle_arrondi(660, 250, 730, 300, 4, {200, 150, 90});
    t.rectangle_arrondi(800, 240, 880, 300, 4, {200, 150, 90});
    // Pupitre : boutons et voyants.
    t.rectangle_arrondi(90, 450, 910, 630, 12, {60, 66, 74});
    const Rvb boutons[] = {{40, 190, 80}, {220, 50, 45}, {240, 200, 40}, {60, 120, 210}};
    for (int i = 0; i < 4; ++i) {
        t.disque(170 + i * 120.0, 540, 38, {40, 44, 50});
        t.disque(170 + i * 120.0, 540, 30, boutons[i]);
    }
    for (int i = 0; i < 5; ++i) {
        t.disque(650 + i * 55.0, 510, 18, {40, 44, 50});
        t.disque(650 + i * 55.0, 510, 13, i % 2 == 0 ? Rvb{250, 170, 30} : Rvb{40, 200, 80});
    }
    // Arrêt d'urgence.
    t.disque(760, 585, 30, {250, 210, 40});
    t.disque(760, 585, 20, {210, 40, 40});
    return t.enregistrer(dossier + "/ondel_grafcet.png");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dossier = argc > 1 ? argv[1] : "assets";
    if (!dessiner_icone(dossier) || !dessiner_m221(dossier) || !dessiner_banc(dossier)) {
        std::fprintf(stderr, "Impossible d'écrire les images dans %s\n", dossier.c_str());
        return 1;
    }
    return 0;
}
