// La coquille de l'application : enregistrement initial, ouverture d'un
// projet en trois images, création, enregistrement sûr, dernier projet,
// système courant publié, panneaux et fenêtres d'outils.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <unistd.h>

#include "application/enseignant/mot_de_passe.hpp"
#include "application/mod/ecriture_atomique.hpp"
#include "test_coquille_outils.hpp"

namespace sirvane {
namespace {

namespace fs = std::filesystem;
using essais::Coquille;
using essais::ecrire_fichier;
using essais::lire_fichier;
using essais::projet_essai;
using testing::HasSubstr;
using testing::StartsWith;

// --- Enregistrement initial --------------------------------------------------

TEST(Coquille, EnregistrementInitialEtModelesDeLEdition) {
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    EXPECT_FALSE(app.chemin_projet);
    EXPECT_FALSE(app.ouverture_demandee);
    // The handles are compared, not the values behind them: the application must publish into the
    // very object the fixture holds, because later tests read the current system there.
    EXPECT_EQ(app.systeme_courant_partage, c.objets.systeme_courant_partage);
    EXPECT_EQ(app.duree_courbes, 60.0);
    EXPECT_TRUE(app.filtre_lectures && app.filtre_ecritures && app.filtre_connexions);
    EXPECT_FALSE(app.erreurs_seulement || app.mode_edition || app.afficher_journal);
    EXPECT_FALSE(app.selection || app.copie_composant || app.couleur_copiee);
    EXPECT_EQ(app.taille_defaut_voyant, 1.0f);
    EXPECT_EQ(app.taille_defaut_cadre, 1.0f);
    EXPECT_EQ(app.taille_defaut_bouton, 1.0f);

    // std::get throws if the variant holds another alternative, so this line also checks that the
    // template is of the expected type. The same goes for the two templates below.
    const auto& voyant = std::get<VoyantTor>(app.modele_voyant);
    EXPECT_EQ(voyant.couleur_actif, (Couleur{0, 255, 0}));
    EXPECT_EQ(voyant.couleur_inactif, (Couleur{70, 70, 70}));
    const auto& cadre = std::get<CadreTexte>(app.modele_cadre);
    EXPECT_EQ(cadre.unite, "°C");
    EXPECT_EQ(cadre.decimales, 0);
    EXPECT_FALSE(cadre.alarme_basse || cadre.alarme_haute);
    const auto& bouton = std::get<BoutonCapteur>(app.modele_bouton_capteur);
    EXPECT_EQ(bouton.couleur_actif, (Couleur{0, 255, 0}));  // pas la valeur par défaut du fichier
    EXPECT_EQ(bouton.couleur_inactif, (Couleur{210, 210, 210}));
    EXPECT_EQ(bouton.comportement, Comportement::Monostable);
}

// --- Dernier projet ----------------------------------------------------------

TEST(Coquille, LeDernierProjetEstRelu) {
    // One row is one state of the last project file at start-up, with whether the application must
    // then ask to reopen the project.
    struct Cas {
        const char* nom;
        bool avec_appdata;
        std::optional<std::string> contenu;  // rien : pas de fichier ; "@" : le chemin du projet
        bool reouvert;
    };
    const Cas cas[] = {
        {"chemin entouré de blancs", true, std::string(" \t@\n"), true},
        {"chemin nu", true, std::string("@"), true},
        {"fichier vide", true, std::string(""), false},
        {"chemin disparu", true, std::string("/nulle/part/absent.qzt"), false},
        {"pas de fichier", true, std::nullopt, false},
        {"pas d'APPDATA", false, std::string("@"), false},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // A fresh shell for each row, so that no application state carries over from one case to
        // the next.
        Coquille c(ImVec2(1150, 620), k.avec_appdata);
        const fs::path projet = c.dossier / "usine.qzt";
        // The project exists in every row. When a row expects no reopening, the cause is therefore
        // the last project file or the missing APPDATA, not an absent project.
        ecrire_fichier(projet, ecrire_projet(projet_essai()));
        if (k.contenu) {
            std::string texte = *k.contenu;
            // Only the "@" is replaced, so the surrounding blanks stay: " \t@\n" becomes a blank,
            // a tab, the full path and a line break. The application must trim them to obtain the
            // exact path expected below.
            if (auto p = texte.find('@'); p != std::string::npos) texte.replace(p, 1, projet.string());
            fs::create_directories(c.fichier_dernier_projet().parent_path());
            ecrire_fichier(c.fichier_dernier_projet(), texte);
        }
        // The last project file must be in place before this call, since the request to reopen is
        // checked straight after it, with no image drawn.
        ApplicationSupervision& app = c.demarrer();
        // Starting up only queues the opening; the path of the project stays empty until images
        // have been drawn.
        EXPECT_FALSE(app.chemin_projet);
        if (!k.reouvert) {
            EXPECT_FALSE(app.ouverture_demandee);
            continue;
        }
        ASSERT_TRUE(app.ouverture_demandee);
        EXPECT_EQ(*app.ouverture_demandee, projet);
        // Two images are the minimum: the first moves the request to the waiting slot, the second
        // reads the project.
        c.images(2);
        ASSERT_TRUE(app.chemin_projet);
        EXPECT_EQ(*app.chemin_projet, projet);
        EXPECT_EQ(c.objets.projet_partage->copie(), projet_essai());
    }
}

// --- Ouverture en trois images ----------------------------------------------

TEST(Coquille, OuvertureEnTroisImagesSousLeCurseurDAttente) {
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    const fs::path projet = c.dossier / "usine.qzt";
    ecrire_fichier(projet, ecrire_projet(projet_essai()));
    // A reference image with nothing requested: an empty delay means that no further image is
    // scheduled.
    c.image();
    EXPECT_FALSE(c.ui.fenetre().curseur_attente);
    EXPECT_FALSE(c.ui.fenetre().demandes.delai());  // sans projet : image sur action seulement

    app.demander_ouverture_projet(projet);

    c.image();  // image n + 1 : déplacée, curseur d'attente, rien n'est lu
    EXPECT_TRUE(c.ui.fenetre().curseur_attente);
    // A zero delay asks for the next image at once. Without it, and with no user action, the
    // application would stay under the wait cursor and never reach the image that opens the
    // project.
    EXPECT_EQ(c.ui.fenetre().demandes.delai(), std::chrono::milliseconds(0));
    EXPECT_FALSE(app.ouverture_demandee);
    // The path has moved from the requested slot to the waiting slot. This spare image lets the
    // wait cursor be shown before the reading, which happens inside the next image.
    EXPECT_EQ(app.ouverture_en_attente, projet);
    EXPECT_FALSE(app.chemin_projet);
    EXPECT_TRUE(c.objets.projet_partage->copie().empty());
    // The last project is recorded only when the opening succeeds, so nothing may be on disk yet.
    EXPECT_FALSE(fs::exists(c.fichier_dernier_projet()));

    c.image();  // image n + 2 : ouvert
    EXPECT_TRUE(c.ui.fenetre().curseur_attente);
    EXPECT_EQ(app.chemin_projet, projet);
    EXPECT_FALSE(app.ouverture_en_attente);
    EXPECT_EQ(c.objets.projet_partage->copie(), projet_essai());
    // The exact comparison also shows that the path is written alone, with no line break after it.
    EXPECT_EQ(lire_fichier(c.fichier_dernier_projet()), projet.string());
    // Opening puts one snapshot in the history, the text of the project as read, so that a first
    // modification has a state to go back to.
    ASSERT_EQ(app.historique.instantanes().size(), 1u);
    EXPECT_EQ(app.historique.instantanes()[0], ecrire_projet(projet_essai()));

    c.image();
    EXPECT_FALSE(c.ui.fenetre().curseur_attente);
    // With a project open, an image is asked for every 100 ms, where the same idle shell without a
    // project asked for none.
    EXPECT_EQ(c.ui.fenetre().demandes.delai(), std::chrono::milliseconds(100));
}

TEST(Coquille, UneDemandePendantUneAttenteEstOuverteApres) {
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    const fs::path a = c.dossier / "a.qzt";
    const fs::path b = c.dossier / "b.qzt";
    app.demander_ouverture_projet(a);
    c.image();
    app.demander_ouverture_projet(b);
    // This image opens a, then moves b into the waiting slot it has just freed. In the reverse
    // order b would overwrite a, which would never be opened.
    c.image();
    EXPECT_EQ(app.chemin_projet, a);
    EXPECT_EQ(app.ouverture_en_attente, b);
    c.image();
    EXPECT_EQ(app.chemin_projet, b);
}

TEST(Coquille, ExtensionDuProjet) {
    // Only the last extension is replaced ("a.tar.gz" gives "a.tar.qzt"), a dot in a folder name
    // does not count as one ("/d.v2/essai"), and an extension in another case is rewritten in
    // lower case while the name keeps its own.
    const std::pair<const char*, const char*> cas[] = {
        {"/d/projet.json", "/d/projet.qzt"},   {"/d/essai", "/d/essai.qzt"},
        {"/d/essai.qzt", "/d/essai.qzt"},     {"/d/ESSAI.QZT", "/d/ESSAI.qzt"},
        {"/d/a.tar.gz", "/d/a.tar.qzt"},      {"/d.v2/essai", "/d.v2/essai.qzt"},
        {"essai.Qzt", "essai.qzt"},
    };
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    for (const auto& [entree, attendu] : cas) {
        SCOPED_TRACE(entree);
        // No image is drawn between two requests, so each one simply replaces the previous one and
        // a single application serves the whole table.
        app.demander_ouverture_projet(entree);
        EXPECT_EQ(app.ouverture_demandee, fs::path(attendu));
    }
}

// --- Création ----------------------------------------------------------------

TEST(Coquille, CheminAbsentDevientUnProjetNeufEnregistre) {
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    // Un dernier projet existant ne doit pas changer.
    fs::create_directories(c.fichier_dernier_projet().parent_path());
    // Written after the start, so it is not taken as a project to reopen; it is only a marker,
    // compared at the end.
    ecrire_fichier(c.fichier_dernier_projet(), "/ancien.qzt");
    app.selection = 4;
    const fs::path neuf = c.dossier / "neuf.qzt";

    // Unlike a request, this call acts at once: the path and the project are checked below without
    // any image being drawn.
    app.ouvrir_ou_creer_projet(neuf);

    EXPECT_EQ(app.chemin_projet, neuf);
    EXPECT_EQ(app.systeme_courant, 0u);
    const Projet p = c.objets.projet_partage->copie();
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].nom, "Système Principal");
    EXPECT_EQ(p[0].ip, "127.0.0.1");
    EXPECT_EQ(p[0].port, 502);
    EXPECT_EQ(p[0].unit_id, 255);
    EXPECT_FALSE(p[0].mots_poids_fort_en_premier);
    EXPECT_TRUE(p[0].widgets.empty() && p[0].symboles.empty());
    EXPECT_FALSE(p[0].recopie_i || p[0].recopie_q || p[0].image_fond);
    // The checks above concern memory only. The file may be read only once the pending save has
    // ended, hence this wait before the first look at the disk.
    app.attendre_enregistrement();
    EXPECT_EQ(lire_fichier(neuf), ecrire_projet(nouveau_projet()));
    ASSERT_EQ(app.historique.instantanes().size(), 1u);
    // The snapshot and the file hold the same text, so going back to the first snapshot gives
    // exactly what was saved.
    EXPECT_EQ(app.historique.instantanes()[0], lire_fichier(neuf));
    EXPECT_EQ(lire_fichier(c.fichier_dernier_projet()), "/ancien.qzt");
    // The temporary file must have taken the final name, not been left beside it.
    EXPECT_FALSE(fs::exists(chemin_temporaire(neuf)));
}

TEST(Coquille, UnFichierExistantNEstPasRemplaceParUnProjetNeuf) {
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    const fs::path existant = c.dossier / "existant.qzt";
    const std::string texte = ecrire_projet(projet_essai());
    ecrire_fichier(existant, texte);
    // The same call as for a new project, but the path exists: the file is read, and its text must
    // remain identical byte for byte.
    app.ouvrir_ou_creer_projet(existant);
    EXPECT_EQ(c.objets.projet_partage->copie(), projet_essai());
    EXPECT_EQ(lire_fichier(existant), texte);
}

// --- Échecs de l'ouverture ---------------------------------------------------

TEST(Coquille, UnFichierIlliblelaisseLeProjetCourant) {
    // Each row builds a path that cannot be opened as a project and returns it. The preparation
    // receives the folder because that folder exists only once the shell of the row is built.
    struct Cas {
        const char* nom;
        std::function<fs::path(const essais::DossierCoquille&)> preparer;
        const char* message;  // début attendu sur la sortie d'erreur ; vide : rien
    };
    const Cas cas[] = {
        {"JSON invalide",
         [](const essais::DossierCoquille& d) {
             // The text stops before the value of "nom", so the parsing itself fails.
             ecrire_fichier(d / "casse.qzt", "[{\"nom\": ");
             return d / "casse.qzt";
         },
         "❌ JSON invalide ou obsolète : "},
        {"forme obsolète",
         [](const essais::DossierCoquille& d) {
             // This is valid JSON whose root is an object: it gets through the parser and must be
             // refused afterwards, under the same message as a broken text.
             ecrire_fichier(d / "vieux.qzt", "{\"systemes\": []}");
             return d / "vieux.qzt";
         },
         "❌ JSON invalide ou obsolète : "},
        {"dossier",
         [](const essais::DossierCoquille& d) {
             // A folder bearing a project name exists, so it must not be taken for a new project
             // to create, yet it cannot be read as a file.
             fs::create_directories(d / "dossier.qzt");
             return d / "dossier.qzt";
         },
         "❌ Impossible d'ouvrir le fichier : "},
        {"pas de l'UTF-8",
         [](const essais::DossierCoquille& d) {
             // The bytes 0xFF and 0xFE never occur in UTF-8. The explicit length of 4 covers the
             // two brackets and these two bytes.
             ecrire_fichier(d / "binaire.qzt", std::string("[\xff\xfe]", 4));
             return d / "binaire.qzt";
         },
         ""},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        Coquille c;
        ApplicationSupervision& app = c.demarrer();
        const fs::path bon = c.dossier / "bon.qzt";
        ecrire_fichier(bon, ecrire_projet(projet_essai()));
        app.ouvrir_ou_creer_projet(bon);
        // A successful opening would put the system index back to 0. With 1 here, and a selection
        // that is set rather than empty, an opening that failed halfway after resetting them would
        // be noticed.
        app.systeme_courant = 1;
        app.selection = 0;
        const std::string dernier = lire_fichier(c.fichier_dernier_projet());
        const auto historique = app.historique.instantanes();

        const fs::path mauvais = k.preparer(c.dossier);
        // In the folder case there is no content to read, so the text stays empty and the
        // comparison at the end is skipped under the same condition.
        const std::string avant = fs::is_regular_file(mauvais) ? lire_fichier(mauvais) : std::string();
        // The capture surrounds only the failing opening, so a message from the start or from the
        // valid project cannot be mistaken for its own.
        testing::internal::CaptureStderr();
        app.ouvrir_ou_creer_projet(mauvais);
        const std::string sortie = testing::internal::GetCapturedStderr();

        // An empty expectation needs its own branch, because every string starts with the empty
        // string and StartsWith would accept any output.
        if (*k.message == '\0') {
            EXPECT_EQ(sortie, "");
        } else {
            EXPECT_THAT(sortie, StartsWith(k.message));
            // The added 1 stands for the final line break: the prefix and a line break alone, with
            // no detail about the error, would not be enough.
            EXPECT_GT(sortie.size(), std::string(k.message).size() + 1);  // avec le texte de l'erreur
            EXPECT_EQ(sortie.back(), '\n');
        }
        // The new content must be read and accepted in full before any shared state is touched.
        // The path, current system, selection, project, history and last project file are
        // therefore all compared with their earlier values.
        EXPECT_EQ(app.chemin_projet, bon);
        EXPECT_EQ(app.systeme_courant, 1u);
        EXPECT_EQ(app.selection, 0u);
        EXPECT_EQ(c.objets.projet_partage->copie(), projet_essai());
        EXPECT_EQ(app.historique.instantanes(), historique);
        EXPECT_EQ(lire_fichier(c.fichier_dernier_projet()), dernier);
        if (fs::is_regular_file(mauvais)) {
            EXPECT_EQ(lire_fichier(mauvais), avant);
        }
    }
}

// --- Enregistrement ----------------------------------------------------------

TEST(Coquille, EnregistrerSansProjetNeRendRien) {
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    // Without a project path there is nowhere to write, so the result is empty, and validating a
    // modification adds no snapshot either.
    EXPECT_FALSE(app.enregistrer_projet());
    app.valider_modification();
    EXPECT_TRUE(app.historique.instantanes().empty());
}

TEST(Coquille, EnregistrementSurNeLaissePasDeFichierTronque) {
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    const fs::path projet = c.dossier / "usine.qzt";
    const std::string ancien = ecrire_projet(projet_essai());
    ecrire_fichier(projet, ancien);
#ifndef _WIN32
    // These rights differ from the 0644 that a new file usually gets, so a replacement that lost
    // the original mode would show at the end.
    ASSERT_EQ(::chmod(projet.c_str(), 0640), 0);
#endif
    app.ouvrir_ou_creer_projet(projet);

    // Le fichier temporaire ne peut pas être créé : un dossier a pris son nom.
    fs::create_directories(chemin_temporaire(projet));
    // Only the project in memory changes here. The file keeps the old text, which makes it
    // possible to tell a failed save from a successful one.
    c.objets.projet_partage->avec([](Projet& p) { p[0].nom = "Four modifié"; });
    const auto texte = app.enregistrer_projet();
    ASSERT_TRUE(texte);  // le texte est rendu malgré l'échec
    EXPECT_THAT(*texte, HasSubstr("Four modifié"));
    // The wait is needed even for a save that fails: before it, an unchanged file would prove
    // nothing.
    app.attendre_enregistrement();
    EXPECT_EQ(lire_fichier(projet), ancien);
    EXPECT_TRUE(fs::is_directory(chemin_temporaire(projet)));

    // L'échec n'empêche pas l'annulation en mémoire.
    app.valider_modification();
    // One snapshot comes from the opening and one from this validation, although its save met the
    // same blocked temporary name.
    EXPECT_EQ(app.historique.instantanes().size(), 2u);

    // La voie libre, le fichier est remplacé en entier et garde ses droits.
    fs::remove(chemin_temporaire(projet));
    // The project has not changed since the first attempt, so this save must write the very text
    // returned then.
    app.valider_modification();
    app.attendre_enregistrement();
    EXPECT_EQ(lire_fichier(projet), *texte);
    EXPECT_FALSE(fs::exists(chemin_temporaire(projet)));
#ifndef _WIN32  // les droits POSIX n'existent que sous Linux
    struct stat infos {};
    ASSERT_EQ(::stat(projet.c_str(), &infos), 0);
    // The mask drops the file type bits that st_mode also carries and keeps only the permissions.
    EXPECT_EQ(infos.st_mode & 0777, 0640u);
#endif
}

TEST(Coquille, EnregistrerSuitUnLienSymbolique) {
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    const fs::path vrai = c.dossier / "vrai.qzt";
    const fs::path lien = c.dossier / "lien.qzt";
    ecrire_fichier(vrai, ecrire_projet(projet_essai()));
    std::error_code ec;
    fs::create_symlink(vrai, lien, ec);
#ifdef _WIN32
    if (ec) GTEST_SKIP() << "Windows ne crée de lien symbolique qu'avec un droit particulier : " << ec.message();
#endif
    ASSERT_FALSE(ec) << ec.message();
    app.ouvrir_ou_creer_projet(lien);
    // Removing a system makes the new text differ from the file, so the last comparison can
    // succeed only if the target was really rewritten.
    c.objets.projet_partage->avec([](Projet& p) { p.pop_back(); });
    const auto texte = app.enregistrer_projet();
    ASSERT_TRUE(texte);
    app.attendre_enregistrement();
    // Renaming a temporary file onto the link would replace the link itself with a regular file
    // and leave the target unchanged. The path must be resolved before writing.
    EXPECT_TRUE(fs::is_symlink(lien));
    EXPECT_EQ(lire_fichier(vrai), *texte);
}

#ifndef _WIN32
// Le processus a-t-il la capacité CAP_SETUID (bit 7 de CapEff) ?
bool peut_changer_d_utilisateur() {
    std::ifstream statut("/proc/self/status");
    std::string ligne;
    while (std::getline(statut, ligne)) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (ligne.rfind("CapEff:", 0) == 0) {
            // The 7 characters of "CapEff:" are skipped, stoull passes over the blank that
            // follows, and the rest is read in base 16. Bit 7 is the mask 0x80.
            const unsigned long long capacites = std::stoull(ligne.substr(7), nullptr, 16);
            return (capacites & (1ull << 7)) != 0;
        }
    }
    // If the file or the line is absent, the capability counts as missing, and the caller skips
    // its test rather than failing it.
    return false;
}
#endif

// Un fichier que l'utilisateur n'a pas le droit d'écrire reste tel quel,
// même dans un dossier où il pourrait créer le temporaire et le renommer.
// Sous root, l'essai se fait dans un processus fils devenu « nobody ».
TEST(Coquille, UnFichierSansDroitDEcritureResteTelQuel) {
    // The folder alone is enough, because the replacement function is called directly, without an
    // application.
    essais::DossierCoquille dossier;
    const fs::path projet = dossier / "lecture_seule.qzt";
    ecrire_fichier(projet, "ANCIEN");
#ifdef _WIN32
    // Sous Windows : l'attribut « lecture seule ».
    fs::permissions(projet, fs::perms::owner_read, fs::perm_options::replace);
#else
    // Unlike the mode given when a file is created, chmod is not reduced by the umask, so both
    // modes are exactly those written here.
    ASSERT_EQ(::chmod(projet.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dossier.chemin().c_str(), 0777), 0);
#endif

    // The outcome is a number, not an expectation, because this may run in a child process that
    // reports only its exit code: 2 if the replacement was accepted, 3 if the content changed, 4
    // if a temporary file remains, 0 if all is well.
    auto essai = [&]() -> int {
        const auto r = remplacer_fichier_entier(projet, "NOUVEAU");
        if (r.ok()) return 2;
        if (lire_fichier(projet) != "ANCIEN") return 3;
        if (fs::exists(chemin_temporaire(projet))) return 4;
        return 0;
    };
#ifdef _WIN32
    EXPECT_EQ(essai(), 0);
    fs::permissions(projet, fs::perms::owner_all, fs::perm_options::replace);  // pour l'effacer
#else
    // Permission bits do not stop root, so only an ordinary user can run the check directly in
    // this process.
    if (::geteuid() != 0) {
        EXPECT_EQ(essai(), 0);
        return;
    }
    // Being root is not enough: a container, for instance, can withhold this capability, and the
    // child could then not change user.
    if (!peut_changer_d_utilisateur()) GTEST_SKIP() << "pas de droit de changer d'utilisateur (CAP_SETUID)";
    // In this style the child starts the test program again and reruns this test up to the
    // statement below, instead of carrying on from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The group is changed before the user, since a process that has given up root may no longer
    // change its group. Code 5 tells a failed change from the results of the check, and _Exit ends
    // the child without running destructors or exit handlers.
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(5);
            std::_Exit(essai());
        },
        testing::ExitedWithCode(0), "");
#endif
}

TEST(Coquille, DossierDesImagesDuProjet) {
    // A bare file name gives "." rather than an empty path, a file at the root gives "/", and the
    // root alone names no file and so gives nothing.
    const std::pair<std::optional<const char*>, std::optional<const char*>> cas[] = {
        {std::nullopt, std::nullopt},
        {"essai.qzt", "."},
        {"/tmp/a/essai.qzt", "/tmp/a"},
        {"/essai.qzt", "/"},
        {"sous/essai.qzt", "sous"},
        {"/", std::nullopt},
    };
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    for (const auto& [chemin, attendu] : cas) {
        SCOPED_TRACE(chemin.value_or("(aucun)"));
        // The path is set directly and no project is opened, so these files need not exist: the
        // answer comes from the path.
        app.chemin_projet = chemin ? std::optional<fs::path>(*chemin) : std::nullopt;
        const auto dossier = app.resoudre_chemin_image();
        if (attendu) {
            EXPECT_EQ(dossier, fs::path(*attendu));
        } else {
            EXPECT_FALSE(dossier);
        }
    }
}

// --- Système courant ----------------------------------------------------------

TEST(Coquille, SystemeCourantBorneEtPublie) {
    struct Cas {
        std::size_t nombre_systemes;
        std::size_t courant;
        std::size_t attendu;
    };
    // An index past the end falls back to the last system: with 3 systems, 5 and 3 both give 2,
    // while 1 is kept. With no system at all the index becomes 0, although it then designates
    // nothing.
    const Cas cas[] = {{3, 5, 2}, {3, 3, 2}, {3, 1, 1}, {0, 4, 0}, {1, 0, 0}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(testing::Message() << k.nombre_systemes << " systèmes, courant " << k.courant);
        Coquille c;
        ApplicationSupervision& app = c.demarrer();
        c.objets.projet_partage->avec([&](Projet& p) { p.resize(k.nombre_systemes); });
        // No row expects 77, so finding the expected value afterwards proves that the image
        // published it, even in the rows where the index needed no correction.
        c.objets.systeme_courant_partage->avec([](std::size_t& i) { i = 77; });
        app.systeme_courant = k.courant;
        c.image();
        EXPECT_EQ(app.systeme_courant, k.attendu);
        EXPECT_EQ(c.objets.systeme_courant_partage->copie(), k.attendu);
    }
}

// --- Panneaux ----------------------------------------------------------------

TEST(Coquille, LargeurDuVoletDesProprietes) {
    struct Cas {
        float ecran, defaut, minimum, maximum;
    };
    // For 1150 points, 0.22 × 1150 gives the default of 253 and 0.35 × 1150 the maximum of 402.5.
    // For 500 points, the default of 110 is first raised to 180, then held at 0.35 × 500 = 175,
    // which has become the minimum.
    const Cas cas[] = {
        {1150.0f, 253.0f, 180.0f, 402.5f},
        {800.0f, 180.0f, 180.0f, 280.0f},  // 0,22 × 800 = 176 : relevé à 180
        {500.0f, 175.0f, 175.0f, 180.0f},  // 0,35 × 500 < 180 : bornes inversées
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.ecran);
        const LargeurVolet l = largeur_volet_proprietes(k.ecran);
        EXPECT_FLOAT_EQ(l.defaut, k.defaut);
        EXPECT_FLOAT_EQ(l.minimum, k.minimum);
        EXPECT_FLOAT_EQ(l.maximum, k.maximum);
    }
}

TEST(Coquille, VoletDesProprietesDansUneFenetreDe500Points) {
    Coquille c(ImVec2(500.0f, 400.0f));
    ApplicationSupervision& app = c.demarrer();
    // The path does not exist, so this creates a project with one system; the panels of the edit
    // mode need an open project.
    app.ouvrir_ou_creer_projet(c.dossier / "p.qzt");
    app.mode_edition = true;
    c.images(3);
    ImGuiWindow* volet = ImGui::FindWindowByName("proprietes_volet");
    ImGuiWindow* outils = ImGui::FindWindowByName("outils_edition");
    ASSERT_NE(volet, nullptr);
    ASSERT_NE(outils, nullptr);
    EXPECT_FLOAT_EQ(volet->Size.x, 175.0f);
    EXPECT_FLOAT_EQ(outils->Size.x, 200.0f);
    EXPECT_FLOAT_EQ(volet->Pos.x + volet->Size.x, 500.0f);  // collé au bord droit

    // At 500 points the bounds are 175 and 180: 400 is brought down to 180, 100 is raised to 175,
    // and 178 lies between them and is kept.
    const std::pair<float, float> essais[] = {{400.0f, 180.0f}, {100.0f, 175.0f}, {178.0f, 178.0f}};
    for (const auto& [demande, attendu] : essais) {
        SCOPED_TRACE(demande);
        // The size is forced before the application draws the pane, within the same image; the
        // image after it is there for the bounds to take effect before the width is read.
        c.ui.image([&] {
            ImGui::SetWindowSize("proprietes_volet", ImVec2(demande, 300.0f));
            app.mettre_a_jour(c.ui.fenetre());
        });
        c.image();
        EXPECT_FLOAT_EQ(volet->Size.x, attendu);
    }
}

TEST(Coquille, SansProjetNiPanneauxNiFenetresDOutils) {
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    app.mode_edition = true;
    app.afficher_inspecteur = app.afficher_journal = app.afficher_courbes = app.afficher_enseignant = true;
    c.images(2);
    // ImGui remembers a window after it stops being drawn, so finding it by name is not enough:
    // Active tells whether it was submitted in the latest image.
    auto vivante = [](const char* nom) {
        ImGuiWindow* w = ImGui::FindWindowByName(nom);
        return w != nullptr && w->Active;
    };
    EXPECT_TRUE(vivante("menu"));
    EXPECT_TRUE(vivante("barre_etat"));
    EXPECT_TRUE(vivante("centre"));
    EXPECT_FALSE(vivante("outils_edition"));
    EXPECT_FALSE(vivante("proprietes_volet"));
    EXPECT_FALSE(vivante("🔍 Inspecteur Modbus"));
    EXPECT_FALSE(vivante("🔔 Journal des alarmes"));
    EXPECT_TRUE(app.afficher_inspecteur && app.afficher_journal);  // les drapeaux restent

    // No flag is set again: those raised before the opening are enough for the windows to appear
    // once there is a project.
    app.ouvrir_ou_creer_projet(c.dossier / "p.qzt");
    c.images(2);
    EXPECT_TRUE(vivante("outils_edition"));
    EXPECT_TRUE(vivante("proprietes_volet"));
    EXPECT_TRUE(vivante("🔍 Inspecteur Modbus"));
    EXPECT_TRUE(vivante("🔔 Journal des alarmes"));
    EXPECT_TRUE(vivante("📈 Courbes de tendance"));
    EXPECT_TRUE(vivante("🎓 Espace enseignant : pannes simulées"));
}

TEST(Coquille, FenetresDOutilsPlaceesEtFermees) {
    // The pointer to member lets one loop raise, read and compare the flag of each window. A
    // height of -1 means that it follows the content and is not compared.
    struct Cas {
        const char* titre;
        bool ApplicationSupervision::*drapeau;
        float x, y, largeur, hauteur;
    };
    const Cas cas[] = {
        {"📈 Courbes de tendance", &ApplicationSupervision::afficher_courbes, 80, 110, 900, 420},
        {"🔍 Inspecteur Modbus", &ApplicationSupervision::afficher_inspecteur, 40, 90, 1000, 420},
        {"🔔 Journal des alarmes", &ApplicationSupervision::afficher_journal, 120, 160, 900, 360},
        {"🎓 Espace enseignant : pannes simulées", &ApplicationSupervision::afficher_enseignant, 200, 110, 760, -1},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.titre);
        Coquille c;
        ApplicationSupervision& app = c.demarrer();
        app.ouvrir_ou_creer_projet(c.dossier / "p.qzt");
        app.*k.drapeau = true;
        // The state belonging to every window is filled in for each row, so that closing one of
        // them shows both what it clears and what it must leave to the others.
        app.pause_courbes = 12.0;
        app.echanges_figes = std::vector<EchangeModbus>{};
        app.mot_de_passe_saisi = "secret";
        app.confirmation_saisie = "secret";
        app.message_enseignant = "message";
        app.enseignant_deverrouille = true;
        c.images(2);
        ImGuiWindow* w = ImGui::FindWindowByName(k.titre);
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->Pos.x, k.x);
        EXPECT_FLOAT_EQ(w->Pos.y, k.y);
        EXPECT_FLOAT_EQ(w->Size.x, k.largeur);
        if (k.hauteur > 0) {
            EXPECT_FLOAT_EQ(w->Size.y, k.hauteur);
        }
        if (app.afficher_journal) {
            EXPECT_EQ(c.ui.fenetre().demandes.delai(), std::chrono::milliseconds(100));
        }

        ImVec2 croix;
        c.ui.image([&] {
            croix = essais::centre_fermeture(k.titre);
            app.mettre_a_jour(c.ui.fenetre());
        });
        c.cliquer(croix);
        EXPECT_FALSE(app.*k.drapeau);
        // The paused curves are released only when the curves window closes, and the frozen
        // exchanges only when the inspector does; closing another window keeps them.
        EXPECT_EQ(app.pause_courbes.has_value(), k.drapeau != &ApplicationSupervision::afficher_courbes);
        EXPECT_EQ(app.echanges_figes.has_value(), k.drapeau != &ApplicationSupervision::afficher_inspecteur);
        // Closing the teacher window wipes the typed passwords and the message, so they do not
        // reappear when it is opened again.
        if (k.drapeau == &ApplicationSupervision::afficher_enseignant) {
            EXPECT_EQ(app.mot_de_passe_saisi, "");
            EXPECT_EQ(app.confirmation_saisie, "");
            EXPECT_FALSE(app.message_enseignant);
        } else {
            EXPECT_EQ(app.mot_de_passe_saisi, "secret");
        }
        // Closing is not locking: the access stays unlocked for the next opening, even when the
        // teacher window is the one closed.
        EXPECT_TRUE(app.enseignant_deverrouille);
    }
}

// La fenêtre de l'enseignant garde sa place et sa largeur, mais sa hauteur
// suit le contenu : le refus en rouge, puis le tableau entier avec son pied,
// se voient sans redimensionner la fenêtre ; elle ne passe pas le bas de
// l'écran et défile alors.
TEST(Coquille, LaFenetreDeLEnseignantSuitLaHauteurDeSonContenu) {
    constexpr const char* titre = "🎓 Espace enseignant : pannes simulées";
    auto fenetre = [&] { return ImGui::FindWindowByName(titre); };
    // The window is looked up again at each call. A failed ASSERT leaves only this lambda, which
    // must return void for it to compile; the test itself carries on.
    auto tout_se_voit = [&] {
        ImGuiWindow* w = fenetre();
        ASSERT_NE(w, nullptr);
        // A maximum scroll of zero means that the content fits entirely in the window.
        EXPECT_EQ(w->ScrollMax.y, 0.0f) << "contenu caché sous le bas de la fenêtre";
        EXPECT_FLOAT_EQ(w->Pos.x, 200.0f);
        EXPECT_FLOAT_EQ(w->Pos.y, 110.0f);
        EXPECT_FLOAT_EQ(w->Size.x, 760.0f);
        EXPECT_LE(w->Pos.y + w->Size.y, 620.0f);
    };
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    // A password is stored before the window opens, so the "faux" typed later is compared with a
    // known one.
    ASSERT_TRUE(definir_mot_de_passe("secret", *c.environnement).ok());
    app.ouvrir_ou_creer_projet(c.dossier / "p.qzt");
    app.afficher_enseignant = true;
    c.images(3);
    tout_se_voit();
    // Kept as a reference: the window must become taller than this once the refusal message is
    // added.
    const float hauteur_formulaire = fenetre()->Size.y;

    // Un mot de passe refusé : le message rouge est dans la fenêtre.
    app.mot_de_passe_saisi = "faux";
    // The identifier is computed from the label and the window, so it matches only if the button
    // is placed directly in that window under this exact text.
    const ImGuiID deverrouiller = fenetre()->GetID("🔓 Déverrouiller");
    // The activation takes effect in a following image, as if the button had been pressed, hence
    // the images drawn before the message and the new height are checked.
    ImGui::ActivateItemByID(deverrouiller);
    c.images(3);
    ASSERT_EQ(app.message_enseignant, std::optional<std::string>("Mot de passe incorrect"));
    tout_se_voit();
    EXPECT_GT(fenetre()->Size.y, hauteur_formulaire);

    // Déverrouillé, avec six composants : le tableau entier, « 🔧 Tout
    // rétablir » et « 🔒 Verrouiller » sont dans la fenêtre.
    c.objets.projet_partage->avec([](Projet& p) {
        for (std::uint16_t i = 0; i < 6; ++i) {
            WidgetSupervision w;
            w.nom = "Composant " + std::to_string(i);
            w.adresse_mw = i;
            w.type_widget = CadreTexte{};
            p[0].widgets.push_back(w);
        }
    });
    // The flag is set directly, without going through the form, to reach the table of components.
    app.enseignant_deverrouille = true;
    c.images(3);
    tout_se_voit();
    // Locking also closes the window, unlike the close button, which leaves the access unlocked.
    ImGui::ActivateItemByID(fenetre()->GetID("🔒 Verrouiller"));
    c.images(2);
    EXPECT_FALSE(app.afficher_enseignant);
}

// Sur un écran bas, la fenêtre de l'enseignant s'arrête au bas de l'écran.
TEST(Coquille, LaFenetreDeLEnseignantNePassePasLeBasDeLEcran) {
    // The window starts at 110 on a screen 420 high, so at most 310 points remain for it, too few
    // for forty components.
    Coquille c(ImVec2(1150.0f, 420.0f));
    ApplicationSupervision& app = c.demarrer();
    app.ouvrir_ou_creer_projet(c.dossier / "p.qzt");
    c.objets.projet_partage->avec([](Projet& p) {
        for (std::uint16_t i = 0; i < 40; ++i) {
            WidgetSupervision w;
            w.nom = "Composant " + std::to_string(i);
            w.adresse_mw = i;
            w.type_widget = CadreTexte{};
            p[0].widgets.push_back(w);
        }
    });
    app.enseignant_deverrouille = true;
    app.afficher_enseignant = true;
    c.images(3);
    ImGuiWindow* w = ImGui::FindWindowByName("🎓 Espace enseignant : pannes simulées");
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->Pos.y, 110.0f);
    EXPECT_FLOAT_EQ(w->Pos.y + w->Size.y, 420.0f);
    EXPECT_FLOAT_EQ(w->Size.x, 760.0f);
    EXPECT_GT(w->ScrollMax.y, 0.0f);  // le reste défile
}

TEST(Coquille, LesCourbesDemandentUnSystemeCourant) {
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    app.ouvrir_ou_creer_projet(c.dossier / "p.qzt");
    // The project remains open but has no system left, which separates the condition on the
    // current system from the one on the project.
    c.objets.projet_partage->avec([](Projet& p) { p.clear(); });
    app.afficher_courbes = true;
    c.images(2);
    ImGuiWindow* w = ImGui::FindWindowByName("📈 Courbes de tendance");
    // Both outcomes are accepted: the window was never created, or it is known to ImGui but was
    // not drawn in the latest image.
    EXPECT_TRUE(w == nullptr || !w->Active);
    EXPECT_TRUE(app.afficher_courbes);
}

TEST(Coquille, SaisieDeConsigneFermeeQuandSonComposantNEnEstPlusUne) {
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    app.ouvrir_ou_creer_projet(c.dossier / "p.qzt");
    c.objets.projet_partage->avec([](Projet& p) {
        WidgetSupervision consigne;
        consigne.nom = "Réglage";
        consigne.type_widget = Consigne{};
        WidgetSupervision voyant;
        voyant.nom = "Voyant";
        p[0].widgets = {consigne, voyant};
    });

    // The first value is the index of the component in the current system; here 0 designates the
    // setpoint.
    app.saisie_consigne = SaisieConsigne{0, 12.5, std::nullopt};
    c.images(2);
    ASSERT_TRUE(app.saisie_consigne);
    // ImGui derives the identity of a window only from "###" and what follows, so the visible
    // title can change with the name of the component while the window stays the same.
    ImGuiWindow* w = ImGui::FindWindowByName("✏ Réglage###saisie_consigne");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Active);

    // Un nom avec « ## » : le titre le montre entier.
    c.objets.projet_partage->avec([](Projet& p) { p[0].widgets[0].nom = "Réglage ## 2"; });
    c.images(2);
    // ImGui normally hides a label from "##" onwards. Two hash signs drawn means that those of the
    // name are visible and that the "###" suffix is not.
    EXPECT_EQ(essais::dieses_dessines(*ImGui::FindWindowByName("✏ Réglage###saisie_consigne")->DrawList), 2u);

    // The index is valid, but the component is not a setpoint, so the entry must close.
    app.saisie_consigne = SaisieConsigne{1, 0.0, std::nullopt};  // un voyant
    c.image();
    EXPECT_FALSE(app.saisie_consigne);

    // With two components, index 5 is past the end: the entry must close without the list being
    // read there.
    app.saisie_consigne = SaisieConsigne{5, 0.0, std::nullopt};  // disparu
    c.image();
    EXPECT_FALSE(app.saisie_consigne);

    // Sans système courant, la saisie reste sans être dessinée.
    c.objets.projet_partage->avec([](Projet& p) { p.clear(); });
    app.saisie_consigne = SaisieConsigne{0, 0.0, std::nullopt};
    c.image();
    // With no system there is no component to check the entry against, so it is neither closed nor
    // drawn.
    EXPECT_TRUE(app.saisie_consigne);
}

}  // namespace
}  // namespace sirvane
