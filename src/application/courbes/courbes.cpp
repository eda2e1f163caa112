/*
 * Builds the trend window: a toolbar, a list of tick boxes and a plot of the chosen series. The
 * clock is read once per image; the toolbar may then change the duration or the pause, and only
 * after that are the time bounds worked out and the curves drawn. The sample store is shared, and
 * its lock is held only while samples are copied, cleared or turned into text. Copying thins dense
 * series and reuses the points of the previous image, so a slot of lignes and the slot of memoires
 * with the same index must be passed together.
 */
#include "application/courbes/courbes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "application/menus/texte_fort.hpp"
#include "plateforme/chemins.hpp"
#include "plateforme/export_csv.hpp"

namespace sirvane {

namespace {

// Une rangée d'éléments qui passe à la ligne quand la fenêtre est trop étroite.
class Rangee {
public:
    // Avant chaque élément, avec sa largeur : à la suite du précédent quand il
    // tient encore sur la ligne, sinon au début de la ligne suivante.
    void avant(float largeur) {
        // The first element has no predecessor in this row; the last item's rectangle would belong
        // to something drawn before it.
        if (!premier_) {
            const float espace = ImGui::GetStyle().ItemSpacing.x;
            const float fin_ligne = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
            // With the previous item ending at 300, a spacing of 8 and a line end at 400, a width
            // of 90 reaches 398 and stays; a width of 95 reaches 403 and wraps.
            if (ImGui::GetItemRectMax().x + espace + largeur <= fin_ligne) {
                ImGui::SameLine();
                return;
            }
        }
        premier_ = false;
        // Les textes et les boutons d'une même ligne sur la même ligne de base.
        ImGui::AlignTextToFramePadding();
    }

    void separateur() {
        avant(1.0f);
        ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    }

private:
    bool premier_ = true;
};

float largeur_bouton(const char* texte) {
    // The last argument leaves out the text after "##", which a button does not display either.
    return ImGui::CalcTextSize(texte, nullptr, true).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

float largeur_case(const char* texte) {
    // A tick box is a square as high as a frame, then the inner spacing, then its label. The text
    // is measured whole, "##" included, because case_choix_courbe shows such names in full.
    return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(texte).x;
}

bool contient(const std::vector<CourbeChoisie>& liste, const CourbeChoisie& courbe) {
    // Both the position and the name must match.
    return std::find(liste.begin(), liste.end(), courbe) != liste.end();
}

}  // namespace

// --- Le choix des courbes --------------------------------------------------------

std::vector<CourbeChoisie> composants_tracables(const std::vector<WidgetSupervision>& composants) {
    // Starts from an empty list, so the overload below appends every entry.
    std::vector<CourbeChoisie> tracables;
    composants_tracables(composants, tracables);
    return tracables;
}

// Refills the list in place so that its strings keep their storage when this is called repeatedly.
// Each entry holds the position in composants, not in the result: if the second of three
// components is skipped, the list holds positions 0 and 2.
void composants_tracables(const std::vector<WidgetSupervision>& composants, std::vector<CourbeChoisie>& tracables) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < composants.size(); ++i) {
        const auto* bouton = std::get_if<BoutonCapteur>(&composants[i].type_widget);
        // Monostable buttons get no curve. Other widget types give a null pointer here and are
        // kept.
        if (bouton != nullptr && bouton->comportement == Comportement::Monostable) continue;
        if (n < tracables.size()) {
            tracables[n].first = i;
            tracables[n].second.assign(composants[i].nom);
        } else {
            tracables.emplace_back(i, composants[i].nom);
        }
        ++n;
    }
    // Cuts the entries left over from a longer earlier list; n counts those written in this pass.
    tracables.resize(n);
}

// A choice survives only if its position and name are both still in the list, so a renamed or
// shifted component loses its curve.
void garder_courbes_tracables(std::vector<CourbeChoisie>& choisies, const std::vector<CourbeChoisie>& tracables) {
    // La liste traçable va par position croissante (celle des composants) :
    // une dichotomie par position, puis le nom.
    const auto par_index = [](const CourbeChoisie& a, const CourbeChoisie& b) { return a.first < b.first; };
    // The binary search below needs sorted positions. An unsorted list gets the slower full
    // search, with the same result.
    if (!std::is_sorted(tracables.begin(), tracables.end(), par_index)) {
        std::erase_if(choisies, [&](const CourbeChoisie& c) { return !contient(tracables, c); });
        return;
    }
    std::erase_if(choisies, [&](const CourbeChoisie& c) {
        // Narrows the list to the entries at this position; the name is then compared among those
        // alone.
        auto [debut, fin] = std::equal_range(tracables.begin(), tracables.end(), c, par_index);
        return std::find(debut, fin, c) == fin;
    });
}

void choix_initial_courbes(std::vector<CourbeChoisie>& choisies, const std::vector<CourbeChoisie>& tracables) {
    // An empty choice is read as no choice yet, so calling this again after everything was
    // unticked ticks it all again.
    if (choisies.empty()) choisies = tracables;
}

void retirer_courbe(std::vector<CourbeChoisie>& choisies, const CourbeChoisie& courbe) {
    std::erase(choisies, courbe);
}

// --- Les textes et les points du tracé ---------------------------------------------

std::pair<double, double> bornes_courbes(double t, double duree_courbes, const std::optional<double>& pause_courbes) {
    // A pause pins the right edge: paused at 1000 with a duration of 60, the bounds are 940 and
    // 1000 whatever t is.
    const double t1 = pause_courbes ? *pause_courbes : t;
    return {t1 - duree_courbes, t1};
}

std::vector<PointTrace> points_visibles(const std::deque<Echantillon>& echantillons, double t0, double t1) {
    std::vector<PointTrace> points;
    // Zero slices turns thinning off, so the returned flag is always true and can be ignored.
    copier_points_visibles(echantillons, t0, t1, 0, points);
    return points;
}

// Expects samples in ascending time order, as both searches are binary. Returns true when every
// sample in range was copied and false when they were thinned; the caching overload relies on this
// to know whether points match samples one for one.
bool copier_points_visibles(const std::deque<Echantillon>& echantillons, double t0, double t1, std::size_t tranches,
                            std::vector<PointTrace>& points) {
    points.clear();
    // One second of samples before t0 is kept, so a line can enter from beyond the left edge.
    const double gauche = t0 - 1.0;
    const auto debut = std::lower_bound(echantillons.begin(), echantillons.end(), gauche,
                                        [](const Echantillon& e, double t) { return e.first < t; });
    const auto fin = std::upper_bound(debut, echantillons.end(), t1,
                                      [](double t, const Echantillon& e) { return t < e.first; });
    const std::size_t nombre = static_cast<std::size_t>(fin - debut);
    // A slice yields up to four points for a run of finite values, so thinning starts only above
    // that: with 100 slices, 400 samples are copied whole and 401 are thinned. The last test also
    // catches an empty or reversed range, which would give a slice width of zero or less.
    if (tranches == 0 || nombre <= 4 * tranches || !(t1 > gauche)) {
        for (auto it = debut; it != fin; ++it) points.push_back(PointTrace{it->first, it->second});
        return true;
    }
    // Par tranche de temps : premier, plus bas, plus haut, dernier.
    const double largeur = (t1 - gauche) / static_cast<double>(tranches);
    auto it = debut;
    while (it != fin) {
        // A non-finite value is passed through as its own point and ends the current run. Gaps are
        // thus not thinned away, and the comparisons below see finite numbers only.
        if (!std::isfinite(it->second)) {
            points.push_back(PointTrace{it->first, it->second});
            ++it;
            continue;
        }
        // Slices count from the left bound: with gauche at 0 and a width of 0.5, a sample at 1.2
        // falls in slice 2, which covers 1.0 up to 1.5.
        const double tranche = std::floor((it->first - gauche) / largeur);
        auto premier = it, bas = it, haut = it, dernier = it;
        for (++it; it != fin && std::isfinite(it->second) && std::floor((it->first - gauche) / largeur) == tranche;
             ++it) {
            // Strict comparisons keep the earliest sample when several share the lowest or highest
            // value.
            if (it->second < bas->second) bas = it;
            if (it->second > haut->second) haut = it;
            dernier = it;
        }
        std::array<std::deque<Echantillon>::const_iterator, 4> garder = {premier, bas, haut, dernier};
        // Sorting the iterators restores time order and puts equal ones side by side, so a sample
        // with two roles is written once. Values 5, 9, 2, 7 give all four points, while a rising
        // run 1, 2, 3 gives only 1 and 3.
        std::sort(garder.begin(), garder.end());
        for (std::size_t k = 0; k < garder.size(); ++k) {
            if (k > 0 && garder[k] == garder[k - 1]) continue;
            points.push_back(PointTrace{garder[k]->first, garder[k]->second});
        }
    }
    return false;
}

namespace {

// Le même nombre, une valeur non finie égale à elle-même.
bool meme_nombre(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool meme_point(const Echantillon& e, const PointTrace& p) {
    // Exact comparison is right here, because the points are plain copies of the samples.
    return meme_nombre(e.first, p.x) && meme_nombre(e.second, p.y);
}

// Les extrêmes des y des points finis de [debut, fin), ajoutés à ceux de `memoire`.
void etendre_extremes(MemoirePoints& memoire, const PointTrace* debut, const PointTrace* fin) {
    for (const PointTrace* p = debut; p != fin; ++p) {
        // A point with a non-finite coordinate must not count, or an infinite value would stretch
        // the range.
        if (!std::isfinite(p->x) || !std::isfinite(p->y)) continue;
        memoire.bas = std::min(memoire.bas, p->y);
        memoire.haut = std::max(memoire.haut, p->y);
    }
}

void calculer_extremes(MemoirePoints& memoire, const std::vector<PointTrace>& points) {
    // Starting from opposite infinities lets the first finite point set both. With no finite
    // point, bas stays above haut.
    memoire.bas = std::numeric_limits<double>::infinity();
    memoire.haut = -std::numeric_limits<double>::infinity();
    etendre_extremes(memoire, points.data(), points.data() + points.size());
}

}  // namespace

// Brings the points of the previous image up to date when the range has only moved forward: old
// points are cut at the front and new samples added at the end. In any other case it copies the
// range afresh. The points and the memory must be those left by the previous call.
void copier_points_visibles(const SerieTendance& serie, double t0, double t1, std::size_t tranches,
                            std::vector<PointTrace>& points, MemoirePoints& memoire) {
    const std::deque<Echantillon>& echantillons = serie.echantillons;
    const double gauche = t0 - 1.0;
    // Reuse needs the same series, a complete earlier copy and bounds that have not moved back. A
    // thinned copy is refused because its points no longer match consecutive samples, and a longer
    // duration moves the left bound back, where older samples would be missing.
    if (memoire.entiere && memoire.numero_serie == serie.numero.valeur && memoire.echantillons == &echantillons &&
        gauche >= memoire.gauche && t1 >= memoire.t1 && !points.empty()) {
        // Les points de l'image précédente encore dans la plage...
        const auto premier = std::lower_bound(points.begin(), points.end(), gauche,
                                              [](const PointTrace& p, double t) { return p.x < t; });
        // With 40 points kept from last time and 5 now left of the bound, restants is 35. If the
        // first sample in range has index 15, samples 15 and 49 must equal the first and last
        // remaining points.
        const std::size_t restants = static_cast<std::size_t>(points.end() - premier);
        const auto debut = std::lower_bound(echantillons.begin(), echantillons.end(), gauche,
                                            [](const Echantillon& e, double t) { return e.first < t; });
        const std::size_t i0 = static_cast<std::size_t>(debut - echantillons.begin());
        // ... doivent être, dans la série, les échantillons qui suivent la
        // borne gauche : mêmes premier et dernier au même écart.
        if (restants > 0 && i0 + restants <= echantillons.size() && meme_point(echantillons[i0], *premier) &&
            meme_point(echantillons[i0 + restants - 1], points.back())) {
            // The first sample not yet copied; the search for the right bound can start there.
            const auto suite = debut + static_cast<std::ptrdiff_t>(restants);
            const auto fin = std::upper_bound(suite, echantillons.end(), t1,
                                              [](double t, const Echantillon& e) { return t < e.first; });
            const std::size_t nombre = restants + static_cast<std::size_t>(fin - suite);
            // Past this count the points have to be thinned, so nothing is changed here and the
            // full copy below takes over.
            if (tranches == 0 || nombre <= 4 * tranches) {
                // Un extrême qui sort en tête oblige à les chercher à nouveau.
                bool extreme_sorti = false;
                for (auto p = points.begin(); p != premier; ++p) {
                    // The stored extremes are copies of point values, so exact equality finds the
                    // ones about to leave.
                    if (std::isfinite(p->x) && (p->y == memoire.bas || p->y == memoire.haut)) extreme_sorti = true;
                }
                // Done after the loop above, which still reads the points being removed.
                points.erase(points.begin(), premier);
                const std::size_t anciens = points.size();
                for (auto it = suite; it != fin; ++it) points.push_back(PointTrace{it->first, it->second});
                if (extreme_sorti) {
                    calculer_extremes(memoire, points);
                } else {
                    // No extreme was lost, so only the added points can widen the range.
                    etendre_extremes(memoire, points.data() + anciens, points.data() + points.size());
                }
                memoire.gauche = gauche;
                memoire.t1 = t1;
                return;
            }
        }
    }
    // The full copy, after which all of the memory is rewritten to describe the points just
    // produced.
    memoire.entiere = copier_points_visibles(echantillons, t0, t1, tranches, points);
    calculer_extremes(memoire, points);
    memoire.numero_serie = serie.numero.valeur;
    memoire.echantillons = &echantillons;
    memoire.gauche = gauche;
    memoire.t1 = t1;
}

std::string nom_ligne_courbe(const std::string& composant, const std::string& unite) {
    // Without a unit there are no empty brackets after the name.
    if (unite.empty()) return composant;
    return composant + " (" + unite + ")";
}

std::string etiquette_axe_temps(double x) { return heure_ms(x, false); }

std::string etiquette_point_courbe(const std::string* ligne, double x, double y) {
    const std::string heure = heure_ms(x, true);
    const std::string valeur = fmt::format("{:.3f}", y);
    // Without a line name, the label has just the time and the value, the latter with three
    // decimals.
    if (ligne == nullptr) return heure + "\n" + valeur;
    return *ligne + "\n" + heure + "\n" + valeur;
}

std::vector<LigneTrace> series_courbes(const HistoriqueTendances& historique, const std::string& nom_systeme,
                                       const std::vector<CourbeChoisie>& courbes_choisies, double t0, double t1) {
    std::vector<LigneTrace> lignes;
    std::vector<MemoirePoints> memoires;
    // The other overload never shrinks its vectors and returns how many lines it used; the resize
    // makes the size agree with that count.
    lignes.resize(series_courbes(historique, nom_systeme, courbes_choisies, t0, t1, 0, lignes, memoires));
    return lignes;
}

// Fills the first n lines and returns n. Lines beyond n may still hold an earlier image's data and
// must not be drawn.
std::size_t series_courbes(const HistoriqueTendances& historique, const std::string& nom_systeme,
                           const std::vector<CourbeChoisie>& courbes_choisies, double t0, double t1,
                           std::size_t tranches, std::vector<LigneTrace>& lignes,
                           std::vector<MemoirePoints>& memoires) {
    // Une seule clé de recherche, dont les textes gardent leur place.
    static thread_local CleSerie cle;
    cle.systeme.assign(nom_systeme);
    std::size_t n = 0;
    for (const auto& [index, nom] : courbes_choisies) {
        cle.index = index;
        cle.composant.assign(nom);
        // A chosen curve without a series uses no slot, so the lines after it move up by one.
        const auto serie = historique.find(cle);
        if (serie == historique.end()) continue;  // rien d'échantillonné : pas de ligne
        if (n == lignes.size()) lignes.emplace_back();
        // Line n and memory n belong together. When the choice changes and a slot receives another
        // series, the identity test in copier_points_visibles rejects the old memory and copies
        // again.
        if (n >= memoires.size()) memoires.resize(n + 1);
        MemoirePoints& memoire = memoires[n];
        LigneTrace& ligne = lignes[n++];
        ligne.nom.assign(nom);
        if (!serie->second.unite.empty()) {
            ligne.nom.append(" (");
            ligne.nom.append(serie->second.unite);
            ligne.nom.append(")");
        }
        copier_points_visibles(serie->second, t0, t1, tranches, ligne.points, memoire);
        // The extremes come from the memory, which covers the points just copied and spares
        // another pass over them.
        ligne.extremes.emplace(memoire.bas, memoire.haut);
        ligne.epaisseur = 2.0f;
    }
    return n;
}

// --- L'export CSV ----------------------------------------------------------------

std::string nom_export_courbes(const Horloge& horloge) { return "courbes_" + horodatage_fichier(horloge) + ".csv"; }

std::string texte_export_courbes(const PartagePtr<HistoriqueTendances>& tendances, const std::string& nom_systeme,
                                 const std::vector<CourbeChoisie>& courbes_choisies) {
    // The keys are built before the lock is taken, in the order of the choice; only the export
    // itself runs under it.
    std::vector<CleSerie> cles;
    cles.reserve(courbes_choisies.size());
    for (const auto& [index, nom] : courbes_choisies) cles.push_back(CleSerie{nom_systeme, index, nom});
    return tendances->avec([&](const HistoriqueTendances& h) { return exporter_tendances_csv(h, cles); });
}

void enregistrer_export_courbes(Dialogues& dialogues, const std::string& nom_propose, const std::string& contenu) {
    const auto chemin = dialogues.enregistrer_fichier({FiltreFichier{"CSV", {"csv"}}}, nom_propose, std::nullopt);
    // No path means there is nothing to write, and no message is shown.
    if (!chemin) return;
    const auto ecrit = ecrire_fichier_entier(*chemin, contenu);
    // Un fichier non écrit ne passe pas sous silence : même boîte que les
    // exports du journal et de l'inspecteur.
    if (!ecrit) {
        dialogues.boite_message(NiveauMessage::Erreur, "Export impossible",
                                fmt::format("{} : {}", texte_chemin(*chemin), ecrit.erreur()));
    }
}

// --- La fenêtre --------------------------------------------------------------------

EtatTrace fenetre_courbes(ContexteFenetre& /*ui*/, const std::string& nom_systeme,
                          const std::vector<CourbeChoisie>& tracables, std::vector<CourbeChoisie>& courbes_choisies,
                          double& duree_courbes, std::optional<double>& pause_courbes,
                          const PartagePtr<HistoriqueTendances>& tendances, ServicesCourbes services) {
    // L'heure de l'image, lue une seule fois.
    const double t = secondes_epoque(services.horloge.locale());
    // Runs before the bounds are computed, so a new duration or a pause clicked now already
    // applies to this image.
    outils_courbes(nom_systeme, courbes_choisies, duree_courbes, pause_courbes, tendances, t, services);
    ImGui::Separator();
    const auto [t0, t1] = bornes_courbes(t, duree_courbes, pause_courbes);
    return trace_courbes(nom_systeme, tracables, courbes_choisies, t0, t1, tendances);
}

void outils_courbes(const std::string& nom_systeme, const std::vector<CourbeChoisie>& courbes_choisies,
                    double& duree_courbes, std::optional<double>& pause_courbes,
                    const PartagePtr<HistoriqueTendances>& tendances, double t, ServicesCourbes services) {
    Rangee rangee;

    rangee.avant(ImGui::CalcTextSize(nom_systeme.c_str()).x + 1.0f);
    libelle_fort(nom_systeme.c_str(), ImGui::GetColorU32(ImGuiCol_Text));
    rangee.separateur();

    rangee.avant(ImGui::CalcTextSize(texte_duree_courbes).x);
    ImGui::TextUnformatted(texte_duree_courbes);
    for (const DureeCourbes& d : durees_courbes) {
        // The explicit size keeps the selectable as wide as its text; by default it would fill the
        // rest of the line and break the row.
        const ImVec2 taille = ImGui::CalcTextSize(d.libelle);
        rangee.avant(taille.x);
        // A duration picked here is copied from this same table, so exact equality is enough to
        // highlight it.
        if (ImGui::Selectable(d.libelle, duree_courbes == d.secondes, ImGuiSelectableFlags_None, taille))
            duree_courbes = d.secondes;
    }
    rangee.separateur();

    // The label follows the state before the click; a change shows on the next image.
    const char* pause = pause_courbes ? texte_reprendre_courbes : texte_pause_courbes;
    rangee.avant(largeur_bouton(pause));
    // Un seul identifiant pour les deux libellés : le bouton reste le même.
    if (ImGui::Button(fmt::format("{}###pause_courbes", pause).c_str())) {
        if (pause_courbes) {
            pause_courbes.reset();
        } else {
            // Pausing stores this image's time, the same value the right bound was using, so the
            // plot stops without a jump.
            pause_courbes = t;
        }
    }

    rangee.avant(largeur_bouton(texte_effacer_courbes));
    // The function receives the whole store, not just the series of this system.
    if (ImGui::Button(texte_effacer_courbes)) tendances->avec([](HistoriqueTendances& h) { vider_tendances(h); });

    rangee.avant(largeur_bouton(texte_exporter_courbes));
    // Without a dialogue service the button is still drawn, but a click does nothing.
    if (ImGui::Button(texte_exporter_courbes) && services.dialogues != nullptr) {
        // Le texte est pris sous le verrou, le dialogue vient verrou rendu.
        const std::string contenu = texte_export_courbes(tendances, nom_systeme, courbes_choisies);
        // The text was taken before the dialogue opened, so samples that arrive while the user
        // picks a file are not in it.
        enregistrer_export_courbes(*services.dialogues, nom_export_courbes(services.horloge), contenu);
    }
}

EtatTrace trace_courbes(const std::string& nom_systeme, const std::vector<CourbeChoisie>& tracables,
                        std::vector<CourbeChoisie>& courbes_choisies, double t0, double t1,
                        const PartagePtr<HistoriqueTendances>& tendances) {
    // Drawn first, so a box ticked now changes the curves of this same image, and the plot takes
    // the width that is left.
    volet_choix_courbes(tracables, courbes_choisies);
    ImGui::SameLine();
    ImGui::SeparatorEx(ImGuiSeparatorFlags_Vertical);
    ImGui::SameLine();

    OptionsTrace options;
    options.x_min = t0;
    options.x_max = t1;
    options.etiquette_x = etiquette_axe_temps;
    options.etiquette_survol = etiquette_point_courbe;
    // Le magasin n'est verrouillé que le temps de copier ce qui se dessine :
    // deux tranches de temps par colonne de pixels du tracé au plus. Les
    // lignes gardent leur place d'une image à l'autre (fil de l'interface).
    static std::vector<LigneTrace> lignes;
    // Kept in step with lignes, slot by slot; these two vectors are shared by every call of this
    // function.
    static std::vector<MemoirePoints> memoires;
    // Measured after the list is placed, so it is the plot's own width: 800 pixels give 1600
    // slices. The floor of 1 matters because 0 slices would switch thinning off.
    const std::size_t tranches =
        2 * static_cast<std::size_t>(std::max(1.0f, std::ceil(ImGui::GetContentRegionAvail().x)));
    const std::size_t n = tendances->avec([&](const HistoriqueTendances& h) {
        return series_courbes(h, nom_systeme, courbes_choisies, t0, t1, tranches, lignes, memoires);
    });
    // The span stops at n, since the vector may hold unused lines from an image with more curves.
    return tracer_lignes(id_trace_courbes, ImVec2(0.0f, 0.0f), options, std::span<const LigneTrace>(lignes.data(), n));
}

void volet_choix_courbes(const std::vector<CourbeChoisie>& tracables, std::vector<CourbeChoisie>& courbes_choisies) {
    const ImGuiStyle& style = ImGui::GetStyle();
    float largeur_contenu = 0.0f;
    // Every name is measured, not just the visible ones, so the width does not change while
    // scrolling.
    for (const auto& [index, nom] : tracables) largeur_contenu = std::max(largeur_contenu, largeur_case(nom.c_str()));
    if (tracables.empty()) largeur_contenu = ImGui::CalcTextSize(texte_aucun_composant_tracable).x;
    // The last row has no spacing under it: three rows of 20 with a spacing of 4 take 3 × 24 - 4 =
    // 68.
    const float hauteur_contenu = tracables.empty() ? ImGui::GetTextLineHeight()
                                                    : static_cast<float>(tracables.size()) *
                                                              ImGui::GetFrameHeightWithSpacing() -
                                                          style.ItemSpacing.y;

    ImGui::BeginGroup();
    libelle_fort(texte_valeurs_tracees, ImGui::GetColorU32(ImGuiCol_Text));
    const float place = ImGui::GetContentRegionAvail().y;
    const float hauteur =
        std::max(ImGui::GetFrameHeight(), std::min({hauteur_max_choix_courbes, hauteur_contenu, place}));
    // The scrollbar takes its width from the content, so the panel is widened by as much when the
    // rows do not all fit.
    const bool defilement = hauteur_contenu > hauteur;
    const float largeur =
        std::max(largeur_min_choix_courbes, largeur_contenu + (defilement ? style.ScrollbarSize : 0.0f));
    // EndChild is called even when BeginChild returns false, as ImGui requires.
    if (ImGui::BeginChild(id_choix_courbes, ImVec2(largeur, hauteur))) liste_choix_courbes(tracables, courbes_choisies);
    ImGui::EndChild();
    ImGui::EndGroup();
}

void liste_choix_courbes(const std::vector<CourbeChoisie>& tracables, std::vector<CourbeChoisie>& courbes_choisies) {
    if (tracables.empty()) {
        ImGui::TextUnformatted(texte_aucun_composant_tracable);
        return;
    }
    // Seules les cases visibles sont construites (toutes ont la même hauteur).
    ImGuiListClipper clipper;
    // Giving the row height up front lets the clipper work out the visible range without measuring
    // a first row.
    clipper.Begin(static_cast<int>(tracables.size()), ImGui::GetFrameHeightWithSpacing());
    while (clipper.Step()) {
        for (int ligne = clipper.DisplayStart; ligne < clipper.DisplayEnd; ++ligne)
            case_choix_courbe(tracables, static_cast<std::size_t>(ligne), courbes_choisies);
    }
    clipper.End();
}

void case_choix_courbe(const std::vector<CourbeChoisie>& tracables, std::size_t k,
                       std::vector<CourbeChoisie>& courbes_choisies) {
    {
        const CourbeChoisie& courbe = tracables[k];
        // A local copy of the state, which the tick box flips; the list itself is only changed
        // further down.
        bool cochee = contient(courbes_choisies, courbe);
        // The row number makes the identifier unique, so two components with the same name, or two
        // "##case" boxes, do not answer for each other.
        ImGui::PushID(static_cast<int>(k));
        bool change = false;
        if (courbe.second.find("##") == std::string::npos) {
            change = ImGui::Checkbox(courbe.second.c_str(), &cochee);
        } else {
            // Un nom qui contient « ## » serait coupé par ImGui : la case
            // sans libellé, puis le nom tel quel.
            change = ImGui::Checkbox("##case", &cochee);
            ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
            ImGui::TextUnformatted(courbe.second.c_str());
        }
        ImGui::PopID();
        // Leaves only after PopID, so the identifier stack stays balanced.
        if (!change) return;
        if (cochee) {
            // Added at the end, so the lines follow the order in which boxes were ticked, not that
            // of the list.
            courbes_choisies.push_back(courbe);
        } else {
            retirer_courbe(courbes_choisies, courbe);
        }
    }
}

}  // namespace sirvane
