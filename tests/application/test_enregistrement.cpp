// L'enregistrement du projet vu de l'interface : les flèches déplacent le
// composant à chaque image sans attendre le disque, un enregistrement
// impossible se lit dans la barre d'état jusqu'au suivant réussi, seul un
// fichier ordinaire s'ouvre comme projet, et le fichier temporaire d'un
// enregistrement interrompu est retiré à l'ouverture.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "application/menus/barre_etat.hpp"
#include "application/mod/ecriture_atomique.hpp"
#include "application/mod/lecture_ordinaire.hpp"
#include "test_coquille_outils.hpp"

namespace sirvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using essais::Coquille;
using essais::ecrire_fichier;
using essais::lire_fichier;
using testing::HasSubstr;
using testing::StartsWith;

// Un système de `nombre` voyants répartis sur la toile.
Projet projet_de(std::size_t nombre) {
    Machine m;
    m.nom = "Atelier";
    m.ip = "127.0.0.1";
    for (std::size_t i = 0; i < nombre; ++i) {
        WidgetSupervision w;
        w.nom = "Voyant " + std::to_string(i);
        w.type_adresse = TypeAdresse::BitM;
        w.adresse_mw = static_cast<std::uint16_t>(i);
        w.pos_x = 20.0f + static_cast<float>((i * 37) % 900);
        w.pos_y = 20.0f + static_cast<float>((i * 53) % 900);
        w.type_widget = VoyantTor{};
        m.widgets.push_back(std::move(w));
    }
    return Projet{std::move(m)};
}

// Une porte fermée devant l'écriture du fichier : tant qu'elle l'est, le
// disque « n'avance pas ». Elle s'ouvre au plus tard à sa destruction. Si
// l'écriture attend trop (l'interface attendrait le disque et rien ne
// l'ouvrirait), elle s'ouvre d'elle-même et le note : l'essai échoue au
// lieu de rester bloqué.
class Porte {
public:
    ~Porte() { ouvrir(); }
    void ouvrir() {
        if (!ouverte_.exchange(true)) promesse_->set_value();
    }
    EnregistreurProjet::Ecriture ecriture() {
        auto attente = promesse_->get_future().share();
        auto compte = ecritures_;
        auto forcee = forcee_;
        return [attente, compte, forcee](const fs::path& chemin, std::string_view texte) {
            if (!*forcee && attente.wait_for(10s) != std::future_status::ready) *forcee = true;
            ++*compte;
            return remplacer_fichier_entier(chemin, texte);
        };
    }
    int ecritures() const { return *ecritures_; }
    bool forcee() const { return *forcee_; }

private:
    std::shared_ptr<std::promise<void>> promesse_ = std::make_shared<std::promise<void>>();
    std::shared_ptr<std::atomic<int>> ecritures_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> forcee_ = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> ouverte_{false};
};

// Une application sur un projet enregistré dans `fichier`.
ApplicationSupervision& ouvrir(Coquille& c, const fs::path& fichier, const Projet& projet) {
    ecrire_fichier(fichier, ecrire_projet(projet));
    ApplicationSupervision& app = c.application ? *c.application : c.demarrer();
    app.ouvrir_ou_creer_projet(fichier);
    EXPECT_EQ(app.chemin_projet, fichier);
    return app;
}

WidgetSupervision composant(Coquille& c, std::size_t i) { return c.objets.projet_partage->copie()[0].widgets[i]; }

// --- Flèches -------------------------------------------------------------------

// Trente appuis en trente images, à 500 composants, pendant que le disque
// est arrêté : chaque appui se voit à l'image qui suit, les trente font une
// seule étape d'annulation, et le fichier reçoit la position finale dès que
// le disque repart, sans écrire chacune des étapes intermédiaires.
TEST(Enregistrement, TrenteAppuisEnTrenteImagesSansAttendreLeDisque) {
    Coquille c;
    Porte porte;
    c.ecriture_projet = porte.ecriture();
    const fs::path fichier = c.dossier / "atelier.qzt";
    const Projet depart = projet_de(500);
    ApplicationSupervision& app = ouvrir(c, fichier, depart);
    app.mode_edition = true;
    constexpr std::size_t choisi = 250;
    app.selection = choisi;
    c.images(3);

    WidgetSupervision avant = composant(c, choisi);
    for (int k = 0; k < 30; ++k) {
        SCOPED_TRACE(k);
        // Droite et Bas en alternance : ImGui ne change une touche qu'une
        // fois par image, le relâchement de l'une passe avec l'appui de l'autre.
        const bool droite = k % 2 == 0;
        c.ui.touche(droite ? ImGuiKey_RightArrow : ImGuiKey_DownArrow);
        c.horloge->avancer(60ms);
        c.image();
        const WidgetSupervision apres = composant(c, choisi);
        EXPECT_FLOAT_EQ(apres.pos_x, avant.pos_x + (droite ? 1.0f : 0.0f));
        EXPECT_FLOAT_EQ(apres.pos_y, avant.pos_y + (droite ? 0.0f : 1.0f));
        avant = apres;
    }
    const WidgetSupervision fin = composant(c, choisi);
    EXPECT_FLOAT_EQ(fin.pos_x, depart[0].widgets[choisi].pos_x + 15.0f);
    EXPECT_FLOAT_EQ(fin.pos_y, depart[0].widgets[choisi].pos_y + 15.0f);

    // Une seule étape : les appuis à 60 ms se fusionnent.
    ASSERT_EQ(app.historique.instantanes().size(), 2u);
    EXPECT_EQ(app.historique.position(), 1u);
    // (Comparaisons de textes de 180 ko : seul le verdict est montré.)
    EXPECT_TRUE(app.historique.instantanes()[1] == ecrire_projet(c.objets.projet_partage->copie()));

    // Le disque arrêté : le fichier n'a pas encore changé, et l'interface ne
    // l'a jamais attendu.
    EXPECT_FALSE(porte.forcee());
    EXPECT_TRUE(lire_fichier(fichier) == ecrire_projet(depart));
    porte.ouvrir();
    app.attendre_enregistrement();
    EXPECT_TRUE(lire_fichier(fichier) == app.historique.instantanes()[1]);
    EXPECT_GE(porte.ecritures(), 1);
    EXPECT_LE(porte.ecritures(), 2);  // la première commencée, puis seulement la plus récente
    EXPECT_FALSE(app.echec_enregistrement());

    // Annuler ramène le composant et le fichier à leur départ.
    app.annuler_modification();
    app.attendre_enregistrement();
    EXPECT_EQ(composant(c, choisi).pos_x, depart[0].widgets[choisi].pos_x);
    EXPECT_TRUE(lire_fichier(fichier) == ecrire_projet(depart));
}

// --- Échec de l'enregistrement dans la barre d'état -----------------------------

// La largeur de ce que la barre d'état a dessiné en rouge à la dernière
// image (0 : rien) : le texte d'un échec se reconnaît à sa largeur, seul
// élément rouge de la barre quand aucune écriture vers l'automate n'a échoué.
float largeur_rouge_dans_la_barre() { return essais::largeur_couleur_dans_la_barre(couleur_rouge); }

TEST(Enregistrement, UnEchecSeLitDansLaBarreDEtatJusquAuSuivantReussi) {
    struct Cas {
        const char* nom;
        bool sauf_root;
        std::function<void(const fs::path& fichier)> bloquer;
        std::function<void(const fs::path& fichier)> debloquer;
    };
    const Cas cas[] = {
        {"fichier en lecture seule", true, [](const fs::path& f) {
             fs::permissions(f, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
         },
         [](const fs::path& f) { fs::permissions(f, fs::perms::owner_write, fs::perm_options::add); }},
        {"dossier du projet retiré", false, [](const fs::path& f) { fs::remove_all(f.parent_path()); },
         [](const fs::path& f) { fs::create_directories(f.parent_path()); }},
        {"temporaire pris par un dossier", false,
         [](const fs::path& f) { fs::create_directories(chemin_temporaire(f) / "plein"); },
         [](const fs::path& f) { fs::remove_all(chemin_temporaire(f)); }},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
#if defined(_WIN32)
        (void)k.sauf_root;
#else
        if (k.sauf_root && ::geteuid() == 0) continue;  // root écrit quand même
#endif
        Coquille c;
        fs::create_directories(c.dossier / "classe");
        const fs::path fichier = c.dossier / "classe" / "usine.qzt";
        ApplicationSupervision& app = ouvrir(c, fichier, essais::projet_essai());
        const std::string texte_depart = lire_fichier(fichier);
        c.images(2);
        EXPECT_EQ(largeur_rouge_dans_la_barre(), 0.0f);

        k.bloquer(fichier);
        c.objets.projet_partage->avec([](Projet& p) { p[0].nom = "Four modifié"; });
        app.valider_modification();
        app.attendre_enregistrement();
        const auto echec = app.echec_enregistrement();
        ASSERT_TRUE(echec);
        EXPECT_EQ(echec->chemin, fichier);
        EXPECT_FALSE(echec->raison.empty());

        // Affiché en rouge, image après image, sans boîte de dialogue.
        const std::string attendu = "⚠ Enregistrement impossible : " + texte_chemin(fichier) + " : " + echec->raison;
        EXPECT_EQ(texte_echec_enregistrement(*echec), attendu);
        EXPECT_EQ(elements_barre_etat(true, EtatCommunication{}, 0, Monotone{}, echec).echec_enregistrement, attendu);
        for (int i = 0; i < 3; ++i) {
            float largeur_attendue = 0.0f;
            c.ui.image([&] {
                c.application->mettre_a_jour(c.ui.fenetre());
                largeur_attendue = ImGui::CalcTextSize(attendu.c_str()).x;
            });
            EXPECT_NEAR(largeur_rouge_dans_la_barre(), largeur_attendue, 4.0f);
        }
        EXPECT_TRUE(c.dialogues->appels_de(AppelDialogue::Genre::Message).empty());
        // La modification reste en mémoire et dans l'historique ; le fichier
        // n'a pas changé (ou n'existe plus avec son dossier).
        EXPECT_EQ(c.objets.projet_partage->copie()[0].nom, "Four modifié");
        ASSERT_EQ(app.historique.instantanes().size(), 2u);
        EXPECT_THAT(app.historique.instantanes()[1], HasSubstr("Four modifié"));
        if (fs::exists(fichier)) {
            EXPECT_EQ(lire_fichier(fichier), texte_depart);
        }

        // Le suivant réussi efface le message.
        k.debloquer(fichier);
        c.objets.projet_partage->avec([](Projet& p) { p[0].nom = "Four réparé"; });
        app.valider_modification();
        app.attendre_enregistrement();
        EXPECT_FALSE(app.echec_enregistrement());
        c.image();
        EXPECT_EQ(largeur_rouge_dans_la_barre(), 0.0f);
        EXPECT_THAT(lire_fichier(fichier), HasSubstr("Four réparé"));
    }
}

// --- Échecs d'ouverture -----------------------------------------------------------

// Le rouge de la barre a la largeur de ce texte, à l'image qui vient.
void barre_montre_en_rouge(Coquille& c, const std::string& texte) {
    for (int i = 0; i < 2; ++i) {
        float largeur_attendue = 0.0f;
        c.ui.image([&] {
            c.application->mettre_a_jour(c.ui.fenetre());
            largeur_attendue = ImGui::CalcTextSize(texte.c_str()).x;
        });
        EXPECT_NEAR(largeur_rouge_dans_la_barre(), largeur_attendue, 4.0f);
    }
}

// Un programme Windows n'a pas de console : chaque ouverture qui échoue se
// lit aussi en rouge dans la barre d'état, avec ou sans projet ouvert, sans
// boîte de dialogue ; la ligne de la sortie d'erreur reste la même. Le
// message tient jusqu'à la prochaine ouverture ou le prochain
// enregistrement réussis.
TEST(Enregistrement, ChaqueEchecDOuvertureSeLitDansLaBarreDEtat) {
    const std::string projet_entier = ecrire_projet(essais::projet_essai());
    struct Cas {
        const char* nom;
        std::function<fs::path(const fs::path& dossier)> preparer;
        // La ligne de la sortie d'erreur sans son « ❌ » (vide : aucune ligne) ;
        // le texte de la barre est le même, précédé de « ⚠ ».
        std::function<std::string(const std::string& sortie)> texte;
    };
    const auto fichier_de = [](std::string contenu) {
        return [contenu](const fs::path& d) {
            ecrire_fichier(d / "mauvais.qzt", contenu);
            return d / "mauvais.qzt";
        };
    };
    const auto json_invalide = [](std::string contenu) {
        return [contenu](const std::string&) { return "JSON invalide ou obsolète : " + lire_liste_machines(contenu).erreur(); };
    };
    const std::string tronque = projet_entier.substr(0, projet_entier.size() / 2);
    const std::string binaire("\x89PNG\r\n\x1a\n\0\xff\xfe", 11);
    const Cas cas[] = {
        {"fichier vide", fichier_de(""), json_invalide("")},
        {"projet tronqué", fichier_de(tronque), json_invalide(tronque)},
        {"JSON d'une autre forme", fichier_de("{\"nom\": \"Four\"}"), json_invalide("{\"nom\": \"Four\"}")},
        {"pas du texte", fichier_de(binaire), nullptr},
        {"dossier qui ne s'ouvre pas",
         [](const fs::path& d) {
             fs::create_directories(d / "dossier.qzt");
             return d / "dossier.qzt";
         },
         [](const std::string& sortie) { return sortie; }},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        Coquille c;
        const fs::path bon = c.dossier / "bon.qzt";
        ApplicationSupervision& app = ouvrir(c, bon, essais::projet_essai());
        const auto historique = app.historique.instantanes();
        c.images(2);
        EXPECT_EQ(largeur_rouge_dans_la_barre(), 0.0f);
        const fs::path mauvais = k.preparer(c.dossier.chemin());

        testing::internal::CaptureStderr();
        app.ouvrir_ou_creer_projet(mauvais);
        std::string sortie = testing::internal::GetCapturedStderr();
        std::string attendu;
        if (k.texte) {
            ASSERT_THAT(sortie, StartsWith("❌ "));
            ASSERT_THAT(sortie, testing::EndsWith("\n"));
            sortie = sortie.substr(std::string("❌ ").size(), sortie.size() - std::string("❌ \n").size());
            attendu = k.texte(sortie);
            EXPECT_EQ(sortie, attendu);
        } else {
            EXPECT_EQ(sortie, "");
            attendu = "Impossible de lire le fichier : ce n'est pas un fichier texte";
        }
        attendu = "⚠ " + attendu;
        EXPECT_GT(attendu.size(), std::string("⚠ Impossible de lire le fichier : ").size());
        // Le projet courant reste ouvert, tel quel.
        EXPECT_EQ(app.chemin_projet, bon);
        EXPECT_EQ(c.objets.projet_partage->copie(), essais::projet_essai());
        EXPECT_EQ(app.historique.instantanes(), historique);
        EXPECT_EQ(app.echec_ouverture(), attendu);
        barre_montre_en_rouge(c, attendu);
        EXPECT_TRUE(c.dialogues->appels_de(AppelDialogue::Genre::Message).empty());

        // Un enregistrement réussi l'efface.
        app.valider_modification();
        app.attendre_enregistrement();
        EXPECT_FALSE(app.echec_ouverture());
        c.image();
        EXPECT_EQ(largeur_rouge_dans_la_barre(), 0.0f);

        // Sans projet ouvert (au démarrage), l'échec se lit aussi, seul ; une
        // ouverture réussie l'efface.
        Coquille d;
        ApplicationSupervision& neuve = d.demarrer();
        testing::internal::CaptureStderr();
        neuve.ouvrir_ou_creer_projet(mauvais);
        (void)testing::internal::GetCapturedStderr();
        EXPECT_FALSE(neuve.chemin_projet);
        EXPECT_EQ(neuve.echec_ouverture(), attendu);
        barre_montre_en_rouge(d, attendu);
        neuve.ouvrir_ou_creer_projet(bon);
        EXPECT_EQ(neuve.chemin_projet, bon);
        EXPECT_FALSE(neuve.echec_ouverture());
        d.image();
        EXPECT_EQ(largeur_rouge_dans_la_barre(), 0.0f);
    }
}

// --- Seul un fichier ordinaire s'ouvre -------------------------------------------

#if !defined(_WIN32)  // tubes nommés et périphériques de POSIX

// Le résultat d'une lecture, ou rien si elle n'a pas rendu la main à temps
// (une lecture qui attend un écrivain, ou qui lit sans fin).
std::optional<FichierLu> lire_a_temps(std::function<FichierLu()> lecture) {
    auto resultat = std::async(std::launch::async, std::move(lecture));
    if (resultat.wait_for(20s) != std::future_status::ready) {
        ADD_FAILURE() << "la lecture ne rend pas la main";
        std::_Exit(1);  // le fil bloqué empêcherait la fin du programme
    }
    return resultat.get();
}

// Un tube nommé ou un périphérique mis à la place du projet après la
// vérification du nom : l'ouverture ne bloque pas et il est refusé.
TEST(Enregistrement, LaSorteDuFichierOuvertEstVerifieeSansAttendre) {
    essais::DossierCoquille d;
    const fs::path tube = d / "tube.qzt";
    ASSERT_EQ(::mkfifo(tube.c_str(), 0644), 0);
    const fs::path chemins[] = {tube, "/dev/zero", d.chemin()};
    for (const fs::path& chemin : chemins) {
        SCOPED_TRACE(chemin.native());
        for (auto lecture : {&lire_fichier_ordinaire, &lire_fichier_ouvert_ordinaire}) {
            const auto lu = lire_a_temps([&] { return lecture(chemin); });
            ASSERT_TRUE(lu);
            EXPECT_EQ(lu->etat, FichierLu::Etat::OuvertureImpossible);
            EXPECT_FALSE(lu->erreur.empty());
            EXPECT_TRUE(lu->contenu.empty());
        }
    }
    const fs::path ordinaire = d / "ordinaire.qzt";
    ecrire_fichier(ordinaire, "[]");
    const auto lu = lire_fichier_ordinaire(ordinaire);
    EXPECT_EQ(lu.etat, FichierLu::Etat::Lu);
    EXPECT_EQ(lu.contenu, "[]");
}

// Un tube nommé, un périphérique ou un dossier choisi comme projet est
// signalé comme un fichier qui ne s'ouvre pas ; le projet courant reste.
TEST(Enregistrement, UnTubeUnPeripheriqueOuUnDossierNeSOuvrentPas) {
    struct Cas {
        const char* nom;
        std::function<fs::path(const essais::DossierCoquille&)> preparer;
    };
    const Cas cas[] = {
        {"tube nommé",
         [](const essais::DossierCoquille& d) {
             EXPECT_EQ(::mkfifo((d / "tube.qzt").c_str(), 0644), 0);
             return d / "tube.qzt";
         }},
        {"périphérique sans fin",
         [](const essais::DossierCoquille& d) {
             fs::create_symlink("/dev/zero", d / "zero.qzt");
             return d / "zero.qzt";
         }},
        {"périphérique vide",
         [](const essais::DossierCoquille& d) {
             fs::create_symlink("/dev/null", d / "vide.qzt");
             return d / "vide.qzt";
         }},
        {"dossier",
         [](const essais::DossierCoquille& d) {
             fs::create_directories(d / "dossier.qzt");
             return d / "dossier.qzt";
         }},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        Coquille c;
        const fs::path bon = c.dossier / "bon.qzt";
        ApplicationSupervision& app = ouvrir(c, bon, essais::projet_essai());
        const auto historique = app.historique.instantanes();
        const fs::path mauvais = k.preparer(c.dossier);

        testing::internal::CaptureStderr();
        const auto fini = std::async(std::launch::async, [&] { app.ouvrir_ou_creer_projet(mauvais); });
        if (fini.wait_for(20s) != std::future_status::ready) {
            ADD_FAILURE() << "l'ouverture ne rend pas la main";
            std::_Exit(1);
        }
        const std::string sortie = testing::internal::GetCapturedStderr();
        EXPECT_THAT(sortie, StartsWith("❌ Impossible d'ouvrir le fichier : "));
        EXPECT_GT(sortie.size(), std::string("❌ Impossible d'ouvrir le fichier : \n").size());
        EXPECT_EQ(app.chemin_projet, bon);
        EXPECT_EQ(c.objets.projet_partage->copie(), essais::projet_essai());
        EXPECT_EQ(app.historique.instantanes(), historique);
    }
}

#endif

// --- Fichier temporaire d'un enregistrement interrompu ---------------------------

TEST(Enregistrement, LeTemporairePerimeEstRetireALOuverture) {
    Coquille c;
    ApplicationSupervision& app = c.demarrer();
    const fs::path fichier = c.dossier / "usine.qzt";
    ecrire_fichier(fichier, ecrire_projet(essais::projet_essai()));
    // Le programme arrêté net pendant un enregistrement.
    ecrire_fichier(chemin_temporaire(fichier), "[{\"nom\": \"moit");
    app.ouvrir_ou_creer_projet(fichier);
    EXPECT_EQ(app.chemin_projet, fichier);
    EXPECT_FALSE(fs::exists(chemin_temporaire(fichier)));

    // Par un lien : le temporaire est à côté du vrai fichier.
    fs::create_directories(c.dossier / "vrai");
    const fs::path vrai = c.dossier / "vrai" / "usine.qzt";
    const fs::path lien = c.dossier / "lien.qzt";
    ecrire_fichier(vrai, ecrire_projet(essais::projet_essai()));
    // Windows ne crée de lien symbolique qu'avec un droit particulier :
    // sans lui, cette partie de l'essai est passée.
    std::error_code sans_lien;
    fs::create_symlink(vrai, lien, sans_lien);
    if (!sans_lien) {
        ecrire_fichier(chemin_temporaire(vrai), "[");
        app.ouvrir_ou_creer_projet(lien);
        EXPECT_EQ(app.chemin_projet, lien);
        EXPECT_FALSE(fs::exists(chemin_temporaire(vrai)));
    }

    // Ce qui n'est pas un fichier ordinaire de ce nom n'est pas à nous ; et
    // rien n'est retiré quand l'ouverture échoue.
    fs::create_directories(chemin_temporaire(fichier) / "a_garder");
    app.ouvrir_ou_creer_projet(fichier);
    EXPECT_TRUE(fs::is_directory(chemin_temporaire(fichier) / "a_garder"));
    fs::remove_all(chemin_temporaire(fichier));
    const fs::path casse = c.dossier / "casse.qzt";
    ecrire_fichier(casse, "[{");
    ecrire_fichier(chemin_temporaire(casse), "[");
    testing::internal::CaptureStderr();
    app.ouvrir_ou_creer_projet(casse);
    (void)testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::exists(chemin_temporaire(casse)));
}

}  // namespace
}  // namespace sirvane
