#include "application/courbes/trace.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace sirvane {

namespace {

// Marges autour de la zone des données, en points.
constexpr float marge_haut = 8.0f;
constexpr float ecart_etiquette = 4.0f;
// Distance du pointeur au point le plus proche pour le survoler, en points.
constexpr float rayon_survol = 8.0f;
// Au plus autant de marques par axe, quoi qu'il arrive.
constexpr std::size_t marques_au_plus = 200;

// Notre palette : des couleurs vives qui se distinguent sur le fond sombre.
constexpr std::array<ImU32, 10> palette = {
    IM_COL32(66, 165, 245, 255),  // bleu
    IM_COL32(255, 167, 38, 255),  // orange
    IM_COL32(102, 187, 106, 255), // vert
    IM_COL32(239, 83, 80, 255),   // rouge
    IM_COL32(171, 71, 188, 255),  // violet
    IM_COL32(255, 238, 88, 255),  // jaune
    IM_COL32(38, 198, 218, 255),  // cyan
    IM_COL32(236, 64, 122, 255),  // rose
    IM_COL32(141, 110, 99, 255),  // brun
    IM_COL32(189, 189, 189, 255), // gris
};

bool fini(const PointTrace& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Le nombre de décimales qui distingue deux marques de pas `pas`.
int decimales_pour(double pas) {
    if (!(pas > 0.0) || pas >= 1.0) return 0;
    return std::clamp(static_cast<int>(std::ceil(-std::log10(pas) - 1e-9)), 0, 9);
}

// Réduit une suite de points à l'écran à au plus quatre par colonne de
// pixels (le premier, le plus haut, le plus bas et le dernier, dans leur
// ordre) : la forme de la ligne ne change pas, le nombre de sommets reste
// borné par la largeur du tracé.
void reduire_par_colonne(const std::vector<ImVec2>& entree, std::vector<ImVec2>& sortie) {
    sortie.clear();
    std::size_t debut = 0;
    while (debut < entree.size()) {
        const float colonne = std::floor(entree[debut].x);
        std::size_t fin = debut + 1;
        std::size_t haut = debut;
        std::size_t bas = debut;
        while (fin < entree.size() && std::floor(entree[fin].x) == colonne) {
            if (entree[fin].y < entree[haut].y) haut = fin;
            if (entree[fin].y > entree[bas].y) bas = fin;
            ++fin;
        }
        std::array<std::size_t, 4> garder = {debut, haut, bas, fin - 1};
        std::sort(garder.begin(), garder.end());
        for (std::size_t k = 0; k < garder.size(); ++k) {
            if (k > 0 && garder[k] == garder[k - 1]) continue;
            sortie.push_back(entree[garder[k]]);
        }
        debut = fin;
    }
}

}  // namespace

void retirer_points_alignes(std::vector<ImVec2>& points, float tolerance) {
    if (points.size() < 3) return;
    const double tol = static_cast<double>(tolerance);
    std::size_t ecrit = 1;
    ImVec2 ancre = points[0];
    // Le dernier point pris dans le segment en cours, et les pentes du
    // segment depuis l'ancre qui passent encore à `tolerance` près (en
    // hauteur) de chaque point laissé derrière.
    ImVec2 fin;
    bool ouvert = false;
    double bas = 0.0;
    double haut = 0.0;
    auto commencer = [&](ImVec2 c) {
        const double dx = static_cast<double>(c.x) - static_cast<double>(ancre.x);
        if (dx > 0.0) {
            const double dy = static_cast<double>(c.y) - static_cast<double>(ancre.y);
            fin = c;
            bas = (dy - tol) / dx;
            haut = (dy + tol) / dx;
            ouvert = true;
        } else {
            // Même abscisse (un saut vertical) ou retour en arrière : gardé tel quel.
            points[ecrit++] = c;
            ancre = c;
        }
    };
    for (std::size_t i = 1; i < points.size(); ++i) {
        const ImVec2 c = points[i];
        if (ouvert) {
            const double dx = static_cast<double>(c.x) - static_cast<double>(ancre.x);
            if (dx > 0.0) {
                const double dy = static_cast<double>(c.y) - static_cast<double>(ancre.y);
                // Une seule division par point : pente dans [bas, haut]
                // revient à dy dans [bas·dx, haut·dx].
                if (dy >= bas * dx && dy <= haut * dx) {
                    // Le point provisoire précédent tombe : il reste à moins
                    // de `tolerance` du segment prolongé jusqu'à c.
                    const double inverse = 1.0 / dx;
                    fin = c;
                    bas = std::max(bas, (dy - tol) * inverse);
                    haut = std::min(haut, (dy + tol) * inverse);
                    continue;
                }
            }
            points[ecrit++] = fin;
            ancre = fin;
            ouvert = false;
        }
        commencer(c);
    }
    if (ouvert) points[ecrit++] = fin;
    points.resize(ecrit);
}

namespace {

// Garde un point sur `pas` (et le dernier) quand il y en a trop.
void espacer(std::vector<ImVec2>& points, std::size_t au_plus) {
    if (points.size() <= au_plus) return;
    if (au_plus < 2) {
        points.resize(au_plus);
        return;
    }
    const std::size_t pas = (points.size() + au_plus - 2) / (au_plus - 1);
    std::size_t n = 0;
    std::size_t dernier = 0;
    for (std::size_t i = 0; i < points.size(); i += pas) {
        points[n++] = points[i];
        dernier = i;
    }
    if (dernier != points.size() - 1) points[n++] = points.back();
    points.resize(n);
}

// Sommets qu'un point de ligne peut coûter au plus (ligne épaisse lissée), et
// un point isolé, dessiné en petit disque.
constexpr std::size_t sommets_par_point = 4;
constexpr std::size_t sommets_par_disque = 64;
// Écart en hauteur, en pixels, sous lequel un point aligné avec ses voisins
// n'est pas dessiné.
constexpr float tolerance_alignement = 0.05f;

// Dessine la ligne sans dépasser `sommets_permis`, diminué de ce qu'elle a coûté.
void dessiner_ligne(ImDrawList& dessin, const EtatTrace& etat, const LigneTrace& ligne, ImU32 couleur,
                    std::size_t& sommets_permis) {
    // Tampons gardés d'une ligne et d'une image à l'autre (fil de l'interface).
    static std::vector<ImVec2> troncon;
    static std::vector<ImVec2> reduit;
    troncon.clear();
    auto vider = [&] {
        if (troncon.empty()) return;
        // Au plus deux points par colonne en moyenne : rien à réduire.
        if (static_cast<float>(troncon.size()) <= 2.0f * (etat.zone_max.x - etat.zone_min.x)) {
            reduit.swap(troncon);
        } else {
            reduire_par_colonne(troncon, reduit);
        }
        troncon.clear();
        if (reduit.size() == 1) {
            if (sommets_permis < sommets_par_disque) return;
            dessin.AddCircleFilled(reduit.front(), ligne.epaisseur, couleur);
            sommets_permis -= sommets_par_disque;
            return;
        }
        // Les points alignés à moins d'un vingtième de pixel près ne changent
        // rien à l'image : paliers des valeurs tout ou rien, rampes.
        retirer_points_alignes(reduit, tolerance_alignement);
        espacer(reduit, sommets_permis / sommets_par_point);
        if (reduit.size() < 2) return;
        dessin.AddPolyline(reduit.data(), static_cast<int>(reduit.size()), couleur, ImDrawFlags_None,
                           ligne.epaisseur);
        sommets_permis -= reduit.size() * sommets_par_point;
    };
    // vers_ecran, ses facteurs calculés une fois pour la ligne.
    const double ex = etat.x_max - etat.x_min;
    const double ey = etat.y.max - etat.y.min;
    const double kx = ex > 0.0 ? static_cast<double>(etat.zone_max.x - etat.zone_min.x) / ex : 0.0;
    const double ky = ey > 0.0 ? static_cast<double>(etat.zone_max.y - etat.zone_min.y) / ey : 0.0;
    troncon.reserve(ligne.points.size());
    for (const PointTrace& p : ligne.points) {
        if (!fini(p)) {
            vider();  // une valeur non finie coupe la ligne
            continue;
        }
        troncon.emplace_back(etat.zone_min.x + static_cast<float>((p.x - etat.x_min) * kx),
                             etat.zone_max.y - static_cast<float>((p.y - etat.y.min) * ky));
    }
    vider();
}

void dessiner_legende(ImDrawList& dessin, const EtatTrace& etat, std::span<const LigneTrace> lignes) {
    if (lignes.empty()) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float h = ImGui::GetTextLineHeight();
    const float pastille = h * 0.7f;
    float largeur_texte = 0.0f;
    for (const LigneTrace& l : lignes) largeur_texte = std::max(largeur_texte, ImGui::CalcTextSize(l.nom.c_str()).x);
    const float largeur = style.WindowPadding.x * 0.5f * 2.0f + pastille + style.ItemInnerSpacing.x + largeur_texte;
    const float hauteur = style.WindowPadding.y * 0.5f * 2.0f + h * static_cast<float>(lignes.size());
    const ImVec2 coin_max(etat.zone_max.x - 6.0f, etat.zone_min.y + 6.0f + hauteur);
    const ImVec2 coin_min(coin_max.x - largeur, etat.zone_min.y + 6.0f);
    dessin.AddRectFilled(coin_min, coin_max, ImGui::GetColorU32(ImGuiCol_PopupBg, 0.85f), 3.0f);
    dessin.AddRect(coin_min, coin_max, ImGui::GetColorU32(ImGuiCol_Border), 3.0f);
    float y = coin_min.y + style.WindowPadding.y * 0.5f;
    const float x = coin_min.x + style.WindowPadding.x * 0.5f;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        const float marge = (h - pastille) * 0.5f;
        dessin.AddRectFilled(ImVec2(x, y + marge), ImVec2(x + pastille, y + marge + pastille),
                             couleur_automatique(i), 2.0f);
        dessin.AddText(ImVec2(x + pastille + style.ItemInnerSpacing.x, y), ImGui::GetColorU32(ImGuiCol_Text),
                       lignes[i].nom.c_str());
        y += h;
    }
}

}  // namespace

ImVec2 EtatTrace::vers_ecran(PointTrace p) const {
    const double ex = x_max - x_min;
    const double ey = y.max - y.min;
    const double fx = ex > 0.0 ? (p.x - x_min) / ex : 0.0;
    const double fy = ey > 0.0 ? (p.y - y.min) / ey : 0.0;
    return ImVec2(zone_min.x + static_cast<float>(fx * (zone_max.x - zone_min.x)),
                  zone_max.y - static_cast<float>(fy * (zone_max.y - zone_min.y)));
}

PointTrace EtatTrace::depuis_ecran(ImVec2 p) const {
    const double l = zone_max.x - zone_min.x;
    const double h = zone_max.y - zone_min.y;
    const double fx = l > 0.0 ? (p.x - zone_min.x) / l : 0.0;
    const double fy = h > 0.0 ? (zone_max.y - p.y) / h : 0.0;
    return PointTrace{x_min + fx * (x_max - x_min), y.min + fy * (y.max - y.min)};
}

ImU32 couleur_automatique(std::size_t rang) { return palette[rang % palette.size()]; }

PlageValeurs plage_automatique(std::span<const LigneTrace> lignes) {
    double bas = std::numeric_limits<double>::infinity();
    double haut = -std::numeric_limits<double>::infinity();
    constexpr double plus_grand = std::numeric_limits<double>::max();
    for (const LigneTrace& l : lignes) {
        if (l.extremes) {
            bas = std::min(bas, l.extremes->first);
            haut = std::max(haut, l.extremes->second);
            continue;
        }
        for (const PointTrace& p : l.points) {
            // Sans branche : une valeur non finie ne passe pas ces comparaisons.
            const bool garde = std::abs(p.x) <= plus_grand && std::abs(p.y) <= plus_grand;
            bas = garde && p.y < bas ? p.y : bas;
            haut = garde && p.y > haut ? p.y : haut;
        }
    }
    if (bas > haut) return PlageValeurs{0.0, 1.0};
    if (bas == haut) return PlageValeurs{bas - 0.5, haut + 0.5};
    const double marge = (haut - bas) * 0.05;
    return PlageValeurs{bas - marge, haut + marge};
}

double pas_rond(double pas_minimal) {
    if (!(pas_minimal > 0.0) || !std::isfinite(pas_minimal)) return 1.0;
    const double puissance = std::pow(10.0, std::floor(std::log10(pas_minimal)));
    for (double facteur : {1.0, 2.0, 5.0, 10.0}) {
        const double pas = facteur * puissance;
        if (pas >= pas_minimal * (1.0 - 1e-12)) return pas;
    }
    return 10.0 * puissance;
}

double pas_temps(double etendue, float largeur, float largeur_etiquette) {
    static constexpr double pas_possibles[] = {1,    2,    5,     10,    15,    30,    60,    120,  300,
                                               600,  900,  1800,  3600,  7200,  10800, 21600, 43200, 86400};
    if (!(etendue > 0.0) || !(largeur > 0.0f)) return pas_possibles[std::size(pas_possibles) - 1];
    for (double pas : pas_possibles) {
        if (pas / etendue * static_cast<double>(largeur) >= static_cast<double>(largeur_etiquette)) return pas;
    }
    return pas_rond(etendue * static_cast<double>(largeur_etiquette) / static_cast<double>(largeur));
}

std::vector<double> multiples_dans(double min, double max, double pas) {
    std::vector<double> valeurs;
    if (!(pas > 0.0) || !std::isfinite(min) || !std::isfinite(max) || min > max) return valeurs;
    const double premier = std::ceil(min / pas - 1e-9);
    for (double k = premier; valeurs.size() < marques_au_plus; k += 1.0) {
        const double v = k * pas;
        if (v > max + pas * 1e-9) break;
        valeurs.push_back(v);
    }
    return valeurs;
}

EtatTrace tracer_lignes(const char* id, ImVec2 taille, const OptionsTrace& options,
                        std::span<const LigneTrace> lignes) {
    EtatTrace etat;
    etat.x_min = options.x_min;
    etat.x_max = options.x_max;
    etat.y = plage_automatique(lignes);

    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    const bool visible = ImGui::BeginChild(id, taille, ImGuiChildFlags_None,
                                           ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                               ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoNav);
    ImGui::PopStyleVar();
    const ImVec2 coin = ImGui::GetCursorScreenPos();
    const ImVec2 place = ImGui::GetContentRegionAvail();
    if (!visible || place.x < 2.0f || place.y < 2.0f) {
        ImGui::EndChild();
        return etat;
    }
    // Un bouton invisible couvre le tracé : il prend la souris, si bien que
    // glisser sur le tracé ne déplace pas la fenêtre, et rien d'autre ne se
    // passe au clic, au double clic ni à la molette.
    ImGui::InvisibleButton("##zone", place);
    const bool survole = ImGui::IsItemHovered();

    ImDrawList& dessin = *ImGui::GetWindowDrawList();
    const float h_texte = ImGui::GetTextLineHeight();
    const ImU32 couleur_texte = ImGui::GetColorU32(ImGuiCol_Text);
    const ImU32 couleur_grille = ImGui::GetColorU32(ImGuiCol_Border, 0.45f);
    const float largeur_heure = ImGui::CalcTextSize("00:00:00").x;

    // Axe vertical : marques rondes, leur texte règle la marge de gauche.
    etat.zone_min.y = coin.y + marge_haut;
    etat.zone_max.y = coin.y + place.y - h_texte - 2.0f * ecart_etiquette;
    const float hauteur = std::max(1.0f, etat.zone_max.y - etat.zone_min.y);
    const double pas_y = pas_rond((etat.y.max - etat.y.min) / std::max(1.0, std::floor(hauteur / 40.0)));
    const int decimales = decimales_pour(pas_y);
    float largeur_y = 0.0f;
    for (double v : multiples_dans(etat.y.min, etat.y.max, pas_y)) {
        if (std::abs(v) < pas_y * 1e-9) v = 0.0;  // jamais « -0 »
        MarqueAxe marque{v, fmt::format("{:.{}f}", v, decimales)};
        largeur_y = std::max(largeur_y, ImGui::CalcTextSize(marque.texte.c_str()).x);
        etat.marques_y.push_back(std::move(marque));
    }
    etat.zone_min.x = coin.x + largeur_y + 2.0f * ecart_etiquette;
    etat.zone_max.x = std::max(etat.zone_min.x + 1.0f, coin.x + place.x - largeur_heure * 0.5f - ecart_etiquette);

    // Axe horizontal : des marques régulières, leur texte vient de l'appelant.
    const double pas_x =
        pas_temps(etat.x_max - etat.x_min, etat.zone_max.x - etat.zone_min.x, largeur_heure + 24.0f);
    if (options.etiquette_x) {
        for (double v : multiples_dans(etat.x_min, etat.x_max, pas_x)) {
            std::string texte = options.etiquette_x(v);
            if (!texte.empty()) etat.marques_x.push_back(MarqueAxe{v, std::move(texte)});
        }
    }

    // Fond, grille et textes des marques.
    dessin.AddRectFilled(etat.zone_min, etat.zone_max, ImGui::GetColorU32(ImGuiCol_FrameBg));
    for (const MarqueAxe& m : etat.marques_y) {
        const float y = etat.vers_ecran(PointTrace{etat.x_min, m.valeur}).y;
        dessin.AddLine(ImVec2(etat.zone_min.x, y), ImVec2(etat.zone_max.x, y), couleur_grille);
        const ImVec2 t = ImGui::CalcTextSize(m.texte.c_str());
        dessin.AddText(ImVec2(etat.zone_min.x - ecart_etiquette - t.x, y - t.y * 0.5f), couleur_texte,
                       m.texte.c_str());
    }
    for (const MarqueAxe& m : etat.marques_x) {
        const float x = etat.vers_ecran(PointTrace{m.valeur, etat.y.min}).x;
        dessin.AddLine(ImVec2(x, etat.zone_min.y), ImVec2(x, etat.zone_max.y), couleur_grille);
        const ImVec2 t = ImGui::CalcTextSize(m.texte.c_str());
        dessin.AddText(ImVec2(x - t.x * 0.5f, etat.zone_max.y + ecart_etiquette), couleur_texte, m.texte.c_str());
    }
    dessin.AddRect(etat.zone_min, etat.zone_max, ImGui::GetColorU32(ImGuiCol_Border));

    // Les lignes, coupées au bord de la zone.
    dessin.PushClipRect(etat.zone_min, etat.zone_max, true);
    // Sans décalage des sommets chez le moteur de rendu, une liste de dessin
    // tient au plus 65 536 sommets (indices sur 16 bits) ; au-delà ImGui
    // s'arrête net. Chaque ligne reçoit alors sa part de ce qui reste, une
    // réserve gardée pour la légende et le survol.
    const bool sans_limite = sizeof(ImDrawIdx) > 2 ||
                             (ImGui::GetIO().BackendFlags & ImGuiBackendFlags_RendererHasVtxOffset) != 0;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        std::size_t sommets_permis = static_cast<std::size_t>(-1);
        if (!sans_limite) {
            constexpr int sommets_au_plus = 65535 - 6000;
            const int reste = std::max(0, sommets_au_plus - dessin.VtxBuffer.Size);
            sommets_permis = static_cast<std::size_t>(reste) / (lignes.size() - i);
        }
        dessiner_ligne(dessin, etat, lignes[i], couleur_automatique(i), sommets_permis);
    }

    // Survol : le point le plus proche du pointeur, sinon la position du
    // pointeur elle-même.
    const ImVec2 souris = ImGui::GetIO().MousePos;
    const bool dans_zone = survole && souris.x >= etat.zone_min.x && souris.x <= etat.zone_max.x &&
                           souris.y >= etat.zone_min.y && souris.y <= etat.zone_max.y;
    if (dans_zone && options.etiquette_survol) {
        const LigneTrace* ligne_proche = nullptr;
        PointTrace point_proche;
        std::size_t rang_proche = 0;
        float distance = rayon_survol * rayon_survol;
        for (std::size_t i = 0; i < lignes.size(); ++i) {
            for (const PointTrace& p : lignes[i].points) {
                if (!fini(p)) continue;
                const ImVec2 e = etat.vers_ecran(p);
                if (e.x < etat.zone_min.x - rayon_survol || e.x > etat.zone_max.x + rayon_survol) continue;
                const float dx = e.x - souris.x;
                const float dy = e.y - souris.y;
                if (dx * dx + dy * dy <= distance) {
                    distance = dx * dx + dy * dy;
                    ligne_proche = &lignes[i];
                    point_proche = p;
                    rang_proche = i;
                }
            }
        }
        if (ligne_proche != nullptr) {
            dessin.AddCircleFilled(etat.vers_ecran(point_proche), 4.0f, couleur_automatique(rang_proche));
            etat.survol = options.etiquette_survol(&ligne_proche->nom, point_proche.x, point_proche.y);
        } else {
            const PointTrace p = etat.depuis_ecran(souris);
            etat.survol = options.etiquette_survol(nullptr, p.x, p.y);
        }
    }
    dessin.PopClipRect();

    dessiner_legende(dessin, etat, lignes);
    ImGui::EndChild();

    if (etat.survol && !etat.survol->empty()) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(etat.survol->c_str());
        ImGui::EndTooltip();
    }
    return etat;
}

}  // namespace sirvane
