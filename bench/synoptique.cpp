// Coût par image du synoptique, sans écran : 300 composants de toutes les
// sortes sur l'image intégrée de l'automate, symboles animés en marche, en
// exploitation avec la liaison en ligne. Objectif : au plus 1,5 ms par image.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include <imgui.h>

#include "application/mod/application.hpp"
#include "application/synoptique/synoptique.hpp"
#include "plateforme/polices.hpp"

namespace {

using namespace sirvane;

// Un contexte de fenêtre sans écran : textures factices.
class ContexteMesure final : public ContexteFenetre {
public:
    explicit ContexteMesure(const Polices& p) : polices_(p) {}
    void demander_image() override {}
    void demander_image_dans(std::chrono::milliseconds) override {}
    TexturePtr creer_texture(const ImageRvba& image) override {
        return std::make_shared<const Texture>(
            Texture{reinterpret_cast<void*>(2), static_cast<float>(image.largeur), static_cast<float>(image.hauteur)});
    }
    void montrer_curseur_attente() override {}
    const Polices& polices() const override { return polices_; }
    void fermer() override {}

private:
    const Polices& polices_;
};

Projet projet_mesure(std::size_t nombre) {
    Machine m;
    m.nom = "Mesure";
    m.ip = "127.0.0.1";
    m.image_fond = "images/m221.png";
    const Forme formes[] = {Forme::Moteur, Forme::Pompe,  Forme::Ventilateur,
                            Forme::Verin,  Forme::Vanne,  Forme::Convoyeur};
    for (std::size_t i = 0; i < nombre; ++i) {
        WidgetSupervision w;
        w.nom = "Composant " + std::to_string(i);
        w.adresse_mw = static_cast<std::uint16_t>(i);
        w.pos_x = 20.0f + static_cast<float>((i * 37) % 960);
        w.pos_y = 20.0f + static_cast<float>((i * 53) % 960);
        w.valeur_brute = 1;
        w.valeur_courante = static_cast<double>(i);
        switch (i % 5) {
            case 0:
                w.type_widget = VoyantTor{};
                break;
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

void BM_ImageSynoptique(benchmark::State& state) {
    static ImFontAtlas atlas;
    static Polices polices = [] {
        auto p = charger_polices(atlas);
        if (!p.ok()) {
            std::fprintf(stderr, "%s\n", p.erreur().c_str());
            std::exit(1);
        }
        unsigned char* pixels = nullptr;
        int l = 0, h = 0;
        atlas.GetTexDataAsAlpha8(&pixels, &l, &h);
        atlas.SetTexID(reinterpret_cast<ImTextureID>(1));
        return p.valeur();
    }();
    ImGuiContext* imgui = ImGui::CreateContext(&atlas);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1150, 620);
    io.DeltaTime = 1.0f / 60.0f;
    io.FontDefault = polices.normale;
    ContexteMesure ui(polices);

    const std::size_t nombre = static_cast<std::size_t>(state.range(0));
    CanalCommandes canal = canal_commandes();
    EntreesSynoptique e;
    e.projet_partage = partager<Projet>(projet_mesure(nombre));
    e.etat_communication_partage = partager<EtatCommunication>();
    e.etat_communication_partage->avec([](EtatCommunication& c) { c.etat = EtatLiaison::EnLigne; });
    e.envoi_commandes = canal.envoi_commandes;
    std::optional<std::size_t> selection;
    std::optional<SaisieConsigne> saisie;
    std::map<std::string, TexturePtr> textures;
    e.selection = &selection;
    e.saisie_consigne = &saisie;
    e.textures_fond = &textures;
    e.dossier_projet = std::filesystem::temp_directory_path();

    auto image = [&] {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 20));
        ImGui::SetNextWindowSize(ImVec2(1150, 570));
        ImGui::Begin("centre", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        dessiner_synoptique(e, ui);
        ImGui::End();
        ImGui::Render();
    };
    for (int i = 0; i < 5; ++i) image();  // fenêtres créées, image en cache
    for (auto _ : state) image();
    state.counters["composants"] = static_cast<double>(nombre);
    ImGui::DestroyContext(imgui);
}
BENCHMARK(BM_ImageSynoptique)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
