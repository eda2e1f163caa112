// Le synoptique comme un tout : image de fond et son cache, toile logique,
// zones des composants, sélection, déplacements au clavier, bandeau de la
// liaison et demande de saisie d'une consigne.
#include "application/synoptique/synoptique.hpp"

#include <algorithm>
#include <cfloat>
#include <string>
#include <system_error>

#include <imgui.h>

#include "application/menus/barre_etat.hpp"
#include "application/mod/application.hpp"
#include "plateforme/images.hpp"

namespace sirvane {

namespace fs = std::filesystem;

namespace {

constexpr ImU32 couleur_contour_toile = IM_COL32(173, 216, 230, 255);
constexpr ImU32 couleur_image_manquante = IM_COL32(255, 136, 0, 255);
// In screen points: the banner keeps its height whatever the zoom of the canvas.
constexpr float hauteur_bandeau = 26.0f;

// Un chemin depuis un texte UTF-8, et son texte UTF-8.
fs::path chemin_utf8(std::string_view texte) {
    // The char8_t string makes the path read the bytes as UTF-8; from plain char, Windows would
    // use the system code page and break accented names. The length is passed because a
    // string_view need not end with a null.
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(texte.data()), texte.size()));
}
std::string texte_utf8(const fs::path& chemin) {
    const std::u8string t = chemin.u8string();
    return std::string(reinterpret_cast<const char*>(t.data()), t.size());
}

// Edit mode counts the values as live whatever the link state. AutomateArrete is also in
// avec_bandeau, so with a stopped controller the values stay shown under the banner.
bool valeurs_vivantes(bool mode_edition, EtatLiaison::Variante etat) {
    if (mode_edition) return true;
    return etat == EtatLiaison::Inactif || etat == EtatLiaison::EnLigne || etat == EtatLiaison::AutomateArrete;
}

bool avec_bandeau(EtatLiaison::Variante etat) {
    return etat == EtatLiaison::Connexion || etat == EtatLiaison::AutomateArrete || etat == EtatLiaison::Refus ||
           etat == EtatLiaison::Erreur;
}

void texte_centre(ImDrawList& liste, ImFont* police, float taille, ImVec2 centre, ImU32 couleur, const std::string& t) {
    if (police == nullptr) police = ImGui::GetFont();
    const ImVec2 d = police->CalcTextSizeA(taille, FLT_MAX, 0.0f, t.c_str(), t.c_str() + t.size());
    liste.AddText(police, taille, ImVec2(centre.x - d.x / 2.0f, centre.y - d.y / 2.0f), couleur, t.c_str(),
                  t.c_str() + t.size());
}

// A failed read or decode becomes a null texture, which charger_image_fond takes as the signal to
// try the next source.
TexturePtr texture_depuis(Resultat<ImageRvba> image, ContexteFenetre& ui) {
    if (!image.ok()) return nullptr;
    return ui.creer_texture(image.valeur());
}

}  // namespace

std::string nettoyer_chemin_image(std::string_view s) {
    while (s.starts_with("file://")) s.remove_prefix(7);
    while (s.starts_with('/')) s.remove_prefix(1);
    return std::string(s);
}

ClesImageFond cles_image_fond(std::string_view image_fond, const std::optional<fs::path>& dossier_projet) {
    ClesImageFond cles;
    const std::string s = nettoyer_chemin_image(image_fond);
    if (dossier_projet) {
        // Un chemin absolu remplace le dossier (règle de l'opérateur /).
        // Forme normale (un seul séparateur, sans « . » ni « .. ») : deux
        // écritures de la même image donnent la même clé.
        cles.chemin_disque = (*dossier_projet / chemin_utf8(s)).lexically_normal();
        // The "disk:" and "embedded:" prefixes keep a file and an embedded image of the same name
        // apart in the shared cache.
        cles.cle_disque = "disk:" + texte_utf8(*cles.chemin_disque);
    }
    std::string nom = s;
    // Separators are unified before the prefix test, so that "images\fond.png" also loses its
    // folder and gives "fond.png". This works on a copy; the disk path above uses the text as
    // stored.
    std::replace(nom.begin(), nom.end(), '\\', '/');
    if (nom.starts_with("images/")) nom.erase(0, 7);
    cles.nom_integre = nom;
    cles.cle_integree = "embedded:" + nom;
    return cles;
}

TexturePtr charger_image_fond(std::map<std::string, TexturePtr>& textures_fond,
                              const std::optional<fs::path>& dossier_projet, ContexteFenetre& ui,
                              std::string_view image_fond) {
    const ClesImageFond cles = cles_image_fond(image_fond, dossier_projet);
    const bool disque_en_cache = cles.cle_disque && textures_fond.contains(*cles.cle_disque);
    // Shown before the slow work of reading and decoding starts. One cached key is enough to skip
    // it, which avoids the cursor on each image when the embedded picture is in use.
    if (!disque_en_cache && !textures_fond.contains(cles.cle_integree)) ui.montrer_curseur_attente();

    // Un fichier à côté du projet d'abord.
    if (cles.cle_disque) {
        if (disque_en_cache) return textures_fond.at(*cles.cle_disque);
        // With an error code, a failing file check returns false instead of throwing, and the
        // search goes on with the embedded images.
        std::error_code ec;
        if (fs::is_regular_file(*cles.chemin_disque, ec)) {
            // A file that exists but cannot be decoded falls through to the embedded images. Only
            // successes enter the cache, so a missing file is looked for again at the next call
            // and gets picked up once it appears; a cached one is not read again here.
            if (TexturePtr t = texture_depuis(lire_image(*cles.chemin_disque), ui)) {
                textures_fond[*cles.cle_disque] = t;
                return t;
            }
        }
    }
    // Puis les images intégrées au programme.
    if (auto it = textures_fond.find(cles.cle_integree); it != textures_fond.end()) return it->second;
    if (auto octets = images_integrees(cles.nom_integre)) {
        if (TexturePtr t = texture_depuis(decoder_image(*octets), ui)) {
            textures_fond[cles.cle_integree] = t;
            return t;
        }
    }
    return nullptr;
}

TexturePtr charger_image_fond(ApplicationSupervision& application, ContexteFenetre& ui, std::string_view image_fond) {
    return charger_image_fond(application.textures_fond, application.resoudre_chemin_image(), ui, image_fond);
}

TransformationToile rectangle_toile(ImVec2 pmin, ImVec2 pmax, const Texture* image) {
    const float pl = pmax.x - pmin.x, ph = pmax.y - pmin.y;
    // The negated comparisons catch NaN as well as zero and negative sizes, and protect the two
    // divisions below. The canvas then fills the panel.
    if (image == nullptr || !(image->largeur > 0.0f) || !(image->hauteur > 0.0f) || !(pl > 0.0f) || !(ph > 0.0f))
        return TransformationToile{pmin, pmax};
    const float r = image->largeur / image->hauteur;
    const float R = pl / ph;
    // The wider shape decides which side fills the panel. An image of 2000 × 1000 in a panel of
    // 800 × 600 has r = 2 and R = 1.33, so it takes the full width and measures 800 × 400;
    // centring leaves 100 points above and below.
    const ImVec2 taille = r > R ? ImVec2(pl, pl / r) : ImVec2(r * ph, ph);
    const ImVec2 centre((pmin.x + pmax.x) / 2.0f, (pmin.y + pmax.y) / 2.0f);
    return TransformationToile{ImVec2(centre.x - taille.x / 2.0f, centre.y - taille.y / 2.0f),
                               ImVec2(centre.x + taille.x / 2.0f, centre.y + taille.y / 2.0f)};
}

void texte_sans_systeme(ContexteFenetre& ui) {
    ImFont* police = ui.polices().titre != nullptr ? ui.polices().titre : ImGui::GetFont();
    // Pushed before measuring, because CalcTextSize uses the current font; the PopFont at the end
    // must stay paired with it.
    ImGui::PushFont(police);
    const ImVec2 t = ImGui::CalcTextSize(texte_aucun_systeme);
    const ImVec2 debut = ImGui::GetCursorScreenPos();
    const ImVec2 libre = ImGui::GetContentRegionAvail();
    // When the text is larger than the free area the margin would be negative; held at 0, the text
    // starts at the corner and its beginning stays readable.
    ImGui::SetCursorScreenPos(
        ImVec2(debut.x + std::max(0.0f, (libre.x - t.x) / 2.0f), debut.y + std::max(0.0f, (libre.y - t.y) / 2.0f)));
    ImGui::TextUnformatted(texte_aucun_systeme);
    ImGui::PopFont();
}

bool deplacer_selection_clavier(float& pos_x, float& pos_y, float pas) {
    bool touche = false;
    auto appliquer = [&](ImGuiKey k, float& coordonnee, float sens) {
        // The repeat argument is true, so a held arrow keeps moving the component.
        if (!ImGui::IsKeyPressed(k, true)) return;
        // The clamp applies to the result, so a coordinate of 3 jumps to 10 at the first press on
        // its axis, even towards the edge. A press that leaves 10 at 10 still counts as a move.
        coordonnee = std::clamp(coordonnee + sens * pas, 10.0f, 990.0f);
        touche = true;
    };
    appliquer(ImGuiKey_LeftArrow, pos_x, -1.0f);
    appliquer(ImGuiKey_RightArrow, pos_x, 1.0f);
    appliquer(ImGuiKey_UpArrow, pos_y, -1.0f);
    appliquer(ImGuiKey_DownArrow, pos_y, 1.0f);
    return touche;
}

// Copies what it needs from the project, draws the background without holding it, then takes the
// project lock again for the components. Their requests come back through the context and are
// applied after the loop; the save callback runs last.
void dessiner_synoptique(EntreesSynoptique& e, ContexteFenetre& ui) {
    // 1 et 2. Le système courant : son image de fond et sa cible.
    std::optional<std::string> image_fond;
    CibleAutomate cible;
    std::size_t systeme = 0;
    const bool a_un_systeme = e.projet_partage->avec([&](const Projet& projet) {
        if (projet.empty()) return false;
        // A stale index falls back to the last system without changing the stored one. The empty
        // test must come first, since size() - 1 would wrap around on an empty project.
        systeme = std::min(e.systeme_courant, projet.size() - 1);
        const Machine& m = projet[systeme];
        image_fond = m.image_fond;
        cible = CibleAutomate{m.ip, m.port, m.unit_id};
        return true;
    });
    if (!a_un_systeme) {
        texte_sans_systeme(ui);
        return;
    }

    // 3. Les valeurs sont-elles vivantes ?
    const EtatLiaison::Variante etat =
        e.etat_communication_partage->avec([](const EtatCommunication& c) { return c.etat.variante; });

    // 4. Le rectangle du panneau.
    const ImVec2 pmin = ImGui::GetCursorScreenPos();
    const ImVec2 libre = ImGui::GetContentRegionAvail();
    // The free area can be negative in a tiny window; the maximum keeps pmax from passing before
    // pmin.
    const ImVec2 pmax(pmin.x + std::max(libre.x, 0.0f), pmin.y + std::max(libre.y, 0.0f));
    ImDrawList& liste = *ImGui::GetWindowDrawList();

    // 5. Le fond.
    TransformationToile toile{pmin, pmax};
    if (!image_fond) {
        liste.AddRectFilled(pmin, pmax, IM_COL32(255, 255, 255, 255));
    } else if (TexturePtr t = charger_image_fond(*e.textures_fond, e.dossier_projet, ui, *image_fond)) {
        // The canvas takes the shape of the image only once it is loaded; with no image or a
        // missing one it stays equal to the panel, so components still have a place.
        toile = rectangle_toile(pmin, pmax, t.get());
        liste.AddImage(reinterpret_cast<ImTextureID>(t->id), toile.min, toile.max);
    } else {
        ImFont* police = ui.polices().proportionnelle(16.0f);
        texte_centre(liste, police, 16.0f, ImVec2((pmin.x + pmax.x) / 2.0f, (pmin.y + pmax.y) / 2.0f),
                     couleur_image_manquante, texte_image_manquante);
    }

    // 6. Le contour de la toile en édition.
    if (e.mode_edition) liste.AddRect(toile.min, toile.max, couleur_contour_toile, 0.0f, 0, 1.5f);

    // 7. Le contexte de l'image.
    ContexteSynoptique contexte;
    contexte.transformation = toile;
    // Taken from the width alone: a canvas of 800 × 400 gives 0.8, although a vertical unit covers
    // only 0.4 point. Positions use both axes through vers_ecran.
    contexte.zoom = (toile.max.x - toile.min.x) / 1000.0f;
    contexte.valeurs_a_jour = valeurs_vivantes(e.mode_edition, etat);
    contexte.cible = cible;
    contexte.mode_edition = e.mode_edition;
    // A copy: the application's selection is written only after the loop, so a click does not
    // change it halfway through the components.
    contexte.selection = *e.selection;
    contexte.envoi_commandes = e.envoi_commandes;
    contexte.executeur_impulsions = e.executeur_impulsions;
    contexte.panneau_min = pmin;
    contexte.panneau_max = pmax;

    // Le clic sur le fond : un bouton invisible sous les zones des composants,
    // qui ne reçoit jamais un clic fait sur l'une d'elles.
    bool clic_fond = false;
    // ImGui does not accept an invisible button of zero size, hence the test for a collapsed
    // panel.
    if (pmax.x > pmin.x && pmax.y > pmin.y) {
        ImGui::SetCursorScreenPos(pmin);
        clic_fond = ImGui::InvisibleButton("##fond_synoptique", ImVec2(pmax.x - pmin.x, pmax.y - pmin.y));
    }

    // 8 à 13. Les composants, sous le verrou du projet.
    {
        // Held to the end of this block because the components are modified in place and
        // references to them are kept. It must be released before valider_modification is called.
        auto projet = e.projet_partage->verrouiller();
        // The project was free between the first copy and this lock and may have lost systems, so
        // the index is checked again.
        if (systeme < projet->size()) {
            std::vector<WidgetSupervision>& composants = (*projet)[systeme].widgets;
            // NoBackground lets the image show through the zones, and NoNav keeps ImGui's own
            // keyboard navigation out of them, as the arrows serve to move the selection.
            constexpr ImGuiWindowFlags options_zone = ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                                                      ImGuiWindowFlags_NoNav;
            for (std::size_t i = 0; i < composants.size(); ++i) {
                WidgetSupervision& w = composants[i];
                const ImVec2 centre = toile.vers_ecran(w.pos_x, w.pos_y);
                const ImVec2 taille = taille_zone(w);
                // A child size of 0 means "the remaining space" to ImGui, so an empty zone would
                // spread over the panel; at least one point avoids that. The centring below uses
                // the real size.
                const ImVec2 zone(std::max(taille.x, 1.0f), std::max(taille.y, 1.0f));
                ImGui::SetCursorScreenPos(ImVec2(centre.x - taille.x / 2.0f, centre.y - taille.y / 2.0f));
                // The identifier comes from the index, so it is unique within the image but
                // follows the position in the list, not the component itself.
                const std::string id = "widget_area_" + std::to_string(i);
                if (ImGui::BeginChild(id.c_str(), zone, ImGuiChildFlags_None, options_zone))
                    dessiner_composant(ui, w, i, taille, contexte);
                // ImGui requires this call even when BeginChild returned false.
                ImGui::EndChild();
            }

            // 9. Le bandeau de la liaison, en exploitation seulement.
            if (!e.mode_edition && avec_bandeau(etat)) {
                // A fresh copy, taken after etat: the earlier state decides whether the banner
                // appears, while its text and colour come from the state at this moment.
                const EtatCommunication copie = e.etat_communication_partage->copie();
                const auto [texte, couleur] = texte_etat_liaison(copie);
                // The foreground list is drawn above all windows; in the list of the panel, the
                // child zones of the components would cover the banner.
                ImDrawList& dessus = *ImGui::GetForegroundDrawList();
                dessus.AddRectFilled(toile.min, ImVec2(toile.max.x, toile.min.y + hauteur_bandeau),
                                     IM_COL32(0, 0, 0, 200));
                texte_centre(dessus, ui.polices().proportionnelle(14.0f), 14.0f,
                             ImVec2((toile.min.x + toile.max.x) / 2.0f, toile.min.y + hauteur_bandeau / 2.0f),
                             en_imgui(couleur), texte);
            }

            // 10. La saisie d'une consigne demandée.
            if (contexte.demande_consigne)
                *e.saisie_consigne = SaisieConsigne{contexte.demande_consigne->first, contexte.demande_consigne->second,
                                                    std::nullopt};

            // 11. La sélection ; 12. son déplacement au clavier en édition.
            bool clavier = true;
            // A click on a component wins over one on the background. Only the latter clears the
            // selection, and it also ignores the arrows for this image.
            if (contexte.composant_clique) {
                *e.selection = contexte.composant_clique;
            } else if (clic_fond) {
                e.selection->reset();
                clavier = false;
            }
            // Un champ de texte qui a le clavier garde ses flèches.
            if (ImGui::GetIO().WantTextInput) clavier = false;
            // The selected index can outlive its component, after a deletion or a change of
            // system, so it is compared with the current list before use.
            if (clavier && e.mode_edition && *e.selection && **e.selection < composants.size()) {
                WidgetSupervision& w = composants[**e.selection];
                // In logical units of the 1000 × 1000 canvas, not in screen points: the same press
                // moves a component by the same share of the image at each window size.
                const float pas = ImGui::GetIO().KeyShift ? 10.0f : 1.0f;
                // Raises the same flag as the one components receive through the context, so
                // several moves in one image still lead to a single validation.
                if (deplacer_selection_clavier(w.pos_x, w.pos_y, pas)) contexte.deplacement_termine = true;
            }
        }
    }

    // 13. Un déplacement fini : enregistrer et un seul instantané, hors du verrou.
    if (contexte.deplacement_termine && e.valider_modification) e.valider_modification();
}

void dessiner_synoptique(ApplicationSupervision& application, ContexteFenetre& ui,
                         const std::optional<asio::any_io_executor>& executeur_impulsions) {
    // Built anew for each image. Settings are copied, but selection, saisie_consigne and
    // textures_fond point into the application, so the drawing writes its results there directly.
    EntreesSynoptique e;
    e.projet_partage = application.projet_partage;
    e.etat_communication_partage = application.etat_communication_partage;
    e.envoi_commandes = application.envoi_commandes;
    e.executeur_impulsions = executeur_impulsions;
    e.systeme_courant = application.systeme_courant;
    e.mode_edition = application.mode_edition;
    e.dossier_projet = application.resoudre_chemin_image();
    e.selection = &application.selection;
    e.saisie_consigne = &application.saisie_consigne;
    e.textures_fond = &application.textures_fond;
    // Captures the application by reference; this holds because the entries live only for the
    // duration of this call.
    e.valider_modification = [&application] { application.valider_modification(); };
    dessiner_synoptique(e, ui);
}

}  // namespace sirvane
