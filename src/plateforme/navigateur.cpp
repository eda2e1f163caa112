// L'adresse de la page « Prise en main ».
#include "plateforme/navigateur.hpp"

// Réglage de la construction ; par défaut une adresse https réservée, à
// remplacer par celle de la page du cours.
#ifndef SIRVANE_ADRESSE_DEMARRAGE
#define SIRVANE_ADRESSE_DEMARRAGE "https://sirvane.example/prise-en-main"
#endif

namespace sirvane {

const char* adresse_prise_en_main() { return SIRVANE_ADRESSE_DEMARRAGE; }

}  // namespace sirvane
