// Les champs numériques : le glisser d'ImGui, notre lecture du texte tapé.
#include "application/saisie/champ_nombre.hpp"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "es/nombre_saisi.hpp"

namespace sirvane {

namespace {

const ImVec4 fond_refuse(0.60f, 0.14f, 0.14f, 1.0f);

constexpr const char* aide_reel = "Pas un nombre : la valeur précédente est gardée (virgule ou point pour les décimales).";

// Un champ numérique. Hors saisie, `glisser` dessine le champ d'ImGui sur une
// copie de la valeur. En saisie, le texte est dessiné ici, à la place exacte
// du champ d'ImGui (mêmes mesures que DragScalar et SliderScalar), et lu par
// `lire` ; ImGui ne lit donc jamais le texte tapé avec son propre lecteur
// (qui s'arrête à la virgule : « 42,5 » y vaudrait 42).
template <class T, class Lire, class Glisser>
SaisieChamp champ_nombre(const char* id, T& valeur, const std::string& texte_valeur, Lire lire, Glisser glisser,
                         const char* aide) {
    SaisieChamp r;
    ImGuiWindow* fenetre = ImGui::GetCurrentWindow();
    if (fenetre->SkipItems) return r;
    const ImGuiID ident = fenetre->GetID(id);
    ImGuiStorage* stockage = ImGui::GetStateStorage();
    const ImGuiID cle_refus = ImHashStr("refus", 0, ident);
    bool refuse = stockage->GetBool(cle_refus, false);

    if (!ImGui::TempInputIsActive(ident)) {
        T copie = valeur;
        const bool change = glisser(copie);
        if (ImGui::TempInputIsActive(ident)) {
            // Le champ vient de passer en saisie, avec la valeur actuelle pour
            // texte : ce qu'ImGui en aurait lu est ignoré.
            refuse = false;
        } else if (change && copie != valeur) {
            valeur = copie;
            r.modifie = true;
            refuse = false;
        }
        stockage->SetBool(cle_refus, refuse);
        r.refuse = refuse;
        return r;
    }

    const ImGuiStyle& style = ImGui::GetStyle();
    const float largeur = ImGui::CalcItemWidth();
    const ImVec2 libelle = ImGui::CalcTextSize(id, nullptr, true);
    const ImVec2 coin = fenetre->DC.CursorPos;
    const ImRect cadre(coin, ImVec2(coin.x + largeur, coin.y + libelle.y + style.FramePadding.y * 2.0f));
    const float suite = libelle.x > 0.0f ? style.ItemInnerSpacing.x + libelle.x : 0.0f;
    const ImRect total(cadre.Min, ImVec2(cadre.Max.x + suite, cadre.Max.y));
    ImGui::ItemSize(total, style.FramePadding.y);
    if (!ImGui::ItemAdd(total, ident, &cadre, ImGuiItemFlags_Inputable)) return r;

    char texte[64];
    std::snprintf(texte, sizeof texte, "%s", texte_valeur.c_str());
    if (refuse) ImGui::PushStyleColor(ImGuiCol_FrameBg, fond_refuse);
    const bool edite = ImGui::TempInputText(cadre, ident, id, texte, static_cast<int>(sizeof texte),
                                            ImGuiInputTextFlags_AutoSelectAll | static_cast<ImGuiInputTextFlags>(ImGuiInputTextFlags_NoMarkEdited));
    if (refuse) ImGui::PopStyleColor();
    if (edite) {
        const std::optional<T> lu = lire(std::string_view(texte));
        refuse = !lu.has_value();
        if (lu && *lu != valeur) {
            valeur = *lu;
            r.modifie = true;
            r.tape = true;
            ImGui::MarkItemEdited(ident);
        }
    }
    if (refuse && ImGui::TempInputIsActive(ident)) ImGui::SetTooltip("%s", aide);
    stockage->SetBool(cle_refus, refuse);
    r.refuse = refuse;
    return r;
}

// Le texte d'une valeur au format d'affichage, comme ImGui le met dans le
// champ au début de la saisie.
std::string au_format(const char* format, double v) {
    char texte[64];
    std::snprintf(texte, sizeof texte, format, v);
    return texte;
}

template <class T>
SaisieChamp entier(const char* id, T& valeur, T min, T max, float vitesse, ImGuiDataType type) {
    const std::string aide =
        fmt::format("Nombre entier de {} à {} attendu : la valeur précédente est gardée.", min, max);
    const auto lire = [&](std::string_view t) -> std::optional<T> {
        const auto n = lire_entier(t, min, max);
        if (!n) return std::nullopt;
        return static_cast<T>(*n);
    };
    const auto glisser = [&](T& copie) {
        return ImGui::DragScalar(id, type, &copie, vitesse, &min, &max, "%u", ImGuiSliderFlags_AlwaysClamp);
    };
    return champ_nombre(id, valeur, std::to_string(valeur), lire, glisser, aide.c_str());
}

}  // namespace

SaisieChamp glisser_reel(const char* id, double& valeur, float vitesse, const char* format, const double* bas,
                         const double* haut, bool sans_arrondi) {
    ImGuiSliderFlags drapeaux = sans_arrondi ? ImGuiSliderFlags_NoRoundToFormat : 0;
    if (bas != nullptr && haut != nullptr) drapeaux |= ImGuiSliderFlags_AlwaysClamp;
    const auto glisser = [&](double& copie) {
        return ImGui::DragScalar(id, ImGuiDataType_Double, &copie, vitesse, bas, haut, format, drapeaux);
    };
    return champ_nombre(id, valeur, au_format(format, valeur), lire_nombre, glisser, aide_reel);
}

SaisieChamp glisser_entier(const char* id, std::uint16_t& valeur, std::uint16_t min, std::uint16_t max,
                           float vitesse) {
    return entier(id, valeur, min, max, vitesse, ImGuiDataType_U16);
}

SaisieChamp glisser_entier(const char* id, std::uint8_t& valeur, std::uint8_t min, std::uint8_t max, float vitesse) {
    return entier(id, valeur, min, max, vitesse, ImGuiDataType_U8);
}

SaisieChamp curseur_reel(const char* id, float& valeur, float min, float max, const char* format) {
    const std::string aide = fmt::format("Nombre de {} à {} attendu : la valeur précédente est gardée.",
                                         au_format(format, min), au_format(format, max));
    const auto lire = [&](std::string_view t) -> std::optional<float> {
        const auto v = lire_nombre(t);
        if (!v) return std::nullopt;
        // Comparé en simple précision : « 0,2 » tapé est la borne 0.2f.
        const float f = static_cast<float>(*v);
        if (f < min || f > max) return std::nullopt;
        return f;
    };
    const auto glisser = [&](float& copie) { return ImGui::SliderFloat(id, &copie, min, max, format); };
    return champ_nombre(id, valeur, au_format(format, valeur), lire, glisser, aide.c_str());
}

}  // namespace sirvane
