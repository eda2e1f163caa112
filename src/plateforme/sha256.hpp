// Empreinte SHA-256 (FIPS 180-4) : OpenSSL (libcrypto) sous Linux, CNG sous
// Windows.
#pragma once

#include <string>
#include <string_view>

namespace sirvane {

// L'empreinte des octets donnés, en 64 chiffres hexadécimaux minuscules
// (deux par octet, le chiffre de poids fort d'abord). Lève
// std::runtime_error si la bibliothèque du système échoue (elle n'échoue
// que faute de mémoire) : une empreinte vide ne doit jamais pouvoir servir.
std::string sha256_hex(std::string_view octets);

}  // namespace sirvane
