// Le verrou d'un projet : une seule copie du programme le tient ; un verrou
// laissé par un processus disparu (tué net) ne bloque pas le démarrage
// suivant ; deux copies qui trouvent ensemble un verrou périmé ne le
// prennent pas toutes les deux. Avec de vrais fichiers et de vrais processus
// (le programme d'appoint tenir-verrou).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dossier_temporaire.hpp"
#include "plateforme/verrou_projet.hpp"
#include "processus_enfant.hpp"

namespace sirvane {
namespace {

namespace fs = std::filesystem;
using essais::DossierTemporaire;
using essais::ProcessusEnfant;
using namespace std::chrono_literals;

void ecrire_texte(const fs::path& chemin, const std::string& texte) {
    std::ofstream f(chemin, std::ios::binary);
    f << texte;
}

std::string contenu(std::uint64_t processus, const std::string& jeton, const std::string& poste) {
    return "Sirvane Modbus\nprocessus=" + std::to_string(processus) + "\njeton=" + jeton + "\nposte=" + poste + "\n";
}

// Le contenu qu'écrit ce processus (relu sur un verrou pris puis rendu).
std::string contenu_de_ce_processus(const DossierTemporaire& dossier) {
    PriseVerrou prise = prendre_verrou_projet(dossier / "temoin.qzt");
    if (!prise.verrou) return {};
    return essais::lire_tout(prise.verrou->fichier());
}

std::string valeur(const std::string& contenu, const std::string& cle) {
    const std::size_t debut = contenu.find(cle + "=");
    if (debut == std::string::npos) return {};
    const std::size_t fin = contenu.find('\n', debut);
    return contenu.substr(debut + cle.size() + 1, fin - debut - cle.size() - 1);
}

// Un numéro de processus qui vient de finir (recueilli).
std::uint64_t processus_fini() {
    ProcessusEnfant enfant(essais::programme_appoint("tenir-verrou"), {});
    const std::uint64_t numero = enfant.numero();
    enfant.attendre_fin(30s);
    return numero;
}

std::string issue(const PriseVerrou& p) {
    switch (p.issue) {
        case PriseVerrou::Issue::Pris: return "pris";
        case PriseVerrou::Issue::Occupe: return "occupe";
        case PriseVerrou::Issue::Impossible: return "impossible";
    }
    return "?";
}

TEST(VerrouProjet, LeFichierEstCacheACoteDuProjet) {
    EXPECT_EQ(chemin_verrou_projet(fs::path("dossier") / "essai.qzt"), fs::path("dossier") / ".essai.qzt.verrou");
}

// Ce qu'une prise trouve à la place du verrou, et ce qu'elle en fait.
TEST(VerrouProjet, VerrouDejaLa) {
    DossierTemporaire dossier;
    const std::string moi = contenu_de_ce_processus(dossier);
    ASSERT_FALSE(moi.empty());
    const std::string numero = valeur(moi, "processus");
    const std::string poste = valeur(moi, "poste");

    struct Cas {
        const char* nom;
        std::string verrou;      // contenu laissé là ; vide : pas de fichier
        bool ancien;             // daté d'une heure
        const char* attendu;
        bool autre_poste;
    };
    const std::vector<Cas> cas = {
        {"aucun", "", false, "pris", false},
        {"processus disparu", contenu(processus_fini(), "1:2", poste), false, "pris", false},
        {"numéro réutilisé par ce processus", contenu(std::stoull(numero), "autre-jeton", poste), false, "pris", false},
        {"processus vivant, sans verrou du système", moi, false, "occupe", false},
        {"posé depuis un autre poste", contenu(std::stoull(numero), "1:2", "AUTRE-POSTE-ESSAI"), false, "occupe", true},
        {"illisible et ancien", "n'importe quoi", true, "pris", false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const fs::path projet = dossier / (std::string("p") + std::to_string(&c - cas.data()) + ".qzt");
        const fs::path fichier = chemin_verrou_projet(chemin_reel_projet(projet));
        if (!c.verrou.empty()) {
            ecrire_texte(fichier, c.verrou);
            if (c.ancien) fs::last_write_time(fichier, fs::file_time_type::clock::now() - 1h);
        }
        PriseVerrou prise = prendre_verrou_projet(projet);
        EXPECT_EQ(issue(prise), c.attendu) << prise.erreur;
        EXPECT_EQ(prise.detenteur.autre_poste, c.autre_poste);
        if (prise.verrou) {
            // Le fichier est désormais le nôtre.
            EXPECT_EQ(valeur(essais::lire_tout(fichier), "processus"), numero);
        } else {
            // Un verrou vivant n'est pas touché.
            EXPECT_EQ(essais::lire_tout(fichier), c.verrou);
        }
    }
}

TEST(VerrouProjet, DossierAbsentRendImpossibleAvecLaRaison) {
    DossierTemporaire dossier;
    PriseVerrou prise = prendre_verrou_projet(dossier / "absent" / "essai.qzt");
    EXPECT_EQ(issue(prise), "impossible");
    EXPECT_FALSE(prise.erreur.empty());
}

// Ce processus compte comme un autre ; le verrou rendu disparaît et se reprend.
TEST(VerrouProjet, PrisUneFoisRenduALaDestruction) {
    DossierTemporaire dossier;
    const fs::path projet = dossier / "essai.qzt";
    auto premier = std::make_unique<PriseVerrou>(prendre_verrou_projet(projet));
    ASSERT_EQ(issue(*premier), "pris") << premier->erreur;
    const fs::path fichier = premier->verrou->fichier();
    EXPECT_TRUE(fs::exists(fichier));

    // Le même fichier par un autre chemin.
    PriseVerrou second = prendre_verrou_projet(dossier.chemin() / "." / "essai.qzt");
    EXPECT_EQ(issue(second), "occupe");
    EXPECT_NE(second.detenteur.processus, 0u);
    EXPECT_FALSE(second.detenteur.autre_poste);

    premier.reset();
    EXPECT_FALSE(fs::exists(fichier));
    PriseVerrou troisieme = prendre_verrou_projet(projet);
    EXPECT_EQ(issue(troisieme), "pris");

    // Remplacé par le verrou d'un autre projet : l'ancien est rendu.
    *troisieme.verrou = std::move(*prendre_verrou_projet(dossier / "autre.qzt").verrou);
    EXPECT_FALSE(fs::exists(fichier));
    EXPECT_TRUE(fs::exists(chemin_verrou_projet(chemin_reel_projet(dossier / "autre.qzt"))));
}

// Deux vrais processus : le second voit le premier ; le premier rend le
// verrou en finissant.
TEST(VerrouProjet, DeuxProcessus) {
    DossierTemporaire dossier;
    const fs::path projet = dossier / "essai.qzt";
    ProcessusEnfant a(essais::programme_appoint("tenir-verrou"), {projet});
    ASSERT_TRUE(a.lance());
    ASSERT_EQ(a.lire_ligne(), "pris");

    PriseVerrou ici = prendre_verrou_projet(projet);
    EXPECT_EQ(issue(ici), "occupe");
    EXPECT_EQ(ici.detenteur.processus, a.numero());
    ProcessusEnfant b(essais::programme_appoint("tenir-verrou"), {projet});
    EXPECT_EQ(b.lire_ligne(), "occupe " + std::to_string(a.numero()));

    a.fermer_entree();
    EXPECT_EQ(a.attendre_fin(30s), 0);
    EXPECT_FALSE(fs::exists(chemin_verrou_projet(chemin_reel_projet(projet))));
    EXPECT_EQ(issue(prendre_verrou_projet(projet)), "pris");
}

// Un processus tué net (SIGKILL, TerminateProcess) laisse son fichier : il
// ne bloque pas le démarrage suivant.
TEST(VerrouProjet, VerrouDUnProcessusTueNeBloquePas) {
    DossierTemporaire dossier;
    const fs::path projet = dossier / "essai.qzt";
    const fs::path fichier = chemin_verrou_projet(chemin_reel_projet(projet));
    {
        ProcessusEnfant a(essais::programme_appoint("tenir-verrou"), {projet});
        ASSERT_EQ(a.lire_ligne(), "pris");
        a.tuer();
        ASSERT_TRUE(a.attendre_fin(30s).has_value());
    }
    ASSERT_TRUE(fs::exists(fichier));

    ProcessusEnfant b(essais::programme_appoint("tenir-verrou"), {projet});
    EXPECT_EQ(b.lire_ligne(), "pris");
    EXPECT_EQ(valeur(essais::lire_tout(fichier), "processus"), std::to_string(b.numero()));
}

// Plusieurs copies démarrées ensemble (double clic) sur un verrou périmé :
// une seule le prend, les autres la voient.
TEST(VerrouProjet, CopiesSimultaneesSurUnVerrouPerime) {
    DossierTemporaire dossier;
    const fs::path projet = dossier / "essai.qzt";
    const std::string poste = valeur(contenu_de_ce_processus(dossier), "poste");
    ecrire_texte(chemin_verrou_projet(chemin_reel_projet(projet)), contenu(processus_fini(), "1:2", poste));

    std::vector<std::unique_ptr<ProcessusEnfant>> copies;
    for (int i = 0; i < 4; ++i)
        copies.push_back(std::make_unique<ProcessusEnfant>(essais::programme_appoint("tenir-verrou"),
                                                           std::vector<fs::path>{projet}));
    std::vector<std::string> reponses;
    std::uint64_t gagnant = 0;
    for (auto& c : copies) {
        reponses.push_back(c->lire_ligne().value_or("rien"));
        if (reponses.back() == "pris") gagnant = c->numero();
    }
    ASSERT_NE(gagnant, 0u) << ::testing::PrintToString(reponses);
    int pris = 0;
    for (const std::string& r : reponses) {
        if (r == "pris") {
            ++pris;
        } else {
            EXPECT_EQ(r, "occupe " + std::to_string(gagnant));
        }
    }
    EXPECT_EQ(pris, 1) << ::testing::PrintToString(reponses);
}

}  // namespace
}  // namespace sirvane
