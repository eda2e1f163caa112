// Textes d'erreur du système sous Windows : FormatMessageW, en français
// d'abord, converti de l'UTF-16 en UTF-8.
// Asio d'abord : il veut Winsock 2 avant windows.h.
#include <asio/error.hpp>

#include "plateforme/windows/windows_allege.hpp"

#include <cerrno>
#include <string>

#include "plateforme/texte_erreur.hpp"
#include "plateforme/windows/texte_windows.hpp"

namespace sirvane {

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

namespace {

// L'erreur Windows qui dit la même chose qu'un code errno de la bibliothèque.
DWORD erreur_windows_depuis_errno(int code) {
    switch (code) {
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case EACCES: return ERROR_ACCESS_DENIED;
        case EPERM: return ERROR_ACCESS_DENIED;
        case EISDIR: return ERROR_ACCESS_DENIED;  // ce que Windows répond pour un dossier
        case EEXIST: return ERROR_FILE_EXISTS;
        case ENOTDIR: return ERROR_DIRECTORY;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case ENOSPC: return ERROR_DISK_FULL;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case EROFS: return ERROR_WRITE_PROTECT;
        case EBUSY: return ERROR_BUSY;
        case EXDEV: return ERROR_NOT_SAME_DEVICE;
        case EMFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case EIO: return ERROR_GEN_FAILURE;
        case ENOTSUP: return ERROR_NOT_SUPPORTED;
        default: return ERROR_SUCCESS;
    }
}

// Un texte de la page de code ANSI (ce que rendent message() et strerror)
// en UTF-8.
std::string utf8_depuis_ansi(const std::string& texte) {
    if (texte.empty()) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring large(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, texte.data(), static_cast<int>(texte.size()), large.data(), n);
    return windows::utf8_depuis_large(large);
}

}  // namespace

std::string texte_erreur(const std::error_code& code) {
    // Asio a sa propre catégorie du système, pour les erreurs des prises
    // (WSAECONNREFUSED...) et de la résolution de noms : son message() est
    // celui de FormatMessageA, dans la page de code ANSI. Elle passe par
    // FormatMessageW comme celle de la bibliothèque.
    if (code.category() == std::system_category() || code.category() == asio::system_category()) {
        return texte_erreur_systeme(code.value());
    }
    if (code.category() == std::generic_category()) {
        const DWORD equivalent = erreur_windows_depuis_errno(code.value());
        if (equivalent != ERROR_SUCCESS) {
            return texte_erreur_systeme(static_cast<int>(equivalent));
        }
    }
    return utf8_depuis_ansi(code.message());
}

}  // namespace sirvane
