// Mise en forme des dates locales : le décalage UTC compte, les millisecondes aussi.
#include <gtest/gtest.h>

#include "modele/horloge.hpp"

using namespace sirvane;
using namespace std::chrono;

namespace {
// Builds dates from a UTC day, a time within it and an offset, then checks their formatting and
// the manual clock.
DateLocale date(sys_days jour, milliseconds dans_le_jour, seconds decalage) {
    return DateLocale{system_clock::time_point(jour) + dans_le_jour, decalage};
}
}  // namespace

TEST(Horloge, FormatsDesJournaux) {
    // 2026-12-21 23:30:05.042 UTC, vu à UTC+1 : déjà le lendemain.
    const auto d = date(sys_days{2026y / 12 / 21}, hours(23) + minutes(30) + seconds(5) + milliseconds(42), hours(1));
    EXPECT_EQ(formater_date(d, "%Y-%m-%d %H:%M:%S%.3f"), "2026-12-22 00:30:05.042");
    EXPECT_EQ(formater_date(d, "%H:%M:%S"), "00:30:05");
    EXPECT_EQ(formater_date(d, "%d/%m %H:%M:%S"), "22/12 00:30:05");
    EXPECT_EQ(formater_date(d, "%Y-%m-%d_%H-%M"), "2026-12-22_00-30");
    // Epoch seconds stay in UTC: the one-hour offset changes the printed text, not this number.
    EXPECT_NEAR(d.secondes_epoque(), 1797895805.042, 1e-6);
}

TEST(Horloge, ManuelleAvanceLesDeuxHorloges) {
    HorlogeManuelle h(date(sys_days{2026y / 1 / 1}, milliseconds(0), seconds(0)));
    const auto m0 = h.monotone();
    // One call must move both clocks by the same 1100 ms, so delays and displayed times stay
    // consistent.
    h.avancer(milliseconds(1100));
    EXPECT_EQ(h.monotone() - m0, milliseconds(1100));
    EXPECT_EQ(formater_date(h.locale(), "%H:%M:%S%.3f"), "00:00:01.100");
}
