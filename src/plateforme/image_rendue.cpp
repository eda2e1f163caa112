/*
 * Finds which pixels can differ between two ImGui frames, then narrows or adjusts the draw data in
 * place. Comparison goes from coarse to fine: identical draw lists are skipped at both ends, the
 * rest is flattened into segments, and common triangles are trimmed from each end of the two
 * sequences. What remains is clipped, boxed and converted to framebuffer pixels, after which the
 * frame is copied to serve as the next reference. The other two functions keep no state and
 * rewrite clip rectangles or glyph vertices directly, so a comparison made after them sees and
 * stores their changes.
 */
#include "plateforme/image_rendue.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sirvane {

namespace {

// Une commande de dessin vue comme une suite de triangles.
struct Segment {
    // Borrowed pointers, either into the kept lists or into the ImDrawData being compared.
    // VtxOffset and IdxOffset are already applied, so an index read here addresses sommets
    // directly.
    const ImDrawVert* sommets = nullptr;
    const ImDrawIdx* indices = nullptr;
    unsigned triangles = 0;
    ImTextureID texture{};
    ImVec4 coupe{};
};

bool memes_sommets(const ImDrawVert& a, const ImDrawVert& b) {
    return a.pos.x == b.pos.x && a.pos.y == b.pos.y && a.uv.x == b.uv.x && a.uv.y == b.uv.y && a.col == b.col;
}

// Compares the vertices that the indices lead to, not the index values: a triangle whose vertices
// merely moved to another place in the buffer still counts as unchanged. Texture and clip
// rectangle must match too, since either can change the pixels of identical geometry.
bool memes_triangles(const Segment& a, unsigned ta, const Segment& b, unsigned tb) {
    if (a.texture != b.texture) return false;
    if (a.coupe.x != b.coupe.x || a.coupe.y != b.coupe.y || a.coupe.z != b.coupe.z || a.coupe.w != b.coupe.w)
        return false;
    for (unsigned k = 0; k < 3; ++k) {
        if (!memes_sommets(a.sommets[a.indices[3 * ta + k]], b.sommets[b.indices[3 * tb + k]])) return false;
    }
    return true;
}

// A byte comparison may reject values that are equal, such as 0.0 and -0.0. That only costs time,
// because a rejected list goes on to the triangle comparison. The test for size 0 keeps memcmp
// away from the null Data of an empty vector.
template <typename T>
bool memes_octets(const ImVector<T>& a, const ImVector<T>& b) {
    return a.Size == b.Size && (a.Size == 0 || std::memcmp(a.Data, b.Data, sizeof(T) * static_cast<std::size_t>(a.Size)) == 0);
}

// Ajoute à `segments` les commandes d'une liste ; faux si une commande est
// une fonction de rappel (son effet ne se compare pas).
bool ajouter_segments(std::vector<Segment>& segments, const ImVector<ImDrawCmd>& commandes,
                      const ImVector<ImDrawIdx>& indices, const ImVector<ImDrawVert>& sommets) {
    for (const ImDrawCmd& c : commandes) {
        if (c.UserCallback != nullptr) return false;
        // Commands without a whole triangle are left out, so each segment holds at least one. The
        // scans in comparer_et_garder step from segment to segment relying on this.
        if (c.ElemCount < 3) continue;
        // An index range that overruns the buffer makes the frame not comparable, which leads to a
        // full redraw instead of an out-of-bounds read.
        if (c.IdxOffset + c.ElemCount > static_cast<unsigned>(indices.Size)) return false;
        Segment s;
        s.sommets = sommets.Data + c.VtxOffset;
        s.indices = indices.Data + c.IdxOffset;
        s.triangles = c.ElemCount / 3;
        s.texture = c.GetTexID();
        s.coupe = c.ClipRect;
        segments.push_back(s);
    }
    return true;
}

// Une position dans une suite de segments : le segment et le triangle.
struct Position {
    std::size_t segment = 0;
    unsigned triangle = 0;
};

// Le rectangle (coordonnées de l'image) des triangles de [debut, fin).
void englober(const std::vector<Segment>& segments, Position debut, std::size_t nombre, ImVec4& boite) {
    Position p = debut;
    while (nombre > 0 && p.segment < segments.size()) {
        const Segment& s = segments[p.segment];
        // The start position may sit just past the last triangle of a segment, as the
        // common-prefix scan can leave it there. Moving on does not count against nombre.
        if (p.triangle >= s.triangles) {
            ++p.segment;
            p.triangle = 0;
            continue;
        }
        float tx0 = INFINITY, ty0 = INFINITY, tx1 = -INFINITY, ty1 = -INFINITY;
        for (unsigned k = 0; k < 3; ++k) {
            const ImVec2 q = s.sommets[s.indices[3 * p.triangle + k]].pos;
            tx0 = std::min(tx0, q.x);
            ty0 = std::min(ty0, q.y);
            tx1 = std::max(tx1, q.x);
            ty1 = std::max(ty1, q.y);
        }
        // Le triangle coupé par son rectangle.
        const float x0 = std::max(s.coupe.x, tx0);
        const float y0 = std::max(s.coupe.y, ty0);
        const float x1 = std::min(s.coupe.z, tx1);
        const float y1 = std::min(s.coupe.w, ty1);
        // A triangle entirely outside its clip rectangle gives inverted bounds and must not
        // enlarge the box, as it draws nothing.
        if (x1 >= x0 && y1 >= y0) {
            boite.x = std::min(boite.x, x0);
            boite.y = std::min(boite.y, y0);
            boite.z = std::max(boite.z, x1);
            boite.w = std::max(boite.w, y1);
        }
        ++p.triangle;
        --nombre;
    }
}

std::size_t compter(const std::vector<Segment>& segments) {
    std::size_t n = 0;
    for (const Segment& s : segments) n += s.triangles;
    return n;
}

// Les tampons des segments, gardés d'une image à l'autre (fil de la fenêtre).
std::vector<Segment>& segments_precedents() {
    // Static storage is shared by every ImageRendue, so two comparisons must not run at once. The
    // pointers inside go stale once the call ends, which is why both vectors are cleared before
    // use.
    static std::vector<Segment> v;
    return v;
}
std::vector<Segment>& segments_actuels() {
    static std::vector<Segment> v;
    return v;
}

}  // namespace

// Starts from the whole buffer as the answer and reduces it only if every check allows a
// comparison. The pointers in avant refer to listes_, so the kept lists must not be resized or
// overwritten until the zone is computed.
ZonePixels ImageRendue::comparer_et_garder(const ImDrawData& image) {
    const int largeur = static_cast<int>(std::lround(image.DisplaySize.x * image.FramebufferScale.x));
    const int hauteur = static_cast<int>(std::lround(image.DisplaySize.y * image.FramebufferScale.y));
    const ZonePixels tout{0, 0, std::max(largeur, 0), std::max(hauteur, 0)};

    std::vector<Segment>& avant = segments_precedents();
    std::vector<Segment>& apres = segments_actuels();
    avant.clear();
    apres.clear();
    // Position, size and scale fix how coordinates map to pixels. If one changed, equal vertices
    // no longer mean equal pixels.
    bool comparable = valide_ && image.DisplayPos.x == position_.x && image.DisplayPos.y == position_.y &&
                      image.DisplaySize.x == taille_.x && image.DisplaySize.y == taille_.y &&
                      image.FramebufferScale.x == echelle_.x && image.FramebufferScale.y == echelle_.y;
    // Les listes entières identiques, au début et à la fin, se sautent d'un
    // bloc ; les triangles ne se comparent qu'entre elles.
    int debut_listes = 0, fin_listes = 0;
    if (comparable) {
        const auto identique = [&](int a, int b) {
            const Liste& x = listes_[static_cast<std::size_t>(a)];
            const ImDrawList& y = *image.CmdLists[b];
            return memes_octets(x.commandes, y.CmdBuffer) && memes_octets(x.indices, y.IdxBuffer) &&
                   memes_octets(x.sommets, y.VtxBuffer);
        };
        // Bounding both scans by the smaller count, with debut_listes included in the second,
        // prevents a list from being matched once from the front and again from the back.
        const int n = std::min(nombre_listes_, image.CmdListsCount);
        while (debut_listes < n && identique(debut_listes, debut_listes)) ++debut_listes;
        while (debut_listes + fin_listes < n &&
               identique(nombre_listes_ - 1 - fin_listes, image.CmdListsCount - 1 - fin_listes))
            ++fin_listes;
    }
    for (int i = debut_listes; comparable && i < nombre_listes_ - fin_listes; ++i)
        comparable = ajouter_segments(avant, listes_[static_cast<std::size_t>(i)].commandes,
                                      listes_[static_cast<std::size_t>(i)].indices,
                                      listes_[static_cast<std::size_t>(i)].sommets);
    for (int i = debut_listes; comparable && i < image.CmdListsCount - fin_listes; ++i) {
        const ImDrawList& l = *image.CmdLists[i];
        comparable = ajouter_segments(apres, l.CmdBuffer, l.IdxBuffer, l.VtxBuffer);
    }

    ZonePixels zone = tout;
    if (comparable) {
        const std::size_t na = compter(avant);
        const std::size_t nb = compter(apres);
        // Le début commun.
        Position pa, pb;
        // Counts common leading triangles across segment borders, so the same triangles split
        // differently into commands still match. On exit pa and pb mark the first difference.
        std::size_t debut = 0;
        while (debut < na && debut < nb) {
            while (pa.triangle >= avant[pa.segment].triangles) { ++pa.segment; pa.triangle = 0; }
            while (pb.triangle >= apres[pb.segment].triangles) { ++pb.segment; pb.triangle = 0; }
            if (!memes_triangles(avant[pa.segment], pa.triangle, apres[pb.segment], pb.triangle)) break;
            ++pa.triangle;
            ++pb.triangle;
            ++debut;
        }
        // La fin commune, sans revenir sur le début.
        std::size_t fin = 0;
        if (debut < na || debut < nb) {
            std::size_t sa = avant.size(), sb = apres.size();
            unsigned ta = 0, tb = 0;  // triangles restant à voir dans le segment courant
            // The bound keeps the suffix from overlapping the prefix. With old A A and new A A A,
            // debut is 2 and fin stays 0, leaving one new triangle to box; without the bound, the
            // subtractions below would wrap around.
            while (debut + fin < na && debut + fin < nb) {
                while (ta == 0) { --sa; ta = avant[sa].triangles; }
                while (tb == 0) { --sb; tb = apres[sb].triangles; }
                if (!memes_triangles(avant[sa], ta - 1, apres[sb], tb - 1)) break;
                --ta;
                --tb;
                ++fin;
            }
        }
        if (debut == na && debut == nb) {
            zone = ZonePixels{};
        } else {
            // An inverted box is the neutral start for min and max. Old triangles are included as
            // well as new ones, because the place a shape has left must also be repainted.
            ImVec4 boite(INFINITY, INFINITY, -INFINITY, -INFINITY);
            englober(avant, pa, na - debut - fin, boite);
            englober(apres, pb, nb - debut - fin, boite);
            if (boite.z < boite.x || boite.w < boite.y) {
                zone = ZonePixels{};  // des triangles changés, mais tous hors de leur coupe
            } else {
                // En pixels du tampon, un pixel de marge pour les arrondis.
                const auto px = [&](float v, float origine, float e) { return (v - origine) * e; };
                // For example, at scale 1.5 with origin 0, a box from 10.2 to 20.5 becomes 15.3 to
                // 30.75, then 14 to 32 with the margin, the upper bound being exclusive.
                zone.x0 = std::clamp(static_cast<int>(std::floor(px(boite.x, image.DisplayPos.x, image.FramebufferScale.x))) - 1, 0, tout.x1);
                zone.y0 = std::clamp(static_cast<int>(std::floor(px(boite.y, image.DisplayPos.y, image.FramebufferScale.y))) - 1, 0, tout.y1);
                zone.x1 = std::clamp(static_cast<int>(std::ceil(px(boite.z, image.DisplayPos.x, image.FramebufferScale.x))) + 1, 0, tout.x1);
                zone.y1 = std::clamp(static_cast<int>(std::ceil(px(boite.w, image.DisplayPos.y, image.FramebufferScale.y))) + 1, 0, tout.y1);
                if (zone.vide()) zone = ZonePixels{};
            }
        }
    }

    // Garder l'image, dans les tampons déjà alloués.
    if (listes_.size() < static_cast<std::size_t>(image.CmdListsCount))
        listes_.resize(static_cast<std::size_t>(image.CmdListsCount));
    // Les listes trouvées identiques sont déjà gardées telles quelles.
    const bool memes_places = nombre_listes_ == image.CmdListsCount;
    for (int i = 0; i < image.CmdListsCount; ++i) {
        // Matching trailing lists can be skipped only if the counts are equal. Going from 3 lists
        // to 4, old list 2 may match new list 3, whose slot does not hold it yet.
        if (i < debut_listes || (memes_places && i >= image.CmdListsCount - fin_listes)) continue;
        const ImDrawList& l = *image.CmdLists[i];
        Liste& copie = listes_[static_cast<std::size_t>(i)];
        // Raw copies keep padding bytes too, so memes_octets can recognise an unchanged list next
        // time.
        copie.commandes.resize(l.CmdBuffer.Size);
        if (l.CmdBuffer.Size > 0)
            std::memcpy(copie.commandes.Data, l.CmdBuffer.Data, sizeof(ImDrawCmd) * static_cast<std::size_t>(l.CmdBuffer.Size));
        copie.indices.resize(l.IdxBuffer.Size);
        if (l.IdxBuffer.Size > 0)
            std::memcpy(copie.indices.Data, l.IdxBuffer.Data, sizeof(ImDrawIdx) * static_cast<std::size_t>(l.IdxBuffer.Size));
        copie.sommets.resize(l.VtxBuffer.Size);
        if (l.VtxBuffer.Size > 0)
            std::memcpy(copie.sommets.Data, l.VtxBuffer.Data, sizeof(ImDrawVert) * static_cast<std::size_t>(l.VtxBuffer.Size));
    }
    // listes_ grows but does not shrink, so this count, not its size, tells which entries belong
    // to the kept frame.
    nombre_listes_ = image.CmdListsCount;
    position_ = image.DisplayPos;
    taille_ = image.DisplaySize;
    echelle_ = image.FramebufferScale;
    valide_ = true;
    return zone;
}

void restreindre_a_zone(ImDrawData& image, const ZonePixels& zone) {
    // Clip rectangles are in display coordinates, so the zone is converted back by dividing by the
    // scale; a scale of zero or less is replaced by 1. With origin 100 and scale 1.5, pixel 15
    // becomes 110.
    const float ex = image.FramebufferScale.x > 0.0f ? image.FramebufferScale.x : 1.0f;
    const float ey = image.FramebufferScale.y > 0.0f ? image.FramebufferScale.y : 1.0f;
    const float x0 = image.DisplayPos.x + static_cast<float>(zone.x0) / ex;
    const float y0 = image.DisplayPos.y + static_cast<float>(zone.y0) / ey;
    const float x1 = image.DisplayPos.x + static_cast<float>(zone.x1) / ex;
    const float y1 = image.DisplayPos.y + static_cast<float>(zone.y1) / ey;
    for (int i = 0; i < image.CmdListsCount; ++i) {
        for (ImDrawCmd& c : image.CmdLists[i]->CmdBuffer) {
            c.ClipRect.x = std::max(c.ClipRect.x, x0);
            c.ClipRect.y = std::max(c.ClipRect.y, y0);
            c.ClipRect.z = std::min(c.ClipRect.z, x1);
            c.ClipRect.w = std::min(c.ClipRect.w, y1);
            // Une commande hors de la zone : rectangle vide, le moteur la saute.
            if (c.ClipRect.z < c.ClipRect.x) c.ClipRect.z = c.ClipRect.x;
            if (c.ClipRect.w < c.ClipRect.y) c.ClipRect.w = c.ClipRect.y;
        }
    }
}

void aligner_texte_sur_pixels(ImDrawData& image, ImTextureID atlas, ImVec2 uv_blanc) {
    const float ex = image.FramebufferScale.x > 0.0f ? image.FramebufferScale.x : 1.0f;
    const float ey = image.FramebufferScale.y > 0.0f ? image.FramebufferScale.y : 1.0f;
    // Returns the shift to add, not the new position. At origin 0 and scale 1.5, 7 falls on 10.5,
    // rounds to 11 and gives a shift of about 0.333.
    const auto au_pixel = [](float v, float origine, float e) {
        return origine + std::round((v - origine) * e) / e - v;
    };
    for (int i = 0; i < image.CmdListsCount; ++i) {
        ImDrawList& liste = *image.CmdLists[i];
        for (const ImDrawCmd& c : liste.CmdBuffer) {
            if (c.UserCallback != nullptr || c.GetTexID() != atlas) continue;
            // Les sommets de la commande : ceux que ses indices désignent,
            // écrits à la suite par ImGui.
            unsigned debut = ~0u, fin = 0;
            for (unsigned k = 0; k < c.ElemCount && c.IdxOffset + k < static_cast<unsigned>(liste.IdxBuffer.Size); ++k) {
                const unsigned s = c.VtxOffset + liste.IdxBuffer[static_cast<int>(c.IdxOffset + k)];
                debut = std::min(debut, s);
                fin = std::max(fin, s + 1);
            }
            // If no index was read, debut is still the largest unsigned value and fin is 0. Then s
            // + 4 wraps to 3 and the loop below does not run.
            fin = std::min(fin, static_cast<unsigned>(liste.VtxBuffer.Size));
            for (unsigned s = debut; s + 4 <= fin;) {
                ImDrawVert* v = liste.VtxBuffer.Data + s;
                // Une lettre : haut-gauche, haut-droite, bas-droite, bas-gauche.
                const bool lettre = !(v[0].uv.x == uv_blanc.x && v[0].uv.y == uv_blanc.y) &&
                                    v[0].pos.y == v[1].pos.y && v[1].pos.x == v[2].pos.x &&
                                    v[2].pos.y == v[3].pos.y && v[3].pos.x == v[0].pos.x &&
                                    v[0].uv.y == v[1].uv.y && v[1].uv.x == v[2].uv.x && v[2].uv.y == v[3].uv.y &&
                                    v[3].uv.x == v[0].uv.x && v[0].pos.x < v[1].pos.x && v[0].pos.y < v[3].pos.y;
                // Other shapes have varying vertex counts, so the search advances one vertex at a
                // time until four in a row form a glyph rectangle.
                if (!lettre) {
                    ++s;
                    continue;
                }
                // One shift, taken from the top-left corner, applies to all four vertices. The
                // glyph keeps its size, and its texture coordinates stay valid.
                const float dx = au_pixel(v[0].pos.x, image.DisplayPos.x, ex);
                const float dy = au_pixel(v[0].pos.y, image.DisplayPos.y, ey);
                for (int k = 0; k < 4; ++k) {
                    v[k].pos.x += dx;
                    v[k].pos.y += dy;
                }
                s += 4;
            }
        }
    }
}

}  // namespace sirvane
