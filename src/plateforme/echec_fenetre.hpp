// Ce que l'utilisateur lit quand la fenêtre ne peut pas s'ouvrir faute
// d'OpenGL 3.0 (pilote graphique ancien, session de bureau à distance) : un
// programme Windows n'a pas de console, la ligne de la sortie d'erreur ne se
// voit pas ; une boîte de message le dit en français.
#pragma once

#include <optional>
#include <string>

namespace sirvane {

// Les codes d'erreur de GLFW qui disent qu'OpenGL manque (les valeurs de
// GLFW_API_UNAVAILABLE et GLFW_VERSION_UNAVAILABLE, vérifiées à la
// compilation de la fenêtre).
inline constexpr int code_glfw_api_absente = 0x00010006;
inline constexpr int code_glfw_version_absente = 0x00010007;

// Le texte de la boîte de message pour l'échec d'ouverture de la fenêtre de
// code `code_glfw` et de description `description` (celle de GLFW) ; absent
// quand l'échec n'est pas un OpenGL 3.0 manquant.
std::optional<std::string> texte_opengl_absent(int code_glfw, const std::string& description);

}  // namespace sirvane
