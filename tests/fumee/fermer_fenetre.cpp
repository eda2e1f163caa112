// Outil de l'essai de fumée : demande la fermeture d'une fenêtre X11 comme
// le ferait la case de fermeture de la barre de titre (message
// WM_DELETE_WINDOW), sans détruire la fenêtre sous le programme.
//   fermer-fenetre <identifiant de fenêtre>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage : fermer-fenetre <identifiant>\n");
        return 2;
    }
    char* fin = nullptr;
    const unsigned long id = std::strtoul(argv[1], &fin, 0);
    if (fin == argv[1] || *fin != '\0' || id == 0) {
        std::fprintf(stderr, "identifiant de fenêtre invalide : %s\n", argv[1]);
        return 2;
    }
    Display* ecran = XOpenDisplay(nullptr);
    if (ecran == nullptr) {
        std::fprintf(stderr, "impossible d'ouvrir l'écran X\n");
        return 1;
    }
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<Window>(id);
    e.xclient.message_type = XInternAtom(ecran, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(ecran, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    const Status envoye = XSendEvent(ecran, static_cast<Window>(id), False, NoEventMask, &e);
    XSync(ecran, False);
    XCloseDisplay(ecran);
    return envoye != 0 ? 0 : 1;
}
