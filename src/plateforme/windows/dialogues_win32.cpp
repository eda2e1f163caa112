// Dialogues natifs sous Windows : boîtes communes (GetOpenFileNameW,
// GetSaveFileNameW) et MessageBoxW.
#ifdef _WIN32

#include "plateforme/windows/windows_allege.hpp"
#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "plateforme/dialogues.hpp"
#include "plateforme/windows/texte_windows.hpp"

#ifdef _MSC_VER
#pragma comment(lib, "comdlg32.lib")
#pragma comment(lib, "user32.lib")
#endif

namespace sirvane {

namespace {

// Place pour le chemin choisi : les chemins longs de Windows.
constexpr std::size_t taille_tampon = 32768;

// La liste des filtres au format des boîtes communes : des paires
// « nom\0motifs\0 », le tout fini par un second \0.
std::wstring filtres_win32(const std::vector<FiltreFichier>& filtres) {
    // A filter named "Projets" with the extensions "smbp" and "xml" gives
    // Projets\0*.smbp;*.xml\0\0. Extensions are expected without their dot, which is added here.
    std::wstring liste;
    for (const auto& f : filtres) {
        std::wstring motifs;
        for (const auto& extension : f.extensions) {
            if (!motifs.empty()) {
                motifs += L';';
            }
            motifs += L"*." + windows::large_depuis_utf8(extension);
        }
        // A filter without extensions would leave an empty pattern, and an empty string marks the
        // end of the list for the box. It shows every file instead.
        if (motifs.empty()) {
            motifs = L"*.*";
        }
        std::wstring nom = windows::large_depuis_utf8(f.nom);
        // Un \0 dans le nom couperait la liste.
        for (auto& c : nom) {
            if (c == L'\0') c = L' ';
        }
        liste += nom;
        // push_back is needed here: appending the literal L"\0" would add nothing, since its
        // length stops at the first zero.
        liste.push_back(L'\0');
        liste += motifs;
        liste.push_back(L'\0');
    }
    liste.push_back(L'\0');
    return liste;
}

// Both file boxes go through here. A cancelled box and a box that failed both give nullopt; only
// the failure leaves a trace on stderr.
std::optional<std::filesystem::path> choisir(bool enregistrer, const std::vector<FiltreFichier>& filtres,
                                             const std::string& nom_propose,
                                             const std::optional<std::string>& titre) {
    // The buffer serves both ways: the box reads the proposed name from it, then writes the chosen
    // path over it.
    std::vector<wchar_t> tampon(taille_tampon, L'\0');
    const std::wstring nom = windows::large_depuis_utf8(nom_propose);
    // The strict comparison keeps at least one final zero, so at most 32767 UTF-16 units fit. A
    // longer name is not proposed, and the box opens with an empty field.
    if (nom.size() < taille_tampon) {
        std::copy(nom.begin(), nom.end(), tampon.begin());
    }
    // ofn holds bare pointers into liste, t and tampon, so all three must stay alive until the box
    // is closed.
    const std::wstring liste = filtres_win32(filtres);
    const std::wstring t = titre ? windows::large_depuis_utf8(*titre) : std::wstring();

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetActiveWindow();
    ofn.lpstrFilter = filtres.empty() ? nullptr : liste.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = tampon.data();
    // Counted in wchar_t, not in bytes.
    ofn.nMaxFile = static_cast<DWORD>(tampon.size());
    ofn.lpstrTitle = titre ? t.c_str() : nullptr;
    ofn.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    BOOL ok = FALSE;
    if (enregistrer) {
        // Remplacer un fichier existant se confirme.
        ofn.Flags |= OFN_OVERWRITEPROMPT;
        ok = GetSaveFileNameW(&ofn);
    } else {
        ofn.Flags |= OFN_FILEMUSTEXIST;
        ok = GetOpenFileNameW(&ofn);
    }
    if (!ok) {
        // 0 : l'utilisateur a annulé ; autre chose : la boîte n'a pas pu s'ouvrir.
        const DWORD code = CommDlgExtendedError();
        if (code != 0) {
            fmt::print(stderr, "Dialogue de fichier impossible (code {:#x})\n", static_cast<unsigned>(code));
        }
        return std::nullopt;
    }
    // Building the string from the pointer stops at the first zero; taking the whole vector would
    // put its unused zeros into the path.
    return std::filesystem::path(std::wstring(tampon.data()));
}

class DialoguesWin32 final : public Dialogues {
public:
    std::optional<std::filesystem::path> ouvrir_fichier(const std::vector<FiltreFichier>& filtres,
                                                        const std::optional<std::string>& titre) override {
        return choisir(false, filtres, std::string(), titre);
    }

    std::optional<std::filesystem::path> enregistrer_fichier(const std::vector<FiltreFichier>& filtres,
                                                             const std::string& nom_propose,
                                                             const std::optional<std::string>& titre) override {
        return choisir(true, filtres, nom_propose, titre);
    }

    void boite_message(NiveauMessage niveau, const std::string& titre, const std::string& texte) override {
        // This starting value also serves for a level outside the three cases below.
        UINT icone = MB_ICONINFORMATION;
        switch (niveau) {
            case NiveauMessage::Erreur: icone = MB_ICONERROR; break;
            case NiveauMessage::Avertissement: icone = MB_ICONWARNING; break;
            case NiveauMessage::Information: icone = MB_ICONINFORMATION; break;
        }
        const std::wstring t = windows::large_depuis_utf8(titre);
        const std::wstring m = windows::large_depuis_utf8(texte);
        // 0 means the box could not be shown; title and text then go to stderr so that the message
        // is not lost.
        if (MessageBoxW(GetActiveWindow(), m.c_str(), t.c_str(), MB_OK | icone) == 0) {
            fmt::print(stderr, "Boîte de message impossible : {} : {}\n", titre, texte);
        }
    }
};

}  // namespace

std::unique_ptr<Dialogues> creer_dialogues_systeme() { return std::make_unique<DialoguesWin32>(); }

}  // namespace sirvane

#endif  // _WIN32
