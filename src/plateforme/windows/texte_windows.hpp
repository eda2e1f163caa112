// Conversions entre l'UTF-8 du programme et l'UTF-16 de Windows.
#pragma once
#ifdef _WIN32

#include "plateforme/windows/windows_allege.hpp"

#include <string>
#include <string_view>

namespace sirvane::windows {

// UTF-8 vers UTF-16 ; les suites invalides deviennent U+FFFD.
inline std::wstring large_depuis_utf8(std::string_view texte) {
    if (texte.empty()) {
        return {};
    }
    const int n = MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0);
    if (n <= 0) {
        return {};
    }
    std::wstring sortie(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), sortie.data(), n);
    return sortie;
}

// UTF-16 vers UTF-8 ; les demi-paires isolées deviennent U+FFFD.
inline std::string utf8_depuis_large(std::wstring_view texte) {
    if (texte.empty()) {
        return {};
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0,
                                      nullptr, nullptr);
    if (n <= 0) {
        return {};
    }
    std::string sortie(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), sortie.data(), n, nullptr,
                        nullptr);
    return sortie;
}

}  // namespace sirvane::windows

#endif  // _WIN32
