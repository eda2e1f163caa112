// Chemins, environnement, textes d'erreur et écriture de fichiers sous Windows.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "plateforme/chemins.hpp"
#include "plateforme/windows/texte_windows.hpp"

namespace sirvane {

std::optional<ChaineNative> EnvironnementSysteme::lire(std::string_view nom) const {
    const std::wstring n = windows::large_depuis_utf8(nom);
    SetLastError(ERROR_SUCCESS);
    DWORD taille = GetEnvironmentVariableW(n.c_str(), nullptr, 0);
    if (taille == 0) {
        // Absente, ou présente et vide.
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            return std::nullopt;
        }
        return ChaineNative();
    }
    // La valeur peut changer entre deux appels : on recommence tant que la
    // place ne suffit pas, un nombre limité de fois.
    for (int essai = 0; essai < 4; ++essai) {
        std::wstring valeur(taille, L'\0');
        const DWORD lu = GetEnvironmentVariableW(n.c_str(), valeur.data(), taille);
        if (lu == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return ChaineNative();
        }
        if (lu < taille) {
            valeur.resize(lu);
            return valeur;
        }
        taille = lu;
    }
    return std::nullopt;
}

bool unicode_valide(const ChaineNative& texte) {
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const wchar_t c = texte[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= texte.size() || texte[i + 1] < 0xDC00 || texte[i + 1] > 0xDFFF) {
                return false;
            }
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

std::string texte_chemin(const std::filesystem::path& chemin) {
    // Les demi-paires isolées deviennent U+FFFD.
    return windows::utf8_depuis_large(chemin.native());
}

std::filesystem::path chemin_depuis_utf8(std::string_view texte) {
    return std::filesystem::path(windows::large_depuis_utf8(texte));
}

std::string texte_erreur_systeme(int code) {
    const DWORD erreur_systeme = static_cast<DWORD>(code);
    const DWORD drapeaux = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER;
    // D'abord en français, puis dans la langue du système.
    for (const DWORD langue : {static_cast<DWORD>(MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH)), DWORD{0}}) {
        wchar_t* tampon = nullptr;
        const DWORD n = FormatMessageW(drapeaux, nullptr, erreur_systeme, langue,
                                       reinterpret_cast<wchar_t*>(&tampon), 0, nullptr);
        if (n != 0 && tampon != nullptr) {
            std::wstring texte(tampon, n);
            LocalFree(tampon);
            while (!texte.empty() && (texte.back() == L'\r' || texte.back() == L'\n' || texte.back() == L' ')) {
                texte.pop_back();
            }
            return windows::utf8_depuis_large(texte);
        }
    }
    return "erreur système " + std::to_string(erreur_systeme);
}

Resultat<Rien> ecrire_fichier_entier(const std::filesystem::path& chemin, std::string_view contenu) {
    HANDLE fichier = CreateFileW(chemin.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (fichier == INVALID_HANDLE_VALUE) {
        return erreur(texte_erreur_systeme(static_cast<int>(GetLastError())));
    }
    const char* p = contenu.data();
    std::size_t reste = contenu.size();
    while (reste > 0) {
        const DWORD morceau = reste > 0x40000000 ? DWORD{0x40000000} : static_cast<DWORD>(reste);
        DWORD ecrit = 0;
        if (!WriteFile(fichier, p, morceau, &ecrit, nullptr)) {
            const DWORD code = GetLastError();
            CloseHandle(fichier);
            return erreur(texte_erreur_systeme(static_cast<int>(code)));
        }
        if (ecrit == 0) {
            // Rien n'avance : on s'arrête plutôt que de tourner sans fin.
            CloseHandle(fichier);
            return erreur(texte_erreur_systeme(ERROR_WRITE_FAULT));
        }
        p += ecrit;
        reste -= ecrit;
    }
    if (!CloseHandle(fichier)) {
        return erreur(texte_erreur_systeme(static_cast<int>(GetLastError())));
    }
    return Rien{};
}

}  // namespace sirvane

#endif  // _WIN32
