// Dialogues natifs sous Linux : GTK 3 (GtkFileChooserNative, GtkMessageDialog).
// GTK n'est démarré qu'au premier dialogue, une seule fois ; sans affichage,
// chaque dialogue se comporte comme annulé et le dit sur la sortie d'erreur.
#ifndef _WIN32

#include <gtk/gtk.h>

#include <cctype>
#include <clocale>
#include <cstdio>

#include <fmt/format.h>

#include "plateforme/chemins_utf8.hpp"
#include "plateforme/dialogues.hpp"

namespace sirvane {

namespace {

// GTK est-il prêt ? Le premier appel tente de le démarrer.
bool gtk_pret() {
    static const bool pret = [] {
        // GTK réglerait sinon toute la locale du programme sur celle de
        // l'utilisateur : la virgule décimale changerait l'écriture et la
        // lecture des nombres ailleurs. Seule la langue des messages suit
        // l'utilisateur (libellés des dialogues).
        gtk_disable_setlocale();
        std::setlocale(LC_MESSAGES, "");
        return gtk_init_check(nullptr, nullptr) != FALSE;
    }();
    return pret;
}

void signaler_sans_affichage(const char* quoi) {
    fmt::print(stderr, "{} impossible : aucun affichage graphique n'est disponible (GTK n'a pas démarré)\n", quoi);
}

// Laisse GTK traiter ce qui reste (fermeture des fenêtres) : le programme
// n'a pas de boucle GTK à lui. Le nombre de tours est borné.
void vider_evenements() {
    for (int tour = 0; tour < 1000 && gtk_events_pending(); ++tour) {
        gtk_main_iteration_do(FALSE);
    }
}

// Motif d'une extension, sans égard à la casse : « csv » → « *.[cC][sS][vV] ».
std::string motif_extension(const std::string& extension) {
    std::string motif = "*.";
    for (const char c : extension) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u) != 0) {
            motif += '[';
            motif += static_cast<char>(std::tolower(u));
            motif += static_cast<char>(std::toupper(u));
            motif += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            // Un caractère de motif est pris pour lui-même.
            motif += '[';
            motif += c;
            motif += ']';
        } else {
            motif += c;
        }
    }
    return motif;
}

void ajouter_filtres(GtkFileChooser* selecteur, const std::vector<FiltreFichier>& filtres) {
    for (const auto& f : filtres) {
        GtkFileFilter* filtre = gtk_file_filter_new();
        gtk_file_filter_set_name(filtre, utf8::remplacer_invalides(f.nom).c_str());
        for (const auto& extension : f.extensions) {
            gtk_file_filter_add_pattern(filtre, motif_extension(extension).c_str());
        }
        // Le sélecteur prend possession du filtre.
        gtk_file_chooser_add_filter(selecteur, filtre);
    }
}

std::optional<std::filesystem::path> executer_selecteur(GtkFileChooserNative* dialogue) {
    std::optional<std::filesystem::path> choix;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialogue)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* nom = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialogue))) {
            choix = std::filesystem::path(nom);
            g_free(nom);
        } else {
            fmt::print(stderr, "Le fichier choisi n'est pas un fichier local : choix ignoré\n");
        }
    }
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialogue));
    g_object_unref(dialogue);
    vider_evenements();
    return choix;
}

class DialoguesGtk final : public Dialogues {
public:
    std::optional<std::filesystem::path> ouvrir_fichier(const std::vector<FiltreFichier>& filtres,
                                                        const std::optional<std::string>& titre) override {
        if (!gtk_pret()) {
            signaler_sans_affichage("Dialogue d'ouverture");
            return std::nullopt;
        }
        const std::string t = titre ? utf8::remplacer_invalides(*titre) : std::string();
        GtkFileChooserNative* dialogue = gtk_file_chooser_native_new(
            titre ? t.c_str() : nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Ouvrir", "_Annuler");
        gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialogue), TRUE);
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialogue), FALSE);
        ajouter_filtres(GTK_FILE_CHOOSER(dialogue), filtres);
        return executer_selecteur(dialogue);
    }

    std::optional<std::filesystem::path> enregistrer_fichier(const std::vector<FiltreFichier>& filtres,
                                                             const std::string& nom_propose,
                                                             const std::optional<std::string>& titre) override {
        if (!gtk_pret()) {
            signaler_sans_affichage("Dialogue d'enregistrement");
            return std::nullopt;
        }
        const std::string t = titre ? utf8::remplacer_invalides(*titre) : std::string();
        GtkFileChooserNative* dialogue = gtk_file_chooser_native_new(
            titre ? t.c_str() : nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Enregistrer", "_Annuler");
        gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialogue), TRUE);
        // Remplacer un fichier existant se confirme, comme partout ailleurs.
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialogue), TRUE);
        ajouter_filtres(GTK_FILE_CHOOSER(dialogue), filtres);
        if (!nom_propose.empty()) {
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialogue),
                                              utf8::remplacer_invalides(nom_propose).c_str());
        }
        return executer_selecteur(dialogue);
    }

    void boite_message(NiveauMessage niveau, const std::string& titre, const std::string& texte) override {
        if (!gtk_pret()) {
            signaler_sans_affichage("Boîte de message");
            fmt::print(stderr, "{} : {}\n", titre, texte);
            return;
        }
        GtkMessageType type = GTK_MESSAGE_INFO;
        switch (niveau) {
            case NiveauMessage::Erreur: type = GTK_MESSAGE_ERROR; break;
            case NiveauMessage::Avertissement: type = GTK_MESSAGE_WARNING; break;
            case NiveauMessage::Information: type = GTK_MESSAGE_INFO; break;
        }
        // Le texte passe par « %s » : il n'est jamais lu comme un format.
        GtkWidget* boite = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s",
                                                  utf8::remplacer_invalides(texte).c_str());
        gtk_window_set_title(GTK_WINDOW(boite), utf8::remplacer_invalides(titre).c_str());
        // Sans fenêtre parente, elle ne doit pas se cacher derrière la nôtre.
        gtk_window_set_keep_above(GTK_WINDOW(boite), TRUE);
        gtk_dialog_run(GTK_DIALOG(boite));
        gtk_widget_destroy(boite);
        vider_evenements();
    }
};

}  // namespace

std::unique_ptr<Dialogues> creer_dialogues_systeme() { return std::make_unique<DialoguesGtk>(); }

}  // namespace sirvane

#endif  // _WIN32
