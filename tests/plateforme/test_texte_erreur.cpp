// Les textes d'erreur du système arrivent à l'écran en UTF-8 valide, quelle
// que soit la catégorie du code ; sous Windows, par FormatMessageW et non par
// la page de code ANSI de la bibliothèque.
#include "plateforme/texte_erreur.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <ios>
#include <string>

#include <asio/error.hpp>

#include "langue_essai.hpp"
#include "plateforme/chemins_utf8.hpp"

namespace sirvane {
namespace {

using testing::HasSubstr;

#ifdef _WIN32
constexpr bool sous_windows = true;
#else
constexpr bool sous_windows = false;
#endif

TEST(TexteErreur, ToujoursDeLUtf8ValideEtFrancaisQuandLeSystemeLeParle) {
    struct Cas {
        const char* nom;
        std::error_code code;
        bool accent_en_francais;  // le texte français du système porte un « é »
    };
    const Cas cas[] = {
        // Asio range les erreurs des prises dans la catégorie du système.
        {"connexion refusée", asio::error::connection_refused, true},
        {"hôte injoignable", asio::error::host_unreachable, false},
        {"délai dépassé", asio::error::timed_out, false},
        // « Accès refusé. » sous Windows et sous Wine ; le texte français de
        // Linux n'a pas d'accent ici.
        {"fichier absent", std::make_error_code(std::errc::no_such_file_or_directory), false},
        {"accès refusé", std::make_error_code(std::errc::permission_denied), sous_windows},
        {"errno sans équivalent", std::make_error_code(std::errc::protocol_error), false},
        {"fin de flux d'Asio", asio::error::eof, false},
        {"flux de la bibliothèque", std::make_error_code(std::io_errc::stream), false},
        {"futur de la bibliothèque", std::make_error_code(std::future_errc::broken_promise), false},
        {"code inconnu du système", std::error_code(0x7654321, std::system_category()), false},
    };
    const bool francais = essais::systeme_en_francais();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::string texte = texte_erreur(c.code);
        EXPECT_FALSE(texte.empty());
        EXPECT_TRUE(utf8::valide(texte)) << texte;
        if (francais && c.accent_en_francais) {
            EXPECT_THAT(texte, HasSubstr("é"));
        }
    }
}

}  // namespace
}  // namespace sirvane
