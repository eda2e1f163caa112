// Heure locale : localtime_r et timegm sous Linux, leurs équivalents sous
// Windows.
#include "plateforme/heure_locale.hpp"

#include <time.h>

namespace sirvane {

std::optional<std::chrono::seconds> decalage_heure_locale(std::time_t instant) {
    std::tm tm_local{};
    std::tm tm_utc{};
#if defined(_WIN32)
    if (localtime_s(&tm_local, &instant) != 0 || gmtime_s(&tm_utc, &instant) != 0) return std::nullopt;
#else
    if (localtime_r(&instant, &tm_local) == nullptr || gmtime_r(&instant, &tm_utc) == nullptr) return std::nullopt;
#endif
    // Décalage = heure locale lue comme UTC moins l'heure UTC.
    tm_local.tm_isdst = 0;
    tm_utc.tm_isdst = 0;
#if defined(_WIN32)
    const auto decalage = _mkgmtime(&tm_local) - _mkgmtime(&tm_utc);
#else
    const auto decalage = timegm(&tm_local) - timegm(&tm_utc);
#endif
    return std::chrono::seconds(decalage);
}

}  // namespace sirvane
