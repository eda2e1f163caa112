// Historique des tendances : valeur échantillonnée de chaque sorte de
// composant, fenêtre de 900 s, texte CSV et heures locales.
#include <gtest/gtest.h>

#include "environnement_essai.hpp"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "modbus/tendances.hpp"

using namespace sirvane;
using namespace std::chrono;

namespace {

// Fuseau horaire fixé pendant un test (chaîne POSIX, sans base de fuseaux) :
// heure d'Europe centrale, +1 en hiver, +2 en été.
class TendancesFuseau : public ::testing::Test {
protected:
    void SetUp() override {
        // The text is copied into a string because the pointer from getenv may no longer be valid
        // once the environment changes.
        if (const char* tz = std::getenv("TZ")) {
            ancien_ = tz;
        }
        // POSIX offsets count westwards, so CET-1 means UTC+1. Summer time runs from the last
        // Sunday of March, at the default 2:00, to the last Sunday of October at 3:00.
        essais::definir_variable("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        // The C library reads TZ again here; without this call, conversions could keep the
        // previous zone.
        tzset();
    }
    // Puts the variable back as it was, so later tests in the same process don't inherit the zone.
    // An unset variable is removed again, because an empty TZ is not the same as none.
    void TearDown() override {
        if (ancien_) {
            essais::definir_variable("TZ", *ancien_);
        } else {
            essais::retirer_variable("TZ");
        }
        tzset();
    }

private:
    // Empty when TZ was not set before the test.
    std::optional<std::string> ancien_;
};

// Sets the current value and the raw image separately, since the sampling rules choose between
// them by kind of component.
WidgetSupervision composant(std::string nom, TypeWidget type, std::optional<double> courante, std::uint16_t brute) {
    WidgetSupervision w;
    w.nom = std::move(nom);
    w.type_widget = std::move(type);
    w.valeur_courante = courante;
    w.valeur_brute = brute;
    return w;
}

CadreTexte cadre(double gain, double offset, std::string unite) {
    CadreTexte c;
    c.gain = gain;
    c.offset = offset;
    c.unite = std::move(unite);
    return c;
}

BoutonCapteur bouton(Comportement comportement) {
    BoutonCapteur b;
    b.comportement = comportement;
    return b;
}

// Une date à t secondes depuis 1970 (t avec au plus trois décimales).
DateLocale a(double t) {
    // Rounds instead of truncating: near 1.8e9 s a double can't hold .001 exactly, and t × 1000
    // may land just under the wanted millisecond.
    return DateLocale{system_clock::time_point(milliseconds(static_cast<std::int64_t>(std::llround(t * 1000.0)))),
                      seconds(0)};
}

const SerieTendance* serie(const HistoriqueTendances& h, const std::string& systeme, std::size_t index,
                           const std::string& nom) {
    // Uses find, so looking up a missing series returns null and doesn't create it in the history.
    const auto it = h.find(CleSerie{systeme, index, nom});
    return it == h.end() ? nullptr : &it->second;
}

constexpr double nan_ = std::numeric_limits<double>::quiet_NaN();
constexpr double inf_ = std::numeric_limits<double>::infinity();

}  // namespace

TEST(Tendances, ValeurEchantillonSelonLaSorte) {
    Consigne consigne;
    consigne.gain = 0.5;
    consigne.offset = 1.0;
    consigne.unite = "bar";
    struct Cas {
        const char* nom;
        WidgetSupervision composant;
        // No value means that the component must not be sampled at all; the unit is then not
        // compared.
        std::optional<double> valeur;
        std::string unite;
    };
    // Frames and setpoints give value × gain + offset, for instance 10 × 0.5 + 1 = 6 bar. A frame
    // without a current value falls back on its raw image: 0 × 2 + 3 = 3 V, and 65535 × 2 =
    // 131070, which shows that the image is taken as unsigned. Lamps, symbols and bistable buttons
    // reduce the raw image to 0 or 1, so 5 gives 1. A result that isn't finite gives no sample.
    const Cas cas[] = {
        {"cadre mis à l'échelle", composant("T", cadre(0.1, 0, "°C"), 250.0, 250), 25.0, "°C"},
        {"cadre à gain NaN", composant("T", cadre(nan_, 0, "°C"), 250.0, 250), std::nullopt, ""},
        {"cadre infini", composant("T", cadre(1, 0, ""), inf_, 0), std::nullopt, ""},
        {"cadre sans valeur : l'offset", composant("T", cadre(2, 3, "V"), std::nullopt, 0), 3.0, "V"},
        {"cadre sans valeur : la brute non signée", composant("T", cadre(2, 0, ""), std::nullopt, 65535), 131070.0, ""},
        {"consigne", composant("C", consigne, 10.0, 10), 6.0, "bar"},
        {"voyant d'image 5", composant("V", VoyantTor{}, 5.0, 5), 1.0, ""},
        {"voyant : la brute compte, pas la courante", composant("V", VoyantTor{}, 1.0, 0), 0.0, ""},
        {"symbole animé", composant("M", SymboleAnime{}, std::nullopt, 1), 1.0, ""},
        {"bouton monostable jamais", composant("B", bouton(Comportement::Monostable), 1.0, 1), std::nullopt, ""},
        {"bouton bistable", composant("B", bouton(Comportement::Bistable), 0.0, 0), 0.0, ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto v = valeur_echantillon(c.composant);
        // Stops this test on a mismatch, because the expected optional is dereferenced just below.
        ASSERT_EQ(v.has_value(), c.valeur.has_value());
        if (v) {
            EXPECT_DOUBLE_EQ(v->first, *c.valeur);
            EXPECT_EQ(v->second, c.unite);
        }
    }
}

TEST(Tendances, SecondesEpoqueEnMillisecondesEntieres) {
    const DateLocale d{system_clock::time_point(nanoseconds(1'234'567'890)), hours(2)};
    // 1,234,567,890 ns is cut to 1234 ms, and the two-hour offset is not added: the result counts
    // from the UTC epoch.
    EXPECT_DOUBLE_EQ(secondes_epoque(d), 1.234);
    const DateLocale avant{system_clock::time_point(microseconds(-1'500)), seconds(0)};
    // Before 1970 the cut goes towards zero: -1.5 ms becomes -1 ms, where rounding down would give
    // -2 ms.
    EXPECT_DOUBLE_EQ(secondes_epoque(avant), -0.001);
}

TEST(Tendances, FenetreDe900Secondes) {
    Machine m;
    m.nom = "Four";
    m.widgets.push_back(composant("Lampe", VoyantTor{}, 1.0, 1));
    HistoriqueTendances h;
    const double t0 = 1'800'000'000.0;
    echantillonner_tendances(h, m, a(t0));
    echantillonner_tendances(h, m, a(t0 + 0.5));
    echantillonner_tendances(h, m, a(t0 + 900.0));
    // The pointer is used again after the next sampling, so the test relies on the series being
    // updated in place.
    const SerieTendance* s = serie(h, "Four", 0, "Lampe");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->echantillons.size(), 3u) << "un échantillon de 900 s tout juste reste";
    EXPECT_DOUBLE_EQ(s->echantillons.front().first, t0);

    // The first sample is now 900.001 s old and leaves. Those at 0.5 s, 900 s and 900.001 s
    // remain, so the count is still 3.
    echantillonner_tendances(h, m, a(t0 + 900.001));
    ASSERT_EQ(s->echantillons.size(), 3u) << "à 900,001 s il part";
    EXPECT_DOUBLE_EQ(s->echantillons.front().first, t0 + 0.5);
    EXPECT_DOUBLE_EQ(s->echantillons.back().first, t0 + 900.001);
}

TEST(Tendances, SeriesToucheesEtSeriesGardees) {
    Machine m;
    m.nom = "Four";
    m.widgets.push_back(composant("Temp", cadre(1, 0, "°C"), 20.0, 20));
    m.widgets.push_back(composant("Poussoir", bouton(Comportement::Monostable), std::nullopt, 1));
    Machine autre;
    autre.nom = "Presse";
    autre.widgets.push_back(composant("Lampe", VoyantTor{}, 1.0, 1));

    HistoriqueTendances h;
    const double t0 = 1'800'000'000.0;
    // The other system is sampled only this once, so its series shows what happens to a series
    // that later passes don't touch.
    echantillonner_tendances(h, autre, a(t0));
    echantillonner_tendances(h, m, a(t0));
    EXPECT_EQ(h.size(), 2u) << "pas de série pour le bouton monostable";

    // Une heure plus tard : la série de l'autre système garde ses échantillons,
    // la série du cadre ne garde que le nouveau et prend la nouvelle unité.
    std::get<CadreTexte>(m.widgets[0].type_widget).unite = "K";
    // The old frame sample is 3600 s old and is dropped. Trimming happens only in the series that
    // receives a sample, so the Presse sample survives at the same age.
    echantillonner_tendances(h, m, a(t0 + 3600.0));
    ASSERT_NE(serie(h, "Presse", 0, "Lampe"), nullptr);
    EXPECT_EQ(serie(h, "Presse", 0, "Lampe")->echantillons.size(), 1u);
    const SerieTendance* temp = serie(h, "Four", 0, "Temp");
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(temp->unite, "K");
    ASSERT_EQ(temp->echantillons.size(), 1u);
    EXPECT_DOUBLE_EQ(temp->echantillons.front().first, t0 + 3600.0);

    // Renommer ou déplacer un composant ouvre une autre série ; l'ancienne reste.
    m.widgets[0].nom = "Température";
    // The key holds system, index and name. After the swap the renamed frame sits at index 1,
    // while the monostable button at index 0 still opens no series.
    std::swap(m.widgets[0], m.widgets[1]);
    echantillonner_tendances(h, m, a(t0 + 3601.0));
    ASSERT_NE(serie(h, "Four", 1, "Température"), nullptr);
    EXPECT_NE(serie(h, "Four", 0, "Temp"), nullptr);

    vider_tendances(h);
    EXPECT_TRUE(h.empty());
}

TEST_F(TendancesFuseau, ExportCsvTrieParHeure) {
    HistoriqueTendances h;
    // 2026-07-14 10:00:00 UTC : midi en heure d'été d'Europe centrale.
    const double t = 1'784'023'200.0;
    const CleSerie pression{"Four", 0, "Pression"};
    const CleSerie niveau{"Four", 1, "Niveau; cuve"};
    // Values get three decimals and a comma, so 1234.5678 becomes 1234,568. Negative zero must
    // come out without its sign.
    h[pression] = SerieTendance{"bar", {{t, 1234.5678}, {t + 1.25, -0.25}, {t + 2.0, -0.0}}};
    // The semicolon in the name is the column separator, so the export has to quote it. The NaN
    // must still give a row, with #### as its value.
    h[niveau] = SerieTendance{"%", {{t, 12.5}, {t + 2.0, nan_}}};
    // Present in the history but not chosen, so it must not appear in the export.
    h[CleSerie{"Four", 2, "Autre"}] = SerieTendance{"", {{t, 1.0}}};

    EXPECT_EQ(exporter_tendances_csv(h, {pression, niveau}),
              "Heure;Système;Composant;Valeur;Unité\n"
              "2026-07-14 12:00:00.000;Four;Pression;1234,568;bar\n"
              "2026-07-14 12:00:00.000;Four;\"Niveau; cuve\";12,500;%\n"
              "2026-07-14 12:00:01.250;Four;Pression;-0,250;bar\n"
              "2026-07-14 12:00:02.000;Four;Pression;0,000;bar\n"
              "2026-07-14 12:00:02.000;Four;\"Niveau; cuve\";####;%\n");
    // L'ordre du choix décide entre deux lignes de même heure.
    const std::string inverse = exporter_tendances_csv(h, {niveau, pression, CleSerie{"Four", 9, "Absente"}});
    // Both series have a sample at time t, so the first mention of each name shows which row comes
    // first. The header contains neither name.
    EXPECT_LT(inverse.find("Niveau"), inverse.find("Pression"));

    // With nothing chosen, or a chosen series absent from the history, the header is still
    // written.
    EXPECT_EQ(exporter_tendances_csv(h, {}), "Heure;Système;Composant;Valeur;Unité\n");
    EXPECT_EQ(exporter_tendances_csv(HistoriqueTendances{}, {pression}), "Heure;Système;Composant;Valeur;Unité\n");
}

TEST_F(TendancesFuseau, HeuresLocalesAvecLeDecalageDeLInstant) {
    // Même heure UTC en hiver et en été : le décalage est celui de l'échantillon.
    const double hiver = 1'768'384'800.123;  // 2026-01-14 10:00:00.123 UTC
    const double ete = 1'784'023'200.5;      // 2026-07-14 10:00:00.500 UTC
    // Both instants are 10:00 UTC: the winter one shows 11:00 and the summer one 12:00.
    EXPECT_EQ(heure_ms(hiver, true), "11:00:00.123");
    EXPECT_EQ(heure_ms(hiver, false), "11:00:00");
    EXPECT_EQ(heure_ms(ete, true), "12:00:00.500");
    // Instants that aren't finite, or lie far beyond any date the clock can hold, give an empty
    // text.
    for (double hors : {nan_, inf_, -inf_, 1e300, -1e300}) {
        EXPECT_EQ(heure_ms(hors, true), "") << hors;
    }
    HistoriqueTendances h;
    h[CleSerie{"S", 0, "X"}] = SerieTendance{"", {{1e300, 1.0}}};
    // The row is kept with an empty time column, so a sample with an unusable date still shows its
    // value.
    EXPECT_EQ(exporter_tendances_csv(h, {CleSerie{"S", 0, "X"}}), "Heure;Système;Composant;Valeur;Unité\n;S;X;1,000;\n");
}
