// La barre d'outils du mode édition.
#include "application/edition/outils.hpp"

#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <imgui.h>

#include "application/annulation/operations.hpp"
#include "modele/json.hpp"
#include "plateforme/chemins_utf8.hpp"
#include "plateforme/polices.hpp"

namespace sirvane::edition {

namespace {

// Un bouton avec son texte de survol (aussi quand il est désactivé).
bool bouton(const char* texte, const char* survol = nullptr) {
    // The click is stored first because the tooltip attaches to the last item drawn, so it must
    // directly follow the button.
    const bool clic = ImGui::Button(texte);
    if (survol != nullptr) ImGui::SetItemTooltip("%s", survol);
    return clic;
}

// La police des titres chargée dans l'atlas, ou la police courante.
ImFont* police_titre() {
    const ImGuiIO& io = ImGui::GetIO();
    // The default font's size over its nominal size gives the scale the atlas was loaded at. A
    // default font at 1.5 times taille_police_normale makes the wanted title size 1.5 times
    // taille_police_titre.
    const float echelle =
        io.FontDefault != nullptr ? io.FontDefault->FontSize / taille_police_normale : 1.0f;
    const float voulue = taille_police_titre * echelle;
    // The tolerance stays under half a pixel: for a wanted size of 27.0, a font at 26.8 matches
    // and one at 26.5 does not. With no match, the current font is used.
    for (ImFont* f : io.Fonts->Fonts)
        if (std::fabs(f->FontSize - voulue) < 0.5f) return f;
    return ImGui::GetFont();
}

// Le texte entier d'un fichier, seulement s'il est lisible et en UTF-8.
std::optional<std::string> lire_texte(const std::filesystem::path& chemin) {
    std::ifstream f(chemin, std::ios::binary);
    if (!f) return std::nullopt;
    std::string texte{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    if (f.bad() || !utf8::valide(texte)) return std::nullopt;
    return texte;
}

// Ajoute un système à la fin du projet et en fait le système courant.
void ajouter_a_la_fin(ApplicationSupervision& application, Machine systeme) {
    application.projet_partage->avec([&](Projet& projet) {
        // Both steps run under the project lock, and the index is read after the push: with two
        // systems before, the size becomes 3 and the new one is at index 2. Validation is left to
        // the caller, after the lock is released.
        projet.push_back(std::move(systeme));
        application.systeme_courant = projet.size() - 1;
    });
}

}  // namespace

void barre_outils_edition(ApplicationSupervision& application) {
    ImGui::PushFont(police_titre());
    ImGui::TextUnformatted("Mode édition");
    ImGui::PopFont();

    // L'historique tel qu'il est au début du dessin du panneau.
    const HistoriqueAnnulation& h = application.historique;
    // With three snapshots, position 2 allows only undo, position 1 allows both, and position 0
    // allows only redo. A single snapshot allows neither.
    const bool annuler_possible = h.position() > 0;
    const bool retablir_possible = h.position() + 1 < h.instantanes().size();
    boutons_annuler_retablir(application, annuler_possible, retablir_possible);

    // The call is made even when its argument is false, so that EndDisabled below always has its
    // match. A disabled button reports no click, so pasting needs a copied component.
    ImGui::BeginDisabled(!application.copie_composant.has_value());
    if (bouton("📌 Coller le composant", "Ctrl+V — aussi dans un autre système ou un autre projet"))
        annulation::coller_composant(application, SourceCollage::copie_interne());
    ImGui::EndDisabled();

    ImGui::Separator();
    panneau_edition(application);
}

// The flags are passed in rather than read from the history here, so both buttons show the same
// state even if a click on the first changes the history before the second is drawn.
void boutons_annuler_retablir(ApplicationSupervision& application, bool annuler_possible, bool retablir_possible) {
    ImGui::BeginDisabled(!annuler_possible);
    if (bouton("↶ Annuler", "Ctrl+Z")) annulation::annuler_modification(application);
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!retablir_possible);
    if (bouton("↷ Rétablir", "Ctrl+Y ou Ctrl+Maj+Z")) annulation::retablir_modification(application);
    ImGui::EndDisabled();
}

void panneau_edition(ApplicationSupervision& application) {
    // Une rangée qui passe à la ligne quand le panneau est étroit.
    const float droite = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    bool premier = true;
    // This runs as the argument of bouton, so before the new button is drawn, while the last item
    // is still the previous button. It returns its text unchanged and only decides whether the new
    // button stays on the same line.
    auto suivant = [&](const char* texte) {
        if (!premier) {
            const ImGuiStyle& style = ImGui::GetStyle();
            // The width must match what the button will take: the text without any part after ##,
            // plus the frame padding on both sides.
            const float largeur = ImGui::CalcTextSize(texte, nullptr, true).x + 2.0f * style.FramePadding.x;
            const float fin_precedent = ImGui::GetItemRectMax().x;
            // Both sides are screen positions. If the last button ends at 200, with a spacing of 8
            // and a width of 90, the next would end at 298: it stays on the line when droite is
            // 300 and wraps when droite is 295.
            if (fin_precedent + style.ItemSpacing.x + largeur <= droite) ImGui::SameLine();
        }
        premier = false;
        return texte;
    };

    if (bouton(suivant("➕ Ajouter Système"))) ajouter_systeme(application);
    if (bouton(suivant("📥 Importer depuis un projet..."))) importer_systeme(application);
    if (bouton(suivant("⧉ Dupliquer Système"))) dupliquer_systeme(application);
    // Nothing is removed here; the click only raises the confirmation flag.
    if (bouton(suivant("🗑 Supprimer Système"))) application.confirmer_suppression_systeme = true;

    ImGui::Separator();
    ImGui::TextUnformatted("Ajouter un composant :");
    // The last item is now the heading, so the row starts again; otherwise the first component
    // button could be placed beside that text.
    premier = true;
    if (bouton(suivant("⚙ Symbole animé"),
               "Moteur, pompe, ventilateur, vérin, vanne ou convoyeur animé par un bit"))
        ajouter_composant(application, NouveauComposant::SymboleAnime);
    if (bouton(suivant("🟢 Voyant TOR"))) ajouter_composant(application, NouveauComposant::Voyant);
    if (bouton(suivant("✏ Consigne (saisie)"), "Champ qui affiche un %MW et permet d'y écrire une valeur"))
        ajouter_composant(application, NouveauComposant::Consigne);
    if (bouton(suivant("🔤 Texte / Cadre"))) ajouter_composant(application, NouveauComposant::Cadre);
    if (bouton(suivant("🟦/🟧 Bouton ou Capteur"))) ajouter_composant(application, NouveauComposant::BoutonCapteur);
}

void ajouter_systeme(ApplicationSupervision& application) {
    application.projet_partage->avec([&](Projet& projet) {
        Machine m;
        // The number comes from the size before the push: with two systems present, the new one is
        // « Nouveau Système 3 ».
        m.nom = fmt::format("Nouveau Système {}", projet.size() + 1);
        // Loopback address and the standard Modbus TCP port: a new system points at this computer
        // until its address is edited.
        m.ip = "127.0.0.1";
        m.port = 502;
        m.unit_id = 255;
        m.mots_poids_fort_en_premier = false;
        projet.push_back(std::move(m));
        application.systeme_courant = projet.size() - 1;
    });
    // La sélection reste telle quelle.
    application.valider_modification();
}

// The project is touched only once a file has been chosen, read and parsed; a cancel or failure
// before that returns with nothing changed.
void importer_systeme(ApplicationSupervision& application) {
    if (!application.services.dialogues) return;
    const std::optional<std::filesystem::path> chemin =
        application.services.dialogues->ouvrir_fichier({FiltreFichier{"Projet Sirvane", {"qzt"}}}, std::nullopt);
    if (!chemin) return;
    // Un fichier illisible, hors UTF-8 ou mal formé est ignoré sans rien dire.
    const std::optional<std::string> texte = lire_texte(*chemin);
    if (!texte) return;
    auto lus = lire_liste_machines(*texte);
    if (!lus.ok()) return;
    std::vector<Machine> systemes = std::move(lus.valeur());
    // Only this branch changes the project, so only this branch validates. The other one hands the
    // list over and replaces whatever list was waiting.
    if (systemes.size() == 1) {
        ajouter_a_la_fin(application, std::move(systemes.front()));
        // The selection is an index into the widgets of the current system, which has just
        // changed, so the old index would point at something else.
        application.selection.reset();
        application.valider_modification();
    } else {
        // Plusieurs : la fenêtre d'import les propose ; aucun : rien.
        application.systemes_a_importer = std::move(systemes);
    }
}

void dupliquer_systeme(ApplicationSupervision& application) {
    const bool duplique = application.projet_partage->avec([&](Projet& projet) {
        // The index is checked under the same lock as the copy, which also covers an empty
        // project.
        if (application.systeme_courant >= projet.size()) return false;
        // A full copy, taken before push_back can move the elements. It keeps the same image_fond
        // text, so both systems then name one file on disk.
        Machine copie = projet[application.systeme_courant];
        copie.nom = fmt::format("{} (copie)", copie.nom);
        // The copy starts with zeroed raw values instead of those last held by the original's
        // components.
        for (WidgetSupervision& w : copie.widgets) w.valeur_brute = 0;
        projet.push_back(std::move(copie));
        application.systeme_courant = projet.size() - 1;
        return true;
    });
    // Without a source system nothing changed, so the selection stays and no snapshot is pushed.
    if (!duplique) return;
    application.selection.reset();
    application.valider_modification();
}

// Fills in the settings common to the five sorts, then lets each case override them. It does not
// touch the project, so the caller decides where the component goes.
WidgetSupervision composant_neuf(const ApplicationSupervision& application, NouveauComposant sorte) {
    WidgetSupervision w;
    w.adresse_mw = 0;
    w.format = FormatMot::EntierNonSigne;
    w.type_adresse = TypeAdresse::MotMW;
    switch (sorte) {
        case NouveauComposant::SymboleAnime: {
            SymboleAnime s;
            s.forme = Forme::Moteur;
            s.rotation = 0;
            s.couleur_actif = Couleur{0, 255, 0};
            s.couleur_inactif = Couleur{210, 210, 210};
            s.couleur_label = Couleur{128, 128, 128};
            s.afficher_label = true;
            w.nom = "Moteur";
            // An animated symbol follows a bit, so this replaces the word address type set above.
            w.type_adresse = TypeAdresse::BitM;
            w.taille = application.taille_defaut_voyant;
            w.type_widget = s;
            w.pos_x = 100.0f;
            w.pos_y = 350.0f;
            break;
        }
        case NouveauComposant::Voyant:
            w.nom = "Nouveau Voyant";
            w.taille = application.taille_defaut_voyant;
            // The application's model is copied with its current settings, unlike the symbol and
            // the setpoint, whose settings are written out here.
            w.type_widget = application.modele_voyant;
            w.pos_x = 100.0f;
            w.pos_y = 100.0f;
            break;
        case NouveauComposant::Consigne: {
            Consigne c;
            c.unite.clear();
            c.gain = 1.0;
            c.offset = 0.0;
            c.decimales = 0;
            c.couleur_texte = Couleur{255, 200, 60};
            c.couleur_label = Couleur{128, 128, 128};
            c.afficher_label = true;
            // Default names are recognised byte for byte when a symbol is chosen, so a new
            // spelling here must be matched by nom_par_defaut_symbole.
            w.nom = "Nouvelle consigne";
            w.taille = application.taille_defaut_cadre;
            w.type_widget = c;
            w.pos_x = 100.0f;
            // Each sort has its own height (100, 200, 250, 300 or 350), so new components of
            // different sorts do not start at the same point.
            w.pos_y = 250.0f;
            break;
        }
        case NouveauComposant::Cadre:
            w.nom = "Nouvelle Valeur";
            w.taille = application.taille_defaut_cadre;
            w.type_widget = application.modele_cadre;
            w.pos_x = 100.0f;
            w.pos_y = 200.0f;
            break;
        case NouveauComposant::BoutonCapteur:
            w.nom = "BP / Capteur";
            w.taille = application.taille_defaut_bouton;
            w.type_widget = application.modele_bouton_capteur;
            w.pos_x = 100.0f;
            w.pos_y = 300.0f;
            break;
    }
    return w;
}

void ajouter_composant(ApplicationSupervision& application, NouveauComposant sorte) {
    WidgetSupervision w = composant_neuf(application, sorte);
    const bool ajoute = application.projet_partage->avec([&](Projet& projet) {
        if (application.systeme_courant >= projet.size()) return false;
        auto& widgets = projet[application.systeme_courant].widgets;
        // The component is moved only after the index check; when there is no current system it is
        // simply dropped.
        widgets.push_back(std::move(w));
        application.selection = widgets.size() - 1;
        return true;
    });
    // Validation comes after avec has returned, so the lock is already released, and only if
    // something was added.
    if (ajoute) application.valider_modification();
}

}  // namespace sirvane::edition
