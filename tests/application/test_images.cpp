// Décodage des images (PNG, JPEG), images embarquées et icône de la fenêtre.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plateforme/dossier_temporaire.hpp"
#include "plateforme/images.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace sirvane {
namespace {

// Une image PNG de 2 × 1 en RVB 8 bits : un pixel rouge, un pixel bleu.
const std::vector<std::uint8_t> png_2x1 = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7B, 0x40, 0xE8,
    0xDD, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0x00, 0x04,
    0xFF, 0x01, 0x07, 0x00, 0x01, 0xFF, 0xE2, 0x23, 0x9E, 0x59, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
    0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};
// The PNG signature takes 8 bytes and the IHDR chunk 25 (length 4, type 4, data 13, checksum 4).
// The length and type of IDAT add 8, so its data starts at 8 + 25 + 8 = 41.
constexpr std::size_t debut_zlib = 41;  // premier octet des données de IDAT

using essais::DossierTemporaire;

TEST(Images, UnPngRvbDevientDesPixelsRvbaOpaques) {
    auto image = decoder_image(png_2x1);
    ASSERT_TRUE(image.ok()) << image.erreur();
    EXPECT_EQ(image->largeur, 2u);
    EXPECT_EQ(image->hauteur, 1u);
    // Two pixels of four bytes, left to right. The source has three channels, so each 255 in
    // fourth place is an alpha added by the decoder.
    const std::vector<std::uint8_t> attendus = {255, 0, 0, 255, 0, 0, 255, 255};
    EXPECT_EQ(image->pixels, attendus);
}

TEST(Images, LesOctetsQuiNeSontPasUneImageSontRefusesAvecUnTexteFrancais) {
    // 40 bytes stop one short of debut_zlib: the header and its dimensions are whole, but not a
    // single byte of pixel data follows.
    std::vector<std::uint8_t> tronque(png_2x1.begin(), png_2x1.begin() + 40);
    std::vector<std::uint8_t> abime = png_2x1;
    // The signature and dimensions stay intact, so the refusal has to come from the decompression
    // and not from the header.
    abime[debut_zlib] = 0x00;  // en-tête zlib abîmé
    const std::vector<std::uint8_t> texte = {'b', 'o', 'n', 'j', 'o', 'u', 'r'};
    // Un en-tête qui annonce 17000 × 17000 pixels (1,1 Go en RVBA) : refusé
    // avant tout décodage.
    std::vector<std::uint8_t> immense = png_2x1;
    // Width sits at offset 16 and height at offset 20, each on four bytes with the high byte
    // first: 0x4268 = 66 × 256 + 104 = 17000. The header checksum is left as it was, and the size
    // message is still the one expected.
    immense[16] = 0x00, immense[17] = 0x00, immense[18] = 0x42, immense[19] = 0x68;
    immense[20] = 0x00, immense[21] = 0x00, immense[22] = 0x42, immense[23] = 0x68;
    struct Cas {
        const char* nom;
        std::vector<std::uint8_t> octets;
        const char* dans_le_message;
    };
    const Cas cas[] = {
        {"vide", {}, "image"},
        {"tronqué", tronque, "image"},
        {"abîmé", abime, "image"},
        {"texte", texte, "image"},
        {"immense", immense, "image de taille non prise en charge (17000 × 17000)"},
    };
    for (const Cas& c : cas) {
        auto image = decoder_image(c.octets);
        // Stops the test at the first accepted input, because the next line reads an error that
        // exists only after a failure.
        ASSERT_FALSE(image.ok()) << c.nom;
        EXPECT_NE(image.erreur().find(c.dans_le_message), std::string::npos) << c.nom << " : " << image.erreur();
    }
}

TEST(Images, UnFichierPngOuJpegSeLitDepuisLeDisque) {
    DossierTemporaire dossier;
    auto png = lire_image(dossier.ecrire("petit.png", png_2x1));
    ASSERT_TRUE(png.ok()) << png.erreur();
    EXPECT_EQ(png->largeur, 2u);

    // Un JPEG de 64 × 64 écrit par stb_image_write : un dégradé.
    std::vector<std::uint8_t> rvb(64 * 64 * 3);
    // The values run from 0 to 250 and fit in a byte. A row is 192 bytes, not a multiple of 251,
    // so the second row starts at 192 and the third at 133 instead of repeating the first.
    for (std::size_t i = 0; i < rvb.size(); ++i) rvb[i] = static_cast<std::uint8_t>(i % 251);
    std::vector<std::uint8_t> octets_jpeg;
    // STBI_WRITE_NO_STDIO removes the functions that write to a file, hence the callback. The
    // library may call it several times with successive pieces, so each piece is appended to the
    // vector.
    stbi_write_jpg_to_func(
        [](void* contexte, void* donnees, int taille) {
            auto* v = static_cast<std::vector<std::uint8_t>*>(contexte);
            v->insert(v->end(), static_cast<std::uint8_t*>(donnees), static_cast<std::uint8_t*>(donnees) + taille);
        },
        &octets_jpeg, 64, 64, 3, rvb.data(), 90);
    const auto jpeg = dossier.ecrire("degrade.jpg", octets_jpeg);
    auto image = lire_image(jpeg);
    ASSERT_TRUE(image.ok()) << image.erreur();
    EXPECT_EQ(image->largeur, 64u);
    EXPECT_EQ(image->hauteur, 64u);
    // JPEG is lossy, so sizes are compared and not pixel values. Three channels went in and four
    // come out.
    EXPECT_EQ(image->pixels.size(), 64u * 64u * 4u);
}

TEST(Images, UnFichierAbsentEstUneErreur) {
    DossierTemporaire dossier;
    EXPECT_FALSE(lire_image(dossier.chemin() / "absent.png").ok());
    EXPECT_FALSE(lire_image(dossier.chemin()).ok());  // un dossier
}

TEST(Images, LIconeEmbarqueeFait64Sur64) {
    const ImageRvba icone = icone_fenetre();
    EXPECT_EQ(icone.largeur, 64u);
    EXPECT_EQ(icone.hauteur, 64u);
    // Must hold before the loop, which reads up to index i + 3 without another bounds check.
    ASSERT_EQ(icone.pixels.size(), 64u * 64u * 4u);
    // Image opaque et pas uniforme.
    bool opaque = true, varie = false;
    for (std::size_t i = 0; i < icone.pixels.size(); i += 4) {
        opaque = opaque && icone.pixels[i + 3] == 255;
        // Compares the red channel alone with that of the first pixel: one difference proves two
        // distinct pixels, but an icon varying only in green or blue would fail here.
        varie = varie || icone.pixels[i] != icone.pixels[0];
    }
    EXPECT_TRUE(opaque);
    EXPECT_TRUE(varie);
}

TEST(Images, UneIconeIndecodableDevientUneImageTransparenteDe32Sur32) {
    // 20 bytes end inside IHDR, right after the width.
    std::vector<std::uint8_t> abimee(png_2x1.begin(), png_2x1.begin() + 20);
    for (const auto& octets : {std::vector<std::uint8_t>{}, abimee}) {
        const ImageRvba icone = icone_depuis_png(octets);
        EXPECT_EQ(icone.largeur, 32u);
        EXPECT_EQ(icone.hauteur, 32u);
        // The alpha bytes are zero like the rest, which makes the replacement image fully
        // transparent.
        EXPECT_EQ(icone.pixels, std::vector<std::uint8_t>(32 * 32 * 4, 0));
    }
}

TEST(Images, LesImagesIntegreesSeTrouventParLeurNomExact) {
    // Near misses: other case, a folder prefix, no extension, an empty name. None may be matched
    // loosely.
    for (const char* nom : {"", "icone.png", "M221.png", "images/m221.png", "m221"})
        EXPECT_FALSE(images_integrees(nom).has_value()) << nom;
    for (const char* nom : {"m221.png", "ondel_grafcet.png"}) {
        auto octets = images_integrees(nom);
        ASSERT_TRUE(octets.has_value()) << nom;
        auto image = decoder_image(*octets);
        ASSERT_TRUE(image.ok()) << nom << " : " << image.erreur();
        EXPECT_GT(image->largeur, image->hauteur) << nom;  // des images en largeur
        EXPECT_GE(image->hauteur, 400u) << nom;
    }
}

}  // namespace
}  // namespace sirvane
