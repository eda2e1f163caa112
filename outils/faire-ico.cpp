// Fait un fichier .ico (icône Windows) d'une image PNG ou JPEG.
//
// Chaque taille de l'icône est une image 32 bits (bleu, vert, rouge, alpha)
// avec son masque, la forme que toutes les versions de Windows (et Wine)
// lisent : une image PNG rangée telle quelle dans l'icône doit, elle, avoir
// un canal alpha, ce qu'une image RVB n'a pas (Wine la dessine alors dans de
// fausses couleurs). Une image sans alpha devient entièrement opaque.
//
// Tailles : celles de la liste ci-dessous qui ne dépassent pas l'image, plus
// l'image elle-même ; les plus petites sont réduites par moyenne des points
// (pondérée par leur alpha).
//
// Usage : faire-ico <image> <icone.ico>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

namespace {

struct Image {
    int largeur = 0;
    int hauteur = 0;
    std::vector<std::uint8_t> rvba;  // ligne par ligne, du haut vers le bas
};

void ecrire_16(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void ecrire_32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Réduction par moyenne de la zone couverte par chaque point d'arrivée ; les
// couleurs sont pondérées par l'alpha pour qu'un point transparent ne
// déteigne pas sur ses voisins.
Image reduire(const Image& source, int cote) {
    Image r{cote, cote, std::vector<std::uint8_t>(static_cast<std::size_t>(cote) * cote * 4)};
    for (int y = 0; y < cote; ++y) {
        const int y0 = y * source.hauteur / cote;
        const int y1 = std::max(y0 + 1, (y + 1) * source.hauteur / cote);
        for (int x = 0; x < cote; ++x) {
            const int x0 = x * source.largeur / cote;
            const int x1 = std::max(x0 + 1, (x + 1) * source.largeur / cote);
            double somme[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                for (int sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* p = &source.rvba[(static_cast<std::size_t>(sy) * source.largeur + sx) * 4];
                    for (int c = 0; c < 3; ++c) somme[c] += p[c] * p[3];
                    somme[3] += p[3];
                }
            }
            const double n = static_cast<double>((y1 - y0) * (x1 - x0));
            std::uint8_t* d = &r.rvba[(static_cast<std::size_t>(y) * cote + x) * 4];
            for (int c = 0; c < 3; ++c) {
                d[c] = somme[3] > 0 ? static_cast<std::uint8_t>(somme[c] / somme[3] + 0.5) : 0;
            }
            d[3] = static_cast<std::uint8_t>(somme[3] / n + 0.5);
        }
    }
    return r;
}

// Une image de l'icône : en-tête BITMAPINFOHEADER (hauteur doublée : image
// puis masque), points BVRA de bas en haut, puis masque d'un bit par point
// (1 : transparent), lignes complétées à 32 bits.
std::string image_icone(const Image& image) {
    const auto largeur = static_cast<std::uint32_t>(image.largeur);
    const auto hauteur = static_cast<std::uint32_t>(image.hauteur);
    const std::uint32_t ligne_masque = (largeur + 31) / 32 * 4;
    std::string s;
    ecrire_32(s, 40);
    ecrire_32(s, largeur);
    ecrire_32(s, hauteur * 2);
    ecrire_16(s, 1);   // plans
    ecrire_16(s, 32);  // bits par point
    ecrire_32(s, 0);   // sans compression
    ecrire_32(s, largeur * hauteur * 4 + ligne_masque * hauteur);
    for (int i = 0; i < 4; ++i) ecrire_32(s, 0);  // résolution, palette
    for (std::uint32_t y = hauteur; y-- > 0;) {
        for (std::uint32_t x = 0; x < largeur; ++x) {
            const std::uint8_t* p = &image.rvba[(y * largeur + x) * 4];
            s.push_back(static_cast<char>(p[2]));
            s.push_back(static_cast<char>(p[1]));
            s.push_back(static_cast<char>(p[0]));
            s.push_back(static_cast<char>(p[3]));
        }
    }
    for (std::uint32_t y = hauteur; y-- > 0;) {
        std::string ligne(ligne_masque, '\0');
        for (std::uint32_t x = 0; x < largeur; ++x) {
            if (image.rvba[(y * largeur + x) * 4 + 3] < 128) {
                ligne[x / 8] = static_cast<char>(ligne[x / 8] | (0x80 >> (x % 8)));
            }
        }
        s += ligne;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage : %s <image> <icone.ico>\n", argv[0]);
        return 2;
    }
    Image image;
    int composantes = 0;
    stbi_uc* points = stbi_load(argv[1], &image.largeur, &image.hauteur, &composantes, 4);
    if (points == nullptr) {
        std::fprintf(stderr, "%s : image illisible (%s)\n", argv[1], stbi_failure_reason());
        return 1;
    }
    image.rvba.assign(points, points + static_cast<std::size_t>(image.largeur) * image.hauteur * 4);
    stbi_image_free(points);
    if (image.largeur != image.hauteur || image.largeur > 256) {
        std::fprintf(stderr, "%s : une icône est carrée et fait au plus 256 × 256 (image de %d × %d)\n", argv[1],
                     image.largeur, image.hauteur);
        return 1;
    }

    // Les tailles que montre l'Explorateur à 100 % (16, 32, 48), puis l'image.
    std::vector<Image> images;
    for (const int cote : {16, 32, 48}) {
        if (cote < image.largeur) images.push_back(reduire(image, cote));
    }
    images.push_back(image);

    std::string entete;
    std::string donnees;
    ecrire_16(entete, 0);  // réservé
    ecrire_16(entete, 1);  // type : icône
    ecrire_16(entete, static_cast<std::uint32_t>(images.size()));
    const auto debut = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const Image& i : images) {
        const std::string bloc = image_icone(i);
        entete.push_back(static_cast<char>(i.largeur == 256 ? 0 : i.largeur));
        entete.push_back(static_cast<char>(i.hauteur == 256 ? 0 : i.hauteur));
        entete.push_back(0);  // pas de palette
        entete.push_back(0);  // réservé
        ecrire_16(entete, 1);   // plans
        ecrire_16(entete, 32);  // bits par point
        ecrire_32(entete, static_cast<std::uint32_t>(bloc.size()));
        ecrire_32(entete, debut + static_cast<std::uint32_t>(donnees.size()));
        donnees += bloc;
    }
    std::ofstream sortie(argv[2], std::ios::binary | std::ios::trunc);
    sortie.write(entete.data(), static_cast<std::streamsize>(entete.size()));
    sortie.write(donnees.data(), static_cast<std::streamsize>(donnees.size()));
    return sortie ? 0 : 1;
}
