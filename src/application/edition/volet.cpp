// Le volet des propriétés : cadre du volet et section du système courant.
#include "application/edition/volet.hpp"

#include <cstdio>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <imgui.h>
#include <misc/cpp/imgui_stdlib.h>

#include "application/edition/volet_interne.hpp"
#include "application/saisie/champ_nombre.hpp"
#include "plateforme/chemins.hpp"
#include "symboles/import.hpp"

namespace sirvane::edition {

namespace fs = std::filesystem;

// Finds the loaded font whose size is nearest to the one asked for and returns null when no font
// is loaded; callers then skip PushFont. If the normal font was loaded at twice
// taille_police_normale, a request for 12 looks for 24.
ImFont* police_de_taille(float taille) {
    ImGuiIO& io = ImGui::GetIO();
    if (io.Fonts == nullptr || io.Fonts->Fonts.empty()) return nullptr;
    ImFont* normale = io.FontDefault != nullptr ? io.FontDefault : io.Fonts->Fonts[0];
    // Les polices sont chargées à l'échelle de l'écran : même rapport que la normale.
    const float voulue = taille * normale->FontSize / taille_police_normale;
    ImFont* meilleure = nullptr;
    float ecart = 0.0f;
    for (ImFont* f : io.Fonts->Fonts) {
        const float e = f->FontSize > voulue ? f->FontSize - voulue : voulue - f->FontSize;
        // The null test takes the first font whatever its distance, so the initial ecart is never
        // compared. On a tie, the strict comparison keeps the font loaded earlier.
        if (meilleure == nullptr || e < ecart) {
            meilleure = f;
            ecart = e;
        }
    }
    return meilleure;
}

// PushFont and PopFont must stay paired, so both depend on the same pointer test.
void texte_petit(const std::string& texte) {
    ImFont* p = police_de_taille(taille_police_petite);
    if (p != nullptr) ImGui::PushFont(p);
    texte_a_la_ligne(texte.c_str());
    if (p != nullptr) ImGui::PopFont();
}

// Applies to the last item submitted, so call it right after the widget it explains. The text goes
// through "%s" because several tooltips contain "%M" or "%I", which would otherwise be read as
// format directives.
void bulle(const char* texte) {
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", texte);
}

// Call between two items, with the width of the one to come: it stays on the current line if it
// fits and otherwise goes to the next. With the previous item ending at 200, a spacing of 8 and a
// width of 100, it would end at 308, so a right edge at 300 makes it wrap.
void a_la_suite_si_place(float largeur) {
    const float fin = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + largeur;
    // GetItemRectMax is in screen coordinates while the content region is relative to the window,
    // hence the window position added here.
    const float bord = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    if (fin <= bord) ImGui::SameLine();
}

float largeur_bouton(const char* texte) {
    // The true argument leaves out what follows "##", so "✖##oublier_symboles" is measured as the
    // cross alone, as it is drawn.
    return ImGui::CalcTextSize(texte, nullptr, true).x + 2.0f * ImGui::GetStyle().FramePadding.x;
}

float largeur_case(const char* texte) {
    const float libelle = ImGui::CalcTextSize(texte, nullptr, true).x;
    // A checkbox is a square one frame high; the inner spacing counts only when a visible label
    // follows it.
    return ImGui::GetFrameHeight() + (libelle > 0.0f ? ImGui::GetStyle().ItemInnerSpacing.x + libelle : 0.0f);
}

// A wrap position of 0 wraps at the right edge of the content region. A null couleur keeps the
// current text colour, and the text is drawn unformatted, so "%" needs no escaping.
void texte_a_la_ligne(const char* texte, const ImVec4* couleur) {
    ImGui::PushTextWrapPos(0.0f);
    if (couleur != nullptr) ImGui::PushStyleColor(ImGuiCol_Text, *couleur);
    ImGui::TextUnformatted(texte);
    if (couleur != nullptr) ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
}

// Draws an ordinary checkbox when box and label fit on the line; otherwise draws a box without a
// label and the text beside it, wrapped. Returns true when valeur changed, in both layouts.
bool case_a_la_ligne(const char* texte, bool& valeur) {
    if (ImGui::GetCursorPosX() + largeur_case(texte) <= ImGui::GetWindowContentRegionMax().x)
        return ImGui::Checkbox(texte, &valeur);
    // The box has the same "##case" identifier for each caller, so the label is pushed to keep two
    // wrapped checkboxes in one window apart.
    ImGui::PushID(texte);
    bool change = ImGui::Checkbox("##case", &valeur);
    ImGui::PopID();
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    ImGui::AlignTextToFramePadding();
    texte_a_la_ligne(texte);
    // The wrapped text is not part of the checkbox, so a click on it has to toggle the value and
    // report the change by hand.
    if (ImGui::IsItemClicked()) {
        valeur = !valeur;
        change = true;
    }
    return change;
}

std::vector<FiltreFichier> filtres_import_symboles() {
    return {FiltreFichier{"Machine Expert Basic", {"smbp"}}, FiltreFichier{"Table des symboles (CSV)", {"csv", "txt"}}};
}

std::vector<FiltreFichier> filtres_image_fond() { return {FiltreFichier{"Images", {"png", "jpg", "jpeg"}}}; }

// --- Rangées du système --------------------------------------------------------------

void ligne_port_unit_id(std::uint16_t& port, std::uint8_t& unit_id, bool& modifie) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Port :");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(ImGui::GetFontSize() * 4.5f);
    // The flag is only ever raised, so a change noted by an earlier row survives. Port 0 is
    // excluded by the range.
    if (glisser_entier("##port", port, 1, 65535).modifie) modifie = true;
    const float largeur_id = ImGui::GetFontSize() * 3.0f;
    // The width covers the label, the spacing and the field together, so that "Unit ID :" is not
    // left at the end of a line with its field on the next.
    a_la_suite_si_place(ImGui::CalcTextSize("Unit ID :").x + ImGui::GetStyle().ItemSpacing.x + largeur_id);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Unit ID :");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(largeur_id);
    if (glisser_entier("##unit_id", unit_id, 0, 255).modifie) modifie = true;
    bulle("Identifiant d'esclave Modbus. 255 convient au M221 ; 1 pour certaines passerelles.");
}

void ligne_table_symboles(std::vector<Symbole>& symboles, bool& importer, bool& modifie) {
    ImGui::AlignTextToFramePadding();
    ImGui::Text("Symboles automate : %zu", symboles.size());
    a_la_suite_si_place(largeur_bouton("📥 Importer (.smbp / .csv)…"));
    if (ImGui::Button("📥 Importer (.smbp / .csv)…")) importer = true;
    bulle("Projet EcoStruxure Machine Expert Basic (.smbp) ou export CSV de la table des symboles");
    if (!symboles.empty()) {
        a_la_suite_si_place(largeur_bouton("✖##oublier_symboles"));
        // Forgetting the table needs no dialogue or file, so it is done at once under the lock,
        // whereas the import button above only raises a flag.
        if (ImGui::Button("✖##oublier_symboles")) {
            symboles.clear();
            modifie = true;
        }
        bulle("Oublier la table des symboles");
    }
}

// The optional is itself the state of the checkbox: no value means no copy for this kind of I/O.
// Unticking loses the base, and ticking again starts from base_defaut.
void ligne_recopie_es(const char* libelle, std::optional<std::uint16_t>& base, std::uint16_t base_defaut, bool& modifie) {
    // Both rows use "##base" for their field; the label pushed here keeps the two apart, so two
    // rows in one window need different labels.
    ImGui::PushID(libelle);
    bool coche = base.has_value();
    if (ImGui::Checkbox(libelle, &coche)) {
        if (coche)
            base = base_defaut;
        else
            base.reset();
        modifie = true;
    }
    // Tested after the checkbox has been handled, so the field appears or disappears in the same
    // frame as the click.
    if (base) {
        const float largeur = ImGui::GetFontSize() * 4.5f;
        a_la_suite_si_place(largeur);
        ImGui::SetNextItemWidth(largeur);
        if (glisser_entier("##base", *base, 0, 65535).modifie) modifie = true;
        bulle("Premier %M de la recopie (voie 0)");
        ImFont* petite = police_de_taille(taille_police_petite);
        // The small font is pushed before measuring, since CalcTextSize uses the current font.
        if (petite != nullptr) ImGui::PushFont(petite);
        a_la_suite_si_place(ImGui::CalcTextSize("+ n° de voie").x);
        ImGui::TextUnformatted("+ n° de voie");
        if (petite != nullptr) ImGui::PopFont();
    }
    ImGui::PopID();
}

// --- Image de fond -------------------------------------------------------------------------

namespace {

// Le fichier que nomme un `image_fond`, relativement au dossier du projet
// (« file:// » et « / » de tête ôtés, comme à l'affichage). Rien quand le
// texte sortirait du dossier du projet : un fichier projet écrit à la main
// ne doit pas faire supprimer un fichier d'ailleurs.
std::optional<fs::path> fichier_image(const fs::path& dossier_projet, std::string_view image_fond) {
    for (;;) {
        if (image_fond.starts_with("file://"))
            image_fond.remove_prefix(7);
        else
            break;
    }
    while (image_fond.starts_with("/")) image_fond.remove_prefix(1);
    // Normalising moves any ".." that climbs out to the front: "images/../../x.png" becomes
    // "../x.png". Testing the first component below is therefore enough.
    const fs::path relatif = chemin_depuis_utf8(image_fond).lexically_normal();
    // Joining a path that has a root can discard the project folder instead of extending it. The
    // root name test also covers Windows forms such as "C:x.png", which are not absolute.
    if (relatif.empty() || relatif.is_absolute() || relatif.has_root_name() || relatif.has_root_directory()) return std::nullopt;
    const auto premier = relatif.begin();
    if (premier != relatif.end() && *premier == "..") return std::nullopt;
    return dossier_projet / relatif;
}

// Vrai quand un autre système que `indice` nomme la même image.
bool image_partagee(const Projet& projet, std::size_t indice, const std::string& image_fond) {
    for (std::size_t i = 0; i < projet.size(); ++i)
        if (i != indice && projet[i].image_fond && *projet[i].image_fond == image_fond) return true;
    return false;
}

// Compares the files on disk, not their spelling. An error, for instance when neither path exists,
// counts as different.
bool meme_fichier(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool egal = fs::equivalent(a, b, ec);
    return !ec && egal;
}

// Copie `source` sur `destination`, qui peut déjà exister : la copie se fait
// sous un nom à côté, puis prend la place de l'ancienne d'un seul coup. Un
// échec laisse l'ancienne image intacte. (La bibliothèque de MinGW refuse
// copy_file(overwrite_existing) entre deux fichiers d'un même disque, qu'elle
// prend pour un seul.)
bool copier_en_remplacant(const fs::path& source, const fs::path& destination) {
    std::error_code ec;
    fs::path temporaire = destination;
    temporaire += ".copie";
    // Clears what an interrupted copy may have left, because copy_file without options fails when
    // its target exists. An error here is dropped: if the file is still in the way, the copy
    // reports it.
    fs::remove(temporaire, ec);
    ec.clear();
    fs::copy_file(source, temporaire, ec);
    // The temporary file is in the same folder as the destination, so the rename does not have to
    // cross disks.
    if (!ec) fs::rename(temporaire, destination, ec);
    if (ec) {
        std::error_code ignore;
        fs::remove(temporaire, ignore);
        return false;
    }
    return true;
}

}  // namespace

// Choosing "plan.png" from any folder gives "images/plan.png". A different file already bearing
// that name in "images" is replaced.
std::optional<std::string> copier_image_fond(const fs::path& choisi, const fs::path& dossier_projet) {
    std::error_code ec;
    const fs::path dossier_images = dossier_projet / "images";
    fs::create_directories(dossier_images, ec);  // un échec se voit à la copie
    // Seul le nom du fichier choisi compte : la copie reste dans « images ».
    const fs::path nom = choisi.filename();
    if (nom.empty() || nom == "." || nom == "..") return std::nullopt;
    const fs::path destination = dossier_images / nom;
    // An image picked from "images" itself is already in place, so it is not copied and only its
    // text is returned.
    if (!meme_fichier(choisi, destination) && !copier_en_remplacant(choisi, destination)) return std::nullopt;
    std::string texte = "images/" + texte_chemin(nom);
    for (char& c : texte)
        if (c == '\\') c = '/';
    return texte;
}

// The new image must already be on disk when this is called, since the comparison with the old one
// looks at the files. Only the project is changed here; the caller deletes the returned file.
std::optional<fs::path> poser_image_fond(Projet& projet, std::size_t indice, const std::string& image_fond,
                                         const fs::path& dossier_projet) {
    if (indice >= projet.size()) return std::nullopt;
    Machine& machine = projet[indice];
    std::optional<fs::path> a_supprimer;
    // L'ancienne image, sauf si elle sert encore ou si c'est la nouvelle.
    if (machine.image_fond && !image_partagee(projet, indice, *machine.image_fond)) {
        const auto ancienne = fichier_image(dossier_projet, *machine.image_fond);
        const auto nouvelle = fichier_image(dossier_projet, image_fond);
        // Importing another "plan.png" over the old one gives both texts the same file. Without
        // this test, the caller would delete the image it has just copied.
        if (ancienne && !(nouvelle && meme_fichier(*ancienne, *nouvelle))) a_supprimer = ancienne;
    }
    machine.image_fond = image_fond;
    return a_supprimer;
}

// The field is emptied even when no file is returned. The path is worked out before the reset,
// which destroys the text it comes from.
std::optional<fs::path> retirer_image_fond(Projet& projet, std::size_t indice,
                                           const std::optional<fs::path>& dossier_projet) {
    if (indice >= projet.size()) return std::nullopt;
    Machine& machine = projet[indice];
    if (!machine.image_fond) return std::nullopt;
    std::optional<fs::path> a_supprimer;
    if (dossier_projet && !image_partagee(projet, indice, *machine.image_fond))
        a_supprimer = fichier_image(*dossier_projet, *machine.image_fond);
    machine.image_fond.reset();
    return a_supprimer;
}

bool supprimer_fichier_image(const fs::path& fichier) {
    std::error_code ec;
    // A missing file, a folder or an unreadable status returns false without a message; only a
    // failed removal is reported.
    if (!fs::is_regular_file(fichier, ec)) return false;
    fs::remove(fichier, ec);
    if (ec) {
        std::fprintf(stderr, "%s\n", fmt::format("Impossible de supprimer l'image : {}", texte_erreur(ec)).c_str());
        return false;
    }
    return true;
}

// The index must be valid: the row reads the project without checking it.
void ligne_image_fond(Projet& projet, std::size_t indice, const std::optional<fs::path>& dossier_projet, bool& importer,
                      std::optional<fs::path>& a_supprimer, bool& modifie) {
    if (ImGui::Button("📁 Importer une image...")) importer = true;
    if (projet[indice].image_fond) {
        a_la_suite_si_place(largeur_bouton("❌##image_fond"));
        if (ImGui::Button("❌##image_fond")) {
            a_supprimer = retirer_image_fond(projet, indice, dossier_projet);
            modifie = true;
        }
    }
}

// --- Le volet ------------------------------------------------------------------------------

namespace {

bool champ_texte(const char* id, std::string& valeur) {
    // A width of -FLT_MIN stretches the field to the right edge of the window.
    ImGui::SetNextItemWidth(-FLT_MIN);
    return ImGui::InputText(id, &valeur);
}

// Ce que le volet fait une fois le verrou du projet rendu : les dialogues, la
// lecture de la table des symboles et la copie ou la suppression d'un fichier
// image ne se font jamais sous ce verrou, que la tâche de communication prend
// à chaque passage.
struct Suites {
    bool importer_symboles = false;
    bool importer_image = false;
    std::optional<fs::path> image_a_supprimer;
};

// Draws the system's fields directly on the project, so the caller must hold the lock and have
// checked indice. Whatever needs a dialogue or a file is left in suites.
void section_systeme(ApplicationSupervision& application, Projet& projet, std::size_t indice, Suites& suites,
                     bool& modifie) {
    Machine& m = projet[indice];
    ImGui::TextUnformatted("⚙️ Propriétés Système");
    ImGui::Separator();

    ImGui::TextUnformatted("Nom du système :");
    if (champ_texte("##nom_systeme", m.nom)) modifie = true;
    ImGui::TextUnformatted("Adresse IP M221 :");
    if (champ_texte("##ip", m.ip)) modifie = true;

    ligne_port_unit_id(m.port, m.unit_id, modifie);

    // For the value 0x12345678, unticked means %MWi holds 0x5678 and %MWi+1 holds 0x1234; ticked
    // means the reverse.
    if (case_a_la_ligne("%MD / %MF : poids fort en premier", m.mots_poids_fort_en_premier)) modifie = true;
    bulle("Décoché pour le M221 : %MWi contient le poids faible, %MWi+1 le poids fort.");

    ligne_table_symboles(m.symboles, suites.importer_symboles, modifie);

    texte_a_la_ligne("Recopie des E/S dans des %M :");
    bulle("Le M221 ne transmet pas ses %I/%Q en Modbus : le programme les recopie dans des %M. Indiquez où, pour "
          "choisir ensuite les composants par leur E/S (%I0.3…). Les commentaires « %I0.x » de la table des "
          "symboles sont aussi utilisés.");
    // With the default bases, channel 3 is %M3 for an input and %M13 for an output.
    ligne_recopie_es("%I0.x → %M", m.recopie_i, 0, modifie);
    ligne_recopie_es("%Q0.x → %M", m.recopie_q, 10, modifie);

    ImGui::TextUnformatted("Image de fond (Synoptique) :");
    ligne_image_fond(projet, indice, application.resoudre_chemin_image(), suites.importer_image,
                     suites.image_a_supprimer, modifie);
    const Machine& apres = projet[indice];
    // Read after the row above, so a click on the cross removes this text in the same frame.
    if (apres.image_fond) texte_petit(fmt::format("Relative : {}", *apres.image_fond));
}

// Reprend le verrou pour appliquer le résultat d'un dialogue, seulement si le
// système édité est toujours là, au même rang et sous le même nom.
template <class F>
bool appliquer_au_systeme(ApplicationSupervision& application, std::size_t indice, const std::string& nom, F&& f) {
    // Returns whether f ran, which tells the caller if the project changed. The project may have
    // been altered while the dialogue was open, so the index alone does not prove it is the same
    // system. f runs under the lock and must stay short, with no file access.
    return application.projet_partage->avec([&](Projet& projet) {
        if (indice >= projet.size() || projet[indice].nom != nom) return false;
        f(projet);
        return true;
    });
}

void importer_table_symboles(ApplicationSupervision& application, Dialogues& dialogues, std::size_t indice,
                             const std::string& nom, bool& modifie) {
    const auto chemin = dialogues.ouvrir_fichier(filtres_import_symboles(), std::nullopt);
    if (!chemin) return;
    // The file is read before the lock is taken. On failure the user is told and the current table
    // is kept.
    auto lus = importer_symboles(*chemin);
    if (!lus.ok()) {
        dialogues.boite_message(NiveauMessage::Avertissement, "Import des symboles", lus.erreur());
        return;
    }
    // The imported table replaces the old one entirely; nothing is merged.
    if (appliquer_au_systeme(application, indice, nom,
                             [&](Projet& projet) { projet[indice].symboles = std::move(lus.valeur()); }))
        modifie = true;
}

// The order matters: copy the new image, set its text under the lock, then delete the old file. A
// failure at the copy leaves both the project and the old image as they were.
void importer_image(ApplicationSupervision& application, Dialogues& dialogues, std::size_t indice,
                    const std::string& nom, bool& modifie) {
    const auto choisi = dialogues.ouvrir_fichier(filtres_image_fond(), std::nullopt);
    if (!choisi) return;
    const auto dossier_projet = application.resoudre_chemin_image();
    if (!dossier_projet) return;
    const auto image_fond = copier_image_fond(*choisi, *dossier_projet);
    if (!image_fond) return;
    std::optional<fs::path> ancienne;
    if (appliquer_au_systeme(application, indice, nom, [&](Projet& projet) {
            ancienne = poser_image_fond(projet, indice, *image_fond, *dossier_projet);
        }))
        modifie = true;
    // Filled only inside the callback, so nothing is deleted when the system was no longer there.
    if (ancienne) (void)supprimer_fichier_image(*ancienne);
}

}  // namespace

void volet_proprietes(ApplicationSupervision& application, bool& modifie) {
    // Read once, so that drawing and the steps after the dialogues aim at the same system even if
    // the current one changes meanwhile.
    const std::size_t indice = application.systeme_courant;
    Suites suites;
    std::string nom;
    {
        // The lock lasts until the end of this block; everything that may wait on the user or the
        // disk comes after it.
        auto acces = application.projet_partage->verrouiller();
        Projet& projet = *acces;
        if (indice >= projet.size()) return;

        section_systeme(application, projet, indice, suites, modifie);
        ImGui::Dummy(ImVec2(0.0f, 20.0f));

        Machine& machine = projet[indice];
        // Computed after the system section, so the component lists reflect a base or symbol table
        // changed in this very frame.
        const std::vector<PointEs> points = points_es(machine);
        const std::vector<Symbole> symboles = machine.symboles;
        section_composant(application, machine, points, symboles, modifie);
        // Taken last, because the name field may have been edited in this frame; an earlier value
        // would make appliquer_au_systeme reject the result.
        nom = projet[indice].nom;
    }

    // Verrou rendu : la tâche de communication continue d'interroger
    // l'automate pendant que l'utilisateur choisit son fichier.
    if (suites.image_a_supprimer) (void)supprimer_fichier_image(*suites.image_a_supprimer);
    Dialogues* dialogues = application.services.dialogues.get();
    if (dialogues == nullptr) return;
    if (suites.importer_symboles) importer_table_symboles(application, *dialogues, indice, nom, modifie);
    if (suites.importer_image) importer_image(application, *dialogues, indice, nom, modifie);
}

}  // namespace sirvane::edition
