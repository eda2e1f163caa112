// Images : décodage PNG et JPEG (stb_image) en pixels RVBA 8 bits, images
// embarquées dans le programme et icône de la fenêtre. Les textures sont
// créées par la fenêtre (fenetre.hpp) : ce module ne dépend d'aucun moteur
// de rendu.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "modele/resultat.hpp"

namespace sirvane {

// Une image décodée : largeur × hauteur pixels RVBA, ligne par ligne.
struct ImageRvba {
    std::uint32_t largeur = 0;
    std::uint32_t hauteur = 0;
    std::vector<std::uint8_t> pixels;  // largeur × hauteur × 4 octets

    bool operator==(const ImageRvba&) const = default;
};

using OctetsImage = std::span<const std::uint8_t>;

// Décode une image PNG ou JPEG tenue en mémoire, convertie en RVBA.
// L'erreur est un texte français.
Resultat<ImageRvba> decoder_image(OctetsImage octets);

// Lit un fichier entier puis le décode.
Resultat<ImageRvba> lire_image(const std::filesystem::path& chemin);

// Les images intégrées : les octets (PNG) d'une image embarquée, cherchée par son nom de fichier
// (« m221.png », « ondel_grafcet.png ») ; absent pour un autre nom.
std::optional<OctetsImage> images_integrees(std::string_view nom);

// L'icône de la fenêtre décodée depuis `octets_png` ; une image vide de
// 32 × 32 pixels (tout à zéro : noir transparent) quand ils ne se décodent pas.
ImageRvba icone_depuis_png(OctetsImage octets_png);

// L'icône embarquée de la fenêtre (64 × 64), ou l'image vide de 32 × 32.
ImageRvba icone_fenetre();

}  // namespace sirvane
