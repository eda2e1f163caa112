// Le contenu de la fenêtre de saisie d'une consigne.
#include "application/synoptique/consigne.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <imgui.h>

#include "application/saisie/champ_nombre.hpp"
#include "es/adresses.hpp"
#include "es/valeurs.hpp"

namespace sirvane {

namespace {

constexpr ImVec4 couleur_refus(220.0f / 255.0f, 60.0f / 255.0f, 60.0f / 255.0f, 1.0f);

// Au-delà, un double n'a plus de décimale significative à montrer.
constexpr int decimales_affichables = 17;

}  // namespace

std::string texte_valeur_actuelle(const DonneesConsigne& d) {
    const double brute = d.valeur_courante ? *d.valeur_courante : static_cast<double>(d.valeur_brute);
    const auto [v, texte] = valeur_affichee(brute, d.reglages.gain, d.reglages.offset, d.reglages.decimales);
    (void)v;
    return "Valeur actuelle : " + texte + " " + d.reglages.unite + "   (" +
           texte_adresse(d.type_adresse, d.format, d.adresse_mw) + ")";
}

std::optional<std::string> texte_plage_permise(const Consigne& r) {
    if (r.min && r.max)
        return "Valeurs permises : " + texte_nombre(*r.min) + " à " + texte_nombre(*r.max) + " " + r.unite;
    if (r.min) return "Minimum : " + texte_nombre(*r.min) + " " + r.unite;
    if (r.max) return "Maximum : " + texte_nombre(*r.max) + " " + r.unite;
    return std::nullopt;
}

bool champ_nouvelle_valeur(double& valeur, const Consigne& r, bool prendre_clavier) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Nouvelle valeur :");
    ImGui::SameLine();
    const int d = std::min<int>(r.decimales, decimales_affichables);
    const float vitesse = static_cast<float>(std::pow(10.0, -std::min<int>(r.decimales, 6)));
    const std::string format = "%." + std::to_string(d) + "f";
    const bool borne = r.min && r.max;
    const double bas = borne ? *r.min : 0.0, haut = borne ? *r.max : 0.0;
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 9.0f);
    // Le champ prend le clavier en mode texte, tout sélectionné : « 500 »
    // tapé remplace la valeur, et Entrée envoie ce qui a été tapé.
    // La fenêtre prend d'abord le focus : quand elle est déjà ouverte (une
    // autre consigne la remplace), le clic sur le synoptique le lui a ôté, et
    // ImGui ne donnerait pas le clavier à un champ d'une fenêtre sans focus.
    if (prendre_clavier) {
        ImGui::SetWindowFocus();
        ImGui::SetKeyboardFocusHere();
    }
    // Un nombre tapé n'est pas ramené dans les bornes : hors bornes, l'envoi
    // le refuse en le disant au lieu d'écrire une autre valeur.
    const SaisieChamp saisie = glisser_reel("##nouvelle_valeur", valeur, vitesse, format.c_str(),
                                            borne ? &bas : nullptr, borne ? &haut : nullptr);
    if (!r.unite.empty()) {
        ImGui::SameLine();
        ImGui::TextUnformatted(r.unite.c_str());
    }
    return saisie.refuse;
}

void boutons_envoi_consigne(const DonneesConsigne& d, double valeur, std::optional<std::string>& erreur,
                            const EnvoiCommandes& envoi_commandes, bool& fermer) {
    const bool envoyer = ImGui::Button("✔ Envoyer à l'automate") || ImGui::IsKeyPressed(ImGuiKey_Enter, false) ||
                         ImGui::IsKeyPressed(ImGuiKey_KeypadEnter, false);
    ImGui::SameLine();
    const bool annuler = ImGui::Button("Annuler") || ImGui::IsKeyPressed(ImGuiKey_Escape, false);
    if (envoyer) {
        const Consigne& r = d.reglages;
        Resultat<std::uint16_t> mot = valeur_brute_consigne(valeur, r.gain, r.offset, d.format, r.min, r.max);
        if (!mot.ok()) {
            erreur = mot.erreur();
        } else {
            // Une consigne écrit toujours un mot %MW.
            envoi_commandes.envoyer(CommandeEcriture{d.cible.ip, d.cible.port, d.cible.unit_id, d.adresse_mw,
                                                     mot.valeur(), TypeAdresse::MotMW});
            fermer = true;
            return;
        }
    }
    if (annuler) fermer = true;
}

void fenetre_consigne(const DonneesConsigne& d, double& valeur, std::optional<std::string>& erreur,
                      const EnvoiCommandes& envoi_commandes, bool& fermer, ImFont* police_petite,
                      bool prendre_clavier) {
    ImGui::TextUnformatted(texte_valeur_actuelle(d).c_str());
    const bool texte_refuse = champ_nouvelle_valeur(valeur, d.reglages, prendre_clavier);
    if (auto plage = texte_plage_permise(d.reglages)) {
        if (police_petite != nullptr) ImGui::PushFont(police_petite);
        ImGui::TextUnformatted(plage->c_str());
        if (police_petite != nullptr) ImGui::PopFont();
    }
    if (erreur) ImGui::TextColored(couleur_refus, "%s", erreur->c_str());
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    // Un texte tapé qui n'est pas un nombre : l'envoi répond « Valeur
    // invalide » et n'envoie rien, au lieu d'envoyer la valeur d'avant.
    const double a_envoyer = texte_refuse ? std::numeric_limits<double>::quiet_NaN() : valeur;
    boutons_envoi_consigne(d, a_envoyer, erreur, envoi_commandes, fermer);
}

}  // namespace sirvane
