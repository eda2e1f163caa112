// Textes d'erreur du système, en UTF-8 : le seul chemin par lequel un texte
// d'erreur du système ou de la bibliothèque arrive à l'écran ou dans un
// fichier (liaison réseau, fichiers, import des symboles, dialogues).
//
// Sous Windows, le texte est demandé au système en UTF-16 (FormatMessageW),
// en français quand le système le sait, puis converti en UTF-8 : jamais le
// texte dans la page de code ANSI que rendent std::error_code::message() et
// strerror, qui s'afficherait avec des caractères cassés. Sous Linux, c'est
// le texte de la locale française quand le système en a une.
#pragma once

#include <string>
#include <system_error>

namespace sirvane {

// Texte d'erreur du système pour un code d'erreur (errno sous Linux,
// GetLastError ou WSAGetLastError sous Windows) : en français quand le
// système le sait, sinon tel qu'il vient.
std::string texte_erreur_systeme(int code);

// Texte d'erreur d'un std::error_code (std::filesystem, bibliothèque C, et
// Asio, dont les erreurs de prises ont leur propre catégorie du système) :
// celui du système, comme texte_erreur_systeme. Sous Windows, la
// bibliothèque rend certains échecs en codes errno : ils passent par
// l'erreur Windows qui leur correspond. Les codes d'autres catégories
// gardent le texte de leur catégorie, rendu en UTF-8 valide.
std::string texte_erreur(const std::error_code& code);

}  // namespace sirvane
