// Ouverture d'une adresse par ShellExecuteW, sans interpréteur de commandes.
#ifdef _WIN32

#include "plateforme/windows/windows_allege.hpp"
#include <objbase.h>
#include <shellapi.h>

#include "plateforme/chemins.hpp"
#include "plateforme/navigateur.hpp"
#include "plateforme/windows/texte_windows.hpp"

#ifdef _MSC_VER
#pragma comment(lib, "shell32.lib")
#pragma comment(lib, "ole32.lib")
#endif

namespace sirvane {

NavigateurSysteme::NavigateurSysteme() = default;

NavigateurSysteme::NavigateurSysteme(std::shared_ptr<LanceurProgramme> lanceur) : lanceur_(std::move(lanceur)) {}

void NavigateurSysteme::ouvrir(std::string_view adresse) {
    // ShellExecuteW veut COM sur le fil appelant ; un fil déjà réglé
    // autrement convient aussi (le résultat est sans importance).
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring large = windows::large_depuis_utf8(adresse);
    // Le verbe « open » sur une adresse la confie au navigateur par défaut ;
    // l'adresse n'est jamais lue par un interpréteur de commandes.
    // Un échec est ignoré sans message.
    (void)ShellExecuteW(nullptr, L"open", large.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
}

}  // namespace sirvane

#endif  // _WIN32
