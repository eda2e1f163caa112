// L'opération de chaque image : publication du système choisi, ouverture
// d'un projet en trois images, panneaux de la fenêtre, raccourcis de
// l'édition, synoptique, fenêtres d'outils et demandes d'image.
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <string>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "application/annulation/raccourcis.hpp"
#include "application/courbes/courbes.hpp"
#include "application/edition/outils.hpp"
#include "application/edition/volet.hpp"
#include "application/enseignant/enseignant.hpp"
#include "application/enseignant/mot_de_passe.hpp"
#include "application/fenetres/fenetres.hpp"
#include "application/menus/barre_etat.hpp"
#include "application/menus/menus.hpp"
#include "application/synoptique/consigne.hpp"
#include "application/synoptique/synoptique.hpp"
#include "application/mod/application.hpp"
#include "application/mod/libelles.hpp"

namespace sirvane {

namespace {

using namespace std::chrono_literals;

// Les panneaux couvrent la fenêtre ; ils ne passent jamais devant les
// fenêtres d'outils.
constexpr ImGuiWindowFlags options_panneau = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoCollapse |
                                             ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                             ImGuiWindowFlags_NoBringToFrontOnFocus;
constexpr ImGuiWindowFlags options_panneau_fixe = options_panneau | ImGuiWindowFlags_NoResize |
                                                  ImGuiWindowFlags_NoScrollbar |
                                                  ImGuiWindowFlags_NoScrollWithMouse;

// Le rectangle encore libre pour les panneaux suivants.
struct Rectangle {
    ImVec2 min;
    ImVec2 max;
    float largeur() const { return std::max(0.0f, max.x - min.x); }
    float hauteur() const { return std::max(0.0f, max.y - min.y); }
};

// Les panneaux aux bords de la fenêtre, comme l'entend la boîte à outils :
// chacun prend sa place sur ce qui reste, le centre a le reste.
class Panneaux {
public:
    explicit Panneaux(const ImGuiViewport& ecran) : libre_{ecran.WorkPos, ImVec2(ecran.WorkPos.x + ecran.WorkSize.x, ecran.WorkPos.y + ecran.WorkSize.y)} {
        ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    }
    ~Panneaux() { ImGui::PopStyleVar(2); }
    Panneaux(const Panneaux&) = delete;
    Panneaux& operator=(const Panneaux&) = delete;

    // Panneau du haut : la barre de menus.
    template <class F>
    void haut(const char* id, F&& contenu) {
        const float h = std::min(ImGui::GetFrameHeight(), libre_.hauteur());
        ImGui::SetNextWindowPos(libre_.min);
        ImGui::SetNextWindowSize(ImVec2(libre_.largeur(), h));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
        if (ImGui::Begin(id, nullptr, options_panneau_fixe | ImGuiWindowFlags_MenuBar)) {
            if (ImGui::BeginMenuBar()) {
                contenu();
                ImGui::EndMenuBar();
            }
        }
        ImGui::End();
        ImGui::PopStyleVar();
        libre_.min.y += h;
    }

    // Panneau du bas : une rangée.
    template <class F>
    void bas(const char* id, F&& contenu) {
        const ImGuiStyle& style = ImGui::GetStyle();
        const float h = std::min(ImGui::GetFrameHeight() + 2.0f * style.WindowPadding.y, libre_.hauteur());
        ImGui::SetNextWindowPos(ImVec2(libre_.min.x, libre_.max.y - h));
        ImGui::SetNextWindowSize(ImVec2(libre_.largeur(), h));
        if (ImGui::Begin(id, nullptr, options_panneau_fixe)) {
            ImGui::AlignTextToFramePadding();
            contenu();
        }
        ImGui::End();
        libre_.max.y -= h;
    }

    // Panneau de côté redimensionnable ; rend sa largeur.
    template <class F>
    float cote(const char* id, bool gauche, float defaut, float minimum, float maximum, F&& contenu) {
        const float h = libre_.hauteur();
        // Jamais plus large que la place qui reste.
        maximum = std::max(minimum, std::min(maximum, libre_.largeur()));
        ImGui::SetNextWindowPos(gauche ? libre_.min : ImVec2(libre_.max.x, libre_.min.y), ImGuiCond_Always,
                                gauche ? ImVec2(0.0f, 0.0f) : ImVec2(1.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(defaut, h), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSizeConstraints(ImVec2(minimum, h), ImVec2(maximum, h));
        float largeur = defaut;
        if (ImGui::Begin(id, nullptr, options_panneau)) contenu();
        largeur = ImGui::GetWindowWidth();
        ImGui::End();
        if (gauche) {
            libre_.min.x += largeur;
        } else {
            libre_.max.x -= largeur;
        }
        return largeur;
    }

    // Le centre : ce qui reste.
    template <class F>
    void centre(F&& contenu) {
        ImGui::SetNextWindowPos(libre_.min);
        ImGui::SetNextWindowSize(ImVec2(libre_.largeur(), libre_.hauteur()));
        if (ImGui::Begin("centre", nullptr, options_panneau_fixe)) contenu();
        ImGui::End();
    }

private:
    Rectangle libre_;
};

// Position par défaut d'une fenêtre d'outils, depuis le coin du contenu.
void placer_fenetre(float x, float y, float largeur, float hauteur) {
    const ImVec2 origine = ImGui::GetMainViewport()->Pos;
    ImGui::SetNextWindowPos(ImVec2(origine.x + x, origine.y + y), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(largeur, hauteur), ImGuiCond_FirstUseEver);
}

// Position et largeur par défaut d'une fenêtre d'outils dont la hauteur suit
// le contenu à chaque image, sans passer le bas de l'écran : un message ou
// un tableau qui grandit se voit sans redimensionner la fenêtre à la main.
// La largeur reste celle que l'utilisateur a pu donner.
void placer_fenetre_hauteur_contenu(const char* titre, float x, float y, float largeur) {
    const ImGuiViewport& ecran = *ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(ecran.Pos.x + x, ecran.Pos.y + y), ImGuiCond_FirstUseEver);
    const ImGuiWindow* deja = ImGui::FindWindowByName(titre);
    const float haut = deja != nullptr ? deja->Pos.y : ecran.Pos.y + y;
    const float bas_ecran = ecran.WorkPos.y + ecran.WorkSize.y;
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f),
                                        ImVec2(FLT_MAX, std::max(bas_ecran - haut, ImGui::GetFrameHeight())));
    // Une hauteur nulle : ImGui l'ajuste au contenu.
    ImGui::SetNextWindowSize(ImVec2(deja != nullptr ? deja->SizeFull.x : largeur, 0.0f), ImGuiCond_Always);
}

constexpr ImGuiWindowFlags options_outil = ImGuiWindowFlags_NoSavedSettings;
constexpr ImGuiWindowFlags options_outil_fixe = ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoResize |
                                                ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize;

}  // namespace

LargeurVolet largeur_volet_proprietes(float largeur_ecran) {
    // Bornes 180 et 0,35 × W, prises dans l'ordre croissant.
    const float a = 180.0f;
    const float b = 0.35f * largeur_ecran;
    const float bas = std::min(a, b);
    const float haut = std::max(a, b);
    return LargeurVolet{std::clamp(0.22f * largeur_ecran, bas, haut), bas, haut};
}

void panneau_sans_projet() {
    const ImVec2 taille = ImGui::CalcTextSize(texte_sans_projet);
    const ImVec2 place = ImGui::GetContentRegionAvail();
    const ImVec2 depart = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(depart.x + std::max(0.0f, (place.x - taille.x) * 0.5f),
                               depart.y + std::max(0.0f, (place.y - taille.y) * 0.5f)));
    ImGui::TextUnformatted(texte_sans_projet);
}

void ApplicationSupervision::mettre_a_jour(ContexteFenetre& contexte) {
    // 1. Le système choisi, borné à la liste, publié pour la tâche.
    projet_partage->avec([&](const Projet& projet) {
        if (systeme_courant >= projet.size()) systeme_courant = projet.empty() ? 0 : projet.size() - 1;
    });
    if (systeme_courant_partage) {
        auto partage = systeme_courant_partage->verrouiller();
        *partage = systeme_courant;
    }

    // 2. L'ouverture en attente : le fichier est lu à cette image.
    if (std::optional<std::filesystem::path> chemin = std::exchange(ouverture_en_attente, std::nullopt)) {
        contexte.montrer_curseur_attente();
        ouvrir_ou_creer_projet(*chemin);
        contexte.demander_image();
    }
    // 3. L'ouverture demandée : le curseur d'attente est à l'écran avant la lecture.
    if (std::optional<std::filesystem::path> chemin = std::exchange(ouverture_demandee, std::nullopt)) {
        contexte.montrer_curseur_attente();
        ouverture_en_attente = std::move(chemin);
        contexte.demander_image();
    }

    const ImGuiViewport& ecran = *ImGui::GetMainViewport();
    {
        Panneaux panneaux(ecran);

        // 4. Barre de menus, puis barre d'état.
        panneaux.haut("menu", [&] { barre_menus(*this, contexte); });
        panneaux.bas("barre_etat", [&] {
            contenu_barre_etat(chemin_projet, etat_communication_partage, journal_alarmes_partage, afficher_journal,
                               contexte, *services.horloge, echec_enregistrement(), echec_ouverture(), lecture_seule);
        });

        // 5. Sans projet : le texte au centre, et rien d'autre.
        if (!chemin_projet) {
            panneaux.centre([] { panneau_sans_projet(); });
            return;
        }

        // En lecture seule, pas d'édition du tout.
        if (lecture_seule) mode_edition = false;

        // 6. Raccourcis de l'édition, sauf quand un champ de texte tient le clavier.
        if (mode_edition && !ImGui::GetIO().WantTextInput) {
            annulation::RaccourcisEdition r = annulation::raccourcis_edition(*ImGui::GetCurrentContext());
            if (r.retablir) {
                retablir_modification();
            } else if (r.annuler) {
                annuler_modification();
            }
            bool copie_faite = false;
            if (r.copier) {
                copier_composant();
                copie_faite = true;
            }
            if (r.couper) {
                if (!copie_faite) copier_composant();
                supprimer_composant();
            }
            if (r.composant_colle) coller_composant(std::move(*r.composant_colle));
            if (r.dupliquer && copier_composant()) coller_composant(SourceCollage::copie_interne());
            if (r.supprimer) supprimer_composant();
        }

        // 7. Panneaux de l'édition.
        if (mode_edition) {
            panneaux.cote("outils_edition", true, 200.0f, 96.0f, FLT_MAX, [&] { edition::barre_outils_edition(*this); });
            const LargeurVolet l = largeur_volet_proprietes(ecran.Size.x);
            bool modifie = false;
            panneaux.cote("proprietes_volet", false, l.defaut, l.minimum, l.maximum,
                          [&] { edition::volet_proprietes(*this, modifie); });
            if (modifie) valider_modification();
        }

        // 8. Le synoptique au centre.
        panneaux.centre([&] { dessiner_synoptique(*this, contexte, services.executeur); });
    }

    // 9. Fenêtres d'outils.
    // 9.1 Saisie d'une consigne : ce qu'il faut du composant et de la cible
    // est copié sous le verrou du projet, la fenêtre est dessinée verrou rendu.
    if (saisie_consigne) {
        bool systeme_present = false;
        std::optional<DonneesConsigne> donnees;
        std::string nom;
        projet_partage->avec([&](const Projet& projet) {
            if (systeme_courant >= projet.size()) return;
            systeme_present = true;
            const Machine& m = projet[systeme_courant];
            if (saisie_consigne->index >= m.widgets.size()) return;
            const WidgetSupervision& w = m.widgets[saisie_consigne->index];
            const auto* reglages = std::get_if<Consigne>(&w.type_widget);
            if (reglages == nullptr) return;
            nom = w.nom;
            donnees = DonneesConsigne{w.type_adresse, w.adresse_mw, w.format, w.valeur_courante,
                                      w.valeur_brute, *reglages, CibleAutomate{m.ip, m.port, m.unit_id}};
        });
        if (systeme_present && !donnees) {
            saisie_consigne.reset();  // composant disparu, ou plus une consigne
        } else if (donnees) {
            bool ouverte = true;
            bool fini = false;
            ImGui::SetNextWindowPos(ecran.GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
            const std::string titre = libelle_entier("✏ " + nom, "saisie_consigne");
            if (ImGui::Begin(titre.c_str(), &ouverte, options_outil_fixe | ImGuiWindowFlags_NoMove))
                fenetre_consigne(*donnees, saisie_consigne->valeur, saisie_consigne->erreur, envoi_commandes, fini,
                                 contexte.polices().petite, std::exchange(saisie_consigne->prendre_clavier, false));
            ImGui::End();
            if (fini || !ouverte) saisie_consigne.reset();
        }
    }

    // 9.2 Import d'un système.
    if (!systemes_a_importer.empty()) {
        ReponseImportSysteme reponse;
        if (ImGui::Begin("📥 Choisir le système à importer", nullptr, options_outil_fixe))
            reponse = fenetre_import_systeme(contexte, systemes_a_importer);
        ImGui::End();
        appliquer_reponse_import(*this, reponse);
    }

    // 9.3 Confirmation de la suppression d'un système.
    if (confirmer_suppression_systeme) {
        bool ouverte = true;
        if (ImGui::Begin("⚠️ Confirmation de suppression", &ouverte, options_outil_fixe))
            fenetre_suppression_systeme(contexte, *this);
        ImGui::End();
        if (!ouverte) confirmer_suppression_systeme = false;
    }

    // 9.4 Courbes de tendance.
    if (afficher_courbes) {
        std::optional<std::string> nom_systeme;
        // La liste traçable garde ses textes d'une image à l'autre.
        static std::vector<CourbeChoisie> tracables;
        projet_partage->avec([&](const Projet& projet) {
            if (systeme_courant >= projet.size()) return;
            nom_systeme = projet[systeme_courant].nom;
            composants_tracables(projet[systeme_courant].widgets, tracables);
        });
        if (nom_systeme) {
            garder_courbes_tracables(courbes_choisies, tracables);
            choix_initial_courbes(courbes_choisies, tracables);
            bool ouverte = true;
            placer_fenetre(80.0f, 110.0f, 900.0f, 420.0f);
            if (ImGui::Begin("📈 Courbes de tendance", &ouverte, options_outil))
                (void)fenetre_courbes(contexte, *nom_systeme, tracables, courbes_choisies, duree_courbes,
                                      pause_courbes, tendances_partagees,
                                      ServicesCourbes{services.dialogues.get(), *services.horloge});
            ImGui::End();
            if (!ouverte) {
                afficher_courbes = false;
                pause_courbes.reset();
            }
        }
    }

    // 9.5 Inspecteur Modbus.
    if (afficher_inspecteur) {
        bool ouverte = true;
        placer_fenetre(40.0f, 90.0f, 1000.0f, 420.0f);
        if (ImGui::Begin("🔍 Inspecteur Modbus", &ouverte, options_outil))
            fenetre_inspecteur(contexte, journal_echanges_partage, echanges_figes, filtre_lectures, filtre_ecritures,
                               filtre_connexions, erreurs_seulement,
                               ServicesExport{*services.dialogues, *services.horloge});
        ImGui::End();
        if (!ouverte) {
            afficher_inspecteur = false;
            echanges_figes.reset();
        }
    }

    // 9.6 Journal des alarmes.
    if (afficher_journal) {
        const bool clignotement = phase_clignotement(ImGui::GetTime());
        bool ouverte = true;
        placer_fenetre(120.0f, 160.0f, 900.0f, 360.0f);
        if (ImGui::Begin("🔔 Journal des alarmes", &ouverte, options_outil))
            fenetre_journal(contexte, journal_alarmes_partage, clignotement,
                            ServicesExport{*services.dialogues, *services.horloge});
        ImGui::End();
        if (!ouverte) afficher_journal = false;
        contexte.demander_image_dans(250ms);
    }

    // 9.7 Espace enseignant.
    if (afficher_enseignant) {
        bool ouverte = true;
        constexpr const char* titre_enseignant = "🎓 Espace enseignant : pannes simulées";
        placer_fenetre_hauteur_contenu(titre_enseignant, 200.0f, 110.0f, 760.0f);
        if (ImGui::Begin(titre_enseignant, &ouverte, options_outil))
            fenetre_enseignant(*this, services);
        ImGui::End();
        if (!ouverte) {
            afficher_enseignant = false;
            // Le texte tapé est écrasé, pas seulement vidé.
            effacer_secret(mot_de_passe_saisi);
            effacer_secret(confirmation_saisie);
            message_enseignant.reset();
        }
    }

    // 10. Les valeurs lues arrivent au moins dix fois par seconde.
    contexte.demander_image_dans(100ms);
}

}  // namespace sirvane
