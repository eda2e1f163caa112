// Source unique de l'heure : l'horloge monotone (délais, durées) et l'heure
// locale (horodatage des journaux). Les tests la remplacent par une horloge
// qu'ils avancent eux-mêmes.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace sirvane {

using Monotone = std::chrono::steady_clock::time_point;
using Duree = std::chrono::steady_clock::duration;

// Un instant avec le décalage UTC de l'heure locale où il a été pris.
struct DateLocale {
    std::chrono::system_clock::time_point instant{};
    std::chrono::seconds decalage_utc{0};
    bool operator==(const DateLocale&) const = default;

    // Secondes depuis 1970 (UTC), en flottant 64 bits.
    double secondes_epoque() const;
};

// Met en forme une date locale. Motifs reconnus : %Y %m %d %H %M %S, %.3f
// (point et millisecondes sur trois chiffres) et %% ; le reste est recopié.
std::string formater_date(const DateLocale& date, const char* motif);

class Horloge {
public:
    virtual ~Horloge() = default;
    virtual Monotone monotone() const = 0;
    virtual DateLocale locale() const = 0;
};

// L'horloge du système.
class HorlogeSysteme final : public Horloge {
public:
    Monotone monotone() const override;
    DateLocale locale() const override;
};

// Horloge des tests : immobile tant qu'on ne l'avance pas.
class HorlogeManuelle final : public Horloge {
public:
    explicit HorlogeManuelle(DateLocale depart = {}) : locale_(depart) {}
    Monotone monotone() const override;
    DateLocale locale() const override;
    void avancer(Duree d);
    void regler_locale(DateLocale d);

private:
    mutable std::mutex mutex_;
    Monotone monotone_{std::chrono::hours(1000)};
    DateLocale locale_;
};

// L'horloge du système, partagée (jamais nulle).
std::shared_ptr<Horloge> horloge_systeme();

}  // namespace sirvane
