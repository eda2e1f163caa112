// Dessin des six symboles animés. Les géométries sont en unités de dessin
// autour du centre (x vers la droite, y vers le bas) pour la rotation 0 ;
// chaque décalage est multiplié par l'échelle puis tourné.
#include "application/synoptique/symboles_animes.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

namespace sirvane {

namespace {

constexpr double deux_pi = 2.0 * std::numbers::pi;

// Le peintre d'un symbole : les points en unités de dessin.
class Peintre {
public:
    // Keeps references to the parameters and the draw list, so a Peintre must not outlive either;
    // only the scale is copied.
    Peintre(const ParametresSymbole& p, ImDrawList& liste) : p_(p), liste_(liste), s_(p.echelle) {}

    float s() const { return s_; }
    // Two drawing units thick, but never under one screen point: at scale 0.3 the 0.6 obtained is
    // raised to 1, which keeps outlines visible on small symbols.
    float contour() const { return std::max(2.0f * s_, 1.0f); }

    // Scales, rotates, then adds the centre. With scale 2, rotation 90 and centre (100, 100), the
    // offset (10, 0) becomes (20, 0), then (0, 20), and lands on (100, 120): right turns into
    // down, a clockwise turn on screen.
    ImVec2 point(float dx, float dy) const {
        const ImVec2 d = tourner_decalage(ImVec2(dx * s_, dy * s_), p_.rotation);
        return ImVec2(p_.centre.x + d.x, p_.centre.y + d.y);
    }

    void disque(float dx, float dy, float rayon, ImU32 couleur) {
        if (rayon > 0.0f) liste_.AddCircleFilled(point(dx, dy), rayon * s_, couleur);
    }
    // The 0 passed as segment count lets ImGui choose it from the radius.
    void cercle(float dx, float dy, float rayon) {
        if (rayon > 0.0f) liste_.AddCircle(point(dx, dy), rayon * s_, couleur_sombre, 0, contour());
    }
    // Rectangle donné par deux coins ; après rotation il couvre les deux coins tournés.
    void rectangle(float x0, float y0, float x1, float y1, float arrondi, ImU32 couleur) {
        // A rotation can swap which corner is the upper left one, so the bounds are sorted again
        // before drawing. Two corners are enough because tourner_decalage only makes quarter
        // turns, which keep the sides parallel to the axes.
        const ImVec2 a = point(x0, y0), b = point(x1, y1);
        const ImVec2 min(std::min(a.x, b.x), std::min(a.y, b.y)), max(std::max(a.x, b.x), std::max(a.y, b.y));
        liste_.AddRectFilled(min, max, couleur, arrondi * s_);
        liste_.AddRect(min, max, couleur_sombre, arrondi * s_, 0, contour());
    }
    // The coordinates are in drawing units, but the thickness is already in screen points: callers
    // multiply it by the scale themselves.
    void segment(float x0, float y0, float x1, float y1, float epaisseur) {
        liste_.AddLine(point(x0, y0), point(x1, y1), couleur_sombre, epaisseur);
    }
    void triangle(ImVec2 a, ImVec2 b, ImVec2 c, std::optional<ImU32> remplissage, bool contour_trace) {
        const ImVec2 pts[3] = {point(a.x, a.y), point(b.x, b.y), point(c.x, c.y)};
        if (remplissage) liste_.AddConvexPolyFilled(pts, 3, *remplissage);
        if (contour_trace) liste_.AddPolyline(pts, 3, couleur_sombre, ImDrawFlags_Closed, contour());
    }
    void ligne_ouverte(const std::vector<ImVec2>& unites, float epaisseur) {
        // Written as a negation so that a NaN thickness is rejected along with zero and negative
        // ones.
        if (!(epaisseur > 0.0f)) return;
        std::vector<ImVec2> pts;
        pts.reserve(unites.size());
        for (const ImVec2& u : unites) pts.push_back(point(u.x, u.y));
        liste_.AddPolyline(pts.data(), static_cast<int>(pts.size()), couleur_sombre, ImDrawFlags_None, epaisseur);
    }
    ImDrawList& liste() { return liste_; }

private:
    const ParametresSymbole& p_;
    ImDrawList& liste_;
    float s_;
};

// Corps rond des moteurs, pompes et ventilateurs.
void corps_rond(Peintre& pe, const ParametresSymbole& p) {
    pe.disque(0, 0, 24, p.couleur);
    pe.cercle(0, 0, 24);
}

void moteur(Peintre& pe, const ParametresSymbole& p, ImFont* police) {
    corps_rond(pe, p);
    const float taille = 20.0f * pe.s();
    if (taille > 0.0f) {
        ImFont* f = police != nullptr ? police : ImGui::GetFont();
        // Measured with the same font and size as the drawing below, so that half the measure
        // centres the letter. The letter is placed from the centre alone and stays upright
        // whatever the rotation.
        const ImVec2 t = f->CalcTextSizeA(taille, FLT_MAX, 0.0f, "M");
        pe.liste().AddText(f, taille, ImVec2(p.centre.x - t.x / 2.0f, p.centre.y - t.y / 2.0f), couleur_lettre, "M");
    }
    if (p.actif && 3.0f * pe.s() > 0.0f) {
        // The modulo is taken in double before the conversion to float, so the angle stays precise
        // when the time grows large. At 2.25 s the phase is 0.25, a quarter turn.
        const float a = static_cast<float>(std::fmod(p.temps, 1.0) * deux_pi);  // un tour par seconde
        // Thirteen points at a radius of 28 units, spanning 12 × 0.12 = 1.44 rad. The diameter of
        // 56 is the size taille_symbole gives for round symbols.
        const std::vector<ImVec2> pts = points_arc(a, p, 24.0f, 0, 12);
        pe.liste().AddPolyline(pts.data(), static_cast<int>(pts.size()), couleur_sombre, ImDrawFlags_None,
                               3.0f * pe.s());
    }
}

void pompe(Peintre& pe, const ParametresSymbole& p) {
    corps_rond(pe, p);
    pe.triangle(ImVec2(-12, -20), ImVec2(-12, 20), ImVec2(24, 0), std::nullopt, true);
    if (p.actif) {
        // The phase repeats every 2/3 s; the dot circles at 10 units from the centre, well inside
        // the body.
        const double b = std::fmod(p.temps * 1.5, 1.0) * deux_pi;  // un tour et demi par seconde
        pe.disque(static_cast<float>(10.0 * std::cos(b)), static_cast<float>(10.0 * std::sin(b)), 3, couleur_sombre);
    }
}

void ventilateur(Peintre& pe, const ParametresSymbole& p) {
    corps_rond(pe, p);
    // Stopped, the angle goes back to 0, so the blades rest in a fixed position instead of
    // freezing where they were.
    const double theta = p.actif ? std::fmod(p.temps * 2.0, 1.0) * deux_pi : 0.0;  // deux tours par seconde
    for (int k = 0; k < 3; ++k) {
        // Blades sit a third of a turn apart, each 0.7 rad wide. The hub is drawn after the loop
        // to cover the point where they meet.
        const double tk = theta + k * deux_pi / 3.0;
        const ImVec2 a(static_cast<float>(20.0 * std::cos(tk - 0.35)), static_cast<float>(20.0 * std::sin(tk - 0.35)));
        const ImVec2 b(static_cast<float>(20.0 * std::cos(tk + 0.35)), static_cast<float>(20.0 * std::sin(tk + 0.35)));
        pe.triangle(ImVec2(0, 0), a, b, couleur_pales, false);
    }
    pe.disque(0, 0, 4, couleur_lettre);
}

void verin(Peintre& pe, const ParametresSymbole& p) {
    pe.rectangle(-55, -15, 5, 15, 2, p.couleur);
    // The piston goes from -45 at progress 0 to -5 at progress 1, so it stays inside the body (-55
    // to 5) while the rod end travels from 10 to 50. The clamp holds those limits for values
    // outside 0..1.
    const float e = 40.0f * std::clamp(p.progression, 0.0f, 1.0f) - 45.0f;
    pe.segment(e, -13, e, 13, std::max(4.0f * pe.s(), 1.0f));            // piston
    pe.segment(e, 0, e + 55, 0, std::max(5.0f * pe.s(), 1.0f));           // tige
    pe.segment(e + 55, -8, e + 55, 8, std::max(4.0f * pe.s(), 1.0f));     // bout de tige
}

void vanne(Peintre& pe, const ParametresSymbole& p) {
    // Both triangles share the point (0, 11), from which the stem rises to the underside of the
    // actuator at -16.
    pe.triangle(ImVec2(-30, -4), ImVec2(-30, 26), ImVec2(0, 11), p.couleur, true);
    pe.triangle(ImVec2(30, -4), ImVec2(30, 26), ImVec2(0, 11), p.couleur, true);
    pe.segment(0, 11, 0, -16, pe.contour());  // tige
    pe.rectangle(-12, -26, 12, -16, 2, p.couleur);  // actionneur
}

void convoyeur(Peintre& pe, const ParametresSymbole& p) {
    for (float x : {-62.0f, 62.0f}) {
        pe.disque(x, 0, 12, p.couleur);
        pe.cercle(x, 0, 12);
    }
    const float bande = std::max(2.5f * pe.s(), 1.0f);
    pe.segment(-62, -12, 62, -12, bande);
    pe.segment(-62, 12, 62, 12, bande);
    // Chevrons are 20 units apart and advance 30 units per second, so wrapping the offset every 20
    // units shows no jump. At 1 s, 30 modulo 20 gives 10 and the first chevron sits at -40.
    double o = p.actif ? std::fmod(p.temps * 30.0, 20.0) - 50.0 : -50.0;
    // fmod keeps the sign of the time: an offset of -60 is brought to -40, back inside the belt.
    if (o < -50.0) o += 20.0;  // temps négatif : même phase
    for (; o <= 50.0; o += 20.0) {
        const float x = static_cast<float>(o);
        pe.ligne_ouverte({ImVec2(x - 4, -9), ImVec2(x + 2, -5), ImVec2(x - 4, -1)}, 2.0f * pe.s());
    }
}

}  // namespace

ImVec2 tourner_decalage(ImVec2 d, std::uint16_t rotation) {
    // Quarter turns are made by swapping and negating coordinates, without sine or cosine, so they
    // add no rounding. 450 acts as 90.
    switch (rotation % 360) {
        case 90:
            return ImVec2(-d.y, d.x);
        case 180:
            return ImVec2(-d.x, -d.y);
        case 270:
            return ImVec2(d.y, -d.x);
        default:
            return d;
    }
}

std::vector<ImVec2> points_arc(float angle, const ParametresSymbole& p, float base, int premier, int dernier) {
    std::vector<ImVec2> points;
    // Without this test, an empty range could turn a negative count into a huge unsigned size; the
    // loop then yields no point.
    if (dernier >= premier) points.reserve(static_cast<std::size_t>(dernier - premier + 1));
    const float rayon = (base + 4.0f) * p.echelle;
    for (int k = premier; k <= dernier; ++k) {
        const float t = angle + 0.12f * static_cast<float>(k);
        const ImVec2 d = tourner_decalage(ImVec2(std::cos(t) * rayon, std::sin(t) * rayon), p.rotation);
        points.emplace_back(p.centre.x + d.x, p.centre.y + d.y);
    }
    return points;
}

void dessiner_symbole_anime(const ParametresSymbole& p, ImDrawList& peintre, Forme forme, ImFont* police) {
    Peintre pe(p, peintre);
    switch (forme) {
        case Forme::Moteur:
            moteur(pe, p, police);
            break;
        case Forme::Pompe:
            pompe(pe, p);
            break;
        case Forme::Ventilateur:
            ventilateur(pe, p);
            break;
        case Forme::Verin:
            verin(pe, p);
            break;
        case Forme::Vanne:
            vanne(pe, p);
            break;
        case Forme::Convoyeur:
            convoyeur(pe, p);
            break;
    }
}

ImVec2 taille_symbole(Forme forme, std::uint16_t rotation) {
    ImVec2 t;
    switch (forme) {
        case Forme::Moteur:
        case Forme::Pompe:
        case Forme::Ventilateur:
            t = ImVec2(56, 56);
            break;
        case Forme::Verin:
            t = ImVec2(110, 36);
            break;
        case Forme::Vanne:
            t = ImVec2(64, 56);
            break;
        case Forme::Convoyeur:
            t = ImVec2(150, 36);
            break;
    }
    // True for 90 and 270, the two quarter turns that lay the symbol on its other side: a cylinder
    // of 110 × 36 then takes 36 × 110.
    if (rotation % 180 == 90) std::swap(t.x, t.y);
    return t;
}

}  // namespace sirvane
