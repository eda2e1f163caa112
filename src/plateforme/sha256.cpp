// Mise en texte de l'empreinte, commune aux systèmes.
#include "plateforme/sha256.hpp"

#include "plateforme/sha256_interne.hpp"

namespace sirvane {

namespace sha256_interne {
std::string hex_minuscule(const unsigned char* octets, std::size_t n) {
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string texte;
    texte.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        texte.push_back(chiffres[octets[i] >> 4]);
        texte.push_back(chiffres[octets[i] & 0x0F]);
    }
    return texte;
}

}  // namespace sha256_interne
}  // namespace sirvane
