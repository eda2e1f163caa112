/*
 * Builds the status bar in two steps. elements_barre_etat turns the program's state into optional
 * texts without drawing, with the time passed in as an argument; contenu_barre_etat then draws the
 * ones that are set, left to right on one row. The link state and the alarm journal are shared, so
 * both are read through their locks before anything is drawn. The drawing step reports back
 * through afficher_journal, set by a click on the alarm indicator.
 */
#include "application/menus/barre_etat.hpp"

#include <chrono>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "application/menus/texte_fort.hpp"
#include "modbus/cible.hpp"
#include "plateforme/chemins.hpp"

namespace sirvane {

namespace {

ImU32 vers_imgui(Couleur c) { return couleur_imgui(c.r, c.v, c.b); }

// The first SameLine keeps the bar on the row of the previous item, so an item must already have
// been drawn; the second keeps the next one there too.
void separateur() {
    ImGui::SameLine();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine();
}

// TextUnformatted shows the text as it is: a "%" in an error message or a path is not read as a
// format.
void libelle(const std::string& texte, Couleur couleur) {
    ImGui::PushStyleColor(ImGuiCol_Text, vers_imgui(couleur));
    ImGui::TextUnformatted(texte.c_str());
    ImGui::PopStyleColor();
}

}  // namespace

// Without a target the address is empty, and the texts that use it keep a blank in its place. The
// Erreur text shows only the reason, not the address.
std::pair<std::string, Couleur> texte_etat_liaison(const EtatCommunication& etat) {
    const std::string a = etat.cible ? fmt::format("{}:{}", etat.cible->ip, etat.cible->port) : std::string();
    switch (etat.etat.variante) {
        case EtatLiaison::Inactif:
            return {"Aucun composant à lire", couleur_gris};
        case EtatLiaison::Connexion:
            return {fmt::format("Connexion à {}…", a), couleur_gris};
        case EtatLiaison::EnLigne:
            return {fmt::format("✔ Connecté à {}", a), couleur_vert};
        case EtatLiaison::AutomateArrete:
            return {fmt::format("⚠ {} : automate à l'arrêt (watchdog figé)", a), couleur_orange};
        case EtatLiaison::Refus:
            return {fmt::format("⚠ {} : {}", a, etat.etat.texte), couleur_orange};
        case EtatLiaison::Erreur:
            return {fmt::format("🔴 Communication perdue : {}", etat.etat.texte), couleur_rouge};
    }
    // Reached only if the value matches none of the cases above.
    return {"Aucun composant à lire", couleur_gris};
}

std::string texte_echec_enregistrement(const EchecEnregistrement& echec) {
    return fmt::format("⚠ Enregistrement impossible : {} : {}", texte_chemin(echec.chemin), echec.raison);
}

std::string texte_lecture_seule(const std::string& raison) { return "🔒 Lecture seule : " + raison; }

ElementsBarreEtat elements_barre_etat(bool projet_ouvert, const EtatCommunication& etat,
                                      std::size_t alarmes_a_acquitter, Monotone maintenant,
                                      const std::optional<EchecEnregistrement>& echec,
                                      const std::optional<std::string>& echec_ouverture,
                                      const std::optional<std::string>& lecture_seule) {
    using namespace std::chrono;
    ElementsBarreEtat e;
    if (projet_ouvert) {
        e.liaison = texte_etat_liaison(etat);
        // The age is shown only while online and after a first exchange: 3 requests and 1.26 s
        // give "(3 requête(s), lu il y a 1.3 s)".
        if (etat.etat.variante == EtatLiaison::EnLigne && etat.dernier_echange) {
            const double age = duration<double>(maintenant - *etat.dernier_echange).count();
            e.fraicheur = fmt::format("({} requête(s), lu il y a {:.1f} s)", etat.nb_requetes, age);
        }
        if (etat.erreur_ecriture) {
            // Montrée tant que le temps écoulé, en secondes entières, vaut au plus 9.
            const auto ecoule = duration_cast<seconds>(maintenant - etat.erreur_ecriture->first).count();
            // The cast drops the fraction: at 9.9 s the count is 9 and the text still shows, at
            // 10.0 s it goes.
            if (ecoule <= 9) e.erreur_ecriture = "⚠ Écriture échouée : " + etat.erreur_ecriture->second;
        }
        if (echec) e.echec_enregistrement = texte_echec_enregistrement(*echec);
        if (lecture_seule) e.lecture_seule = texte_lecture_seule(*lecture_seule);
    }
    // Outside the block above: a failed opening and pending alarms are shown even with no project
    // open.
    e.echec_ouverture = echec_ouverture;
    if (alarmes_a_acquitter > 0) e.alarmes = fmt::format("🔔 {} alarme(s) à acquitter", alarmes_a_acquitter);
    return e;
}

// True during the first half of each second: 0.3 gives floor(0.6) = 0, true; 0.7 gives 1, false;
// 1.2 gives 2, true again.
bool phase_clignotement(double temps_secondes) {
    const double double_temps = std::floor(temps_secondes * 2.0);
    return std::fmod(double_temps, 2.0) == 0.0;
}

void contenu_barre_etat(const std::optional<std::filesystem::path>& chemin_projet,
                        const PartagePtr<EtatCommunication>& etat_communication,
                        const PartagePtr<JournalAlarmes>& journal_alarmes, bool& afficher_journal,
                        ContexteFenetre& contexte, const Horloge& horloge,
                        const std::optional<EchecEnregistrement>& echec_enregistrement,
                        const std::optional<std::string>& echec_ouverture,
                        const std::optional<std::string>& lecture_seule) {
    // Chaque verrou n'est tenu que pour copier l'état ou compter.
    EtatCommunication etat;
    // Without a project the state keeps its initial value, which elements_barre_etat does not
    // read.
    if (chemin_projet) etat = etat_communication->copie();
    const std::size_t a_acquitter = journal_alarmes->avec([](const JournalAlarmes& j) { return compter_a_acquitter(j); });
    const ElementsBarreEtat e = elements_barre_etat(chemin_projet.has_value(), etat, a_acquitter, horloge.monotone(),
                                                    echec_enregistrement, echec_ouverture, lecture_seule);

    // Stays true until something is on the row; it decides whether a separator may be drawn
    // directly.
    bool premier = true;
    if (e.liaison) {
        libelle(e.liaison->first, e.liaison->second);
        premier = false;
        if (e.fraicheur) {
            ImGui::SameLine();
            libelle(*e.fraicheur, couleur_gris);
        }
        if (e.erreur_ecriture) {
            separateur();
            libelle(*e.erreur_ecriture, couleur_rouge);
        }
        if (e.echec_enregistrement) {
            separateur();
            libelle(*e.echec_enregistrement, couleur_rouge);
        }
        if (e.lecture_seule) {
            separateur();
            libelle(*e.lecture_seule, couleur_orange);
        }
    }
    if (e.echec_ouverture) {
        // Sans projet, l'échec est le premier élément de la rangée.
        if (!premier) separateur();
        libelle(*e.echec_ouverture, couleur_rouge);
        premier = false;
    }
    if (e.alarmes) {
        if (!premier) {
            separateur();
        } else {
            // Sans projet, l'indicateur est le premier élément de la rangée.
            ImGui::Dummy(ImVec2(0.0f, 0.0f));
            // The empty item gives the separator's SameLine something to follow.
            separateur();
        }
        const Couleur couleur =
            phase_clignotement(ImGui::GetTime()) ? couleur_alarme_vive : couleur_alarme_sombre;
        libelle_fort(e.alarmes->c_str(), vers_imgui(couleur));
        // These calls concern the last item submitted, so they must directly follow the label.
        if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        ImGui::SetItemTooltip("Ouvrir le journal des alarmes");
        if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) afficher_journal = true;
        // The colour changes every 500 ms; asking for an image after 250 ms keeps it blinking
        // without user input.
        contexte.demander_image_dans(std::chrono::milliseconds(250));
    }
}

}  // namespace sirvane
