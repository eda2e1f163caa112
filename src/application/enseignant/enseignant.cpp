/*
 * Draws the teacher's window, where simulated faults are set on the addresses of the current
 * system. One flag, enseignant_deverrouille, decides on each frame between the password form and
 * the fault table. The form raises the flag and the footer button lowers it. Once unlocked, the
 * window works on a copy of the system, taken under the project lock, then holds the lock on the
 * fault store from the table down to the footer, which releases it. A fault is identified by the
 * system key, the address type and the number, not by the component, and each choice is applied at
 * once.
 */
#include "application/enseignant/enseignant.hpp"

#include <cfloat>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <misc/cpp/imgui_stdlib.h>

#include "application/enseignant/mot_de_passe.hpp"
#include "application/menus/texte_fort.hpp"
#include "application/saisie/champ_nombre.hpp"
#include "es/adresses.hpp"
#include "es/valeurs.hpp"

namespace sirvane {

namespace {

using AccesPannes = Partage<PannesSimulees>::Acces;

// Shared by the password fields and the fault list of each row.
constexpr float largeur_champ = 220.0f;
constexpr float hauteur_max_zone = 380.0f;

ImVec4 rouge() {
    return ImVec4(rouge_enseignant[0] / 255.0f, rouge_enseignant[1] / 255.0f, rouge_enseignant[2] / 255.0f, 1.0f);
}

void texte_rouge(const std::string& texte) {
    ImGui::PushStyleColor(ImGuiCol_Text, rouge());
    ImGui::TextUnformatted(texte.c_str());
    ImGui::PopStyleColor();
}

// --- Formulaire du mot de passe ---------------------------------------------

// Un champ masqué de 220 points. `entree` devient vrai quand le champ vient
// de perdre le clavier sur un appui d'Entrée. Rend l'identifiant du champ.
ImGuiID champ_secret(const char* id, std::string& texte, bool& entree) {
    // Assez de place d'avance : une réallocation pendant la frappe laisserait
    // une copie du début du mot dans la mémoire rendue.
    if (texte.empty() && texte.capacity() < 255) texte.reserve(255);
    ImGui::SetNextItemWidth(largeur_champ);
    // Sans annulation : la pile d'annulation garderait les caractères effacés.
    ImGui::InputText(id, &texte, ImGuiInputTextFlags_Password | ImGuiInputTextFlags_NoUndoRedo);
    // Read straight after InputText, because GetItemID refers to the last item submitted. The
    // caller needs it to find ImGui's own buffers for this field.
    const ImGuiID ident = ImGui::GetItemID();
    // A click elsewhere also deactivates a field, hence the extra test on the two Enter keys.
    // `entree` is only ever raised here, so both fields of the form can share one variable.
    if (ImGui::IsItemDeactivated() &&
        (ImGui::IsKeyPressed(ImGuiKey_Enter, false) || ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false)))
        entree = true;
    return ident;
}

template <class T>
void effacer_vecteur(ImVector<T>& v) {
    // Covers the whole capacity, not just the current size, since deleted characters may remain
    // beyond the end. It has to come before clear(), which frees the block and makes it
    // unreachable.
    if (v.Data != nullptr) effacer_octets(v.Data, static_cast<std::size_t>(v.Capacity) * sizeof(T));
    v.clear();
}

// ImGui garde sa propre copie du texte d'un champ (texte en cours, texte
// d'origine, texte du champ quitté) : effacée aussi une fois le mot servi.
void effacer_memoire_champ(ImGuiID id) {
    // Zero means that the field was not drawn, as with the confirmation when a password already
    // exists. Without this exit it would also match a state that has no owner.
    if (id == 0) return;
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiInputTextState& etat = g.InputTextState;
    // ImGui has a single text state, belonging to the last field edited, so only one of the two
    // IDs can match. It is left alone while that field is active, because ImGui is still working
    // with these buffers.
    if (etat.ID == id && g.ActiveId != id) {
        effacer_vecteur(etat.TextW);
        effacer_vecteur(etat.TextA);
        effacer_vecteur(etat.InitialTextA);
        // The stb state includes the undo buffer, which can hold characters as well.
        effacer_octets(&etat.Stb, sizeof(etat.Stb));
        etat.CurLenA = etat.CurLenW = 0;
        etat.TextAIsValid = false;
        etat.ID = 0;  // le champ repartira du texte de l'application
    }
    ImGuiInputTextDeactivatedState& quitte = g.InputTextDeactivatedState;
    // A second buffer, where ImGui keeps the text of a field that has just been left. It is erased
    // for our field and also when it has no owner, in case something remains in it.
    if (quitte.ID == id || quitte.ID == 0) {
        effacer_vecteur(quitte.TextA);
        quitte.ID = 0;
    }
}

void espace_verrouille(ApplicationSupervision& application, const Environnement& env) {
    // Read once, so that the labels, the number of fields and the branch taken below agree within
    // a frame, even if the password gets defined during it.
    const bool defini = mot_de_passe_defini(env);
    ImGui::TextUnformatted(defini ? "Mot de passe enseignant :"
                                  : "Choisissez le mot de passe enseignant (il protège les pannes simulées) :");
    bool entree = false;
    const ImGuiID id_mot = champ_secret("##mot_de_passe", application.mot_de_passe_saisi, entree);
    // Stays at zero when there is no confirmation field, which effacer_memoire_champ accepts and
    // ignores.
    ImGuiID id_confirmation = 0;
    if (!defini) {
        ImGui::TextUnformatted("Confirmation :");
        id_confirmation = champ_secret("##confirmation", application.confirmation_saisie, entree);
    }
    const bool clic = ImGui::Button(defini ? "🔓 Déverrouiller" : "Enregistrer");

    // Tells success in this frame from an attempt that failed or did not take place, so that only
    // success clears the message. A refusal stays displayed from frame to frame until then. The
    // unlocked space itself appears on the next call, since fenetre_enseignant has already chosen
    // its branch.
    bool deverrouille_a_l_instant = false;
    if (clic || entree) {
        if (defini) {
            if (verifier_mot_de_passe(application.mot_de_passe_saisi, env)) {
                application.enseignant_deverrouille = true;
                deverrouille_a_l_instant = true;
            } else {
                application.message_enseignant = "Mot de passe incorrect";
            }
        } else if (application.mot_de_passe_saisi != application.confirmation_saisie) {
            application.message_enseignant = "Les deux saisies sont différentes";
        } else {
            // Reached only when both entries are equal. Any refusal comes back as a text that is
            // shown as it is.
            auto defini_ok = definir_mot_de_passe(application.mot_de_passe_saisi, env);
            if (defini_ok.ok()) {
                application.enseignant_deverrouille = true;
                deverrouille_a_l_instant = true;
            } else {
                application.message_enseignant = defini_ok.erreur();
            }
        }
        // Les deux champs sont vidés dans tous les cas, et leur mémoire effacée.
        effacer_secret(application.mot_de_passe_saisi);
        effacer_secret(application.confirmation_saisie);
        // Comes after the strings have been checked and emptied. ImGui's copies are separate from
        // them and would otherwise keep the word.
        effacer_memoire_champ(id_mot);
        effacer_memoire_champ(id_confirmation);
    }
    if (deverrouille_a_l_instant) application.message_enseignant.reset();
    if (application.message_enseignant) texte_rouge(*application.message_enseignant);
}

// --- Espace déverrouillé -----------------------------------------------------

void appliquer_choix(PannesSimulees& pannes, const std::string& cle, const WidgetSupervision& w, int choix,
                     const Horloge& horloge) {
    // Gathers what identifies the fault, so each case below supplies only its state.
    const auto definir = [&](TypePanne etat) {
        definir_panne(pannes, cle, w.type_adresse, w.adresse_mw, std::move(etat), horloge);
    };
    // The numbers are those returned by indice_panne and options_type_panne, and they also index
    // libelles_pannes. These places must change together: 0 means no fault, and the others follow
    // the order of the variant.
    switch (choix) {
        case 0:
            effacer_panne(pannes, cle, w.type_adresse, w.adresse_mw);
            break;
        case 1:
            definir(ValeurFigee{});
            break;
        case 2:
            // Only a starting value: a bit is forced to 1 and a word to 0. The teacher then
            // adjusts it in the "Valeur imposée" column.
            definir(ValeurForcee{static_cast<std::uint16_t>(w.type_adresse == TypeAdresse::BitM ? 1 : 0)});
            break;
        case 3:
            definir(BitInverse{});
            break;
        case 4:
            definir(CommandeInoperante{});
            break;
        default:
            break;
    }
}

// La case « Valeur imposée » d'une ligne, d'après la panne trouvée avant le
// choix de cette image.
void valeur_imposee(PannesSimulees& pannes, const std::string& cle, const WidgetSupervision& w,
                    const std::optional<Panne>& trouvee, int choisi, const Horloge& horloge) {
    if (!trouvee) return;
    if (const auto* figee = std::get_if<ValeurFigee>(&trouvee->etat)) {
        // A frozen fault is created without a value. Until one is present the cell stays empty,
        // and it is read-only in either case.
        if (figee->valeur) ImGui::TextUnformatted(fmt::format("figée à {}", *figee->valeur).c_str());
        return;
    }
    const auto* forcee = std::get_if<ValeurForcee>(&trouvee->etat);
    // `trouvee` dates from before the choice made in this frame. If the teacher has just left type
    // 2, drawing the editor could write a forced value over the new choice, so it is skipped.
    if (forcee == nullptr || choisi != 2) return;
    if (w.type_adresse == TypeAdresse::BitM) {
        // Any non-zero value counts as ticked, but only 0 or 1 is written back.
        bool coche = forcee->valeur != 0;
        if (ImGui::Checkbox("1", &coche))
            definir_panne(pannes, cle, w.type_adresse, w.adresse_mw,
                          ValeurForcee{static_cast<std::uint16_t>(coche ? 1 : 0)}, horloge);
    } else {
        // Le mot brut, avant la mise à l'échelle du composant.
        std::uint16_t valeur = forcee->valeur;
        ImGui::SetNextItemWidth(ImGui::GetFontSize() * 6.0f);
        if (glisser_entier("##valeur", valeur, 0, 65535, 1.0f).modifie)
            definir_panne(pannes, cle, w.type_adresse, w.adresse_mw, ValeurForcee{valeur}, horloge);
    }
}

// Takes the optional by reference so that it can release the lock itself, before the function that
// took it ends. The caller must not use the store after this call.
void pied_enseignant(ApplicationSupervision& application, std::optional<AccesPannes>& verrou,
                     const std::string& cle) {
    PannesSimulees& pannes = **verrou;
    const std::size_t nombre = compter_pannes(pannes, cle);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(fmt::format("{} panne(s) active(s) sur ce système", nombre).c_str());
    ImGui::SameLine();
    // The count was taken before the button, so the line still shows the old number in the frame
    // of the click.
    ImGui::BeginDisabled(nombre == 0);
    if (ImGui::Button("🔧 Tout rétablir")) retablir_tout(pannes, cle);
    ImGui::EndDisabled();
    // `pannes` refers to data behind this lock and must not be read below this point.
    verrou.reset();  // le magasin des pannes est rendu ici
    ImGui::SameLine();
    if (ImGui::Button("🔒 Verrouiller")) {
        // Locking also closes the window, so opening it again leads to the password form.
        application.enseignant_deverrouille = false;
        application.afficher_enseignant = false;
    }
}

void espace_deverrouille(ApplicationSupervision& application, const Horloge& horloge) {
    // 1. Une copie du système courant, prise sous le verrou du projet.
    std::optional<Machine> machine = application.projet_partage->avec([&](const Projet& projet) {
        // An index past the end gives an empty result instead of an invalid read. Returning a copy
        // means that the project lock is held only for the duration of this lambda, not while the
        // window is drawn.
        return application.systeme_courant < projet.size() ? std::optional<Machine>(projet[application.systeme_courant])
                                                           : std::nullopt;
    });
    if (!machine) {
        ImGui::TextUnformatted("Aucun système.");
        return;
    }
    const std::string cle = cle_panne(*machine);

    // 2. Le magasin des pannes, seul verrou tenu jusqu'au pied.
    std::optional<AccesPannes> verrou(std::in_place, application.pannes_partagees->verrouiller());
    PannesSimulees& pannes = **verrou;

    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s",
                       "Les pannes s'appliquent aux données reçues de l'automate : l'affichage, les alarmes et "
                       "l'inspecteur Modbus les voient comme si l'automate les envoyait. Rien ne les signale aux "
                       "élèves.");
    ImGui::PopStyleColor();

    bouton_couper_communication(pannes, *machine, cle, horloge);
    ImGui::Separator();
    zone_pannes(pannes, *machine, cle, horloge);
    ImGui::Separator();
    pied_enseignant(application, verrou, cle);
}

}  // namespace

// Position 0 is kept for "no fault", hence the shift by one: ValeurForcee, second in the variant,
// has index 1 and gives 2, the case appliquer_choix uses for it.
int indice_panne(const std::optional<Panne>& panne) {
    if (!panne) return 0;
    return static_cast<int>(panne->etat.index()) + 1;  // l'ordre des variantes suit celui du tableau
}

// Lists the faults that make sense for a component, in ascending order. A momentary button offers
// only none and inoperative command. A text frame on %MW gives {0, 1, 2}, a setpoint {0, 1, 2, 4},
// and a latching button on %M {0, 1, 2, 3, 4}.
std::vector<int> options_type_panne(const WidgetSupervision& composant) {
    const auto* bouton = std::get_if<BoutonCapteur>(&composant.type_widget);
    if (bouton != nullptr && bouton->comportement == Comportement::Monostable) return {0, 4};
    std::vector<int> options = {0, 1, 2};
    if (composant.type_adresse == TypeAdresse::BitM) options.push_back(3);
    if (bouton != nullptr || std::holds_alternative<Consigne>(composant.type_widget)) options.push_back(4);
    return options;
}

// Keeps one row per address, since two components reading the same address share the same fault.
// The first in the list represents the others: %M5, %MW5, %M5 gives the indices {0, 1}. The type
// counts as much as the number.
std::vector<std::size_t> lignes_pannes(const std::vector<WidgetSupervision>& composants) {
    std::vector<std::size_t> lignes;
    for (std::size_t p = 0; p < composants.size(); ++p) {
        bool deja_vue = false;
        for (std::size_t q : lignes) {
            if (composants[q].type_adresse == composants[p].type_adresse &&
                composants[q].adresse_mw == composants[p].adresse_mw) {
                deja_vue = true;
                break;
            }
        }
        if (!deja_vue) lignes.push_back(p);
    }
    return lignes;
}

std::string texte_adresse_panne(const WidgetSupervision& composant) {
    // Un bit %M et un bouton se montrent en adresse simple.
    const bool avec_format = composant.type_adresse == TypeAdresse::MotMW &&
                             !std::holds_alternative<BoutonCapteur>(composant.type_widget);
    const std::string adresse = texte_adresse(composant.type_adresse,
                                              avec_format ? composant.format : FormatMot(FormatMot::EntierNonSigne),
                                              composant.adresse_mw);
    // A component linked to an I/O point shows the point's name first, with the address in
    // brackets.
    if (composant.es) return fmt::format("{} ({})", *composant.es, adresse);
    return adresse;
}

// Only a text frame shows its scaled value with its unit; the other kinds show the raw number, and
// a momentary button shows a dash.
std::string texte_valeur_panne(const WidgetSupervision& composant) {
    if (const auto* bouton = std::get_if<BoutonCapteur>(&composant.type_widget);
        bouton != nullptr && bouton->comportement == Comportement::Monostable)
        return "—";
    if (const auto* cadre = std::get_if<CadreTexte>(&composant.type_widget)) {
        // Uses the current value when there is one, otherwise the raw value stored in the
        // component. Gain, offset and decimals are applied afterwards in both cases.
        const double brute = composant.valeur_courante.value_or(static_cast<double>(composant.valeur_brute));
        return valeur_affichee(brute, cadre->gain, cadre->offset, cadre->decimales).second + " " + cadre->unite;
    }
    return std::to_string(composant.valeur_brute);
}

void bouton_couper_communication(PannesSimulees& pannes, const Machine& machine, const std::string& cle,
                                 const Horloge& horloge) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(fmt::format("Système : {}  ({})", machine.nom, cle).c_str());
    ImGui::SameLine();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine();
    // One optional answers two questions: whether communication is cut, and since when.
    const std::optional<DateLocale> depuis = coupure_depuis(pannes, cle);
    bool coupee = depuis.has_value();
    if (ImGui::Checkbox("✂ Couper la communication", &coupee)) basculer_coupure(pannes, cle, coupee, horloge);
    // Uses the state read before the checkbox, so the time appears, or disappears, one frame after
    // the click.
    if (depuis) {
        ImGui::SameLine();
        texte_rouge(fmt::format("depuis {}", formater_date(*depuis, "%H:%M:%S")));
    }
}

void zone_pannes(PannesSimulees& pannes, const Machine& machine, const std::string& cle, const Horloge& horloge) {
    // The child window follows the height of its content up to the maximum, beyond which the table
    // scrolls and the footer stays visible.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(FLT_MAX, hauteur_max_zone));
    if (ImGui::BeginChild("zone_pannes", ImVec2(0.0f, 0.0f), ImGuiChildFlags_AutoResizeY)) {
        // 12 points entre les colonnes, 6 entre les lignes.
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6.0f, 3.0f));
        if (ImGui::BeginTable("pannes", 6, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
            tableau_pannes(pannes, machine, cle, horloge);
            ImGui::EndTable();
        }
        // Outside the test on BeginTable, because the style was pushed whether or not the table is
        // drawn. Likewise EndChild below is required even when BeginChild returns false, unlike
        // EndTable.
        ImGui::PopStyleVar();
    }
    ImGui::EndChild();
}

void tableau_pannes(PannesSimulees& pannes, const Machine& machine, const std::string& cle, const Horloge& horloge) {
    const ImU32 couleur_forte = ImGui::GetColorU32(ImGuiCol_Text);
    ImGui::TableNextRow();
    // Six titles for the six columns declared in zone_pannes. Each row below must also move
    // through six cells, even empty ones, to stay aligned.
    for (const char* titre : {"Composant", "Adresse", "Valeur affichée", "Panne", "Valeur imposée", "Depuis"}) {
        ImGui::TableNextColumn();
        libelle_fort(titre, couleur_forte);
        // Compares the characters; comparing the two pointers would not be reliable for string
        // literals.
        if (std::string_view(titre) == "Valeur imposée")
            ImGui::SetItemTooltip("%s",
                                  "Valeur brute du mot %MW, avant mise à l'échelle (ex. 2475 pour 247,5 °C avec "
                                  "un gain de 0,1)");
    }

    for (const std::size_t p : lignes_pannes(machine.widgets)) {
        const WidgetSupervision& w = machine.widgets[p];
        // The widgets in a row have the same IDs from one row to the next. The component's index,
        // unique among the rows, keeps them apart.
        ImGui::PushID(static_cast<int>(p));
        ImGui::TableNextRow();

        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(w.nom.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(texte_adresse_panne(w).c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(texte_valeur_panne(w).c_str());

        // Panne : le choix agit tout de suite.
        ImGui::TableNextColumn();
        // A snapshot taken before the list is drawn. The last two columns rely on it too, so a
        // fault chosen now shows its value and its time from the next frame.
        const std::optional<Panne> trouvee = chercher_panne(pannes, cle, w.type_adresse, w.adresse_mw);
        const int actuel = indice_panne(trouvee);
        int choisi = actuel;
        ImGui::SetNextItemWidth(largeur_champ);
        // The preview comes from the fault found, not from the options offered. If another
        // component at the same address received a type that this one does not offer, its name is
        // still displayed.
        if (ImGui::BeginCombo("##panne", libelles_pannes[static_cast<std::size_t>(actuel)])) {
            for (const int k : options_type_panne(w))
                if (ImGui::Selectable(libelles_pannes[static_cast<std::size_t>(k)], k == actuel)) choisi = k;
            ImGui::EndCombo();
        }
        // Choosing the current entry again does nothing, so an existing fault is not defined a
        // second time and a forced value is not put back to its starting value.
        if (choisi != actuel) appliquer_choix(pannes, cle, w, choisi, horloge);

        ImGui::TableNextColumn();
        valeur_imposee(pannes, cle, w, trouvee, choisi, horloge);

        ImGui::TableNextColumn();
        if (trouvee) ImGui::TextUnformatted(formater_date(trouvee->depuis, "%H:%M:%S").c_str());

        ImGui::PopID();
    }
}

void fenetre_enseignant(ApplicationSupervision& application, const Environnement& env, const Horloge& horloge) {
    if (application.enseignant_deverrouille) {
        espace_deverrouille(application, horloge);
    } else {
        espace_verrouille(application, env);
    }
}

// Uses the system clock and environment when the services provide none. The shared pointer is kept
// in a local variable so that the clock outlives the call that receives it by reference.
void fenetre_enseignant(ApplicationSupervision& application, const ServicesApplication& services) {
    const std::shared_ptr<Horloge> horloge = services.horloge ? services.horloge : horloge_systeme();
    const Environnement& env = services.environnement ? *services.environnement : environnement_systeme();
    fenetre_enseignant(application, env, *horloge);
}

}  // namespace sirvane
