// Ce que partagent les mesures de l'interface sans écran : les polices dans
// un atlas construit une fois, un contexte de fenêtre factice, un dossier
// temporaire, des services scriptés et le projet mesuré.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include "application/mod/application.hpp"
#include "modele/horloge.hpp"
#include "modele/modele.hpp"
#include "plateforme/chemins.hpp"
#include "plateforme/dialogues.hpp"
#include "plateforme/dossier_temporaire.hpp"
#include "plateforme/fenetre.hpp"
#include "plateforme/navigateur.hpp"
#include "plateforme/polices.hpp"

namespace sirvane::mesures {

// L'atlas des polices du programme, construit une fois ; le programme
// s'arrête si les polices manquent.
inline ImFontAtlas& atlas_mesure() {
    static ImFontAtlas atlas;
    return atlas;
}

inline const Polices& polices_mesure() {
    static const Polices polices = [] {
        auto p = charger_polices(atlas_mesure());
        if (!p.ok()) {
            std::fprintf(stderr, "%s\n", p.erreur().c_str());
            std::exit(1);
        }
        unsigned char* pixels = nullptr;
        int l = 0, h = 0;
        atlas_mesure().GetTexDataAsAlpha8(&pixels, &l, &h);
        atlas_mesure().SetTexID(reinterpret_cast<ImTextureID>(1));
        return p.valeur();
    }();
    return polices;
}

// Un contexte ImGui comme celui d'une fenêtre de 1150 × 620 points du
// programme, sur l'atlas des polices de mesure, sans fichier .ini.
inline ImGuiContext* creer_contexte_imgui(const Polices& polices) {
    ImGuiContext* imgui = ImGui::CreateContext(&atlas_mesure());
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1150, 620);
    io.DeltaTime = 1.0f / 60.0f;
    io.FontDefault = polices.normale;
    return imgui;
}

// Un contexte de fenêtre sans écran : textures factices.
class ContexteMesure final : public ContexteFenetre {
public:
    explicit ContexteMesure(const Polices& p) : polices_(p) {}
    void demander_image() override {}
    void demander_image_dans(std::chrono::milliseconds) override {}
    TexturePtr creer_texture(const ImageRvba& image) override {
        if (image.largeur == 0 || image.hauteur == 0) return nullptr;
        return std::make_shared<const Texture>(
            Texture{reinterpret_cast<void*>(2), static_cast<float>(image.largeur), static_cast<float>(image.hauteur)});
    }
    void montrer_curseur_attente() override {}
    const Polices& polices() const override { return polices_; }
    void fermer() override {}

private:
    const Polices& polices_;
};

// Un dossier temporaire, retiré à la fin : celui des essais.
using essais::DossierTemporaire;

// Les services de l'application mesurée : dialogues et navigateur scriptés,
// APPDATA dans `dossier`, l'horloge donnée.
inline ServicesApplication services_mesure(const std::filesystem::path& dossier, std::shared_ptr<Horloge> horloge) {
    auto environnement = std::make_shared<EnvironnementScripte>();
    environnement->definir("APPDATA", (dossier / "appdata").native());
    ServicesApplication services;
    services.dialogues = std::make_shared<DialoguesScriptes>();
    services.navigateur = std::make_shared<NavigateurScripte>();
    services.environnement = std::move(environnement);
    services.horloge = std::move(horloge);
    return services;
}

// Un système de `nombre` composants des cinq sortes, répartis sur la toile,
// valeurs vivantes en place.
inline Projet projet_mesure(std::size_t nombre) {
    Machine m;
    m.nom = "Mesure";
    m.ip = "127.0.0.1";
    m.image_fond = "images/m221.png";
    const Forme formes[] = {Forme::Moteur, Forme::Pompe, Forme::Ventilateur,
                            Forme::Verin,  Forme::Vanne, Forme::Convoyeur};
    for (std::size_t i = 0; i < nombre; ++i) {
        WidgetSupervision w;
        w.nom = "Composant " + std::to_string(i);
        w.adresse_mw = static_cast<std::uint16_t>(i);
        w.pos_x = 20.0f + static_cast<float>((i * 37) % 960);
        w.pos_y = 20.0f + static_cast<float>((i * 53) % 960);
        w.valeur_brute = 1;
        w.valeur_courante = static_cast<double>(i);
        switch (i % 5) {
            case 0: {
                VoyantTor v;
                v.alarme = i % 10 == 0;
                w.type_adresse = TypeAdresse::BitM;
                w.type_widget = v;
                break;
            }
            case 1: {
                CadreTexte c;
                c.unite = "°C";
                c.alarme_haute = 100.0;
                w.type_widget = c;
                break;
            }
            case 2: {
                Consigne c;
                c.unite = "%";
                w.type_widget = c;
                break;
            }
            case 3: {
                SymboleAnime s;
                s.forme = formes[(i / 5) % 6];
                s.rotation = static_cast<std::uint16_t>(((i / 30) % 4) * 90);
                w.type_widget = s;
                break;
            }
            default: {
                BoutonCapteur b;
                b.aspect = (i / 5) % 2 == 0 ? Aspect::Bouton : Aspect::Capteur;
                b.comportement = Comportement::Bistable;
                w.type_widget = b;
                break;
            }
        }
        m.widgets.push_back(std::move(w));
    }
    return Projet{std::move(m)};
}

// Un objectif : le temps de processeur médian d'une mesure (nom exact, sans
// le suffixe « _median »), au plus `ms` millisecondes.
struct Objectif {
    std::string mesure;
    std::string libelle;
    double ms = 0.0;
};

// Le rapport ordinaire, puis une ligne par objectif : la médiane mesurée,
// l'objectif, leur rapport et le verdict, tous dans la même exécution.
class RapportObjectifs final : public benchmark::ConsoleReporter {
public:
    explicit RapportObjectifs(std::vector<Objectif> objectifs) : objectifs_(std::move(objectifs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const bool mediane = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool seule = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (!mediane && !seule) continue;
            const double ms = r.GetAdjustedCPUTime() * multiplicateur(r.time_unit) * 1e3;
            mesures_.emplace_back(r.run_name.str(), ms);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n");
        for (const Objectif& o : objectifs_) {
            const std::pair<std::string, double>* m = nullptr;
            for (const auto& x : mesures_)
                if (x.first == o.mesure) m = &x;
            if (m == nullptr) continue;
            std::printf("%s : %.3f ms de processeur par image — objectif au plus %.2f ms (rapport %.2f) %s\n",
                        o.libelle.c_str(), m->second, o.ms, m->second / o.ms, m->second <= o.ms ? "atteint" : "MANQUÉ");
        }
        std::fflush(stdout);
    }

private:
    static double multiplicateur(benchmark::TimeUnit u) {
        switch (u) {
            case benchmark::kNanosecond: return 1e-9;
            case benchmark::kMicrosecond: return 1e-6;
            case benchmark::kMillisecond: return 1e-3;
            case benchmark::kSecond: return 1.0;
        }
        return 1.0;
    }
    std::vector<Objectif> objectifs_;
    std::vector<std::pair<std::string, double>> mesures_;
};

// Lance les mesures avec, par défaut, 5 répétitions et leur médiane (la
// machine peut être chargée par ailleurs) ; les options de la ligne de
// commande l'emportent. Chaque objectif est rapporté à la fin.
inline int lancer_mesures(int argc, char** argv, std::vector<Objectif> objectifs) {
    std::vector<char*> arguments{argv[0]};
    std::string defauts[] = {"--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true",
                             "--benchmark_min_time=0.5"};
    for (auto& d : defauts) arguments.push_back(d.data());
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
    int nombre = static_cast<int>(arguments.size());
    benchmark::Initialize(&nombre, arguments.data());
    RapportObjectifs rapport(std::move(objectifs));
    benchmark::RunSpecifiedBenchmarks(&rapport);
    benchmark::Shutdown();
    return 0;
}

}  // namespace sirvane::mesures
