/*
 * Reads the time and turns a dated instant into text. The system clock pairs the current instant
 * with its UTC offset, and the formatter adds the two before splitting them into calendar fields.
 * The manual clock holds both of its times behind one mutex, so they change only through its own
 * calls.
 */
#include "modele/horloge.hpp"

#include <ctime>

#include <fmt/format.h>

#include "plateforme/heure_locale.hpp"

namespace sirvane {

double DateLocale::secondes_epoque() const {
    using namespace std::chrono;
    // The offset plays no part here, and the fraction survives: 1500 ms after the epoch gives 1.5.
    return duration_cast<duration<double>>(instant.time_since_epoch()).count();
}

std::string formater_date(const DateLocale& date, const char* motif) {
    using namespace std::chrono;
    // L'heure locale se calcule sur l'instant décalé, lu comme s'il était UTC :
    // le résultat ne dépend que de la date et de son décalage.
    const auto local = date.instant + date.decalage_utc;
    // Rounding down rather than toward zero keeps the remainder in 0..999 before 1970 too: -0.5 s
    // gives second -1 and 500 ms.
    const auto secondes = floor<seconds>(local);
    const auto millis = duration_cast<milliseconds>(local - secondes).count();
    const auto jours = floor<days>(secondes);
    const year_month_day ymd{jours};
    const hh_mm_ss hms{secondes - jours};

    std::string sortie;
    sortie.reserve(32);
    for (const char* p = motif; *p != '\0'; ++p) {
        // A lone % at the end is copied as is; the test also keeps the ++p below from stepping
        // onto the terminator and the loop from running past it.
        if (*p != '%' || p[1] == '\0') {
            sortie.push_back(*p);
            continue;
        }
        ++p;
        switch (*p) {
            case 'Y': fmt::format_to(std::back_inserter(sortie), "{:04}", int(ymd.year())); break;
            case 'm': fmt::format_to(std::back_inserter(sortie), "{:02}", unsigned(ymd.month())); break;
            case 'd': fmt::format_to(std::back_inserter(sortie), "{:02}", unsigned(ymd.day())); break;
            case 'H': fmt::format_to(std::back_inserter(sortie), "{:02}", hms.hours().count()); break;
            case 'M': fmt::format_to(std::back_inserter(sortie), "{:02}", hms.minutes().count()); break;
            case 'S': fmt::format_to(std::back_inserter(sortie), "{:02}", hms.seconds().count()); break;
            case '%': sortie.push_back('%'); break;
            case '.':
                // The && stops at a terminator in p[1], so p[2] is never read beyond the string.
                if (p[1] == '3' && p[2] == 'f') {
                    fmt::format_to(std::back_inserter(sortie), ".{:03}", millis);
                    p += 2;
                } else {
                    sortie += "%.";
                }
                break;
            default:
                sortie.push_back('%');
                sortie.push_back(*p);
        }
    }
    return sortie;
}

Monotone HorlogeSysteme::monotone() const { return std::chrono::steady_clock::now(); }

DateLocale HorlogeSysteme::locale() const {
    const auto maintenant = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(maintenant);
    // Un instant que le système ne sait pas convertir compte comme de l'UTC.
    const std::chrono::seconds decalage = decalage_heure_locale(t).value_or(std::chrono::seconds(0));
    return DateLocale{maintenant, decalage};
}

Monotone HorlogeManuelle::monotone() const {
    std::lock_guard<std::mutex> verrou(mutex_);
    return monotone_;
}

DateLocale HorlogeManuelle::locale() const {
    std::lock_guard<std::mutex> verrou(mutex_);
    return locale_;
}

void HorlogeManuelle::avancer(Duree d) {
    std::lock_guard<std::mutex> verrou(mutex_);
    monotone_ += d;
    // The explicit cast is needed where the system clock ticks more coarsely than the steady one;
    // any excess is truncated.
    locale_.instant += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
}

void HorlogeManuelle::regler_locale(DateLocale d) {
    std::lock_guard<std::mutex> verrou(mutex_);
    // The monotonic time stays put, so changing the date does not disturb measured delays.
    locale_ = d;
}

std::shared_ptr<Horloge> horloge_systeme() {
    // Built once, on the first call, even with concurrent callers.
    static const std::shared_ptr<Horloge> h = std::make_shared<HorlogeSysteme>();
    return h;
}

}  // namespace sirvane
