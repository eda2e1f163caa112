// Fait un fichier .ico (icône Windows) d'une image PNG : le format .ico
// accepte l'image PNG telle quelle (Windows Vista et suivants).
//
// Usage : faire-ico <image.png> <icone.ico>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

void ecrire_16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}

void ecrire_32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t lire_32_gros_boutiste(const std::string& s, std::size_t i) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(s[i + k]);
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage : %s <image.png> <icone.ico>\n", argv[0]);
        return 2;
    }
    std::ifstream entree(argv[1], std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(entree), std::istreambuf_iterator<char>()};
    // Signature PNG (8 octets), puis le bloc IHDR : largeur et hauteur.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0) {
        std::fprintf(stderr, "%s n'est pas une image PNG\n", argv[1]);
        return 1;
    }
    const std::uint32_t largeur = lire_32_gros_boutiste(png, 16);
    const std::uint32_t hauteur = lire_32_gros_boutiste(png, 20);
    if (largeur == 0 || hauteur == 0 || largeur > 256 || hauteur > 256) {
        std::fprintf(stderr, "%s : une icône fait au plus 256 × 256\n", argv[1]);
        return 1;
    }
    std::string ico;
    ecrire_16(ico, 0);  // réservé
    ecrire_16(ico, 1);  // type : icône
    ecrire_16(ico, 1);  // une image
    ico.push_back(static_cast<char>(largeur == 256 ? 0 : largeur));
    ico.push_back(static_cast<char>(hauteur == 256 ? 0 : hauteur));
    ico.push_back(0);  // pas de palette
    ico.push_back(0);  // réservé
    ecrire_16(ico, 1);   // plans
    ecrire_16(ico, 32);  // bits par point
    ecrire_32(ico, static_cast<std::uint32_t>(png.size()));
    ecrire_32(ico, 6 + 16);  // l'image suit l'en-tête
    ico += png;
    std::ofstream sortie(argv[2], std::ios::binary | std::ios::trunc);
    sortie.write(ico.data(), static_cast<std::streamsize>(ico.size()));
    return sortie ? 0 : 1;
}
