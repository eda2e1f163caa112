// Variables d'environnement du processus dans les tests, sous Linux et sous
// Windows (où la bibliothèque C et le système ont chacun leur copie : les
// deux sont mises à jour).
#pragma once

#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace sirvane::essais {

#ifdef _WIN32
inline std::wstring large(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring texte(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), texte.data(), n);
    return texte;
}
#endif

// Donne à la variable une valeur (texte UTF-8) ; vrai si c'est fait.
inline bool definir_variable(const std::string& nom, const std::string& valeur) {
#ifdef _WIN32
    return _wputenv_s(large(nom).c_str(), large(valeur).c_str()) == 0 &&
           SetEnvironmentVariableW(large(nom).c_str(), large(valeur).c_str());
#else
    return ::setenv(nom.c_str(), valeur.c_str(), 1) == 0;
#endif
}

inline bool retirer_variable(const std::string& nom) {
#ifdef _WIN32
    return _wputenv_s(large(nom).c_str(), L"") == 0 && SetEnvironmentVariableW(large(nom).c_str(), nullptr);
#else
    return ::unsetenv(nom.c_str()) == 0;
#endif
}

}  // namespace sirvane::essais
