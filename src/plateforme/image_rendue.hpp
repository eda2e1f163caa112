// Ce qui a changé d'une image à l'autre, à partir des données de dessin
// d'ImGui : la boucle de la fenêtre ne rend ni n'affiche une image identique
// à la précédente, et ne redessine que la zone qui a changé.
//
// La comparaison est exacte (aucune empreinte qui pourrait se confondre) : une
// image est la suite de ses triangles, chacun avec ses trois sommets
// (position, coordonnées de texture, couleur), sa texture et son rectangle de
// coupe. Le début et la fin communs aux deux suites ne changent aucun pixel ;
// seuls les triangles du milieu, anciens et nouveaux, couvrent des pixels qui
// peuvent différer. La zone modifiée est le rectangle qui les englobe.
#pragma once

#include <cstdint>
#include <vector>

#include <imgui.h>

namespace sirvane {

// Un rectangle en pixels du tampon d'image, origine en haut à gauche,
// bornes min incluses et max exclues.
struct ZonePixels {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool vide() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const ZonePixels&) const = default;
};

// La copie des données de dessin de la dernière image rendue. Ses tampons
// sont réutilisés d'une image à l'autre : pas d'allocation en régime établi.
class ImageRendue {
public:
    // Compare `image` à la dernière image gardée et retourne la zone où des
    // pixels peuvent différer (vide : rien à rendre), bornée par le tampon
    // d'image ; puis garde `image` comme dernière image. Sans image gardée,
    // ou quand la taille, l'échelle ou une fonction de rappel de dessin
    // empêchent la comparaison, la zone est le tampon entier.
    ZonePixels comparer_et_garder(const ImDrawData& image);

    // Oublie l'image gardée : la prochaine est rendue en entier (contenu
    // d'une texture changé, fenêtre à repeindre...).
    void oublier() { valide_ = false; }

private:
    struct Liste {
        ImVector<ImDrawCmd> commandes;
        ImVector<ImDrawIdx> indices;
        ImVector<ImDrawVert> sommets;
    };
    std::vector<Liste> listes_;
    int nombre_listes_ = 0;
    ImVec2 position_{0, 0};
    ImVec2 taille_{0, 0};
    ImVec2 echelle_{1, 1};
    bool valide_ = false;
};

// Restreint chaque commande de `image` à `zone` (pixels du tampon) : son
// rectangle de coupe devient l'intersection des deux ; une commande hors de
// la zone n'est plus dessinée.
void restreindre_a_zone(ImDrawData& image, const ZonePixels& zone);

// Aligne chaque lettre sur les pixels du tampon. L'interface place le texte
// en points : à l'échelle 1,5, un texte à une position impaire tombe à un
// demi-pixel et la lettre, lue dans l'atlas avec filtrage linéaire, sort
// floue. Chaque quadrilatère de lettre (quatre sommets d'un rectangle pris
// dans `atlas` hors de son pixel blanc `uv_blanc`) est déplacé, d'un bloc, au
// pixel le plus proche ; le reste du dessin n'est pas touché.
void aligner_texte_sur_pixels(ImDrawData& image, ImTextureID atlas, ImVec2 uv_blanc);

}  // namespace sirvane
