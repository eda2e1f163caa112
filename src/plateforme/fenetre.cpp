// La fenêtre native : GLFW 3.3 et OpenGL 3, avec les moteurs d'ImGui.
#include "plateforme/fenetre.hpp"

#include <algorithm>
#include <array>
#include <cfloat>
#include <chrono>
#include <optional>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#if defined(_WIN32)
#include <windows.h>
#endif
#include <GL/gl.h>

// Le <GL/gl.h> de Windows s'arrête à OpenGL 1.1 ; la valeur est celle
// d'OpenGL 1.2, que tout pilote OpenGL 3 connaît.
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

#include "plateforme/dialogues.hpp"
#include "plateforme/echec_fenetre.hpp"
#include "plateforme/echelle.hpp"
#include "plateforme/image_rendue.hpp"
#include "plateforme/presentation.hpp"

namespace sirvane {

namespace {

// Dernière erreur signalée par GLFW (le rappel n'a pas de donnée utilisateur ;
// il n'est appelé que sur le fil de la fenêtre).
std::string& derniere_erreur_glfw() {
    static std::string texte;
    return texte;
}

int& dernier_code_glfw() {
    static int code = 0;
    return code;
}

void rappel_erreur_glfw(int code, const char* description) {
    dernier_code_glfw() = code;
    derniere_erreur_glfw() = description != nullptr ? description : "";
}

static_assert(code_glfw_api_absente == GLFW_API_UNAVAILABLE && code_glfw_version_absente == GLFW_VERSION_UNAVAILABLE);

std::string erreur_glfw(const char* sinon) {
    const std::string& e = derniere_erreur_glfw();
    return e.empty() ? std::string(sinon) : e;
}

// Le curseur d'attente : GLFW 3.3 n'en fournit pas, on dessine un sablier.
GLFWcursor* creer_curseur_attente() {
    constexpr int cote = 16;
    static const char* const motif[cote] = {
        "XXXXXXXXXXXXXX  ", "X............X  ", " X..........X   ", " X..........X   ",
        "  X.oooooo.X    ", "   X.oooo.X     ", "    X.oo.X      ", "     X..X       ",
        "     X..X       ", "    X....X      ", "   X..oo..X     ", "  X..oooo..X    ",
        " X.oooooooo.X   ", " X.oooooooo.X   ", "X............X  ", "XXXXXXXXXXXXXX  ",
    };
    std::vector<unsigned char> pixels(cote * cote * 4, 0);
    for (int y = 0; y < cote; ++y) {
        for (int x = 0; x < cote; ++x) {
            unsigned char* p = &pixels[static_cast<std::size_t>((y * cote + x) * 4)];
            switch (motif[y][x]) {
                case 'X': p[0] = p[1] = p[2] = 0; p[3] = 255; break;
                case '.': p[0] = p[1] = p[2] = 255; p[3] = 255; break;
                case 'o': p[0] = 230; p[1] = 170; p[2] = 40; p[3] = 255; break;
                default: break;
            }
        }
    }
    GLFWimage image{cote, cote, pixels.data()};
    return glfwCreateCursor(&image, 7, 8);
}

class ContexteGlfw final : public ContexteFenetre {
public:
    ContexteGlfw(GLFWwindow* fenetre, Polices polices)
        : fenetre_(fenetre), polices_(polices), vivant_(std::make_shared<bool>(true)) {}

    ~ContexteGlfw() override {
        *vivant_ = false;
        if (curseur_attente_ != nullptr) glfwDestroyCursor(curseur_attente_);
    }

    void demander_image() override { demandes_.maintenant(); }
    void demander_image_dans(std::chrono::milliseconds delai) override { demandes_.dans(delai); }

    TexturePtr creer_texture(const ImageRvba& image) override {
        if (image.largeur == 0 || image.hauteur == 0 ||
            image.pixels.size() != std::size_t{image.largeur} * image.hauteur * 4)
            return nullptr;
        GLint maximum = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maximum);
        if (image.largeur > static_cast<std::uint32_t>(maximum) || image.hauteur > static_cast<std::uint32_t>(maximum))
            return nullptr;
        GLuint nom = 0;
        glGenTextures(1, &nom);
        if (nom == 0) return nullptr;
        GLint precedente = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &precedente);
        glBindTexture(GL_TEXTURE_2D, nom);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(image.largeur),
                     static_cast<GLsizei>(image.hauteur), 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(precedente));
        if (glGetError() != GL_NO_ERROR) {
            glDeleteTextures(1, &nom);
            return nullptr;
        }
        // Une nouvelle texture peut reprendre le nom d'une texture libérée :
        // l'image suivante est rendue en entier.
        nouvelle_texture_ = true;
        auto* texture = new Texture{reinterpret_cast<void*>(static_cast<std::uintptr_t>(nom)),
                                    static_cast<float>(image.largeur), static_cast<float>(image.hauteur)};
        std::shared_ptr<bool> vivant = vivant_;
        return TexturePtr(texture, [vivant, nom](const Texture* t) {
            // Une texture qui survit à la fenêtre a déjà disparu avec le contexte OpenGL.
            if (*vivant) glDeleteTextures(1, &nom);
            delete t;
        });
    }

    void montrer_curseur_attente() override { attente_ = true; }

    const Polices& polices() const override { return polices_; }
    // Pour la boucle : les polices rechargées à une autre échelle.
    void remplacer_polices(const Polices& polices) { polices_ = polices; }

    void fermer() override { glfwSetWindowShouldClose(fenetre_, GLFW_TRUE); }

    // Pour la boucle : une texture a été créée depuis le dernier appel.
    bool prendre_nouvelle_texture() {
        const bool n = nouvelle_texture_;
        nouvelle_texture_ = false;
        return n;
    }

    // Pour la boucle : les demandes de l'image qui vient de finir.
    DemandesImage prendre_demandes() {
        DemandesImage d = demandes_;
        demandes_.effacer();
        return d;
    }

    // Applique le curseur d'attente demandé pendant l'image, ou rend la
    // main au moteur d'ImGui.
    void appliquer_curseur() {
        ImGuiIO& io = ImGui::GetIO();
        if (attente_) {
            if (curseur_attente_ == nullptr) curseur_attente_ = creer_curseur_attente();
            if (curseur_attente_ != nullptr) {
                glfwSetCursor(fenetre_, curseur_attente_);
                io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
            }
        } else if (attente_precedente_) {
            // Fin de l'attente : la flèche tout de suite, sans attendre
            // l'image suivante (qui peut ne venir qu'avec une action), puis
            // le curseur d'ImGui à nouveau.
            glfwSetCursor(fenetre_, nullptr);
            io.ConfigFlags &= ~ImGuiConfigFlags_NoMouseCursorChange;
        }
        attente_precedente_ = attente_;
        attente_ = false;
    }

private:
    GLFWwindow* fenetre_;
    Polices polices_;
    std::shared_ptr<bool> vivant_;
    DemandesImage demandes_;
    bool attente_ = false;
    bool attente_precedente_ = false;
    bool nouvelle_texture_ = false;
    GLFWcursor* curseur_attente_ = nullptr;
};

// Une action de l'utilisateur ou du système de fenêtres est arrivée.
bool& entree_recue() {
    static bool recue = false;
    return recue;
}
void noter_entree() { entree_recue() = true; }

// Le système de fenêtres demande de repeindre la fenêtre (contenu perdu,
// fenêtre rendue visible, passée sur un autre écran...).
bool& a_repeindre() {
    static bool demande = false;
    return demande;
}

// L'échelle de l'écran a changé (fenêtre passée sur un autre écran).
bool& echelle_changee() {
    static bool changee = false;
    return changee;
}

// Coordonnées de la fenêtre par point de l'interface, pour les rappels de la
// souris ; la souris est-elle dans la fenêtre ? (fil de la fenêtre seul).
double& echelle_souris() {
    static double e = 1.0;
    return e;
}
bool& souris_dedans() {
    static bool dedans = false;
    return dedans;
}

// Les rappels de GLFW, qui passent au moteur d'ImGui ce qu'il attend : la
// position de la souris est ramenée en points, l'unité de l'interface.
void installer_rappels(GLFWwindow* f) {
    glfwSetCursorPosCallback(f, [](GLFWwindow* w, double x, double y) {
        noter_entree();
        ImGui_ImplGlfw_CursorPosCallback(w, x / echelle_souris(), y / echelle_souris());
    });
    glfwSetMouseButtonCallback(f, [](GLFWwindow* w, int bouton, int action, int mods) {
        noter_entree();
        ImGui_ImplGlfw_MouseButtonCallback(w, bouton, action, mods);
    });
    glfwSetScrollCallback(f, [](GLFWwindow* w, double dx, double dy) {
        noter_entree();
        ImGui_ImplGlfw_ScrollCallback(w, dx, dy);
    });
    glfwSetKeyCallback(f, [](GLFWwindow* w, int touche, int code, int action, int mods) {
        noter_entree();
        ImGui_ImplGlfw_KeyCallback(w, touche, code, action, mods);
    });
    glfwSetCharCallback(f, [](GLFWwindow* w, unsigned int c) {
        noter_entree();
        ImGui_ImplGlfw_CharCallback(w, c);
    });
    // Le moteur d'ImGui ne sait pas la souris sortie : il lirait sinon
    // lui-même sa position, en coordonnées de la fenêtre (suivre_souris le
    // fait à sa place, en points).
    glfwSetCursorEnterCallback(f, [](GLFWwindow* w, int dedans) {
        noter_entree();
        souris_dedans() = dedans != 0;
        if (dedans != 0) {
            ImGui_ImplGlfw_CursorEnterCallback(w, dedans);
        } else {
            ImGui::GetIO().AddMousePosEvent(-FLT_MAX, -FLT_MAX);
        }
    });
    glfwSetWindowFocusCallback(f, [](GLFWwindow* w, int active) {
        noter_entree();
        ImGui_ImplGlfw_WindowFocusCallback(w, active);
    });
    // Un écran branché ou retiré : la fenêtre a pu changer d'écran.
    glfwSetMonitorCallback([](GLFWmonitor* ecran, int evenement) {
        noter_entree();
        a_repeindre() = true;
        echelle_changee() = true;
        ImGui_ImplGlfw_MonitorCallback(ecran, evenement);
    });
    glfwSetWindowSizeCallback(f, [](GLFWwindow*, int, int) { noter_entree(); });
    glfwSetWindowRefreshCallback(f, [](GLFWwindow*) {
        noter_entree();
        a_repeindre() = true;
    });
    glfwSetWindowIconifyCallback(f, [](GLFWwindow*, int) {
        noter_entree();
        a_repeindre() = true;
    });
    glfwSetWindowContentScaleCallback(f, [](GLFWwindow*, float, float) {
        noter_entree();
        echelle_changee() = true;
        a_repeindre() = true;
    });
}

// La souris hors de la fenêtre, ou entrée sans que le système l'ait signalé
// (fenêtre ouverte sous la souris) : sa position est lue à chaque image
// tant que la fenêtre a le clavier (un glisser qui sort de la fenêtre), en
// points, comme le moteur d'ImGui le ferait en coordonnées de la fenêtre.
void suivre_souris(GLFWwindow* f) {
    if (souris_dedans() || glfwGetWindowAttrib(f, GLFW_FOCUSED) != GLFW_TRUE) return;
    double x = 0.0, y = 0.0;
    glfwGetCursorPos(f, &x, &y);
    ImGui_ImplGlfw_CursorPosCallback(f, x / echelle_souris(), y / echelle_souris());
}

// Le moteur d'ImGui croit la souris dans la fenêtre dès le départ : il ne lit
// donc jamais sa position lui-même ; elle est dite absente jusqu'au premier
// mouvement.
void confier_souris(GLFWwindow* f) {
    ImGui_ImplGlfw_CursorEnterCallback(f, GLFW_TRUE);
    ImGui::GetIO().AddMousePosEvent(-FLT_MAX, -FLT_MAX);
}

// L'échelle de l'écran de la fenêtre.
float echelle_fenetre(GLFWwindow* f) {
    float x = 1.0f, y = 1.0f;
    glfwGetWindowContentScale(f, &x, &y);
    return echelle_valide(x);
}

// Après une action, ImGui a besoin de quelques images pour se stabiliser
// (survol, clic, fenêtres qui prennent leur taille).
constexpr int images_apres_entree = 3;

// Au plus 60 images par seconde : là où l'échange des tampons n'attend pas
// l'écran (Xvfb, bureaux à distance, machines virtuelles), la boucle attend
// les événements entre deux images au lieu de tourner à vide.
constexpr std::chrono::microseconds intervalle_images(16'667);

// L'image de la fenêtre gardée dans un tampon à nous (objet de tampon
// d'image d'OpenGL 3) : seule la zone qui a changé y est redessinée, puis le
// tampon entier est copié dans la fenêtre. Sans ces fonctions, chaque image
// qui change est rendue en entier dans la fenêtre.
#if defined(_WIN32)
#define SIRVANE_APPEL_GL __stdcall
#else
#define SIRVANE_APPEL_GL
#endif
class TamponImage {
public:
    TamponImage() {
        charger(gen_fb_, "glGenFramebuffers");
        charger(del_fb_, "glDeleteFramebuffers");
        charger(bind_fb_, "glBindFramebuffer");
        charger(statut_fb_, "glCheckFramebufferStatus");
        charger(gen_rb_, "glGenRenderbuffers");
        charger(del_rb_, "glDeleteRenderbuffers");
        charger(bind_rb_, "glBindRenderbuffer");
        charger(stockage_rb_, "glRenderbufferStorage");
        charger(attacher_rb_, "glFramebufferRenderbuffer");
        charger(copier_fb_, "glBlitFramebuffer");
        disponible_ = gen_fb_ && del_fb_ && bind_fb_ && statut_fb_ && gen_rb_ && del_rb_ && bind_rb_ &&
                      stockage_rb_ && attacher_rb_ && copier_fb_;
    }
    ~TamponImage() { liberer(); }
    TamponImage(const TamponImage&) = delete;
    TamponImage& operator=(const TamponImage&) = delete;

    // Prépare le tampon à la taille donnée et le lie en cible du dessin ;
    // `neuf` : son contenu est perdu (à redessiner en entier). Faux : pas de
    // tampon, dessiner dans la fenêtre.
    bool lier(int largeur, int hauteur, bool& neuf) {
        neuf = false;
        if (!disponible_) return false;
        if (fb_ == 0 || largeur != largeur_ || hauteur != hauteur_) {
            liberer();
            gen_fb_(1, &fb_);
            gen_rb_(1, &rb_);
            bind_rb_(GL_RENDERBUFFER_, rb_);
            stockage_rb_(GL_RENDERBUFFER_, GL_RGBA8_, largeur, hauteur);
            bind_rb_(GL_RENDERBUFFER_, 0);
            bind_fb_(GL_FRAMEBUFFER_, fb_);
            attacher_rb_(GL_FRAMEBUFFER_, GL_COLOR_ATTACHMENT0_, GL_RENDERBUFFER_, rb_);
            const bool complet = statut_fb_(GL_FRAMEBUFFER_) == GL_FRAMEBUFFER_COMPLETE_;
            bind_fb_(GL_FRAMEBUFFER_, 0);
            if (!complet || glGetError() != GL_NO_ERROR) {
                liberer();
                disponible_ = false;
                return false;
            }
            largeur_ = largeur;
            hauteur_ = hauteur;
            neuf = true;
        }
        bind_fb_(GL_FRAMEBUFFER_, fb_);
        return true;
    }

    // La fenêtre redevient la cible du dessin.
    void delier() { bind_fb_(GL_FRAMEBUFFER_, 0); }

    // Copie la zone donnée du tampon dans la fenêtre, qui redevient la cible.
    void copier_dans_fenetre(const ZonePixels& z) {
        bind_fb_(GL_READ_FRAMEBUFFER_, fb_);
        bind_fb_(GL_DRAW_FRAMEBUFFER_, 0);
        // OpenGL compte les lignes depuis le bas.
        const int y0 = hauteur_ - z.y1, y1 = hauteur_ - z.y0;
        copier_fb_(z.x0, y0, z.x1, y1, z.x0, y0, z.x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        bind_fb_(GL_FRAMEBUFFER_, 0);
    }

private:
    static constexpr GLenum GL_FRAMEBUFFER_ = 0x8D40, GL_READ_FRAMEBUFFER_ = 0x8CA8, GL_DRAW_FRAMEBUFFER_ = 0x8CA9,
                            GL_RENDERBUFFER_ = 0x8D41, GL_COLOR_ATTACHMENT0_ = 0x8CE0,
                            GL_FRAMEBUFFER_COMPLETE_ = 0x8CD5, GL_RGBA8_ = 0x8058;
    template <typename F>
    static void charger(F& f, const char* nom) {
        f = reinterpret_cast<F>(glfwGetProcAddress(nom));
    }
    void liberer() {
        if (fb_ != 0) del_fb_(1, &fb_);
        if (rb_ != 0) del_rb_(1, &rb_);
        fb_ = rb_ = 0;
        largeur_ = hauteur_ = 0;
    }

    void(SIRVANE_APPEL_GL* gen_fb_)(GLsizei, GLuint*) = nullptr;
    void(SIRVANE_APPEL_GL* del_fb_)(GLsizei, const GLuint*) = nullptr;
    void(SIRVANE_APPEL_GL* bind_fb_)(GLenum, GLuint) = nullptr;
    GLenum(SIRVANE_APPEL_GL* statut_fb_)(GLenum) = nullptr;
    void(SIRVANE_APPEL_GL* gen_rb_)(GLsizei, GLuint*) = nullptr;
    void(SIRVANE_APPEL_GL* del_rb_)(GLsizei, const GLuint*) = nullptr;
    void(SIRVANE_APPEL_GL* bind_rb_)(GLenum, GLuint) = nullptr;
    void(SIRVANE_APPEL_GL* stockage_rb_)(GLenum, GLenum, GLsizei, GLsizei) = nullptr;
    void(SIRVANE_APPEL_GL* attacher_rb_)(GLenum, GLenum, GLenum, GLuint) = nullptr;
    void(SIRVANE_APPEL_GL* copier_fb_)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield,
                                        GLenum) = nullptr;
    bool disponible_ = false;
    GLuint fb_ = 0, rb_ = 0;
    int largeur_ = 0, hauteur_ = 0;
};

// L'âge du tampon arrière de la fenêtre (GLX_EXT_buffer_age) : 1, il tient
// l'image affichée juste avant ; 2, celle d'avant ; 0, inconnu (tout copier).
#if !defined(_WIN32)
extern "C" void* glfwGetX11Display(void);
extern "C" unsigned long glfwGetGLXWindow(GLFWwindow* fenetre);
#endif
class AgeTampon {
public:
    explicit AgeTampon(GLFWwindow* fenetre) : fenetre_(fenetre) {
#if !defined(_WIN32)
        if (glfwExtensionSupported("GLX_EXT_buffer_age") == GLFW_TRUE) {
            interroger_ = reinterpret_cast<Interroger>(glfwGetProcAddress("glXQueryDrawable"));
            affichage_ = glfwGetX11Display();
            dessin_ = glfwGetGLXWindow(fenetre_);
        }
#endif
    }
    unsigned age() const {
        unsigned valeur = 0;
#if !defined(_WIN32)
        constexpr int GLX_BACK_BUFFER_AGE_EXT_ = 0x20F4;
        if (interroger_ != nullptr && affichage_ != nullptr && dessin_ != 0)
            interroger_(affichage_, dessin_, GLX_BACK_BUFFER_AGE_EXT_, &valeur);
#endif
        return valeur;
    }

private:
    GLFWwindow* fenetre_;
#if !defined(_WIN32)
    using Interroger = void (*)(void*, unsigned long, int, unsigned*);
    Interroger interroger_ = nullptr;
    void* affichage_ = nullptr;
    unsigned long dessin_ = 0;
#endif
};

// Avec le rendu logiciel de Mesa (Xvfb, bureaux à distance, machines
// virtuelles sans carte graphique), l'échange des tampons copie la fenêtre
// entière et n'attend pas l'écran : la fenêtre est alors présentée par
// GLX_MESA_copy_sub_buffer, zone changée seulement. Le tampon arrière n'est
// jamais échangé, il garde donc l'image entière et seule la zone changée y
// est redessinée. Ailleurs (carte graphique, Windows) : échange ordinaire.
class CopieZone {
public:
    CopieZone(GLFWwindow* fenetre) {
#if !defined(_WIN32)
        const char* rendu = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const std::string nom = rendu != nullptr ? rendu : "";
        const bool logiciel = nom.find("llvmpipe") != std::string::npos ||
                              nom.find("softpipe") != std::string::npos || nom.find("swrast") != std::string::npos;
        if (logiciel && glfwExtensionSupported("GLX_MESA_copy_sub_buffer") == GLFW_TRUE) {
            copier_ = reinterpret_cast<Copier>(glfwGetProcAddress("glXCopySubBufferMESA"));
            affichage_ = glfwGetX11Display();
            dessin_ = glfwGetGLXWindow(fenetre);
        }
#else
        (void)fenetre;
#endif
    }
    bool disponible() const {
#if !defined(_WIN32)
        return copier_ != nullptr && affichage_ != nullptr && dessin_ != 0;
#else
        return false;
#endif
    }
    // Présente la zone (pixels, origine en haut à gauche) d'une fenêtre de `hauteur` pixels.
    void presenter(const ZonePixels& z, int hauteur) const {
#if !defined(_WIN32)
        copier_(affichage_, dessin_, z.x0, hauteur - z.y1, z.x1 - z.x0, z.y1 - z.y0);
#else
        (void)z;
        (void)hauteur;
#endif
    }

private:
#if !defined(_WIN32)
    using Copier = void (*)(void*, unsigned long, int, int, int, int);
    Copier copier_ = nullptr;
    void* affichage_ = nullptr;
    unsigned long dessin_ = 0;
#endif
};

// La plus petite zone qui contient les deux.
ZonePixels union_zones(const ZonePixels& a, const ZonePixels& b) {
    if (a.vide()) return b;
    if (b.vide()) return a;
    return ZonePixels{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Libère GLFW à la sortie, quoi qu'il arrive.
struct SessionGlfw {
    bool ouverte = false;
    GLFWwindow* fenetre = nullptr;
    bool imgui = false, moteur_glfw = false, moteur_gl = false;
    ~SessionGlfw() {
        if (moteur_gl) ImGui_ImplOpenGL3_Shutdown();
        if (moteur_glfw) ImGui_ImplGlfw_Shutdown();
        if (imgui) ImGui::DestroyContext();
        if (fenetre != nullptr) glfwDestroyWindow(fenetre);
        if (ouverte) glfwTerminate();
    }
};

}  // namespace

Resultat<Rien> executer_fenetre(const OptionsFenetre& options, FabriqueApplication fabrique) {
    derniere_erreur_glfw().clear();
    dernier_code_glfw() = 0;
    glfwSetErrorCallback(rappel_erreur_glfw);
    SessionGlfw session;
    if (glfwInit() != GLFW_TRUE) return erreur(erreur_glfw("Impossible d'initialiser GLFW."));
    session.ouverte = true;

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    // La taille demandée est en points : multipliée par l'échelle de l'écran.
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    session.fenetre = glfwCreateWindow(std::max(options.largeur, 1), std::max(options.hauteur, 1),
                                       options.titre.c_str(), nullptr, nullptr);
    if (session.fenetre == nullptr) {
        const std::string description = erreur_glfw("Impossible d'ouvrir la fenêtre.");
        // Sans OpenGL 3.0, l'utilisateur de Windows n'a pas de console : il
        // le lit dans une boîte de message.
        if (const auto texte = texte_opengl_absent(dernier_code_glfw(), description))
            creer_dialogues_systeme()->boite_message(NiveauMessage::Erreur, options.titre, *texte);
        return erreur(description);
    }
    GLFWwindow* fenetre = session.fenetre;

    if (options.icone.largeur > 0 && options.icone.hauteur > 0 &&
        options.icone.pixels.size() == std::size_t{options.icone.largeur} * options.icone.hauteur * 4) {
        GLFWimage icone{static_cast<int>(options.icone.largeur), static_cast<int>(options.icone.hauteur),
                        const_cast<unsigned char*>(options.icone.pixels.data())};
        glfwSetWindowIcon(fenetre, 1, &icone);
    }

    glfwMakeContextCurrent(fenetre);
    glfwSwapInterval(1);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    session.imgui = true;
    ImGuiIO& io = ImGui::GetIO();
    // Rien de la fenêtre ni de la mémoire d'ImGui ne survit d'une exécution à l'autre.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();

    // L'interface est en points ; le texte est pixellisé à l'échelle de
    // l'écran, le reste est agrandi au rendu (échelle du tampon d'image).
    float echelle = echelle_fenetre(fenetre);
    echelle_souris() = echelle;
    souris_dedans() = false;
    echelle_changee() = false;
    auto polices = charger_polices(*io.Fonts, echelle);
    if (!polices.ok()) return erreur(polices.erreur());

    if (!ImGui_ImplGlfw_InitForOpenGL(fenetre, false)) return erreur("Impossible de préparer ImGui pour GLFW.");
    session.moteur_glfw = true;
    installer_rappels(fenetre);
    confier_souris(fenetre);
    if (!ImGui_ImplOpenGL3_Init("#version 130")) return erreur("Impossible de préparer ImGui pour OpenGL 3.");
    session.moteur_gl = true;

    {
        ContexteGlfw contexte(fenetre, polices.valeur());
        std::unique_ptr<ApplicationFenetre> application = fabrique ? fabrique(contexte) : nullptr;

        int images_a_faire = images_apres_entree;
        DemandesImage demandes;
        ImageRendue image_rendue;
        std::optional<TamponImage> tampon;
        const CopieZone copie_zone(fenetre);
        const bool par_zones = copie_zone.disponible();
        if (!par_zones) tampon.emplace();
        PlanPresentation plan;
        bool tout_rendre = true;
        // Les zones des dernières images affichées, la plus récente en tête :
        // le tampon arrière d'âge n n'a pas vu les n − 1 dernières.
        const AgeTampon age_tampon(fenetre);
        std::array<ZonePixels, 3> zones_affichees{};
        std::size_t zones_connues = 0;
        using Horloge = std::chrono::steady_clock;
        Horloge::time_point debut_precedent = Horloge::now() - intervalle_images;
        // Pour outils/mesurer-image.sh : le nombre d'images présentées, écrit
        // au plus une fois par seconde dans le fichier que nomme la variable
        // d'environnement SIRVANE_COMPTE_IMAGES.
        const char* fichier_compte = std::getenv("SIRVANE_COMPTE_IMAGES");
        unsigned long long images_presentees = 0;
        Horloge::time_point compte_ecrit = Horloge::now();
        while (glfwWindowShouldClose(fenetre) != GLFW_TRUE) {
            entree_recue() = false;
            bool attendu = false;
            if (!(images_a_faire > 0 || (demandes.delai() && demandes.delai()->count() == 0))) {
                if (demandes.delai()) {
                    glfwWaitEventsTimeout(static_cast<double>(demandes.delai()->count()) / 1000.0);
                } else {
                    glfwWaitEvents();
                }
                attendu = true;
            }
            // Jamais plus de 60 images par seconde : les événements sont
            // traités pendant l'attente, l'image vient à l'échéance.
            const Horloge::time_point echeance = debut_precedent + intervalle_images;
            for (Horloge::time_point t = Horloge::now(); t < echeance && glfwWindowShouldClose(fenetre) != GLFW_TRUE;
                 t = Horloge::now()) {
                glfwWaitEventsTimeout(std::chrono::duration<double>(echeance - t).count());
                attendu = true;
            }
            if (!attendu) glfwPollEvents();
            debut_precedent = Horloge::now();
            if (glfwWindowShouldClose(fenetre) == GLFW_TRUE) break;
            if (entree_recue()) images_a_faire = images_apres_entree;
            if (images_a_faire > 0) --images_a_faire;

            // Fenêtre réduite : rien à dessiner, on attend la suite.
            int largeur = 0, hauteur = 0;
            glfwGetFramebufferSize(fenetre, &largeur, &hauteur);
            if (largeur <= 0 || hauteur <= 0) {
                demandes.effacer();
                tout_rendre = true;
                plan.tout_refaire();
                continue;
            }

            // Autre écran, autre échelle : les polices sont pixellisées à nouveau.
            if (std::exchange(echelle_changee(), false)) {
                const float nouvelle = echelle_fenetre(fenetre);
                if (nouvelle != echelle) {
                    auto rechargees = charger_polices(*io.Fonts, nouvelle);
                    if (!rechargees.ok()) return erreur(rechargees.erreur());
                    ImGui_ImplOpenGL3_DestroyFontsTexture();
                    ImGui_ImplOpenGL3_CreateFontsTexture();
                    contexte.remplacer_polices(rechargees.valeur());
                    echelle = nouvelle;
                    echelle_souris() = echelle;
                }
            }

            ImGui_ImplOpenGL3_NewFrame();
            suivre_souris(fenetre);
            ImGui_ImplGlfw_NewFrame();
            {
                // Le moteur donne la taille en coordonnées de la fenêtre ;
                // l'interface la voit en points.
                const AffichageLogique a =
                    affichage_logique(static_cast<int>(io.DisplaySize.x), static_cast<int>(io.DisplaySize.y),
                                      largeur, hauteur, echelle);
                io.DisplaySize = ImVec2(a.largeur, a.hauteur);
                io.DisplayFramebufferScale = ImVec2(a.echelle_x, a.echelle_y);
            }
            ImGui::NewFrame();
            if (application) application->mettre_a_jour(contexte);
            ImGui::Render();
            contexte.appliquer_curseur();
            demandes = contexte.prendre_demandes();

            // Une image identique à la dernière rendue n'est ni rendue ni
            // affichée ; sinon seule la zone qui a changé est redessinée.
            ImDrawData* donnees = ImGui::GetDrawData();
            // À une échelle qui n'est pas entière, les lettres sont ramenées
            // sur les pixels (sinon floues à un demi-pixel).
            if (echelle != std::round(echelle)) aligner_texte_sur_pixels(*donnees, io.Fonts->TexID, io.Fonts->TexUvWhitePixel);
            if (contexte.prendre_nouvelle_texture() || a_repeindre()) {
                tout_rendre = true;
                plan.tout_refaire();
            }
            a_repeindre() = false;
            ZonePixels zone = image_rendue.comparer_et_garder(*donnees);
            const ZonePixels entier{0, 0, largeur, hauteur};
            bool dans_tampon = false;
            bool echanger = true;
            if (par_zones) {
                // Présentation par zones : après un changement de taille ou
                // une image perdue, des images entières par l'échange
                // ordinaire, jamais une zone calculée pour une autre taille.
                const DecisionImage d = plan.decider(largeur, hauteur, zone);
                zone = d.zone;
                echanger = d.presentation == Presentation::Echange;
            } else {
                bool neuf = false;
                dans_tampon = tampon && tampon->lier(largeur, hauteur, neuf);
                if (tout_rendre || neuf || !dans_tampon) {
                    if (!zone.vide() || tout_rendre || neuf) zone = entier;
                }
            }
            tout_rendre = false;
            if (zone.vide()) {
                if (dans_tampon) tampon->delier();
                continue;
            }
            const bool partiel = !(zone == entier);
            if (partiel) restreindre_a_zone(*donnees, zone);

            glViewport(0, 0, largeur, hauteur);
            const ImVec4 fond = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
            glClearColor(fond.x, fond.y, fond.z, 1.0f);
            glEnable(GL_SCISSOR_TEST);
            glScissor(zone.x0, hauteur - zone.y1, zone.x1 - zone.x0, zone.y1 - zone.y0);
            glClear(GL_COLOR_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
            ImGui_ImplOpenGL3_RenderDrawData(donnees);
            if (dans_tampon) {
                // Le tampon arrière garde une image déjà affichée : seules
                // les zones changées depuis sont à copier ; sinon tout.
                const unsigned age = age_tampon.age();
                ZonePixels a_copier = partiel ? zone : entier;
                if (partiel && age >= 1 && age - 1 <= zones_connues && age <= zones_affichees.size()) {
                    for (unsigned k = 0; k + 1 < age; ++k) a_copier = union_zones(a_copier, zones_affichees[k]);
                } else {
                    a_copier = entier;
                }
                tampon->copier_dans_fenetre(a_copier);
            }
            for (std::size_t k = zones_affichees.size() - 1; k > 0; --k) zones_affichees[k] = zones_affichees[k - 1];
            zones_affichees[0] = zone;
            zones_connues = partiel ? std::min(zones_connues + 1, zones_affichees.size()) : 1;
            ++images_presentees;
            if (fichier_compte != nullptr && Horloge::now() - compte_ecrit >= std::chrono::seconds(1)) {
                compte_ecrit = Horloge::now();
                if (std::FILE* f = std::fopen(fichier_compte, "w")) {
                    std::fprintf(f, "%llu\n", images_presentees);
                    std::fclose(f);
                }
            }
            if (echanger) {
                glfwSwapBuffers(fenetre);
            } else {
                copie_zone.presenter(zone, hauteur);
            }
        }
        tampon.reset();
        // L'application (et ses textures) part avant le contexte OpenGL.
        application.reset();
    }
    return Rien{};
}

}  // namespace sirvane
