// Outil des essais sous Xvfb : remplace les ressources de l'écran X (la
// propriété RESOURCE_MANAGER de la fenêtre racine, celle qu'écrirait xrdb),
// par exemple « Xft.dpi: 144 » pour un écran à 150 %.
//   ressources-x <texte des ressources>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage : ressources-x <texte des ressources>\n");
        return 2;
    }
    Display* ecran = XOpenDisplay(nullptr);
    if (ecran == nullptr) {
        std::fprintf(stderr, "impossible d'ouvrir l'écran X\n");
        return 1;
    }
    const Atom propriete = XInternAtom(ecran, "RESOURCE_MANAGER", False);
    XChangeProperty(ecran, DefaultRootWindow(ecran), propriete, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(argv[1]), static_cast<int>(std::strlen(argv[1])));
    XSync(ecran, False);
    XCloseDisplay(ecran);
    return 0;
}
