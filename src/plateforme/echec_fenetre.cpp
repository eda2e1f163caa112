/*
 * Maps two GLFW error codes to one French message and every other code to nullopt, so the caller
 * can tell a missing OpenGL from other failures.
 */
#include "plateforme/echec_fenetre.hpp"

namespace sirvane {

std::optional<std::string> texte_opengl_absent(int code_glfw, const std::string& description) {
    if (code_glfw != code_glfw_api_absente && code_glfw != code_glfw_version_absente) return std::nullopt;
    std::string texte =
        "OpenGL 3.0 introuvable : le pilote graphique de cet ordinateur ne fournit pas OpenGL 3.0, "
        "dont le programme a besoin pour dessiner sa fenêtre.\n\n"
        "Installez le pilote de la carte graphique donné par son fabricant (ou par Windows Update). "
        "Depuis une session de bureau à distance, lancez le programme sur le poste lui-même.";
    // An empty description adds nothing, which avoids a bare "Détail :" label at the end.
    if (!description.empty()) texte += "\n\nDétail : " + description;
    return texte;
}

}  // namespace sirvane
