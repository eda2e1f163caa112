// Décodage des images avec stb_image : la seule unité qui en contient
// l'implémentation.
#include "plateforme/images.hpp"

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include <fmt/format.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace sirvane {

namespace embarque {
#if defined(SIRVANE_IMAGE_ICONE)
// The array is declared without a bound, so sizeof cannot give its length here: the separate size
// constant has to travel with it.
extern const unsigned char image_icone[];
extern const std::size_t image_icone_taille;
#endif
#if defined(SIRVANE_IMAGE_M221)
extern const unsigned char image_m221[];
extern const std::size_t image_m221_taille;
#endif
#if defined(SIRVANE_IMAGE_ONDEL_GRAFCET)
extern const unsigned char image_ondel_grafcet[];
extern const std::size_t image_ondel_grafcet_taille;
#endif
}  // namespace embarque

namespace {

// Au-delà, une image est refusée (un synoptique n'a pas besoin de plus, et
// la taille en octets ne risque pas de déborder).
constexpr int cote_maximal = 16384;

}  // namespace

// Works in two passes: the header alone gives the dimensions, and the pixels are decoded only once
// these are accepted, so an oversized image is refused before its pixel buffer is allocated.
Resultat<ImageRvba> decoder_image(OctetsImage octets) {
    if (octets.empty()) return erreur("image vide");
    // stb_image takes the length as an int; a larger size would not survive the cast below.
    if (octets.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return erreur("image trop grande");
    const auto* debut = reinterpret_cast<const stbi_uc*>(octets.data());
    const int taille = static_cast<int>(octets.size());
    int largeur = 0, hauteur = 0, composantes = 0;
    if (!stbi_info_from_memory(debut, taille, &largeur, &hauteur, &composantes))
        return erreur(fmt::format("image illisible ({})", stbi_failure_reason()));
    // At the limit, 16384 × 16384 × 4 makes 1,073,741,824 bytes, which still fits in a 32-bit int.
    if (largeur <= 0 || hauteur <= 0 || largeur > cote_maximal || hauteur > cote_maximal)
        return erreur(fmt::format("image de taille non prise en charge ({} × {})", largeur, hauteur));
    // The final 4 forces RGBA output whatever the file holds. `composantes` still receives the
    // file's own channel count, so the size below multiplies by 4 and not by it.
    stbi_uc* pixels = stbi_load_from_memory(debut, taille, &largeur, &hauteur, &composantes, 4);
    if (pixels == nullptr) return erreur(fmt::format("image illisible ({})", stbi_failure_reason()));
    ImageRvba image;
    image.largeur = static_cast<std::uint32_t>(largeur);
    image.hauteur = static_cast<std::uint32_t>(hauteur);
    // Starting from a size_t keeps the whole product in that type. A 64 × 64 image gives 16384
    // bytes.
    const std::size_t n = std::size_t{image.largeur} * image.hauteur * 4;
    // The pixels are copied into the vector because stb_image's buffer must be released with
    // stbi_image_free.
    image.pixels.assign(pixels, pixels + n);
    stbi_image_free(pixels);
    return image;
}

Resultat<ImageRvba> lire_image(const std::filesystem::path& chemin) {
    // Un dossier s'ouvre comme un fichier sous Linux, et sa lecture lève
    // une exception : seul un fichier ordinaire est lu.
    std::error_code e;
    // With the error_code overload nothing is thrown: a missing file or a failed status query also
    // gives false, hence this same message.
    if (!std::filesystem::is_regular_file(chemin, e)) return erreur("fichier introuvable");
    const auto taille = std::filesystem::file_size(chemin, e);
    if (e) return erreur("fichier illisible");
    // Checked before reading, so that an oversized file is not loaded just to be refused by
    // decoder_image.
    if (taille > static_cast<std::uintmax_t>(std::numeric_limits<int>::max())) return erreur("image trop grande");
    std::vector<char> contenu;
    try {
        std::ifstream entree(chemin, std::ios::binary);
        if (!entree) return erreur("fichier illisible");
        // The streambuf iterators take raw bytes; formatted extraction would skip those that look
        // like white space.
        contenu.assign(std::istreambuf_iterator<char>(entree), std::istreambuf_iterator<char>());
        if (entree.bad()) return erreur("fichier illisible");
    } catch (const std::exception&) {
        return erreur("fichier illisible");
    }
    // The span only borrows `contenu`, which is enough since the decoded pixels are a separate
    // copy. An empty file ends here as "image vide".
    return decoder_image(OctetsImage(reinterpret_cast<const std::uint8_t*>(contenu.data()), contenu.size()));
}

// The span returned points straight at the embedded array, which lasts as long as the program:
// nothing to free. A name whose image was not built in gives nullopt, like an unknown one.
std::optional<OctetsImage> images_integrees(std::string_view nom) {
#if defined(SIRVANE_IMAGE_M221)
    if (nom == "m221.png") return OctetsImage(embarque::image_m221, embarque::image_m221_taille);
#endif
#if defined(SIRVANE_IMAGE_ONDEL_GRAFCET)
    if (nom == "ondel_grafcet.png")
        return OctetsImage(embarque::image_ondel_grafcet, embarque::image_ondel_grafcet_taille);
#endif
    (void)nom;
    return std::nullopt;
}

ImageRvba icone_depuis_png(OctetsImage octets_png) {
    auto image = decoder_image(octets_png);
    // On failure the error text is dropped: the caller always gets a usable icon.
    if (image.ok()) return std::move(image).valeur();
    ImageRvba vide;
    vide.largeur = 32;
    vide.hauteur = 32;
    // 4096 zero bytes, which keeps the rule of width × height × 4.
    vide.pixels.assign(32 * 32 * 4, 0);
    return vide;
}

ImageRvba icone_fenetre() {
#if defined(SIRVANE_IMAGE_ICONE)
    return icone_depuis_png(OctetsImage(embarque::image_icone, embarque::image_icone_taille));
#else
    // An empty span fails the first check of decoder_image, which leads to the blank icon.
    return icone_depuis_png({});
#endif
}

}  // namespace sirvane
