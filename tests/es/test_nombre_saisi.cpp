// La lecture des nombres tapés : virgule et point au même titre, et un texte
// qui n'est pas un nombre refusé au lieu d'être lu comme un autre nombre.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "es/nombre_saisi.hpp"

using namespace sirvane;

TEST(NombreSaisi, VirguleEtPointLusPareilEtLeResteRefuse) {
    struct Cas {
        const char* texte;
        std::optional<double> attendu;
    };
    const Cas cas[] = {
        {"42,5", 42.5},
        {"42.5", 42.5},
        {"-0,25", -0.25},
        {"+7,9", 7.9},
        {"  12,5\t", 12.5},  // blancs autour : ceux d'un copier-coller
        {",5", 0.5},
        {"5,", 5.0},
        {"1e3", 1000.0},
        {"2,5E-2", 0.025},
        {"-0", -0.0},
        // Refusés : rien n'y ressemble assez à un nombre pour deviner.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},  // sscanf lirait 12
        {"42,5 °C", std::nullopt},
        {"1,2,3", std::nullopt},
        {"1.2,3", std::nullopt},
        {"1 234,5", std::nullopt},  // un blanc à l'intérieur
        {"-", std::nullopt},
        {",", std::nullopt},
        {"+-1", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"e3", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e400", std::nullopt},  // au-delà d'un double
    };
    for (const Cas& c : cas) EXPECT_EQ(lire_nombre(c.texte), c.attendu) << '"' << c.texte << '"';
}

TEST(NombreSaisi, UnEntierEstEntierEtDansSesBornesSinonRefuse) {
    struct Cas {
        const char* texte;
        std::optional<std::int64_t> attendu;
    };
    // Les bornes d'un port TCP.
    const Cas cas[] = {
        {"502", 502},   {"502,0", 502},         {" 1 ", 1},           {"65535", 65535},
        {"6,5e4", 65000}, {"502,5", std::nullopt}, {"0", std::nullopt}, {"65536", std::nullopt},
        {"-1", std::nullopt}, {"1e9", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt},
    };
    for (const Cas& c : cas) EXPECT_EQ(lire_entier(c.texte, 1, 65535), c.attendu) << '"' << c.texte << '"';
}
