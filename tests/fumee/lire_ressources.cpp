// lire-ressources <programme.exe> : ce que Windows lit des ressources d'un
// programme, par ses propres fonctions (informations de version, manifeste,
// icône), une ligne « clé=valeur » chacune, en UTF-8. Sert à l'essai de
// l'installateur sous Wine.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// The first call has no buffer and only returns the size needed, the second fills the string. With
// a length of -1 the text is read up to its terminator, which is counted in the result, hence the
// zeros removed at the end. A failed conversion gives an empty string.
std::string utf8(const wchar_t* texte, int longueur = -1) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, texte, longueur, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, texte, longueur, s.data(), n, nullptr, nullptr);
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

void afficher(const std::string& cle, const std::string& valeur) {
    std::printf("%s=%s\n", cle.c_str(), valeur.c_str());
}

// The pointers returned by VerQueryValueW point inside bloc, so the buffer must live until the
// last value is printed.
void lire_version(const wchar_t* chemin) {
    DWORD inutile = 0;
    const DWORD taille = GetFileVersionInfoSizeW(chemin, &inutile);
    std::vector<char> bloc(taille);
    if (taille == 0 || !GetFileVersionInfoW(chemin, 0, taille, bloc.data())) {
        afficher("version", "absente");
        return;
    }
    VS_FIXEDFILEINFO* fixe = nullptr;
    UINT longueur = 0;
    if (VerQueryValueW(bloc.data(), L"\\", reinterpret_cast<void**>(&fixe), &longueur) && fixe != nullptr) {
        char texte[64];
        // Each 32-bit half carries two numbers, high word first: 0x00010002 and 0x00030004 give
        // 1.2.3.4.
        std::snprintf(texte, sizeof texte, "%u.%u.%u.%u", unsigned{HIWORD(fixe->dwFileVersionMS)},
                      unsigned{LOWORD(fixe->dwFileVersionMS)}, unsigned{HIWORD(fixe->dwFileVersionLS)},
                      unsigned{LOWORD(fixe->dwFileVersionLS)});
        afficher("version.fixe", texte);
    }
    struct Langue {
        WORD langue;
        WORD page;
    }* langues = nullptr;
    // The block is an array of language and code page pairs. Only the first is used, so the length
    // in bytes must cover at least one.
    if (!VerQueryValueW(bloc.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&langues), &longueur) ||
        longueur < sizeof(Langue)) {
        afficher("version.langue", "absente");
        return;
    }
    char langue[16];
    // Four hexadecimal digits each, zeros kept, because this pair also names the string table
    // searched below: 0x0409 and 0x04b0 give 040904b0.
    std::snprintf(langue, sizeof langue, "%04x%04x", langues->langue, langues->page);
    afficher("version.langue", langue);
    for (const wchar_t* cle : {L"CompanyName", L"FileDescription", L"FileVersion", L"LegalCopyright", L"ProductName",
                               L"ProductVersion"}) {
        wchar_t chemin_valeur[128];
        std::swprintf(chemin_valeur, 128, L"\\StringFileInfo\\%04x%04x\\%ls", langues->langue, langues->page, cle);
        wchar_t* valeur = nullptr;
        // A string missing from the table prints no line at all, unlike a missing block.
        if (VerQueryValueW(bloc.data(), chemin_valeur, reinterpret_cast<void**>(&valeur), &longueur) &&
            valeur != nullptr) {
            afficher("version." + utf8(cle), utf8(valeur));
        }
    }
}

// La valeur d'un élément du manifeste (<nom …>valeur</nom>), vide s'il n'y est pas.
std::string element(const std::string& xml, const std::string& nom) {
    const auto debut = xml.find("<" + nom);
    if (debut == std::string::npos) return {};
    const auto valeur = xml.find('>', debut);
    // If no '>' was found, this search starts at npos and fails too, so testing both afterwards is
    // enough. In <dpiAwareness>System</dpiAwareness>, valeur is 13 and fin is 20, which leaves the
    // 6 characters from 14.
    const auto fin = xml.find('<', valeur);
    if (valeur == std::string::npos || fin == std::string::npos) return {};
    return xml.substr(valeur + 1, fin - valeur - 1);
}

void lire_manifeste(HMODULE module) {
    HRSRC r = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    HGLOBAL g = r != nullptr ? LoadResource(module, r) : nullptr;
    const char* octets = g != nullptr ? static_cast<const char*>(LockResource(g)) : nullptr;
    if (octets == nullptr) {
        afficher("manifeste", "absent");
        return;
    }
    // Resource data has no guaranteed terminator, so its length comes from SizeofResource.
    const std::string xml(octets, SizeofResource(module, r));
    afficher("manifeste.dpiAwareness", element(xml, "dpiAwareness"));
    afficher("manifeste.activeCodePage", element(xml, "activeCodePage"));
}

// L'icône de 64 points telle que Windows la dessine : alpha le plus faible et
// le plus fort, couleur moyenne.
void lire_icone(HMODULE module) {
    HICON icone = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, 64, 64, 0));
    ICONINFO info{};
    // GetIconInfo creates two bitmaps that belong to the caller. A black and white icon has no
    // colour bitmap and counts as absent.
    if (icone == nullptr || !GetIconInfo(icone, &info) || info.hbmColor == nullptr) {
        afficher("icone", "absente");
        return;
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 64;
    // A negative height asks for rows from top to bottom.
    bi.bmiHeader.biHeight = -64;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<unsigned char> points(64 * 64 * 4);
    HDC dc = GetDC(nullptr);
    const int lignes = GetDIBits(dc, info.hbmColor, 0, 64, points.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (lignes != 64) {
        afficher("icone", "illisible");
        return;
    }
    // Both start at the opposite extreme, so the first pixel sets them.
    unsigned alpha_min = 255, alpha_max = 0;
    double somme[3] = {0, 0, 0};
    for (std::size_t i = 0; i < points.size(); i += 4) {
        alpha_min = std::min<unsigned>(alpha_min, points[i + 3]);
        alpha_max = std::max<unsigned>(alpha_max, points[i + 3]);
        // Index 0 reads the byte at i + 2, so the sums are in red, green, blue order. Transparent
        // pixels count as much as the others.
        for (int c = 0; c < 3; ++c) somme[c] += points[i + 2 - c];  // BVRA
    }
    char texte[32];
    std::snprintf(texte, sizeof texte, "%u", alpha_min);
    afficher("icone.alpha_min", texte);
    std::snprintf(texte, sizeof texte, "%u", alpha_max);
    afficher("icone.alpha_max", texte);
    const double n = 64.0 * 64.0;
    // Adding 0.5 before truncation rounds to nearest: a sum of 522240 over 4096 pixels is 127.5,
    // printed as 128.
    std::snprintf(texte, sizeof texte, "%d,%d,%d", static_cast<int>(somme[0] / n + 0.5),
                  static_cast<int>(somme[1] / n + 0.5), static_cast<int>(somme[2] / n + 0.5));
    afficher("icone.moyenne", texte);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icone);
}

}  // namespace

int main() {
    int argc = 0;
    // The wide command line keeps paths that the ANSI code page cannot represent. The count
    // includes the program name.
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr || argc != 2) {
        std::fprintf(stderr, "usage : lire-ressources <programme.exe>\n");
        return 2;
    }
    // Works from the path, so the version lines come out even if the load below fails.
    lire_version(argv[1]);
    // Mapped as data: none of the program's code runs.
    HMODULE module = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        std::fprintf(stderr, "programme illisible : %s\n", utf8(argv[1]).c_str());
        return 1;
    }
    lire_manifeste(module);
    lire_icone(module);
    FreeLibrary(module);
    return 0;
}
