// La langue des textes d'erreur du système dans les tests : un texte français
// n'est attendu que d'un système qui parle français (une locale française
// sous Linux, une interface en français sous Windows ou sous Wine).
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <locale.h>
#endif

namespace sirvane::essais {

inline bool systeme_en_francais() {
#ifdef _WIN32
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_FRENCH;
#else
    for (const char* nom : {"fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (locale_t l = newlocale(LC_ALL_MASK, nom, static_cast<locale_t>(nullptr))) {
            freelocale(l);
            return true;
        }
    }
    return false;
#endif
}

}  // namespace sirvane::essais
