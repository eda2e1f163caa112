// SHA-256 par l'interface EVP de libcrypto.
#ifndef _WIN32

#include <openssl/evp.h>

#include <stdexcept>

#include "plateforme/sha256.hpp"
#include "plateforme/sha256_interne.hpp"

namespace sirvane {

std::string sha256_hex(std::string_view octets) {
    // Sized for the largest digest EVP can produce; `longueur` then tells how much was really
    // written.
    unsigned char empreinte[EVP_MAX_MD_SIZE];
    unsigned int longueur = 0;
    if (EVP_Digest(octets.data(), octets.size(), empreinte, &longueur, EVP_sha256(), nullptr) != 1 ||
        longueur != 32) {
        // Failure is thrown, not returned as a Resultat, so callers never receive a partial
        // digest.
        throw std::runtime_error("Calcul SHA-256 impossible");
    }
    return sha256_interne::hex_minuscule(empreinte, longueur);
}

}  // namespace sirvane

#endif  // _WIN32
