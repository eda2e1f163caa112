#include "plateforme/polices.hpp"

#include <cmath>
#include <cstddef>
#include <utility>

#include <imgui.h>

namespace sirvane {

namespace embarque {
extern const unsigned char police_dejavu_sans[];
extern const std::size_t police_dejavu_sans_taille;
extern const unsigned char police_dejavu_sans_mono[];
extern const std::size_t police_dejavu_sans_mono_taille;
extern const unsigned char police_symbola[];
extern const std::size_t police_symbola_taille;
extern const unsigned char police_noto_symboles2[];
extern const std::size_t police_noto_symboles2_taille;
}  // namespace embarque

namespace {

// Le texte : latin étendu, grec (unités), ponctuation, flèches, opérateurs,
// formes et symboles que DejaVu dessine déjà bien.
constexpr ImWchar plages_dejavu[] = {
    0x0020, 0x024F, 0x0370, 0x03FF, 0x2000, 0x206F, 0x20A0, 0x20CF, 0x2100, 0x214F,
    0x2190, 0x23FF, 0x2460, 0x27BF, 0x2900, 0x29FF, 0xFFFD, 0xFFFD, 0,
};

// Symbola complète ce qui manque : symboles, pictogrammes et émojis. Les
// sélecteurs de variante U+FE00–U+FE0F doivent y être (avec une avance
// minimale nulle) : sans eux, « ⚠️ » montrerait un carré ou un blanc.
constexpr ImWchar plages_symbola_[] = {
    0x2000, 0x2BFF, 0xFE00, 0xFE0F, 0x1F300, 0x1F6FF, 0x1F900, 0x1F9FF, 0,
};

// Noto Sans Symbols 2 : les grands ronds et carrés de couleur (U+1F7E0–U+1F7EB)
// que Symbola n'a pas.
constexpr ImWchar plages_noto_[] = {
    0x1F780, 0x1F7FF, 0,
};

constexpr float agrandissement_symboles = 1.2f;
constexpr float abaissement_symboles = 0.08f;

ImFontConfig configuration(const unsigned char* octets, std::size_t taille, float pixels, bool fusion) {
    ImFontConfig c;
    // Les octets sont ceux du programme : l'atlas ne les libère pas.
    c.FontData = const_cast<unsigned char*>(octets);
    c.FontDataSize = static_cast<int>(taille);
    c.FontDataOwnedByAtlas = false;
    c.SizePixels = pixels;
    c.MergeMode = fusion;
    c.GlyphMinAdvanceX = 0.0f;
    c.PixelSnapH = true;
    c.OversampleH = 1;
    c.OversampleV = 1;
    return c;
}

// Une police de texte (proportionnelle ou à chasse fixe) et ses deux
// compléments de symboles.
ImFont* ajouter(ImFontAtlas& atlas, const unsigned char* octets, std::size_t taille, float pixels) {
    // Le texte se pixellise à un nombre entier de pixels (16,5 serait pris pour 16).
    pixels = std::round(pixels);
    ImFontConfig texte = configuration(octets, taille, pixels, false);
    texte.GlyphRanges = plages_dejavu;
    ImFont* police = atlas.AddFont(&texte);
    if (police == nullptr) return nullptr;
    // Les pictogrammes de Symbola et de Noto sont petits à côté des lettres de
    // DejaVu : un cinquième de plus, un peu abaissés pour rester sur la ligne.
    ImFontConfig symbola = configuration(embarque::police_symbola, embarque::police_symbola_taille,
                                         pixels * agrandissement_symboles, true);
    symbola.GlyphOffset.y = pixels * abaissement_symboles;
    symbola.GlyphRanges = plages_symbola_;
    ImFontConfig noto = configuration(embarque::police_noto_symboles2, embarque::police_noto_symboles2_taille,
                                      pixels * agrandissement_symboles, true);
    noto.GlyphOffset.y = pixels * abaissement_symboles;
    noto.GlyphRanges = plages_noto_;
    if (atlas.AddFont(&symbola) == nullptr || atlas.AddFont(&noto) == nullptr) return nullptr;
    return police;
}

}  // namespace

std::span<const unsigned int> plages_texte() { return plages_dejavu; }
std::span<const unsigned int> plages_symbola() { return plages_symbola_; }
std::span<const unsigned int> plages_symboles2() { return plages_noto_; }

ImFont* Polices::proportionnelle(float taille) const {
    ImFont* choix = normale;
    float ecart = 1e9f;
    for (ImFont* p : {petite, normale, moyenne, titre}) {
        if (p == nullptr) continue;
        const float e = std::fabs(p->FontSize * p->Scale - taille);
        if (e < ecart) {
            ecart = e;
            choix = p;
        }
    }
    return choix;
}

Resultat<Polices> charger_polices(ImFontAtlas& atlas, float echelle) {
    if (!(echelle > 0.0f) || !std::isfinite(echelle)) echelle = 1.0f;
    atlas.Clear();
    Polices p;
    p.normale = ajouter(atlas, embarque::police_dejavu_sans, embarque::police_dejavu_sans_taille,
                        taille_police_normale * echelle);
    p.petite = ajouter(atlas, embarque::police_dejavu_sans, embarque::police_dejavu_sans_taille,
                       taille_police_petite * echelle);
    p.moyenne = ajouter(atlas, embarque::police_dejavu_sans, embarque::police_dejavu_sans_taille,
                        taille_police_moyenne * echelle);
    p.titre = ajouter(atlas, embarque::police_dejavu_sans, embarque::police_dejavu_sans_taille,
                      taille_police_titre * echelle);
    p.mono = ajouter(atlas, embarque::police_dejavu_sans_mono, embarque::police_dejavu_sans_mono_taille,
                     taille_police_mono * echelle);
    if (!p.normale || !p.petite || !p.moyenne || !p.titre || !p.mono)
        return erreur("Impossible de charger les polices de l'interface.");
    if (!atlas.Build()) return erreur("Impossible de construire l'atlas des polices.");
    // Après la construction, qui refait les polices : chacune ramenée à sa
    // taille en points (la pixellisation se fait à un nombre entier de pixels).
    const std::pair<ImFont*, float> tailles[] = {{p.normale, taille_police_normale}, {p.petite, taille_police_petite},
                                                 {p.moyenne, taille_police_moyenne}, {p.titre, taille_police_titre},
                                                 {p.mono, taille_police_mono}};
    for (const auto& [f, points] : tailles) f->Scale = f->FontSize > 0.0f ? points / f->FontSize : 1.0f;
    if (ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().Fonts == &atlas)
        ImGui::GetIO().FontDefault = p.normale;
    return p;
}

}  // namespace sirvane
