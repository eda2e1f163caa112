// SHA-256 par CNG (BCrypt), la cryptographie du système.
#ifdef _WIN32

#include "plateforme/windows/windows_allege.hpp"
#include <bcrypt.h>

#include <stdexcept>

#include "plateforme/sha256.hpp"
#include "plateforme/sha256_interne.hpp"

#ifdef _MSC_VER
#pragma comment(lib, "bcrypt.lib")
#endif

namespace sirvane {

// The 32-byte digest goes out as hexadecimal text, and a CNG step that fails throws. An empty
// input skips the loop and gets the digest of zero bytes.
std::string sha256_hex(std::string_view octets) {
    unsigned char empreinte[32];
    const unsigned char* p = reinterpret_cast<const unsigned char*>(octets.data());
    std::size_t reste = octets.size();

    BCRYPT_ALG_HANDLE algorithme = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithme, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        throw std::runtime_error("Calcul SHA-256 impossible");
    }
    BCRYPT_HASH_HANDLE calcul = nullptr;
    // From here on a failure only clears ok, so that the handles are closed before the exception
    // leaves.
    bool ok = BCRYPT_SUCCESS(BCryptCreateHash(algorithme, &calcul, nullptr, 0, nullptr, 0, 0));
    // BCryptHashData prend une longueur sur 32 bits : on découpe.
    while (ok && reste > 0) {
        // 0x40000000 is 1 GiB: an input of 2.5 GiB goes in as two full pieces and one of 0.5 GiB,
        // all into the same digest.
        const ULONG morceau = reste > 0x40000000 ? ULONG{0x40000000} : static_cast<ULONG>(reste);
        ok = BCRYPT_SUCCESS(BCryptHashData(calcul, const_cast<PUCHAR>(p), morceau, 0));
        p += morceau;
        reste -= morceau;
    }
    ok = ok && BCRYPT_SUCCESS(BCryptFinishHash(calcul, empreinte, sizeof empreinte, 0));
    // calcul is still null when its creation failed. The hash is destroyed before the provider it
    // came from.
    if (calcul != nullptr) {
        BCryptDestroyHash(calcul);
    }
    BCryptCloseAlgorithmProvider(algorithme, 0);
    if (!ok) {
        throw std::runtime_error("Calcul SHA-256 impossible");
    }
    return sha256_interne::hex_minuscule(empreinte, sizeof empreinte);
}

}  // namespace sirvane

#endif  // _WIN32
