// Aide interne aux deux mises en œuvre de SHA-256.
#pragma once

#include <cstddef>
#include <string>

namespace sirvane {

namespace sha256_interne {
std::string hex_minuscule(const unsigned char* octets, std::size_t n);

}  // namespace sha256_interne
}  // namespace sirvane
