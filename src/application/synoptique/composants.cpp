// Le dessin de chaque composant du synoptique et le pointeur sur sa zone :
// sélection et glisser en édition ; consignes et boutons en exploitation.
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include <imgui.h>

#include "application/synoptique/symboles_animes.hpp"
#include "application/synoptique/synoptique.hpp"
#include "es/valeurs.hpp"

namespace sirvane {

namespace {

// Draws one component of the synoptic per call and turns the pointer over its zone into actions.
// dessiner_composant first reads an invisible button laid over the zone, then handles dragging and
// selection in editing, and finally draws the variant held in type_widget, where operation also
// handles setpoints and buttons. Results leave through the shared ContexteSynoptique: clicked
// index, end of a move, setpoint request, and commands given to envoi_commandes. Drag and
// animation progress survive between frames in ImGui's state storage.
constexpr ImU32 couleur_selection = IM_COL32(173, 216, 230, 255);
constexpr ImU32 couleur_noir = IM_COL32(0, 0, 0, 255);
constexpr ImU32 couleur_bord_cadre = IM_COL32(80, 80, 80, 255);
constexpr ImU32 couleur_alarme = IM_COL32(230, 40, 40, 255);
constexpr ImU32 couleur_fond_consigne = IM_COL32(20, 24, 40, 255);
constexpr ImU32 couleur_consigne = IM_COL32(90, 140, 230, 255);

// Durée de la sortie et de la rentrée de la tige d'un vérin.
constexpr float duree_sortie = 0.6f;

// Un texte posé par son ancre : (0, 0) coin haut gauche, (0,5 ; 0,5) centre,
// (1, 0) coin haut droit, (0,5 ; 1) milieu du bas.
void texte_ancre(ImDrawList& liste, ImFont* police, float taille, ImVec2 point, ImVec2 ancre, ImU32 couleur,
                 const std::string& texte) {
    // Without a font of its own, the text uses ImGui's current one, so the measurement below
    // always has a font.
    if (police == nullptr) police = ImGui::GetFont();
    // Written as a negation so that a NaN size is rejected along with zero and negative ones.
    if (!(taille > 0.0f) || texte.empty()) return;
    const ImVec2 t = police->CalcTextSizeA(taille, FLT_MAX, 0.0f, texte.c_str(), texte.c_str() + texte.size());
    // The anchor is the fraction of the text's size to step back from the point. A 40 x 10 text
    // centred on (100, 50) starts at (80, 45).
    const ImVec2 p(point.x - t.x * ancre.x, point.y - t.y * ancre.y);
    liste.AddText(police, taille, p, couleur, texte.c_str(), texte.c_str() + texte.size());
}

ImFont* proportionnelle(ContexteFenetre& ui, float taille) { return ui.polices().proportionnelle(taille); }
ImFont* mono(ContexteFenetre& ui) { return ui.polices().mono; }

// La valeur animée d'ImGui sous l'identifiant donné : va vers 1 (ou 0) en
// `duree` secondes ; 0 la première fois.
float valeur_animee(ImGuiID id, bool vers_un, float duree) {
    // A reference into ImGui's storage: adding another key may move the entries, so it must not be
    // kept beyond this call.
    float& v = *ImGui::GetStateStorage()->GetFloatRef(id, 0.0f);
    // The step depends on elapsed time, not on the number of frames: at 60 images per second and
    // 0.6 s, each adds about 0.028, so the full travel takes about 36 images. A zero duration
    // jumps to the end at once.
    const float pas = duree > 0.0f ? ImGui::GetIO().DeltaTime / duree : 1.0f;
    v = std::clamp(v + (vers_un ? pas : -pas), 0.0f, 1.0f);
    return v;
}

// Sends the value to the component's own address on the target automaton. With relacher, the same
// command is also handed to relacher_plus_tard, which writes 0 to that address after the pulse.
void envoyer(const ContexteSynoptique& contexte, const WidgetSupervision& composant, std::uint16_t valeur,
             bool relacher) {
    CommandeEcriture commande{contexte.cible.ip, contexte.cible.port, contexte.cible.unit_id,
                              composant.adresse_mw, valeur, composant.type_adresse};
    contexte.envoi_commandes.envoyer(commande);
    if (relacher) relacher_plus_tard(contexte.executeur_impulsions, contexte.envoi_commandes, commande);
}

void label_boite(ContexteFenetre& ui, ImDrawList& liste, const BoiteValeur& b, float z, Couleur couleur,
                 const std::string& nom) {
    // The name is slightly smaller than the value and sits above the box. With a 14-point value at
    // z = 1, it is drawn at 12 points, starting 16 pixels above the top edge.
    const float taille = std::max(b.police - 2.0f, 8.0f);
    texte_ancre(liste, proportionnelle(ui, taille), taille,
                ImVec2(b.min.x, b.min.y - (b.police + std::max(2.0f * z, 1.0f))), ImVec2(0, 0), en_imgui(couleur), nom);
}

}  // namespace

// Each dimension scales with z down to a floor that keeps the value legible. At z = 1 the box is
// 110 x 30 with 14-point text; at z = 0.4 the floors apply and give 50 x 15 with 10-point text.
BoiteValeur boite_valeur(ImVec2 c, float z) {
    const float l = std::max(110.0f * z, 50.0f), h = std::max(30.0f * z, 15.0f);
    return BoiteValeur{ImVec2(c.x - l / 2, c.y - h / 2), ImVec2(c.x + l / 2, c.y + h / 2),
                       std::clamp(14.0f * z, 10.0f, 40.0f)};
}

// A component with no linked I/O point gives no text, and dessiner_composant then shows no
// tooltip.
std::optional<std::string> texte_survol(const WidgetSupervision& w) {
    if (!w.es) return std::nullopt;
    return w.nom + " — " + *w.es + " (lu via %M" + std::to_string(w.adresse_mw) + ")";
}

AffichageCadre affichage_cadre(const WidgetSupervision& w, const CadreTexte& r, bool a_jour) {
    const auto [v, texte] = valeur_composant(w, r.gain, r.offset, r.decimales);
    AffichageCadre a;
    // Thresholds are inclusive, and one that is not set is ignored: with a high threshold of 80, a
    // value of exactly 80 raises the alarm. Values that are not up to date never raise it, since
    // the text then shows dashes.
    a.alarme = a_jour && ((r.alarme_haute && v >= *r.alarme_haute) || (r.alarme_basse && v <= *r.alarme_basse));
    a.texte = a_jour ? texte : "---";
    if (r.afficher_unite) a.texte += " " + r.unite;
    return a;
}

std::string texte_consigne(const WidgetSupervision& w, const Consigne& r, bool a_jour) {
    std::string t = a_jour ? valeur_composant(w, r.gain, r.offset, r.decimales).second : "---";
    if (!r.unite.empty()) t += " " + r.unite;
    return t;
}

CouleurRvba couleur_estompee(Couleur c) {
    // Alpha is reduced with the other channels, so the result is partly transparent as well as
    // darker. A channel at 200 becomes 60.
    auto f = [](int canal) { return static_cast<std::uint8_t>(std::lround(canal * 0.3)); };
    return CouleurRvba{f(c.r), f(c.v), f(c.b), f(255)};
}

std::pair<double, std::string> valeur_composant(const WidgetSupervision& composant, double gain, double offset,
                                                std::uint8_t decimales) {
    // The decoded value takes precedence; the raw word serves only when there is none.
    const double brute = composant.valeur_courante ? *composant.valeur_courante
                                                   : static_cast<double>(composant.valeur_brute);
    return valeur_affichee(brute, gain, offset, decimales);
}

// Zone size at zoom 1, in the proportions of each variant and multiplied by the component's own
// scale. A labelled VoyantTor with taille 2 gives 280 x 64. The view zoom is not applied here.
ImVec2 taille_zone(const WidgetSupervision& composant) {
    ImVec2 t = std::visit(
        [](const auto& r) -> ImVec2 {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, VoyantTor>) {
                return r.afficher_label ? ImVec2(140, 32) : ImVec2(32, 32);
            } else if constexpr (std::is_same_v<T, CadreTexte> || std::is_same_v<T, Consigne>) {
                return ImVec2(120, 40);
            } else if constexpr (std::is_same_v<T, SymboleAnime>) {
                return taille_symbole(r.forme, r.rotation);
            } else {
                // The Bouton aspect writes its name inside the rectangle, so its zone does not
                // widen with the label.
                if (r.aspect == Aspect::Bouton) return ImVec2(100, 32);
                return r.afficher_label ? ImVec2(140, 32) : ImVec2(32, 32);
            }
        },
        composant.type_widget);
    return ImVec2(t.x * composant.taille, t.y * composant.taille);
}

void relacher_plus_tard(const std::optional<asio::any_io_executor>& executeur, const EnvoiCommandes& envoi,
                        const CommandeEcriture& commande) {
    // With an executor, the release is left to fin_impulsion and no thread is created.
    if (executeur) {
        fin_impulsion(*executeur, envoi, commande);
        return;
    }
    // Sans runtime : un fil détaché qui ne tient que son clone du bout d'envoi.
    CommandeEcriture zero = commande;
    zero.valeur = 0;
    // Captures by value because the thread outlives this call and the caller's references. The
    // wait happens there, so drawing is not held up for the length of the pulse.
    std::thread([envoi, zero]() {
        std::this_thread::sleep_for(duree_impulsion);
        envoi.envoyer(zero);
    }).detach();
}

// Must be called inside the ImGui window that serves as the component's zone: its position gives
// the top left corner, and taille is in screen pixels. The component itself is modified: its
// position by dragging, and valeur_brute by buttons in operation.
void dessiner_composant(ContexteFenetre& ui, WidgetSupervision& composant, std::size_t index, ImVec2 taille,
                        ContexteSynoptique& contexte) {
    const bool edition = contexte.mode_edition;
    const ImVec2 p0 = ImGui::GetWindowPos();
    const ImVec2 c(p0.x + taille.x / 2.0f, p0.y + taille.y / 2.0f);
    const float z = contexte.zoom * composant.taille;

    // 1. Le pointeur sur la zone : clics en exploitation, clics et glisser en édition.
    ImGui::SetCursorScreenPos(p0);
    // ImGui refuses an item of zero size, hence the minimum of one pixel. The result is true only
    // when the button is released over the zone after being pressed there.
    const bool relache_sur = ImGui::InvisibleButton("##zone", ImVec2(std::max(taille.x, 1.0f), std::max(taille.y, 1.0f)));
    const bool survol = ImGui::IsItemHovered();
    const bool tenu = ImGui::IsItemActive();
    // Remembers the drag from one frame to the next. This reference also points into ImGui's
    // storage, so it must not be used after valeur_animee, which may add a key further down.
    bool& en_glisse = *ImGui::GetStateStorage()->GetBoolRef(ImGui::GetID("##glisse"), false);
    bool debut_glisse = false, fin_glisse = false;
    bool clic = relache_sur;
    if (edition) {
        // ImGui reports dragging only past a distance threshold, so a slight tremor while pressing
        // still counts as a click.
        const bool glisse = tenu && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
        if (glisse && !en_glisse) debut_glisse = true;
        // Tested before en_glisse is cleared below, otherwise the end of the drag would be missed.
        // On the release frame tenu is already false while en_glisse is still true.
        if (en_glisse && !tenu) {
            fin_glisse = true;
            clic = false;  // la fin d'un glisser n'est pas un clic
        }
        if (glisse) en_glisse = true;
        if (!tenu) en_glisse = false;
        if (en_glisse) clic = false;
    } else {
        // Leaving edit mode in mid-drag forgets the drag, so no false end of move appears on
        // returning to it.
        en_glisse = false;
    }

    // 2. Le point d'E/S lié, au survol.
    if (survol) {
        // The text goes through "%s" because it contains "%M" itself, which would be read as a
        // format directive.
        if (auto texte = texte_survol(composant)) ImGui::SetTooltip("%s", texte->c_str());
    }
    // 3. La main, sauf sur un voyant en exploitation.
    if (survol && !(std::holds_alternative<VoyantTor>(composant.type_widget) && !edition))
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);

    ImDrawList& liste = *ImGui::GetWindowDrawList();
    // Passing false replaces the window's clipping instead of intersecting with it: names and
    // selection frames may extend past the zone, but not past the central panel.
    ImGui::PushClipRect(contexte.panneau_min, contexte.panneau_max, false);

    if (edition) {
        // 4. Glisser : la position suit le pointeur, dans 10..990.
        if (en_glisse && contexte.zoom > 0.0f) {
            // Screen pixels are divided by the zoom to get synoptic units: 10 pixels at zoom 2
            // move the component by 5. The test above rules out a division by zero.
            const ImVec2 d = ImGui::GetIO().MouseDelta;
            composant.pos_x = std::clamp(composant.pos_x + d.x / contexte.zoom, 10.0f, 990.0f);
            composant.pos_y = std::clamp(composant.pos_y + d.y / contexte.zoom, 10.0f, 990.0f);
            ui.demander_image();
        }
        // 5. Sélection et fin de déplacement.
        if (clic || debut_glisse) contexte.composant_clique = index;
        // Raised once, on the release frame, so a whole drag counts as one finished move.
        if (fin_glisse) contexte.deplacement_termine = true;
        // 6. Cadre de la sélection.
        if (contexte.selection == index)
            liste.AddRect(ImVec2(p0.x - 2, p0.y - 2), ImVec2(p0.x + taille.x + 2, p0.y + taille.y + 2),
                          couleur_selection, 4.0f, 0, 1.5f);
    }

    const bool a_jour = contexte.valeurs_a_jour;
    std::visit(
        [&](auto& r) {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, VoyantTor>) {
                // When values are stale, the last known state is not shown: the dimmed inactive
                // colour is used whatever valeur_brute holds.
                const ImU32 couleur = a_jour ? en_imgui(composant.valeur_brute != 0 ? r.couleur_actif : r.couleur_inactif)
                                             : en_imgui(couleur_estompee(r.couleur_inactif));
                const float rayon = rayon_voyant(z);
                liste.AddCircleFilled(c, rayon, couleur);
                liste.AddCircle(c, rayon, couleur_noir, 0, 1.5f);
                if (r.afficher_label)
                    texte_ancre(liste, proportionnelle(ui, 14.0f), 14.0f, ImVec2(c.x + rayon + 8, c.y - 6), ImVec2(0, 0),
                                en_imgui(r.couleur_label), composant.nom);
            } else if constexpr (std::is_same_v<T, CadreTexte>) {
                const AffichageCadre a = affichage_cadre(composant, r, a_jour);
                const bool alarme = a.alarme;
                const BoiteValeur b = boite_valeur(c, z);
                liste.AddRectFilled(b.min, b.max, couleur_noir, 4.0f);
                if (alarme) {
                    liste.AddRect(b.min, b.max, couleur_alarme, 4.0f, 0, 3.0f);
                } else {
                    liste.AddRect(b.min, b.max, couleur_bord_cadre, 4.0f, 0, 1.5f);
                }
                texte_ancre(liste, mono(ui), b.police, c, ImVec2(0.5f, 0.5f),
                            alarme ? couleur_alarme : en_imgui(r.couleur_texte), a.texte);
                if (r.afficher_label) label_boite(ui, liste, b, z, r.couleur_label, composant.nom);
            } else if constexpr (std::is_same_v<T, Consigne>) {
                const double v = valeur_composant(composant, r.gain, r.offset, r.decimales).first;
                const BoiteValeur b = boite_valeur(c, z);
                liste.AddRectFilled(b.min, b.max, couleur_fond_consigne, 4.0f);
                // The thicker border under the pointer appears only in operation, where a click
                // opens the entry.
                liste.AddRect(b.min, b.max, couleur_consigne, 4.0f, 0, survol && !edition ? 2.5f : 1.5f);
                texte_ancre(liste, mono(ui), b.police, c, ImVec2(0.5f, 0.5f), en_imgui(r.couleur_texte),
                            texte_consigne(composant, r, a_jour));
                const float crayon = std::max(0.6f * b.police, 8.0f);
                texte_ancre(liste, proportionnelle(ui, crayon), crayon, ImVec2(b.max.x - 3, b.min.y + 2), ImVec2(1, 0),
                            couleur_consigne, "✏");
                if (r.afficher_label) label_boite(ui, liste, b, z, r.couleur_label, composant.nom);
                if (!edition && clic) {
                    // Une valeur qui n'est pas un nombre fini ne peut pas servir de départ.
                    const double depart = a_jour && std::isfinite(v) ? v : 0.0;
                    // Only the index and the starting value are left in the context; nothing is
                    // sent to the automaton from here.
                    contexte.demande_consigne = std::make_pair(index, depart);
                }
            } else if constexpr (std::is_same_v<T, SymboleAnime>) {
                // A stale value counts as inactive, so the symbol's progress goes back towards 0
                // instead of staying at the last known state.
                const bool actif = a_jour && composant.valeur_brute != 0;
                const ImU32 couleur = a_jour ? en_imgui(actif ? r.couleur_actif : r.couleur_inactif)
                                             : en_imgui(couleur_estompee(r.couleur_inactif));
                // The index is part of the identifier, so each symbol keeps its own progress.
                const std::string id_anim = "sortie_verin" + std::to_string(index);
                const float progression = valeur_animee(ImGui::GetID(id_anim.c_str()), actif, duree_sortie);
                const float echelle = std::max(z, 0.3f);
                ParametresSymbole p;
                p.centre = c;
                p.temps = ImGui::GetTime();
                p.echelle = echelle;
                p.couleur = couleur;
                p.progression = progression;
                p.rotation = r.rotation;
                p.actif = actif;
                dessiner_symbole_anime(p, liste, r.forme, proportionnelle(ui, 20.0f * echelle));
                if (actif) ui.demander_image();
                if (r.afficher_label) {
                    // This height is unscaled, so it is multiplied by echelle before being halved.
                    // With h = 40 and echelle = 2, the name starts 43 pixels below the centre.
                    const float h = taille_symbole(r.forme, r.rotation).y;
                    const float t = std::clamp(12.0f * echelle, 9.0f, 30.0f);
                    texte_ancre(liste, proportionnelle(ui, t), t, ImVec2(c.x, c.y + h * echelle / 2.0f + 3.0f),
                                ImVec2(0.5f, 0.0f), en_imgui(r.couleur_label), composant.nom);
                }
            } else {
                // Bouton ou capteur : l'état montré vit dans valeur_brute.
                if (!edition) {
                    if (r.comportement == Comportement::Monostable) {
                        // A Monostable shows the press itself: the state is rewritten on every
                        // frame from the pointer, replacing whatever was there. The command leaves
                        // only on a completed click, so a press released outside the zone sends
                        // nothing.
                        composant.valeur_brute = tenu ? 1 : 0;
                        // Appui et relâchement arrivent ensemble à la fin du clic.
                        if (clic) envoyer(contexte, composant, 1, true);
                    } else if (clic) {
                        // Any nonzero value goes to 0, and 0 goes to 1. The local state changes
                        // before sending, so the colour drawn below and the value written agree at
                        // once.
                        composant.valeur_brute = composant.valeur_brute == 0 ? 1 : 0;
                        envoyer(contexte, composant, composant.valeur_brute, false);
                    }
                }
                // In operation, a Monostable's state comes from the pointer and not from a
                // reading, so stale values do not dim it.
                const bool couleur_vive = a_jour || r.comportement == Comportement::Monostable;
                const ImU32 couleur =
                    couleur_vive ? en_imgui(composant.valeur_brute != 0 ? r.couleur_actif : r.couleur_inactif)
                                 : en_imgui(couleur_estompee(r.couleur_inactif));
                if (r.aspect == Aspect::Bouton) {
                    const float l = std::max(100.0f * z, 30.0f), h = std::max(28.0f * z, 14.0f);
                    const ImVec2 a(c.x - l / 2, c.y - h / 2), b(c.x + l / 2, c.y + h / 2);
                    liste.AddRectFilled(a, b, couleur, 4.0f);
                    liste.AddRect(a, b, couleur_noir, 4.0f, 0, 1.5f);
                    if (r.afficher_label) {
                        const float t = std::clamp(13.0f * z, 9.0f, 35.0f);
                        texte_ancre(liste, proportionnelle(ui, t), t, c, ImVec2(0.5f, 0.5f), en_imgui(r.couleur_label),
                                    composant.nom);
                    }
                } else {
                    // The minimum radius keeps the disc visible at low zoom: 16 pixels at z = 1,
                    // but 6 rather than 3.2 at z = 0.2.
                    const float rayon = std::max(16.0f * z, 6.0f);
                    liste.AddCircleFilled(c, rayon, couleur);
                    liste.AddCircle(c, rayon, couleur_noir, 0, 1.5f);
                    if (r.afficher_label) {
                        const float t = std::clamp(12.0f * z, 8.0f, 30.0f);
                        texte_ancre(liste, proportionnelle(ui, t), t, ImVec2(c.x, c.y - rayon - 4), ImVec2(0.5f, 1.0f),
                                    en_imgui(r.couleur_label), composant.nom);
                    }
                }
            }
        },
        composant.type_widget);

    // Balances the PushClipRect above; a return added between the two would leave the panel's
    // clipping on the stack.
    ImGui::PopClipRect();
}

}  // namespace sirvane
