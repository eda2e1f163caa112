// La fenêtre des courbes de tendance sans écran : choix des courbes, durée,
// pause et reprise, effacement, bornes du tracé, marques de l'axe du temps,
// bulle du survol et export CSV dans un vrai dossier temporaire.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "plateforme/dossier_temporaire.hpp"
#include "application/courbes/courbes.hpp"
#include "application/courbes/trace.hpp"
#include "application/imgui_sans_fenetre.hpp"
#include "application/mod/application.hpp"

namespace sirvane {
namespace {

namespace fs = std::filesystem;
using essais::ImGuiSansFenetre;
using namespace std::chrono_literals;

// --- Outils ----------------------------------------------------------------------

// Une date locale : l'heure murale donnée, `decalage` en avance sur UTC.
DateLocale date_locale(int an, unsigned mois, unsigned jour, int h, int m, int s, int ms,
                       std::chrono::seconds decalage) {
    using namespace std::chrono;
    const sys_days jour_j = year{an} / month{mois} / day{jour};
    const auto murale = jour_j + hours(h) + minutes(m) + seconds(s) + milliseconds(ms);
    return DateLocale{time_point_cast<system_clock::duration>(murale - decalage), decalage};
}

// L'heure locale du jour par la bibliothèque C, indépendamment du code essayé ;
// `t` a des millisecondes exactes en binaire (…,250, …,500).
std::string heure_locale(double t, bool avec_ms) {
    const std::time_t s = static_cast<std::time_t>(std::floor(t));
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &s);
#else
    localtime_r(&s, &tm);
#endif
    char tampon[32];
    std::strftime(tampon, sizeof tampon, "%H:%M:%S", &tm);
    std::string texte = tampon;
    if (avec_ms) texte += fmt::format(".{:03}", static_cast<int>(std::lround((t - std::floor(t)) * 1000.0)));
    return texte;
}

using essais::DossierTemporaire;

std::string lire(const fs::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

WidgetSupervision composant(std::string nom, TypeWidget genre) {
    WidgetSupervision w;
    w.nom = std::move(nom);
    w.type_widget = std::move(genre);
    return w;
}

BoutonCapteur bouton(Comportement comportement) {
    BoutonCapteur b;
    b.comportement = comportement;
    return b;
}

// --- Le choix des courbes --------------------------------------------------------

TEST(ChoixCourbes, TousLesComposantsSaufLesBoutonsMonostablesSontTracables) {
    const std::vector<WidgetSupervision> composants = {
        composant("voyant", VoyantTor{}),
        composant("poussoir", bouton(Comportement::Monostable)),
        composant("cadre", CadreTexte{}),
        composant("consigne", Consigne{}),
        composant("moteur", SymboleAnime{}),
        composant("interrupteur", bouton(Comportement::Bistable)),
        composant("voyant", VoyantTor{}),  // même nom, autre position
    };
    const std::vector<CourbeChoisie> attendu = {{0, "voyant"}, {2, "cadre"},        {3, "consigne"},
                                                {4, "moteur"}, {5, "interrupteur"}, {6, "voyant"}};
    EXPECT_EQ(composants_tracables(composants), attendu);
    EXPECT_TRUE(composants_tracables({}).empty());
    EXPECT_TRUE(composants_tracables({composant("p", bouton(Comportement::Monostable))}).empty());
}

TEST(ChoixCourbes, UnePaireNeResteQueSiPositionEtNomCorrespondentEncore) {
    const std::vector<CourbeChoisie> tracables = {{0, "A"}, {1, "B"}, {2, "C"}};
    struct Cas {
        const char* quoi;
        std::vector<CourbeChoisie> avant;
        std::vector<CourbeChoisie> apres;
    };
    const Cas cas[] = {
        {"ordre du choix gardé", {{2, "C"}, {0, "A"}}, {{2, "C"}, {0, "A"}}},
        {"composant renommé", {{1, "B2"}, {2, "C"}}, {{2, "C"}}},
        {"composant déplacé", {{0, "B"}, {1, "B"}}, {{1, "B"}}},
        {"composant retiré", {{3, "D"}}, {}},
    };
    for (const Cas& c : cas) {
        std::vector<CourbeChoisie> choisies = c.avant;
        garder_courbes_tracables(choisies, tracables);
        EXPECT_EQ(choisies, c.apres) << c.quoi;
    }
}

TEST(ChoixCourbes, ChoixInitialEtRetrait) {
    const std::vector<CourbeChoisie> tracables = {{0, "A"}, {1, "B"}};
    std::vector<CourbeChoisie> choisies;
    choix_initial_courbes(choisies, tracables);
    EXPECT_EQ(choisies, tracables);

    choisies = {{1, "B"}};
    choix_initial_courbes(choisies, tracables);  // un choix non vide reste
    EXPECT_EQ(choisies, (std::vector<CourbeChoisie>{{1, "B"}}));

    choisies = {{0, "A"}, {1, "B"}, {0, "A"}};
    retirer_courbe(choisies, {0, "A"});
    EXPECT_EQ(choisies, (std::vector<CourbeChoisie>{{1, "B"}}));
}

// --- Les points et les textes du tracé -----------------------------------------------

TEST(PointsCourbes, BornesDuTraceEnDirectEtEnPause) {
    EXPECT_EQ(bornes_courbes(1000.0, 60.0, std::nullopt), std::make_pair(940.0, 1000.0));
    // « 15 min » pendant la pause : la borne de droite reste l'instant de la pause.
    EXPECT_EQ(bornes_courbes(1000.0, 900.0, 700.5), std::make_pair(-199.5, 700.5));
}

TEST(PointsCourbes, UneSecondeAvantLaBorneGaucheEtRienApresLaBorneDroite) {
    const std::deque<Echantillon> echantillons = {{98.875, 1.0}, {99.0, 2.0},  {99.5, 3.0},
                                                  {160.0, 4.0},  {160.25, 5.0}};
    const std::vector<PointTrace> attendu = {{99.0, 2.0}, {99.5, 3.0}, {160.0, 4.0}};
    EXPECT_EQ(points_visibles(echantillons, 100.0, 160.0), attendu);
    EXPECT_TRUE(points_visibles({}, 100.0, 160.0).empty());
}

TEST(PointsCourbes, NomDeLigneEtTextes) {
    EXPECT_EQ(nom_ligne_courbe("Température", "°C"), "Température (°C)");
    EXPECT_EQ(nom_ligne_courbe("Marche", ""), "Marche");

    const double t = 1772892309.25;
    EXPECT_EQ(etiquette_axe_temps(t), heure_locale(t, false));
    EXPECT_EQ(etiquette_axe_temps(1e300), "");  // hors des dates représentables

    const std::string ligne = "Température (°C)";
    EXPECT_EQ(etiquette_point_courbe(&ligne, t, 12.5), "Température (°C)\n" + heure_locale(t, true) + "\n12.500");
    EXPECT_EQ(etiquette_point_courbe(nullptr, t + 0.25, -1234.5678), heure_locale(t + 0.25, true) + "\n-1234.568");
    EXPECT_EQ(etiquette_point_courbe(nullptr, t, 1.0), heure_locale(t, true) + "\n1.000");
}

TEST(PointsCourbes, LignesDesCourbesChoisiesQuiOntUneSerie) {
    HistoriqueTendances h;
    h[CleSerie{"Banc", 0, "T"}] = SerieTendance{"°C", {{90.0, 1.0}, {100.0, 2.0}, {200.0, 3.0}}};
    h[CleSerie{"Banc", 1, "Marche"}] = SerieTendance{"", {{150.0, 1.0}}};
    h[CleSerie{"Autre", 0, "T"}] = SerieTendance{"bar", {{150.0, 7.0}}};
    const std::vector<CourbeChoisie> choisies = {{1, "Marche"}, {2, "Absent"}, {0, "T"}};
    const auto lignes = series_courbes(h, "Banc", choisies, 101.0, 190.0);
    ASSERT_EQ(lignes.size(), 2u);  // « Absent » n'a pas de série : pas de ligne
    EXPECT_EQ(lignes[0].nom, "Marche");
    EXPECT_EQ(lignes[0].points, (std::vector<PointTrace>{{150.0, 1.0}}));
    EXPECT_EQ(lignes[0].epaisseur, 2.0f);
    EXPECT_EQ(lignes[1].nom, "T (°C)");
    EXPECT_EQ(lignes[1].points, (std::vector<PointTrace>{{100.0, 2.0}}));
}

// --- Le tracé ----------------------------------------------------------------------

TEST(Trace, PlageVerticaleAutomatique) {
    struct Cas {
        const char* quoi;
        std::vector<LigneTrace> lignes;
        PlageValeurs attendue;
    };
    const double nan = std::nan("");
    const Cas cas[] = {
        {"aucune ligne", {}, {0.0, 1.0}},
        {"lignes sans point", {LigneTrace{"a", {}}}, {0.0, 1.0}},
        {"une seule valeur", {LigneTrace{"a", {{0.0, 4.0}, {1.0, 4.0}}}}, {3.5, 4.5}},
        {"deux lignes, marge de 5 %", {LigneTrace{"a", {{0.0, 0.0}}}, LigneTrace{"b", {{0.0, 10.0}}}}, {-0.5, 10.5}},
        {"valeur non finie ignorée", {LigneTrace{"a", {{0.0, 0.0}, {1.0, nan}, {2.0, 20.0}}}}, {-1.0, 21.0}},
    };
    for (const Cas& c : cas) EXPECT_EQ(plage_automatique(c.lignes), c.attendue) << c.quoi;
}

TEST(Trace, PasDesMarques) {
    EXPECT_DOUBLE_EQ(pas_rond(0.3), 0.5);
    EXPECT_DOUBLE_EQ(pas_rond(2.0), 2.0);
    EXPECT_DOUBLE_EQ(pas_rond(7.0), 10.0);
    EXPECT_DOUBLE_EQ(pas_rond(0.011), 0.02);
    // 60 s sur 600 points, 90 points par étiquette : 10 s ; 900 s : 2 min.
    EXPECT_EQ(pas_temps(60.0, 600.0f, 90.0f), 10.0);
    EXPECT_EQ(pas_temps(900.0, 600.0f, 90.0f), 300.0);
    EXPECT_EQ(pas_temps(30.0, 600.0f, 90.0f), 5.0);
    EXPECT_EQ(multiples_dans(95.0, 131.0, 10.0), (std::vector<double>{100.0, 110.0, 120.0, 130.0}));
    EXPECT_TRUE(multiples_dans(1.0, 0.0, 10.0).empty());
}

// Le tracé seul dans une fenêtre : plage fixe, marques, survol.
struct BancTrace {
    ImGuiSansFenetre ui;
    OptionsTrace options;
    std::vector<LigneTrace> lignes;
    EtatTrace etat;

    BancTrace() {
        options.etiquette_x = etiquette_axe_temps;
        options.etiquette_survol = etiquette_point_courbe;
    }
    void image() {
        ui.image([&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(ImVec2(800.0f, 400.0f));
            ImGui::Begin("Tracé", nullptr, ImGuiWindowFlags_NoSavedSettings);
            etat = tracer_lignes("trace_essai", ImVec2(0.0f, 0.0f), options, lignes);
            ImGui::End();
        });
    }
};

TEST(Trace, PlageHorizontaleFixeEtMarquesDeTemps) {
    BancTrace banc;
    const double t1 = 1772892309.0;
    banc.options.x_min = t1 - 900.0;
    banc.options.x_max = t1;
    // Des points hors de la plage ne l'élargissent pas.
    banc.lignes = {LigneTrace{"a", {{t1 - 2000.0, 1.0}, {t1 - 450.0, 3.0}, {t1 + 500.0, 2.0}}}};
    banc.image();
    banc.image();
    EXPECT_EQ(banc.etat.x_min, t1 - 900.0);
    EXPECT_EQ(banc.etat.x_max, t1);
    ASSERT_GE(banc.etat.marques_x.size(), 2u);
    const double pas = banc.etat.marques_x[1].valeur - banc.etat.marques_x[0].valeur;
    for (const MarqueAxe& m : banc.etat.marques_x) {
        EXPECT_GE(m.valeur, t1 - 900.0);
        EXPECT_LE(m.valeur, t1);
        EXPECT_EQ(std::fmod(m.valeur, pas), 0.0) << "marques sur des multiples ronds";
        EXPECT_EQ(m.texte, heure_locale(m.valeur, false)) << "heure locale sans millisecondes";
    }
    // La zone horizontale va exactement de x_min à x_max.
    EXPECT_FLOAT_EQ(banc.etat.vers_ecran({t1 - 900.0, 0.0}).x, banc.etat.zone_min.x);
    EXPECT_FLOAT_EQ(banc.etat.vers_ecran({t1, 0.0}).x, banc.etat.zone_max.x);
    // La plage verticale suit les points, pas la plage horizontale.
    EXPECT_LT(banc.etat.y.min, 1.0);
    EXPECT_GT(banc.etat.y.max, 3.0);
}

TEST(Trace, BulleDuSurvolSurUnPointEtAilleurs) {
    BancTrace banc;
    const double t1 = 1772892309.0;
    banc.options.x_min = t1 - 60.0;
    banc.options.x_max = t1;
    banc.lignes = {LigneTrace{"Niveau (m)", {{t1 - 40.5, 2.0}, {t1 - 20.25, 12.5}, {t1 - 10.0, 4.0}}},
                   LigneTrace{"Marche", {{t1 - 50.0, 0.0}, {t1 - 5.0, 1.0}}}};
    banc.image();
    banc.image();
    EXPECT_FALSE(banc.etat.survol);  // pointeur ailleurs

    // Sur un point : le nom de sa ligne, son heure avec millisecondes, sa valeur.
    const ImVec2 sur_point = banc.etat.vers_ecran({t1 - 20.25, 12.5});
    banc.ui.souris_a(ImVec2(sur_point.x + 2.0f, sur_point.y - 2.0f));
    banc.image();
    banc.image();
    ASSERT_TRUE(banc.etat.survol);
    EXPECT_EQ(*banc.etat.survol, "Niveau (m)\n" + heure_locale(t1 - 20.25, true) + "\n12.500");

    // Loin de toute ligne : l'heure et la valeur sous le pointeur seulement.
    const ImVec2 vide = banc.etat.vers_ecran({t1 - 30.0, 8.0});
    banc.ui.souris_a(vide);
    banc.image();
    banc.image();
    ASSERT_TRUE(banc.etat.survol);
    const PointTrace sous = banc.etat.depuis_ecran(banc.ui.io().MousePos);
    EXPECT_EQ(*banc.etat.survol, etiquette_point_courbe(nullptr, sous.x, sous.y));
    EXPECT_EQ(std::count(banc.etat.survol->begin(), banc.etat.survol->end(), '\n'), 1);
    EXPECT_NEAR(sous.x, t1 - 30.0, 0.2);
}

TEST(Trace, GlisserOuMoletteNeChangentPasLaVue) {
    BancTrace banc;
    banc.options.x_min = 1000.0;
    banc.options.x_max = 1060.0;
    banc.lignes = {LigneTrace{"a", {{1010.0, 1.0}, {1050.0, 5.0}}}};
    banc.image();
    banc.image();
    const EtatTrace avant = banc.etat;
    const ImVec2 milieu((avant.zone_min.x + avant.zone_max.x) * 0.5f, (avant.zone_min.y + avant.zone_max.y) * 0.5f);
    banc.ui.souris_a(milieu);
    banc.image();
    banc.ui.io().AddMouseWheelEvent(0.0f, 3.0f);
    banc.ui.bouton_souris(true);
    banc.image();
    banc.ui.souris_a(ImVec2(milieu.x + 120.0f, milieu.y + 60.0f));
    banc.image();
    banc.ui.bouton_souris(false);
    banc.image();
    banc.ui.bouton_souris(true);  // double clic
    banc.ui.bouton_souris(false);
    banc.image();
    banc.ui.bouton_souris(true);
    banc.ui.bouton_souris(false);
    banc.image();
    banc.image();
    EXPECT_EQ(banc.etat.x_min, 1000.0);
    EXPECT_EQ(banc.etat.x_max, 1060.0);
    EXPECT_EQ(banc.etat.y, avant.y);
    EXPECT_EQ(banc.etat.zone_min.x, avant.zone_min.x);
    EXPECT_EQ(banc.etat.zone_min.y, avant.zone_min.y);
    // Et la fenêtre n'a pas bougé sous le glisser.
    EXPECT_EQ(ImGui::FindWindowByName("Tracé")->Pos.x, 0.0f);
}

TEST(Trace, BeaucoupDeLignesDenseesTiennentDansUneListeDeDessin) {
    // Sans décalage des sommets (comme ici, sans moteur de rendu), une liste
    // de dessin ne tient que 65 536 sommets : trente courbes de 15 min
    // échantillonnées toutes les 150 ms, en dents de scie, doivent y tenir.
    BancTrace banc;
    ASSERT_EQ(banc.ui.io().BackendFlags & ImGuiBackendFlags_RendererHasVtxOffset, 0);
    const double t1 = 1772892309.0;
    banc.options.x_min = t1 - 900.0;
    banc.options.x_max = t1;
    for (int l = 0; l < 30; ++l) {
        LigneTrace ligne{fmt::format("courbe {}", l), {}};
        for (int i = 0; i < 6000; ++i) ligne.points.push_back({t1 - 900.0 + i * 0.15, (i % 2 == 0) ? l : l + 0.5});
        banc.lignes.push_back(std::move(ligne));
    }
    banc.image();
    banc.image();
    const ImGuiWindow* trace = nullptr;
    for (const ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (std::string_view(w->Name).find("trace_essai") != std::string_view::npos) trace = w;
    ASSERT_NE(trace, nullptr);
    EXPECT_LT(trace->DrawList->VtxBuffer.Size, 65536);
    EXPECT_GT(trace->DrawList->VtxBuffer.Size, 30000) << "les lignes sont bien dessinées";
}

// --- La fenêtre ----------------------------------------------------------------------

// Le contenu de la fenêtre dans une fenêtre « Essai », avec des dialogues
// scriptés et une horloge immobile.
struct BancCourbes {
    ImGuiSansFenetre ui;
    DialoguesScriptes dialogues;
    // Le 7 mars 2026 à 14:05:09,250, une heure en avance sur UTC.
    HorlogeManuelle horloge{date_locale(2026, 3, 7, 14, 5, 9, 250, 3600s)};
    PartagePtr<HistoriqueTendances> tendances = partager<HistoriqueTendances>();
    std::string systeme = "Banc";
    std::vector<CourbeChoisie> tracables = {{0, "Température"}, {1, "Marche"}, {3, "Niveau"}};
    std::vector<CourbeChoisie> choisies = tracables;
    double duree = 60.0;
    std::optional<double> pause;
    ImVec2 taille{900.0f, 420.0f};
    EtatTrace etat;
    std::string texte;  // textes rendus pendant la dernière image

    double maintenant() const { return secondes_epoque(horloge.locale()); }

    void image() {
        ui.image([&] {
            ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
            ImGui::SetNextWindowSize(taille);
            ImGui::Begin("Essai", nullptr, ImGuiWindowFlags_NoSavedSettings);
            ImGui::LogToBuffer();
            etat = fenetre_courbes(ui.fenetre(), systeme, tracables, choisies, duree, pause, tendances,
                                   ServicesCourbes{&dialogues, horloge});
            texte = ImGui::GetCurrentContext()->LogBuffer.c_str();
            ImGui::LogFinish();
            ImGui::End();
        });
    }
    void images(int n) {
        for (int i = 0; i < n; ++i) image();
    }

    ImGuiWindow* fenetre() {
        ImGui::SetCurrentContext(ui.contexte_imgui());
        if (ImGui::FindWindowByName("Essai") == nullptr) images(2);
        return ImGui::FindWindowByName("Essai");
    }
    // L'identifiant d'un élément de la barre d'outils.
    ImGuiID id_outil(const char* libelle) { return fenetre()->GetID(libelle); }
    // L'identifiant de la case de rang `rang` dans la liste du choix.
    ImGuiID id_case(int rang, const std::string& libelle) {
        ImGuiWindow* parent = fenetre();
        const ImGuiID id_enfant = parent->GetID(id_choix_courbes);
        const std::string nom = fmt::format("{}/{}_{:08X}", parent->Name, id_choix_courbes, id_enfant);
        ImGuiWindow* enfant = ImGui::FindWindowByName(nom.c_str());
        if (enfant == nullptr) return 0;
        return ImHashStr(libelle.c_str(), 0, enfant->GetID(rang));
    }
    // Active un élément comme un clic, à l'image suivante.
    void activer(ImGuiID id) {
        image();
        ImGui::SetCurrentContext(ui.contexte_imgui());
        ImGui::ActivateItemByID(id);
        image();
        image();
    }
};

TEST(FenetreCourbes, BarreDOutilsEtColonneDuChoix) {
    BancCourbes banc;
    banc.images(3);
    for (const char* texte : {"Banc", "Durée :", "30 s", "1 min", "5 min", "15 min", "⏸ Pause", "🗑 Effacer",
                              "💾 Exporter CSV…", "Valeurs tracées", "Température", "Marche", "Niveau"})
        EXPECT_NE(banc.texte.find(texte), std::string::npos) << texte;
    EXPECT_EQ(banc.texte.find("Aucun composant"), std::string::npos);

    // Le tracé occupe la place à droite de la colonne du choix (au moins
    // 190 points), jusqu'au bas de la fenêtre, sous la barre d'outils.
    ImGuiWindow* f = banc.fenetre();
    EXPECT_GT(banc.etat.zone_min.x, f->Pos.x + largeur_min_choix_courbes);
    EXPECT_LE(banc.etat.zone_max.x, f->Pos.x + f->Size.x);
    EXPECT_GT(banc.etat.zone_max.x - banc.etat.zone_min.x, 500.0f);
    EXPECT_GT(banc.etat.zone_min.y, f->Pos.y + 2.0f * ImGui::GetFrameHeight());
    EXPECT_LE(banc.etat.zone_max.y, f->Pos.y + f->Size.y);
    EXPECT_GT(banc.etat.zone_max.y - banc.etat.zone_min.y, 200.0f);

    // Une fenêtre étroite : la barre d'outils passe à la ligne, le tracé
    // descend d'autant.
    const float haut_large = banc.etat.zone_min.y;
    banc.taille = ImVec2(420.0f, 420.0f);
    banc.images(3);
    EXPECT_GT(banc.etat.zone_min.y, haut_large + ImGui::GetFrameHeight());
    banc.taille = ImVec2(900.0f, 420.0f);

    // Un système sans composant traçable : le texte, et un tracé vide.
    banc.tracables.clear();
    banc.choisies.clear();
    banc.images(2);
    EXPECT_NE(banc.texte.find("Aucun composant à tracer dans ce système."), std::string::npos);
    EXPECT_EQ(banc.etat.x_max, banc.maintenant());
}

TEST(FenetreCourbes, LesDureesFixentLaPlageHorizontale) {
    BancCourbes banc;
    const double t = banc.maintenant();
    banc.images(2);
    EXPECT_EQ(banc.etat.x_min, t - 60.0);
    EXPECT_EQ(banc.etat.x_max, t);
    const std::pair<const char*, double> durees[] = {{"15 min", 900.0}, {"30 s", 30.0}, {"5 min", 300.0},
                                                     {"1 min", 60.0}};
    for (const auto& [libelle, secondes] : durees) {
        banc.activer(banc.id_outil(libelle));
        EXPECT_EQ(banc.duree, secondes) << libelle;
        EXPECT_EQ(banc.etat.x_min, t - secondes) << libelle;
        EXPECT_EQ(banc.etat.x_max, t) << libelle;
    }
}

TEST(FenetreCourbes, PauseFigeLaBorneDroiteEtReprendreRevientAuPresent) {
    BancCourbes banc;
    const double t_pause = banc.maintenant();
    banc.tendances->avec([&](HistoriqueTendances& h) {
        h[CleSerie{"Banc", 0, "Température"}] = SerieTendance{"°C", {{t_pause - 2.0, 20.0}}};
    });
    banc.activer(banc.id_outil("###pause_courbes"));
    ASSERT_TRUE(banc.pause);
    EXPECT_EQ(*banc.pause, t_pause);
    EXPECT_NE(banc.texte.find("▶ Reprendre"), std::string::npos);
    EXPECT_EQ(banc.texte.find("⏸ Pause"), std::string::npos);

    // Le temps passe et la tâche échantillonne encore : la vue ne bouge pas
    // et les échantillons après la pause ne sont pas tracés.
    banc.horloge.avancer(5s);
    banc.tendances->avec([&](HistoriqueTendances& h) {
        h[CleSerie{"Banc", 0, "Température"}].echantillons.emplace_back(t_pause + 4.0, 30.0);
    });
    banc.images(2);
    EXPECT_EQ(banc.etat.x_max, t_pause);

    // « 15 min » en pause : 900 s avant l'instant de la pause.
    banc.activer(banc.id_outil("15 min"));
    EXPECT_EQ(banc.etat.x_min, t_pause - 900.0);
    EXPECT_EQ(banc.etat.x_max, t_pause);
    EXPECT_EQ(*banc.pause, t_pause);

    banc.activer(banc.id_outil("###pause_courbes"));
    EXPECT_FALSE(banc.pause);
    EXPECT_EQ(banc.etat.x_max, t_pause + 5.0);
    EXPECT_NE(banc.texte.find("⏸ Pause"), std::string::npos);
}

TEST(FenetreCourbes, LesCasesAjoutentEnFinEtRetirent) {
    BancCourbes banc;
    banc.images(2);
    const ImGuiID marche = banc.id_case(1, "Marche");
    ASSERT_NE(marche, 0u);
    banc.activer(marche);  // décochée
    EXPECT_EQ(banc.choisies, (std::vector<CourbeChoisie>{{0, "Température"}, {3, "Niveau"}}));
    banc.activer(marche);  // cochée de nouveau : à la fin
    EXPECT_EQ(banc.choisies, (std::vector<CourbeChoisie>{{0, "Température"}, {3, "Niveau"}, {1, "Marche"}}));
}

TEST(FenetreCourbes, LesLignesSuiventLeChoixEtLaLegendeSesNoms) {
    BancCourbes banc;
    const double t = banc.maintenant();
    banc.tendances->avec([&](HistoriqueTendances& h) {
        h[CleSerie{"Banc", 0, "Température"}] = SerieTendance{"°C", {{t - 61.0, 18.0}, {t - 30.0, 21.5}}};
        h[CleSerie{"Banc", 1, "Marche"}] = SerieTendance{"", {{t - 10.0, 1.0}}};
        h[CleSerie{"Autre", 0, "Température"}] = SerieTendance{"°C", {{t - 10.0, 99.0}}};
    });
    banc.images(2);
    // L'échantillon une seconde avant la borne gauche compte dans la plage
    // verticale ; celui de l'autre système n'y est pas.
    EXPECT_LT(banc.etat.y.min, 1.0);
    EXPECT_GT(banc.etat.y.max, 21.5);
    EXPECT_LT(banc.etat.y.max, 99.0);

    // Survol du point de la température : la bulle porte le nom avec l'unité.
    const ImVec2 p = banc.etat.vers_ecran({t - 30.0, 21.5});
    banc.ui.souris_a(p);
    banc.images(2);
    ASSERT_TRUE(banc.etat.survol);
    EXPECT_EQ(*banc.etat.survol, "Température (°C)\n" + heure_locale(t - 30.0, true) + "\n21.500");
}

TEST(FenetreCourbes, EffacerVideLesSeriesDeTousLesSystemes) {
    BancCourbes banc;
    banc.tendances->avec([&](HistoriqueTendances& h) {
        h[CleSerie{"Banc", 0, "Température"}] = SerieTendance{"°C", {{1.0, 2.0}}};
        h[CleSerie{"Autre système", 0, "X"}] = SerieTendance{"", {{1.0, 2.0}}};
    });
    banc.activer(banc.id_outil("🗑 Effacer"));
    EXPECT_TRUE(banc.tendances->copie().empty());
}

// L'export : le magasin de trois séries, dont une d'un autre système.
struct BancExport : BancCourbes {
    DossierTemporaire dossier;
    BancExport() {
        const double t = maintenant();
        tendances->avec([&](HistoriqueTendances& h) {
            // 800 s avant : hors de la durée montrée, mais exporté.
            h[CleSerie{"Banc", 0, "Température"}] = SerieTendance{"°C", {{t - 800.0, 12.5}, {t - 1.0, 13.25}}};
            h[CleSerie{"Banc", 1, "Marche"}] = SerieTendance{"", {{t - 800.0, 1.0}}};
            h[CleSerie{"Autre", 0, "Température"}] = SerieTendance{"°C", {{t - 1.0, 99.0}}};
        });
        duree = 30.0;
    }
};

TEST(FenetreCourbes, ExportDesCourbesChoisiesDansLeFichierChoisi) {
    BancExport banc;
    const double t = banc.maintenant();
    banc.choisies = {{1, "Marche"}, {0, "Température"}};
    banc.pause = t - 100.0;  // en pause ou non, tout est exporté
    const fs::path fichier = banc.dossier.chemin() / "export.csv";
    {
        std::ofstream(fichier) << "ancien contenu plus long que le nouveau........................................"
                                  "................................................................";
    }
    banc.dialogues.repondre(fichier);
    banc.activer(banc.id_outil("💾 Exporter CSV…"));

    const auto appels = banc.dialogues.appels_de(AppelDialogue::Genre::Enregistrer);
    ASSERT_EQ(appels.size(), 1u);
    EXPECT_EQ(appels[0].nom_propose, "courbes_2026-03-07_14-05.csv");
    EXPECT_EQ(appels[0].filtres, (std::vector<FiltreFichier>{{"CSV", {"csv"}}}));
    EXPECT_FALSE(appels[0].titre);
    EXPECT_TRUE(banc.dialogues.appels_de(AppelDialogue::Genre::Message).empty());

    // Tout le texte de l'historique pour les clés du choix, dans son ordre,
    // et rien d'autre dans le fichier (l'ancien contenu est remplacé).
    const std::string ecrit = lire(fichier);
    EXPECT_EQ(ecrit, exporter_tendances_csv(banc.tendances->copie(),
                                            {{"Banc", 1, "Marche"}, {"Banc", 0, "Température"}}));
    EXPECT_EQ(std::count(ecrit.begin(), ecrit.end(), '\n'), 4);
    EXPECT_EQ(ecrit.rfind("Heure;Système;Composant;Valeur;Unité\n", 0), 0u);
    for (const char* morceau : {";Banc;Marche;1,000;\n", ";Banc;Température;12,500;°C\n",
                                ";Banc;Température;13,250;°C\n"})
        EXPECT_NE(ecrit.find(morceau), std::string::npos) << morceau;
    // Même heure : l'ordre du choix, « Marche » d'abord.
    EXPECT_LT(ecrit.find(";Banc;Marche;1,000;"), ecrit.find(";Banc;Température;12,500;"));
    EXPECT_EQ(ecrit.find("Autre"), std::string::npos);
    EXPECT_NE(ecrit.find(heure_locale(t - 800.0, true) + ";Banc;Marche"), std::string::npos);
}

TEST(FenetreCourbes, ExportAnnuleNEcritRien) {
    BancExport banc;
    banc.dialogues.annuler();
    banc.activer(banc.id_outil("💾 Exporter CSV…"));
    EXPECT_EQ(banc.dialogues.appels_de(AppelDialogue::Genre::Enregistrer).size(), 1u);
    EXPECT_TRUE(banc.dialogues.appels_de(AppelDialogue::Genre::Message).empty());
    EXPECT_TRUE(fs::is_empty(banc.dossier.chemin()));
}

TEST(FenetreCourbes, EcritureImpossibleMontreLaBoiteExportImpossible) {
    BancExport banc;
    const fs::path fichier = banc.dossier.chemin() / "absent" / "courbes.csv";
    banc.dialogues.repondre(fichier);
    banc.activer(banc.id_outil("💾 Exporter CSV…"));
    const auto messages = banc.dialogues.appels_de(AppelDialogue::Genre::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].niveau, NiveauMessage::Erreur);
    EXPECT_EQ(messages[0].titre, std::optional<std::string>("Export impossible"));
    const std::string debut = fichier.string() + " : ";
    EXPECT_EQ(messages[0].texte.rfind(debut, 0), 0u) << messages[0].texte;
    EXPECT_GT(messages[0].texte.size(), debut.size()) << "la raison du système suit le chemin";
    EXPECT_FALSE(fs::exists(fichier));
}

// --- Dans l'application ------------------------------------------------------------------

// L'application réelle, un projet d'un système ouvert, la fenêtre des courbes ouverte.
struct BancApplication {
    ImGuiSansFenetre ui;
    CanalCommandes canal = canal_commandes();
    PartagePtr<Projet> projet = partager<Projet>();
    DossierTemporaire dossier;
    std::unique_ptr<ApplicationSupervision> app;

    explicit BancApplication(std::vector<WidgetSupervision> composants) {
        Machine m;
        m.nom = "Banc";
        m.widgets = std::move(composants);
        projet->avec([&](Projet& p) { p.push_back(std::move(m)); });
        ServicesApplication services;
        services.dialogues = std::make_shared<DialoguesScriptes>();
        services.horloge = std::make_shared<HorlogeManuelle>(date_locale(2026, 3, 7, 14, 5, 9, 250, 0s));
        app = creer_application(ui.fenetre(), ObjetsPartages{.projet_partage = projet}, canal.envoi_commandes, services);
        app->chemin_projet = dossier.chemin() / "essai.qzt";
        app->afficher_courbes = true;
    }
    void image() {
        ui.image([&] { app->mettre_a_jour(ui.fenetre()); });
    }
    void modifier(const std::function<void(Machine&)>& f) {
        projet->avec([&](Projet& p) { f(p.front()); });
    }
};

TEST(CourbesApplication, ChoixInitialPuisSuiviDesComposants) {
    BancApplication banc({composant("T1", CadreTexte{}), composant("Poussoir", bouton(Comportement::Monostable)),
                          composant("M1", VoyantTor{})});
    banc.image();
    EXPECT_EQ(banc.app->courbes_choisies, (std::vector<CourbeChoisie>{{0, "T1"}, {2, "M1"}}));

    // Renommer un composant retire sa paire ; l'autre reste choisie.
    banc.modifier([](Machine& m) { m.widgets[0].nom = "T1 bis"; });
    banc.image();
    EXPECT_EQ(banc.app->courbes_choisies, (std::vector<CourbeChoisie>{{2, "M1"}}));

    // Déplacer le dernier choisi ne laisse rien : tous les traçables sont choisis.
    banc.modifier([](Machine& m) { std::swap(m.widgets[1], m.widgets[2]); });
    banc.image();
    EXPECT_EQ(banc.app->courbes_choisies, (std::vector<CourbeChoisie>{{0, "T1 bis"}, {1, "M1"}}));

    // Un choix vidé (dernière case décochée) est refait à l'image suivante.
    banc.app->courbes_choisies.clear();
    banc.image();
    EXPECT_EQ(banc.app->courbes_choisies, (std::vector<CourbeChoisie>{{0, "T1 bis"}, {1, "M1"}}));
}

TEST(PointsCourbes, ReductionParTrancheGardeLesPicsEtLesCoupures) {
    // 1000 échantillons sur [0, 100] en 10 tranches : au plus 4 points par
    // tranche, le pic et le creux de chaque tranche gardés, la valeur non
    // finie à sa place.
    std::deque<Echantillon> e;
    for (int i = 0; i < 1000; ++i) e.emplace_back(0.1 * i, (i % 7) * 1.0);
    e[333].second = 1000.0;
    e[666].second = -1000.0;
    e[500].second = std::nan("");
    std::vector<PointTrace> points;
    copier_points_visibles(e, 1.0, 100.0, 10, points);
    EXPECT_LE(points.size(), 4u * 11u + 1u);
    EXPECT_EQ(points.front(), (PointTrace{0.0, 0.0}));
    EXPECT_EQ(points.back().x, e.back().first);
    auto trouve = [&](double x) {
        return std::any_of(points.begin(), points.end(), [&](const PointTrace& p) { return p.x == x; });
    };
    EXPECT_TRUE(trouve(e[333].first));
    EXPECT_TRUE(trouve(e[666].first));
    EXPECT_TRUE(std::any_of(points.begin(), points.end(), [](const PointTrace& p) { return std::isnan(p.y); }));
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                               [](const PointTrace& a, const PointTrace& b) { return a.x < b.x; }));
    // Peu d'échantillons : tous, comme points_visibles.
    e[500].second = 3.0;
    copier_points_visibles(e, 1.0, 100.0, 1000, points);
    EXPECT_EQ(points, points_visibles(e, 1.0, 100.0));
}

// La hauteur de la ligne `points` à l'abscisse x (interpolée sur son segment).
float hauteur_sur(const std::vector<ImVec2>& points, float x) {
    for (std::size_t k = 1; k < points.size(); ++k) {
        const ImVec2 a = points[k - 1];
        const ImVec2 b = points[k];
        if (x < a.x || x > b.x) continue;
        if (b.x == a.x) return a.y;
        return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
    }
    return std::nanf("");
}

TEST(Trace, LesPointsAlignesTombentSansChangerLaLigne) {
    constexpr float tolerance = 0.05f;
    struct Cas {
        const char* nom;
        std::vector<ImVec2> entree;
        std::vector<ImVec2> attendu;
    };
    const std::vector<Cas> cas = {
        {"palier", {{0, 5}, {1.6f, 5}, {3.2f, 5}, {4.8f, 5}, {6.4f, 5}}, {{0, 5}, {6.4f, 5}}},
        {"rampe", {{0, 0}, {1, 2}, {2, 4}, {3, 6}, {4, 8}}, {{0, 0}, {4, 8}}},
        {"pic d'un pixel gardé", {{0, 5}, {1, 5}, {2, 4}, {3, 5}, {4, 5}}, {{0, 5}, {1, 5}, {2, 4}, {3, 5}, {4, 5}}},
        {"pic sous la tolérance", {{0, 5}, {1, 5}, {2, 5.02f}, {3, 5}}, {{0, 5}, {3, 5}}},
        {"saut vertical gardé", {{0, 5}, {1, 5}, {1, 9}, {2, 9}, {3, 9}}, {{0, 5}, {1, 5}, {1, 9}, {3, 9}}},
        {"marche puis palier", {{0, 0}, {1, 0}, {2, 0}, {3, 7}, {4, 7}, {5, 7}}, {{0, 0}, {2, 0}, {3, 7}, {5, 7}}},
        {"deux points", {{0, 0}, {1, 3}}, {{0, 0}, {1, 3}}},
    };
    for (const Cas& c : cas) {
        std::vector<ImVec2> points = c.entree;
        retirer_points_alignes(points, tolerance);
        ASSERT_EQ(points.size(), c.attendu.size()) << c.nom;
        for (std::size_t k = 0; k < points.size(); ++k) {
            EXPECT_EQ(points[k].x, c.attendu[k].x) << c.nom << " point " << k;
            EXPECT_EQ(points[k].y, c.attendu[k].y) << c.nom << " point " << k;
        }
    }

    // Des marches au hasard, des arcs lents et du bruit fin : le premier et le
    // dernier restent, chaque point retiré reste à moins de la tolérance de la
    // ligne qui le remplace (l'écart ne s'accumule pas de proche en proche).
    std::mt19937 hasard(7);
    std::uniform_real_distribution<float> pas(-3.0f, 3.0f);
    for (int essai = 0; essai < 200; ++essai) {
        std::vector<ImVec2> entree;
        float y = 100.0f;
        for (int i = 0; i < 300; ++i) {
            const float x = 10.0f + 1.6f * static_cast<float>(i);
            switch (essai % 4) {
                case 0: y += pas(hasard); break;
                case 1: y = 100.0f + 50.0f * std::sin(static_cast<float>(i) * 0.002f); break;  // arc lent
                case 2: y = 100.0f + 0.01f * pas(hasard); break;                             // bruit fin
                default: y = (i / 37) % 2 == 0 ? 100.0f + static_cast<float>(i % 37) : 60.0f; break;
            }
            entree.emplace_back(x, y);
        }
        std::vector<ImVec2> points = entree;
        retirer_points_alignes(points, tolerance);
        ASSERT_GE(points.size(), 2u);
        EXPECT_EQ(points.front().x, entree.front().x);
        EXPECT_EQ(points.back().x, entree.back().x);
        EXPECT_EQ(points.back().y, entree.back().y);
        for (const ImVec2& p : entree) {
            ASSERT_LE(std::abs(hauteur_sur(points, p.x) - p.y), tolerance * 1.01f)
                << "essai " << essai << " x = " << p.x;
        }
        if (essai % 4 == 1 || essai % 4 == 2) {
            EXPECT_LT(points.size(), entree.size() / 4) << "essai " << essai;
        }
    }
}

TEST(PointsCourbes, LesPointsGardesDUneImageALAutreSontCeuxDUneCopieEntiere) {
    // Une série échantillonnée toutes les 150 ms et bornée à 900 s, des images
    // plus fréquentes que les échantillons : à chaque image, les points tirés
    // de ceux de l'image précédente sont exactement ceux d'une copie entière,
    // à travers les pauses, les changements de durée, les valeurs non finies,
    // l'effacement du magasin et le remplacement de la série ; leurs extrêmes
    // aussi.
    HistoriqueTendances h;
    const CleSerie cle{"Banc", 0, "Température"};
    const double debut = 1772892309.0;
    std::vector<PointTrace> points;
    std::vector<PointTrace> attendus;
    MemoirePoints memoire;
    double duree = 60.0;
    std::optional<double> pause;
    int k = 0;
    for (int image = 0; image < 24000; ++image) {
        const double t = debut + 0.05 * image;
        // Un échantillon toutes les trois images, comme la tâche.
        if (image % 3 == 0) {
            SerieTendance& s = h[cle];
            const double v = (k % 50 == 49) ? std::nan("") : 20.0 + (k % 37);
            s.echantillons.emplace_back(t, v);
            while (!s.echantillons.empty() && s.echantillons.front().first < t - duree_tendances_s)
                s.echantillons.pop_front();
            ++k;
        }
        if (image == 3000) pause = t;
        if (image == 4000) pause.reset();
        if (image == 5000) duree = 300.0;
        if (image == 6000) duree = 30.0;
        if (image == 7000) duree = 900.0;  // trop d'échantillons : réduits par tranches
        if (image == 12000) duree = 60.0;
        if (image == 14000) vider_tendances(h);  // « Effacer »
        if (image == 16000) {
            // La série remplacée, aux mêmes heures, par d'autres valeurs.
            SerieTendance autre = h[cle];
            for (auto& e : autre.echantillons) e.second += 1.0;
            h[cle] = autre;
        }
        if (image == 18000) {
            // Vidée puis recréée aux mêmes heures avec d'autres valeurs au milieu.
            SerieTendance copie = h[cle];
            vider_tendances(h);
            for (std::size_t i = 1; i + 1 < copie.echantillons.size(); ++i) copie.echantillons[i].second = -5.0;
            h[cle].echantillons = copie.echantillons;
        }
        const auto serie = h.find(cle);
        if (serie == h.end()) continue;
        const auto [t0, t1] = bornes_courbes(t, duree, pause);
        copier_points_visibles(serie->second, t0, t1, 1000, points, memoire);
        copier_points_visibles(serie->second.echantillons, t0, t1, 1000, attendus);
        ASSERT_EQ(points.size(), attendus.size()) << "image " << image;
        for (std::size_t i = 0; i < points.size(); ++i) {
            ASSERT_EQ(points[i].x, attendus[i].x) << "image " << image << " point " << i;
            ASSERT_TRUE(points[i].y == attendus[i].y || (std::isnan(points[i].y) && std::isnan(attendus[i].y)))
                << "image " << image << " point " << i;
        }
        // Les extrêmes tenus à jour sont ceux des points (plage verticale).
        double bas = std::numeric_limits<double>::infinity();
        double haut = -bas;
        for (const PointTrace& p : attendus) {
            if (!std::isfinite(p.y)) continue;
            bas = std::min(bas, p.y);
            haut = std::max(haut, p.y);
        }
        ASSERT_EQ(memoire.bas, bas) << "image " << image;
        ASSERT_EQ(memoire.haut, haut) << "image " << image;
    }
}

}  // namespace
}  // namespace sirvane
