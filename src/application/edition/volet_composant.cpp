// Le volet des propriétés : section du composant choisi.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <misc/cpp/imgui_stdlib.h>

#include "annulation/texte_composant.hpp"
#include "application/edition/choix.hpp"
#include "application/edition/volet.hpp"
#include "application/edition/volet_interne.hpp"
#include "application/saisie/champ_nombre.hpp"
#include "es/adresses.hpp"

namespace sirvane::edition {

namespace {

// This is a named object, not a temporary, because texte_a_la_ligne takes the colour by address
// and a null pointer means the text is not greyed.
const ImVec4 gris_aide = ImVec4(160.0f / 255.0f, 160.0f / 255.0f, 160.0f / 255.0f, 1.0f);

// Un libellé qu'on choisit, posé dans une rangée.
bool etiquette(const char* texte, bool choisie) {
    // A Selectable of width 0 would stretch to the right edge and leave no place for a neighbour,
    // so the label is given exactly the width of its text. The `true` leaves any "##" suffix out
    // of the measure, as it is not displayed.
    return ImGui::Selectable(texte, choisie, 0, ImVec2(ImGui::CalcTextSize(texte, nullptr, true).x, 0.0f));
}

// Le libellé suivant d'une rangée : à droite du précédent s'il y tient.
bool etiquette_a_la_suite(const char* texte, bool choisie) {
    // Placement is decided before the item is drawn, so the width passed here has to match the one
    // etiquette gives the Selectable.
    a_la_suite_si_place(ImGui::CalcTextSize(texte, nullptr, true).x);
    return etiquette(texte, choisie);
}

// Une grille de réglages : les libellés à leur largeur, les champs prennent le reste.
bool debut_grille(const char* id) {
    // ImGui allows EndTable only after a BeginTable that returned true. On false the caller must
    // return at once, without drawing rows or calling EndTable, as both grids below do.
    if (!ImGui::BeginTable(id, 2)) return false;
    ImGui::TableSetupColumn("libelle", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("champ", ImGuiTableColumnFlags_WidthStretch);
    return true;
}

// Le format qui montre une valeur avec au plus six décimales.
std::string format_six_decimales(double v) {
    // Finds the smallest n for which v × 10^n is a whole number, within a tolerance that grows
    // with the value. For 0.25 it tries 0.25, then 2.5, then 25, and stops at n = 2. A value such
    // as 1/3 never passes the test, so the loop ends with n = 6.
    int n = 0;
    for (; n < 6; ++n) {
        const double echelle = std::pow(10.0, n);
        const double x = v * echelle;
        if (std::fabs(x - std::round(x)) < 1e-7 * std::max(1.0, std::fabs(x))) break;
    }
    // fmt replaces only the braces, so the percent sign survives: n = 2 yields "%.2f", a printf
    // format that ImGui can use.
    return fmt::format("%.{}f", n);
}

// La valeur décimale à six chiffres après la virgule la plus proche, en 64 bits.
double arrondi_six_decimales(double v) {
    // Au-delà, un double n'a plus six décimales à garder.
    if (!std::isfinite(v) || std::fabs(v) >= 1e9) return v;
    // Below 1e9 the product stays under 1e15, where a double still represents every integer
    // exactly, so the rounding itself loses nothing.
    return std::round(v * 1e6) / 1e6;
}

// Edits a double in place and returns true only if it really differs at the end. The display
// format is recomputed from the value on each call, so 0.5 shows one decimal and 0.125 shows
// three.
bool champ_reel(const char* id, double& valeur, float pas) {
    const std::string f = format_six_decimales(valeur);
    ImGui::SetNextItemWidth(-FLT_MIN);
    const double avant = valeur;
    // Sans arrondi au format affiché : il suit la valeur, il ne doit pas la bloquer.
    const SaisieChamp saisie = glisser_reel(id, valeur, pas, f.c_str(), nullptr, nullptr, true);
    if (!saisie.modifie) return false;
    // ImGui fait glisser en simple précision (pas et cumul en float) : 111
    // points à 0,1 donneraient 11,1000003814697. Une valeur tirée revient à
    // la décimale qu'elle montre (six au plus) ; une valeur tapée reste
    // telle quelle, en 64 bits.
    if (!saisie.tape) valeur = arrondi_six_decimales(valeur);
    // Compared after rounding: a drag so small that it rounds back to the starting value is not
    // reported as a change.
    return valeur != avant;
}

void rangee_reel(const char* libelle, double& valeur, float pas, bool& drapeau) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(libelle);
    ImGui::TableNextColumn();
    // Each row names its field "##v", so the row label is pushed as an ID to keep the fields
    // apart. Two rows of one grid must therefore have different labels.
    ImGui::PushID(libelle);
    if (champ_reel("##v", valeur, pas)) drapeau = true;
    ImGui::PopID();
}

void rangee_decimales(std::uint8_t& decimales, bool& drapeau) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted("Décimales :");
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (glisser_entier("##decimales", decimales, 0, 6).modifie) drapeau = true;
}

// Une rangée facultative : la case donne la valeur par défaut, la décocher l'efface.
void rangee_facultative(const char* libelle, std::optional<double>& valeur, double defaut, bool& drapeau) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::PushID(libelle);
    // ImGui edits this local copy of the state; the optional itself changes only on a click.
    // Unticking discards the number, so ticking again restarts from `defaut`, not from the earlier
    // value.
    bool coche = valeur.has_value();
    if (ImGui::Checkbox(libelle, &coche)) {
        if (coche)
            valeur = defaut;
        else
            valeur.reset();
        drapeau = true;
    }
    ImGui::TableNextColumn();
    // Tested after the checkbox, so a box ticked in this frame already shows its field and an
    // unticked one already shows the dash, with no dereference of an empty optional.
    if (valeur) {
        if (champ_reel("##v", *valeur, 0.1f)) drapeau = true;
    } else {
        ImGui::TextUnformatted("—");
    }
    ImGui::PopID();
}

void case_libelle(bool& afficher_label, bool& drapeau) {
    if (ImGui::Checkbox("Afficher le libellé", &afficher_label)) drapeau = true;
}

// Returns a reference so that section_composant can write the new size straight into the default
// shared by the kind. Lamps and animated symbols share one, frames and setpoints another, and
// buttons take the last.
float& taille_defaut(ApplicationSupervision& a, const TypeWidget& t) {
    // The cases are positions in the TypeWidget variant. Reordering or inserting an alternative
    // there requires the same change here and in libelle_sorte.
    switch (t.index()) {
        case 0:  // VoyantTor
        case 3:  // SymboleAnime
            return a.taille_defaut_voyant;
        case 1:  // CadreTexte
        case 2:  // Consigne
            return a.taille_defaut_cadre;
        default: return a.taille_defaut_bouton;
    }
}

// Draws the settings of whichever alternative the variant holds. All the rows raise the same
// `drapeau`, which tells the caller that something specific to the kind has changed, but not what.
// `copiee` is passed through so that a colour copied on one row can be pasted on another.
void section_sorte(TypeWidget& type_widget, std::optional<Couleur>& copiee, bool& drapeau) {
    if (auto* v = std::get_if<VoyantTor>(&type_widget)) {
        if (case_a_la_ligne("🔔 Voyant d'alarme", v->alarme)) drapeau = true;
        bulle("Allumé, il est inscrit dans le journal des alarmes (à acquitter).");
        case_libelle(v->afficher_label, drapeau);
        // Drawn after the checkbox and from its new state, so the colour row appears or disappears
        // in the frame of the click. Hiding it does not reset the colour.
        if (v->afficher_label) ligne_couleur_libelle(v->couleur_label, copiee, drapeau);
        ligne_couleur_eteint(v->couleur_inactif, copiee, drapeau);
        ligne_couleur_allume(v->couleur_actif, copiee, drapeau);
    } else if (auto* c = std::get_if<CadreTexte>(&type_widget)) {
        texte_petit("Valeur affichée = brute × gain + offset");
        grille_echelle_cadre(*c, drapeau);
        ImGui::Separator();
        case_libelle(c->afficher_label, drapeau);
        if (c->afficher_label) ligne_couleur_libelle(c->couleur_label, copiee, drapeau);
        ImGui::Separator();
        if (ImGui::Checkbox("Afficher l'unité", &c->afficher_unite)) drapeau = true;
        if (c->afficher_unite) ligne_texte_unite(c->unite, drapeau);
        ImGui::Separator();
        ligne_couleur_valeur(c->couleur_texte, copiee, drapeau);
    } else if (auto* k = std::get_if<Consigne>(&type_widget)) {
        texte_petit("En exploitation, un clic sur la consigne ouvre la saisie d'une nouvelle valeur.");
        texte_petit("Valeur affichée = brute × gain + offset");
        grille_reglages_consigne(*k, drapeau);
        ImGui::Separator();
        case_libelle(k->afficher_label, drapeau);
        if (k->afficher_label) ligne_couleur_libelle(k->couleur_label, copiee, drapeau);
        ligne_couleur_valeur(k->couleur_texte, copiee, drapeau);
    } else if (auto* s = std::get_if<SymboleAnime>(&type_widget)) {
        texte_petit("Animé quand la donnée est non nulle (marche, sortie, ouverture).");
        choix_forme_symbole(s->forme, drapeau);
        choix_orientation(s->rotation, drapeau);
        case_libelle(s->afficher_label, drapeau);
        ligne_couleur_symbole("Couleur actif :", s->couleur_actif, copiee, drapeau);
        ligne_couleur_symbole("Couleur inactif :", s->couleur_inactif, copiee, drapeau);
        // Unlike the other kinds, the symbol keeps its label colour row even when the label is not
        // displayed.
        ligne_couleur_symbole("Couleur libellé :", s->couleur_label, copiee, drapeau);
    } else if (auto* b = std::get_if<BoutonCapteur>(&type_widget)) {
        choix_aspect(b->aspect, drapeau);
        choix_comportement(b->comportement, drapeau);
        ImGui::Separator();
        case_libelle(b->afficher_label, drapeau);
        if (b->afficher_label) ligne_couleur_libelle(b->couleur_label, copiee, drapeau);
        ligne_couleur_etat_inactif(b->couleur_inactif, copiee, drapeau);
        ligne_couleur_etat_actif(b->couleur_actif, copiee, drapeau);
    }
}

}  // namespace

std::string libelle_sorte(const TypeWidget& type_widget) {
    switch (type_widget.index()) {
        case 0: return "🟢 Voyant TOR";
        case 1: return "🔤 Texte / Cadre";
        case 2: return "✏ Consigne (saisie)";
        case 3: return "⚙ Symbole animé";
        default:
            // Reached for index 4 and above. std::get throws if the variant holds anything but a
            // BoutonCapteur, so a new kind needs its own case.
            return std::get<BoutonCapteur>(type_widget).aspect == Aspect::Bouton ? "🟦 Bouton" : "🟧 Capteur";
    }
}

std::string texte_adresse_lue(const WidgetSupervision& w) {
    // The word format matters only for a %MW that is not a button. In the other cases a plain
    // unsigned integer is passed, so a format left over from an earlier choice does not show in
    // the address.
    const bool avec_format = w.type_adresse == TypeAdresse::MotMW && !std::holds_alternative<BoutonCapteur>(w.type_widget);
    const FormatMot format = avec_format ? w.format : FormatMot(FormatMot::EntierNonSigne);
    std::string texte = "Adresse lue : " + texte_adresse(w.type_adresse, format, w.adresse_mw);
    if (w.es) texte += fmt::format(" (recopie de {})", *w.es);
    return texte;
}

// Drops the link to an I/O point as soon as it no longer describes the component's address. It is
// kept only for a %M whose name and number both match one point in the list. With a link to a
// point at address 10, typing 11 clears it; an empty list or a switch to %MW clears it too.
void verifier_lien_es(WidgetSupervision& w, const std::vector<PointEs>& points, bool& modifie) {
    if (!w.es) return;
    bool garde = false;
    if (w.type_adresse == TypeAdresse::BitM)
        for (const PointEs& p : points)
            if (p.nom == *w.es && p.adresse == w.adresse_mw) garde = true;
    if (!garde) {
        w.es.reset();
        modifie = true;
    }
}

void ligne_type_adresse(WidgetSupervision& w, bool& modifie) {
    const bool consigne = std::holds_alternative<Consigne>(w.type_widget);
    if (consigne) w.type_adresse = TypeAdresse::MotMW;  // une consigne est toujours un mot
    // The second test ignores a click on the type already chosen, which would otherwise mark the
    // project as modified for nothing. The assignment comes before %M is drawn, so that label is
    // highlighted from the new state.
    if (etiquette("%MW", w.type_adresse == TypeAdresse::MotMW) && w.type_adresse != TypeAdresse::MotMW) {
        w.type_adresse = TypeAdresse::MotMW;
        modifie = true;
    }
    if (!consigne) {
        ImGui::SameLine();
        if (etiquette("%M", w.type_adresse == TypeAdresse::BitM) && w.type_adresse != TypeAdresse::BitM) {
            w.type_adresse = TypeAdresse::BitM;
            modifie = true;
        }
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 5.0f);
    if (glisser_entier("##adresse_mw", w.adresse_mw, 0, 65535).modifie) modifie = true;
}

void ligne_texte_unite(std::string& unite, bool& drapeau) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Texte unité :");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::InputText("##unite", &unite)) drapeau = true;
}

void choix_orientation(std::uint16_t& rotation, bool& drapeau) {
    ImGui::TextUnformatted("Orientation :");
    for (std::uint16_t angle : {0, 90, 180, 270}) {
        const std::string texte = fmt::format("{}°", angle);
        // The comparison is made before the click is handled, so within the frame of the click the
        // highlight may still be on the old angle; the next frame corrects it.
        if (etiquette_a_la_suite(texte.c_str(), rotation == angle)) {
            rotation = angle;
            drapeau = true;
        }
    }
}

void choix_aspect(Aspect& aspect, bool& drapeau) {
    ImGui::TextUnformatted("Aspect visuel :");
    if (etiquette_a_la_suite("Bouton (Rectangle)", aspect == Aspect::Bouton)) {
        aspect = Aspect::Bouton;
        drapeau = true;
    }
    if (etiquette_a_la_suite("Capteur (Carré)", aspect == Aspect::Capteur)) {
        aspect = Aspect::Capteur;
        drapeau = true;
    }
}

void choix_comportement(Comportement& comportement, bool& drapeau) {
    ImGui::TextUnformatted("Comportement :");
    if (etiquette_a_la_suite("Monostable (Poussoir)", comportement == Comportement::Monostable)) {
        comportement = Comportement::Monostable;
        drapeau = true;
    }
    if (etiquette_a_la_suite("Bistable (Interrupteur)", comportement == Comportement::Bistable)) {
        comportement = Comportement::Bistable;
        drapeau = true;
    }
}

void grille_echelle_cadre(CadreTexte& c, bool& drapeau) {
    if (!debut_grille("echelle_cadre")) return;
    rangee_reel("Gain :", c.gain, 0.01f, drapeau);
    rangee_reel("Offset :", c.offset, 0.1f, drapeau);
    rangee_decimales(c.decimales, drapeau);
    // The last number is what ticking the box puts in, not a limit: 0 for the low alarm and 100
    // for the high one. An empty optional means that there is no threshold.
    rangee_facultative("Alarme basse :", c.alarme_basse, 0.0, drapeau);
    rangee_facultative("Alarme haute :", c.alarme_haute, 100.0, drapeau);
    ImGui::EndTable();
}

void grille_reglages_consigne(Consigne& k, bool& drapeau) {
    if (!debut_grille("reglages_consigne")) return;
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TextUnformatted("Unité :");
    ImGui::TableNextColumn();
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::InputText("##unite", &k.unite)) drapeau = true;
    rangee_reel("Gain :", k.gain, 0.01f, drapeau);
    rangee_reel("Offset :", k.offset, 0.1f, drapeau);
    rangee_decimales(k.decimales, drapeau);
    rangee_facultative("Minimum :", k.min, 0.0, drapeau);
    rangee_facultative("Maximum :", k.max, 100.0, drapeau);
    ImGui::EndTable();
}

// --- Couleurs -------------------------------------------------------------------------

void ligne_couleur(const char* libelle, Couleur& couleur, std::optional<Couleur>& couleur_copiee, bool& drapeau) {
    // The swatch and the two buttons have the same IDs on every colour row, so the label serves as
    // the scope. Two rows drawn in the same section with equal labels would clash.
    ImGui::PushID(libelle);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(libelle);
    // La pastille et ses deux boutons restent ensemble, à la suite s'ils y tiennent.
    const ImGuiStyle& style = ImGui::GetStyle();
    // The group is measured as a whole: a square swatch one frame high, two spacings and two
    // buttons. The SameLine calls below then hold it together, whether it sits beside the label or
    // under it.
    a_la_suite_si_place(ImGui::GetFrameHeight() + 2.0f * style.ItemSpacing.x + largeur_bouton("📋") +
                        largeur_bouton("📌"));
    float rvb[3] = {couleur.r / 255.0f, couleur.v / 255.0f, couleur.b / 255.0f};
    if (ImGui::ColorEdit3("##couleur", rvb, ImGuiColorEditFlags_NoInputs | ImGuiColorEditFlags_NoLabel)) {
        // Rounds instead of truncating, so that a channel survives the round trip: 200 / 255 gives
        // about 0.7843, and × 255 returns to 200. The clamp keeps the result within the eight bits
        // of the cast.
        const auto octet = [](float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
        const Couleur nouvelle{octet(rvb[0]), octet(rvb[1]), octet(rvb[2])};
        // The picker may report a movement smaller than one step of 1/255. That gives the same
        // three bytes, and nothing is marked as changed.
        if (nouvelle != couleur) {
            couleur = nouvelle;
            drapeau = true;
        }
    }
    ImGui::SameLine();
    // Copying changes nothing in the component, so `drapeau` is left alone. Coming after the
    // picker, it takes the colour just edited, and it enables the paste button below in the same
    // frame.
    if (ImGui::SmallButton("📋")) couleur_copiee = couleur;
    bulle("Copier la couleur");
    ImGui::SameLine();
    ImGui::BeginDisabled(!couleur_copiee.has_value());
    if (ImGui::SmallButton("📌") && couleur_copiee) {
        couleur = *couleur_copiee;
        drapeau = true;
    }
    ImGui::EndDisabled();
    // By default ImGui does not report hovering over a disabled item. The flag lets the tooltip
    // explain the button even while there is no colour to paste.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", "Coller la couleur");
    ImGui::PopID();
}

// These short functions fix the label of each row, which is both the visible text and the ID that
// ligne_couleur pushes.
void ligne_couleur_libelle(Couleur& c, std::optional<Couleur>& copiee, bool& d) { ligne_couleur("Couleur libellé :", c, copiee, d); }
void ligne_couleur_eteint(Couleur& c, std::optional<Couleur>& copiee, bool& d) { ligne_couleur("Couleur éteint :", c, copiee, d); }
void ligne_couleur_allume(Couleur& c, std::optional<Couleur>& copiee, bool& d) { ligne_couleur("Couleur allumé :", c, copiee, d); }
void ligne_couleur_valeur(Couleur& c, std::optional<Couleur>& copiee, bool& d) {
    ligne_couleur("Couleur de la valeur :", c, copiee, d);
}
void ligne_couleur_symbole(const char* libelle, Couleur& c, std::optional<Couleur>& copiee, bool& d) {
    ligne_couleur(libelle, c, copiee, d);
}
void ligne_couleur_etat_inactif(Couleur& c, std::optional<Couleur>& copiee, bool& d) {
    ligne_couleur("Couleur état inactif :", c, copiee, d);
}
void ligne_couleur_etat_actif(Couleur& c, std::optional<Couleur>& copiee, bool& d) {
    ligne_couleur("Couleur état actif :", c, copiee, d);
}

// --- Boutons ----------------------------------------------------------------------------

void boutons_composant(ApplicationSupervision& application, Machine& machine, std::size_t indice, bool& modifie) {
    if (ImGui::Button("📋 Copier")) {
        // Copies go to two places: the application's own slot and, when texte_composant produces a
        // text, the system clipboard. `modifie` stays untouched since the project does not change.
        const WidgetSupervision& w = machine.widgets[indice];
        application.copie_composant = w;
        if (const auto texte = texte_composant(w)) ImGui::SetClipboardText(texte->c_str());
    }
    bulle("Ctrl+C, puis Ctrl+V pour coller (même dans un autre système)");
    a_la_suite_si_place(largeur_bouton("⧉ Dupliquer"));
    if (ImGui::Button("⧉ Dupliquer")) {
        // Taken by value because the copy is altered before insertion: moved by 20 in both
        // directions so that it does not hide the original, with its raw value back at zero.
        WidgetSupervision copie = machine.widgets[indice];
        copie.pos_x += 20.0f;
        copie.pos_y += 20.0f;
        copie.valeur_brute = 0;
        machine.widgets.push_back(std::move(copie));
        // The copy was added at the end, so its index is the new size minus one and it becomes the
        // selected component.
        application.selection = machine.widgets.size() - 1;
        modifie = true;
        return;  // le composant a pu changer de place en mémoire
    }
    bulle("Ctrl+D");
    a_la_suite_si_place(largeur_bouton("🗑 Supprimer"));
    if (ImGui::Button("🗑 Supprimer")) {
        machine.widgets.erase(machine.widgets.begin() + static_cast<std::ptrdiff_t>(indice));
        // Every component after the erased one moves down by one index. Left as it was, the
        // selection would point to the next component, or past the end if the last one was
        // removed.
        application.selection.reset();
        modifie = true;
        return;
    }
    bulle("Touche Suppr");
}

// --- La section -----------------------------------------------------------------------------

void section_composant(ApplicationSupervision& application, Machine& machine, const std::vector<PointEs>& points,
                       const std::vector<Symbole>& symboles, bool& modifie) {
    if (!application.selection) {
        ImGui::Separator();
        texte_a_la_ligne("💡 Cliquez sur un voyant ou un texte pour le configurer.", &gris_aide);
        return;
    }
    const std::size_t indice = *application.selection;
    // The selection is an index kept between frames and the list may have shrunk since, so it is
    // checked before the reference is taken. From here on `w` points into the vector and holds
    // only while its size does not change.
    if (indice >= machine.widgets.size()) return;
    WidgetSupervision& w = machine.widgets[indice];
    ImGui::PushID("composant");

    ImGui::TextUnformatted("✏️ Propriétés Composant");
    ImGui::Separator();
    // The font may be missing. Push and pop depend on the same test, which keeps the ImGui font
    // stack balanced.
    ImFont* moyenne = police_de_taille(taille_police_moyenne);
    if (moyenne != nullptr) ImGui::PushFont(moyenne);
    ImGui::TextColored(ImVec4(50.0f / 255.0f, 130.0f / 255.0f, 200.0f / 255.0f, 1.0f), "%s", libelle_sorte(w.type_widget).c_str());
    if (moyenne != nullptr) ImGui::PopFont();
    ImGui::Separator();

    ImGui::TextUnformatted("Libellé :");
    if (ImGui::InputText("##nom_composant", &w.nom)) modifie = true;

    ImGui::TextUnformatted("Type d'adresse & Numéro :");
    ligne_type_adresse(w, modifie);

    const bool bouton = std::holds_alternative<BoutonCapteur>(w.type_widget);
    const bool consigne = std::holds_alternative<Consigne>(w.type_widget);
    // Tested after the address row, so a switch between %M and %MW shows or hides the format in
    // the same frame. The bit number appears only for a format that reads a single bit of the
    // word.
    if (!bouton && w.type_adresse == TypeAdresse::MotMW) {
        choix_format_mot(w.type_widget, w.format, modifie);
        if (w.format.est_bit()) ligne_numero_bit(w.format.numero_bit, modifie);
    }

    // Placed between the address edit and its text: otherwise the line below could still show
    // "recopie de" for a point that the new address has just left.
    verifier_lien_es(w, points, modifie);
    texte_a_la_ligne(texte_adresse_lue(w).c_str(), &gris_aide);

    // A setpoint is excluded because it is held to %MW, while verifier_lien_es keeps a link only
    // on a %M.
    if (!consigne && !points.empty()) {
        std::optional<PointEs> choix;
        bool retirer = false;
        choix_es_composant(points, w.es, choix, retirer);
        if (choix) appliquer_choix_es(w, *choix, modifie);
        if (retirer) {
            w.es.reset();
            modifie = true;
        }
    }

    if (!symboles.empty()) {
        // The candidates depend on the kind of component, and the current symbol is looked up
        // among them rather than in the full list.
        const std::vector<Symbole> candidats = symboles_candidats(symboles, w.type_widget);
        const std::optional<Symbole> courant = symbole_courant(candidats, w);
        std::optional<Symbole> choix;
        choix_symbole_composant(courant, application.recherche_symbole, candidats, choix);
        if (choix) appliquer_choix_symbole(w, *choix, courant, application.recherche_symbole, modifie);
    }

    // The slider works on a copy, so the value can be rounded and compared before the component is
    // touched. A drag to 1.234 becomes 12.34, then 12, then 1.2.
    float taille = w.taille;
    const SaisieChamp saisie_taille = curseur_reel("##taille", taille, 0.2f, 3.0f, "%.1f");
    if (saisie_taille.modifie) {
        // Le curseur va de 0,1 en 0,1 ; une taille tapée reste telle quelle.
        if (!saisie_taille.tape) taille = std::clamp(std::round(taille * 10.0f) / 10.0f, 0.2f, 3.0f);
        if (taille != w.taille) {
            w.taille = taille;
            // The size chosen here also becomes the default for this group of kinds.
            taille_defaut(application, w.type_widget) = taille;
            modifie = true;
        }
    }

    // A flag separate from `modifie`, which the rows above may already have raised. Only a change
    // made in section_sorte updates the stored model; renaming or moving to another address does
    // not.
    bool drapeau = false;
    section_sorte(w.type_widget, application.couleur_copiee, drapeau);
    if (drapeau) {
        modifie = true;
        if (std::holds_alternative<VoyantTor>(w.type_widget))
            application.modele_voyant = w.type_widget;
        else if (std::holds_alternative<CadreTexte>(w.type_widget))
            application.modele_cadre = w.type_widget;
        else if (std::holds_alternative<BoutonCapteur>(w.type_widget))
            application.modele_bouton_capteur = w.type_widget;
    }

    ImGui::Dummy(ImVec2(0.0f, 10.0f));
    // Must stay last: duplicating or deleting changes the vector, after which `w` can no longer be
    // used. Only PopID follows, and it must run in every case to match the PushID above.
    boutons_composant(application, machine, indice, modifie);
    ImGui::PopID();
}

}  // namespace sirvane::edition
