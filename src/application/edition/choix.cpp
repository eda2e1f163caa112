// Les listes de choix de la section composant.
#include "application/edition/choix.hpp"

#include <array>
#include <string_view>

#include <fmt/format.h>
#include <imgui.h>
#include <misc/cpp/imgui_stdlib.h>

#include "application/mod/libelles.hpp"
#include "application/saisie/champ_nombre.hpp"
#include "es/adresses.hpp"
#include "es/textes_symboles.hpp"
#include "es/unicode.hpp"

namespace sirvane::edition {

namespace {

// The order matters: options_format_mot shows a Consigne only the first two entries, so the two
// 16-bit integer formats must stay at the front.
constexpr std::array<FormatMot::Variante, 6> formats_liste{
    FormatMot::EntierNonSigne, FormatMot::EntierSigne, FormatMot::DoubleNonSigne,
    FormatMot::DoubleSigne,    FormatMot::Flottant,    FormatMot::Bit};

// This is also the order in which options_forme_symbole lists the shapes; a shape left out of the
// table cannot be picked there.
constexpr std::array<Forme, 6> formes_liste{Forme::Moteur, Forme::Pompe, Forme::Ventilateur,
                                            Forme::Verin,  Forme::Vanne, Forme::Convoyeur};

// A component still bearing one of these names counts as unnamed, so picking an E/S or a symbol
// may rename it.
constexpr std::array<std::string_view, 4> noms_defaut_es{"Moteur", "Nouveau Voyant", "BP / Capteur", "Nouvelle Valeur"};

bool est_consigne(const TypeWidget& t) { return std::holds_alternative<Consigne>(t); }
bool est_bouton(const TypeWidget& t) { return std::holds_alternative<BoutonCapteur>(t); }

}  // namespace

// The text serves both as the closed list's preview and as the entry's label. ImGui derives the
// entry's identifier from that label, so no two formats may share a text.
const char* texte_format_mot(FormatMot::Variante variante) {
    switch (variante) {
        case FormatMot::EntierNonSigne: return "%MW entier non signé";
        case FormatMot::EntierSigne: return "%MW entier signé";
        case FormatMot::DoubleNonSigne: return "%MD entier 32 bits non signé";
        case FormatMot::DoubleSigne: return "%MD entier 32 bits signé";
        case FormatMot::Flottant: return "%MF flottant";
        case FormatMot::Bit: return "%MW:X bit d'un mot";
    }
    // Reached only by a value outside the enumeration; the caller still gets a valid string to
    // hand to ImGui.
    return "";
}

const char* texte_forme(Forme forme) {
    switch (forme) {
        case Forme::Moteur: return "Moteur";
        case Forme::Pompe: return "Pompe";
        case Forme::Ventilateur: return "Ventilateur";
        case Forme::Verin: return "Vérin";
        case Forme::Vanne: return "Vanne";
        case Forme::Convoyeur: return "Convoyeur";
    }
    return "";
}

// The comparison is exact, case included: "Moteur" is a default name, "Moteur 2" is the user's own
// and is kept.
bool nom_par_defaut_es(const std::string& nom) {
    for (std::string_view n : noms_defaut_es)
        if (nom == n) return true;
    return false;
}

// Wider than nom_par_defaut_es by one name: "Nouvelle consigne" gives way to a symbol's label, but
// not to an E/S name.
bool nom_par_defaut_symbole(const std::string& nom) { return nom_par_defaut_es(nom) || nom == "Nouvelle consigne"; }

// Compares with the same label that appliquer_choix_symbole writes, which is how a name taken from
// a symbol is recognised later.
bool symbole_correspond(const std::string& nom, const Symbole& symbole) { return nom == libelle_symbole(symbole); }

// Keeps the order of the table and returns copies. At most one of the two flags is true, since the
// variant holds a single alternative.
std::vector<Symbole> symboles_candidats(const std::vector<Symbole>& symboles, const TypeWidget& type_widget) {
    const bool mot_seul = est_consigne(type_widget);
    const bool sans_32_bits = est_bouton(type_widget);
    std::vector<Symbole> candidats;
    for (const Symbole& s : symboles)
        if (filtre_type_symbole(mot_seul, sans_32_bits, s)) candidats.push_back(s);
    return candidats;
}

// The component keeps no link to its symbol, so the symbol is found again from the address. When
// several candidates share that address, the first one wins.
std::optional<Symbole> symbole_courant(const std::vector<Symbole>& candidats, const WidgetSupervision& composant) {
    // The format only tells words apart, and a BoutonCapteur ignores it, just as
    // appliquer_choix_symbole does not write it for one.
    const bool avec_format = composant.type_adresse == TypeAdresse::MotMW && !est_bouton(composant.type_widget);
    for (const Symbole& s : candidats) {
        const auto lue = analyser_adresse(s.adresse);
        if (!lue || lue->type_adresse != composant.type_adresse || lue->numero != composant.adresse_mw) continue;
        if (avec_format) {
            if (lue->format.variante != composant.format.variante) continue;
            // The bit number counts only for the Bit format: a component on bit 3 of word 10
            // passes over a symbol for bit 4 of the same word.
            if (lue->format.est_bit() && lue->format.numero_bit != composant.format.numero_bit) continue;
        }
        return s;
    }
    return std::nullopt;
}

void appliquer_choix_es(WidgetSupervision& composant, const PointEs& point, bool& modifie) {
    // Must run before composant.es is overwritten below, because the old E/S name tells whether
    // the component was named after it. Such a name follows the new point; a name typed by the
    // user stays.
    if (nom_par_defaut_es(composant.nom) || (composant.es && composant.nom == *composant.es)) composant.nom = point.nom;
    composant.type_adresse = TypeAdresse::BitM;
    composant.adresse_mw = point.adresse;
    composant.es = point.nom;
    modifie = true;
}

// `courant` must be the symbol matched before this change; it lets a name that came from the old
// symbol follow the new one.
void appliquer_choix_symbole(WidgetSupervision& composant, const Symbole& choisi,
                             const std::optional<Symbole>& courant, std::string& recherche, bool& modifie) {
    const auto lue = analyser_adresse(choisi.adresse);
    // An address that cannot be parsed leaves everything as it was, including the search text and
    // `modifie`.
    if (!lue) return;
    if (nom_par_defaut_symbole(composant.nom) || (courant && symbole_correspond(composant.nom, *courant)))
        composant.nom = libelle_symbole(choisi);
    composant.type_adresse = lue->type_adresse;
    composant.adresse_mw = lue->numero;
    if (lue->type_adresse == TypeAdresse::MotMW && !est_bouton(composant.type_widget)) composant.format = lue->format;
    // With the search emptied, the next opening starts again from all the candidates.
    recherche.clear();
    modifie = true;
}

// --- Format -----------------------------------------------------------------------

void choix_format_mot(const TypeWidget& type_widget, FormatMot& format, bool& modifie) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Format :");
    ImGui::SameLine();
    // A negative width is measured from the right edge, so this tiny value stretches the list over
    // all the remaining space.
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::BeginCombo("##format_mot", texte_format_mot(format.variante))) {
        options_format_mot(type_widget, format, modifie);
        ImGui::EndCombo();
    }
}

void options_format_mot(const TypeWidget& type_widget, FormatMot& format, bool& modifie) {
    const std::size_t nombre = est_consigne(type_widget) ? 2 : formats_liste.size();
    for (std::size_t i = 0; i < nombre; ++i) {
        const FormatMot::Variante v = formats_liste[i];
        const bool courant = format.variante == v;
        // Selectable comes first because it also draws the entry: with the operands swapped, the
        // current format would vanish from the list. Clicking the current format does nothing;
        // otherwise bit 7 would fall back to bit 0.
        if (ImGui::Selectable(texte_format_mot(v), courant) && !courant) {
            format = FormatMot(v);  // numéro de bit 0 pour Bit
            modifie = true;
        }
    }
}

void ligne_numero_bit(std::uint8_t& numero_bit, bool& modifie) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Numéro du bit :");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    // The range covers the 16 bits of a word. `modifie` is only ever raised, so one flag can
    // gather the changes of several controls.
    if (glisser_entier("##numero_bit", numero_bit, 0, 15).modifie) modifie = true;
}

// --- E/S ----------------------------------------------------------------------------

void choix_es_composant(const std::vector<PointEs>& points, const std::optional<std::string>& es,
                        std::optional<PointEs>& choix, bool& retirer) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("E/S :");
    ImGui::SameLine();
    // La liste prend la place, moins celle du bouton qui retire l'E/S.
    const float bouton = ImGui::CalcTextSize("✖").x + 2.0f * ImGui::GetStyle().FramePadding.x;
    // With a button 20 wide and a spacing of 8, the width is -28: the list stops 28 short of the
    // edge and the button fits beside it.
    ImGui::SetNextItemWidth(es ? -(bouton + ImGui::GetStyle().ItemSpacing.x) : -FLT_MIN);
    if (ImGui::BeginCombo("##es_composant", es ? es->c_str() : "— %I / %Q —")) {
        // `choix` is expected empty on entry, since any value it holds closes the list just below.
        contenu_choix_es(points, es, choix);
        // La liste défile dans une zone enfant : le choix n'y ferme pas la liste.
        if (choix) ImGui::CloseCurrentPopup();
        ImGui::EndCombo();
    }
    if (es) {
        ImGui::SameLine();
        // The click only raises `retirer`; `es` is read-only here, so the removal itself is left
        // to the caller.
        if (ImGui::Button("✖##retirer_es")) retirer = true;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", "Ne plus afficher l'E/S");
    }
}

void contenu_choix_es(const std::vector<PointEs>& points, const std::optional<std::string>& es,
                      std::optional<PointEs>& choix) {
    // The constraint applies to the next window only, so it must directly precede BeginChild. The
    // zone grows with its content up to a height of 300, then scrolls.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, 300.0f));
    if (ImGui::BeginChild("liste_es", ImVec2(0.0f, 0.0f), ImGuiChildFlags_AutoResizeY)) liste_es_composant(points, es, choix);
    // Called whatever BeginChild returned, unlike EndCombo, which is called only when BeginCombo
    // returned true.
    ImGui::EndChild();
}

void liste_es_composant(const std::vector<PointEs>& points, const std::optional<std::string>& es,
                        std::optional<PointEs>& choix) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        const PointEs& p = points[i];
        // The index keeps identifiers distinct even when two points have the same name and
        // address.
        ImGui::PushID(static_cast<int>(i));
        const std::string texte = fmt::format("{}  → %M{}", p.nom, p.adresse);
        if (ImGui::Selectable(texte.c_str(), es && *es == p.nom)) choix = p;
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", p.genere ? "D'après le décalage réglé dans le système" : "D'après la table des symboles");
        ImGui::PopID();
    }
}

// --- Symboles -------------------------------------------------------------------------

void choix_symbole_composant(const std::optional<Symbole>& courant, std::string& recherche,
                             const std::vector<Symbole>& candidats, std::optional<Symbole>& choix) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Symbole :");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    const std::string ferme = courant ? texte_symbole(*courant) : std::string("— choisir —");
    if (ImGui::BeginCombo("##symbole_composant", texte_entier(ferme).c_str())) {
        contenu_choix_symbole(courant, recherche, candidats, choix);
        if (choix) ImGui::CloseCurrentPopup();
        ImGui::EndCombo();
    }
}

void contenu_choix_symbole(const std::optional<Symbole>& courant, std::string& recherche,
                           const std::vector<Symbole>& candidats, std::optional<Symbole>& choix) {
    ImGui::SetNextItemWidth(220.0f);
    // The text lives with the caller, so it survives from one frame to the next.
    ImGui::InputTextWithHint("##recherche_symbole", "🔍 rechercher…", &recherche);
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, 300.0f));
    // The search is lowered here, once per frame, rather than for each symbol in the loop.
    if (ImGui::BeginChild("liste_symboles", ImVec2(0.0f, 0.0f), ImGuiChildFlags_AutoResizeY))
        liste_symboles_filtres(courant, minuscules(recherche), candidats, choix);
    ImGui::EndChild();
}

void liste_symboles_filtres(const std::optional<Symbole>& courant, const std::string& recherche,
                            const std::vector<Symbole>& candidats, std::optional<Symbole>& choix) {
    for (std::size_t i = 0; i < candidats.size(); ++i) {
        const Symbole& s = candidats[i];
        // Skipping before PushID keeps pushes and pops balanced. As `i` counts unfiltered
        // candidates, an entry keeps its identifier while the search narrows the list.
        if (!filtre_recherche_symbole(recherche, s)) continue;
        ImGui::PushID(static_cast<int>(i));
        // Un nom venu de la table peut tenir « ## » : montré entier.
        const std::string texte = libelle_entier(texte_symbole(s), "symbole");
        if (ImGui::Selectable(texte.c_str(), courant && *courant == s)) choix = s;
        ImGui::PopID();
    }
}

// --- Forme ------------------------------------------------------------------------------

void choix_forme_symbole(Forme& forme, bool& drapeau) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Forme :");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::BeginCombo("##forme_symbole", texte_forme(forme))) {
        options_forme_symbole(forme, drapeau);
        ImGui::EndCombo();
    }
}

void options_forme_symbole(Forme& forme, bool& drapeau) {
    for (Forme f : formes_liste) {
        // As in options_format_mot, the entry is drawn before the comparison, and choosing the
        // current shape again does not raise `drapeau`.
        if (ImGui::Selectable(texte_forme(f), forme == f) && forme != f) {
            forme = f;
            drapeau = true;
        }
    }
}

}  // namespace sirvane::edition
