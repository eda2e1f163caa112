#include "plateforme/export_csv.hpp"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <string>
#include <vector>

#include "plateforme/chemins.hpp"
#include "plateforme/dossier_temporaire.hpp"

namespace sirvane {
namespace {

using essais::DossierTemporaire;
using essais::ecrire_tout;
using essais::lire_tout;
using Genre = AppelDialogue::Genre;

TEST(ExportCsv, DialogueDEnregistrementDemande) {
    DialoguesScriptes d;
    d.annuler();
    exporter_csv(d, "alarmes_2026-03-07_14-05.csv", "a;b\n");
    ASSERT_EQ(d.appels.size(), 1u);  // annulé : ni fichier, ni message
    const auto& appel = d.appels[0];
    EXPECT_EQ(appel.genre, Genre::Enregistrer);
    EXPECT_EQ(appel.filtres, (std::vector<FiltreFichier>{{"CSV", {"csv"}}}));
    EXPECT_EQ(appel.nom_propose, "alarmes_2026-03-07_14-05.csv");
    EXPECT_EQ(appel.titre, std::nullopt);
}

TEST(ExportCsv, EcritLeTexteEntierEnRemplacantLeFichier) {
    DossierTemporaire dossier;
    const auto fichier = dossier / "echanges.csv";
    ecrire_tout(fichier, std::string(5000, 'z') + "\n");
    // Ni marque d'ordre des octets ajoutée, ni fins de ligne converties.
    const std::string contenu = "Horodatage;Sens\n\"a;b\";\"dit \"\"oui\"\"\"\r\nélève;⚠️\n";

    DialoguesScriptes d;
    d.repondre(fichier);
    exporter_csv(d, "echanges.csv", contenu);
    EXPECT_EQ(lire_tout(fichier), contenu);
    EXPECT_TRUE(d.appels_de(Genre::Message).empty());

    // Un texte vide donne un fichier vide.
    d.repondre(fichier);
    exporter_csv(d, "echanges.csv", "");
    EXPECT_EQ(lire_tout(fichier), "");
}

// Les codes du système pour un dossier absent et pour un dossier à la place
// du fichier.
#ifdef _WIN32
constexpr int ABSENT = ERROR_PATH_NOT_FOUND;
constexpr int DOSSIER = ERROR_ACCESS_DENIED;
#else
constexpr int ABSENT = ENOENT;
constexpr int DOSSIER = EISDIR;
#endif

TEST(ExportCsv, EchecMontreExportImpossibleAvecCheminEtRaison) {
    DossierTemporaire dossier;
    struct Cas {
        std::filesystem::path chemin;
        std::string affiche;
        int code;
    };
    const std::vector<Cas> cas = {
        // Un dossier qui n'existe pas (les tests tournent en root : les droits
        // ne suffiraient pas à faire échouer l'écriture).
        {dossier / "absent" / "alarmes.csv", texte_chemin(dossier / "absent" / "alarmes.csv"), ABSENT},
        // Un dossier à la place du fichier.
        {dossier.chemin(), texte_chemin(dossier.chemin()), DOSSIER},
#ifdef _WIN32
        // Le chemin est montré en UTF-8, les demi-paires isolées remplacées.
        {dossier.chemin() / std::wstring(1, wchar_t(0xD800)) / "a.csv",
         texte_chemin(dossier.chemin() / chemin_depuis_utf8("\xEF\xBF\xBD") / "a.csv"), ABSENT},
#else
        // Le chemin est montré en UTF-8, les octets invalides remplacés.
        {dossier / "\xFF" / "a.csv", (dossier / "\xEF\xBF\xBD" / "a.csv").native(), ABSENT},
#endif
    };
    for (const auto& c : cas) {
        DialoguesScriptes d;
        d.repondre(c.chemin);
        exporter_csv(d, "alarmes.csv", "x;y\n");
        const auto messages = d.appels_de(Genre::Message);
        ASSERT_EQ(messages.size(), 1u) << c.chemin;
        EXPECT_EQ(messages[0].niveau, NiveauMessage::Erreur);
        EXPECT_EQ(messages[0].titre, std::optional<std::string>("Export impossible"));
        EXPECT_EQ(messages[0].texte, c.affiche + " : " + texte_erreur_systeme(c.code));
    }
    EXPECT_FALSE(std::filesystem::exists(dossier / "absent"));
}

TEST(HorodatageFichier, DateEtHeureLocalesSansDeuxPoints) {
    using namespace std::chrono;
    struct Cas {
        sys_seconds instant;
        seconds decalage;
        const char* attendu;
    };
    const std::vector<Cas> cas = {
        {sys_days{2026y / 3 / 7} + 13h + 5min + 59s, hours(1), "2026-03-07_14-05"},
        // Le décalage fait changer de jour, de mois et d'année.
        {sys_days{2025y / 12 / 31} + 23h + 30min, hours(2), "2026-01-01_01-30"},
        {sys_days{2026y / 3 / 1} + 0h + 10min, hours(-5), "2026-02-28_19-10"},
        {sys_days{2026y / 7 / 4} + 9h, seconds(0), "2026-07-04_09-00"},
    };
    for (const auto& c : cas) {
        HorlogeManuelle horloge(DateLocale{c.instant, c.decalage});
        const auto texte = horodatage_fichier(horloge);
        EXPECT_EQ(texte, c.attendu);
        EXPECT_EQ(texte.find(':'), std::string::npos);
    }
    // L'horloge du système donne la même forme.
    const auto maintenant = horodatage_fichier();
    ASSERT_EQ(maintenant.size(), 16u) << maintenant;
    EXPECT_EQ(maintenant[10], '_');
    EXPECT_EQ(maintenant.find(':'), std::string::npos);
}

}  // namespace
}  // namespace sirvane
