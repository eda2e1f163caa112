// Le verrou d'un projet sous Windows : création exclusive (CREATE_NEW), rien
// de gardé ouvert ensuite ; vie d'un processus par OpenProcess et son heure
// de création (GetProcessTimes), pour qu'un numéro réutilisé ne passe pas
// pour l'ancien.
#include "plateforme/windows/texte_windows.hpp"

#include <string>

#include "plateforme/chemins.hpp"
#include "plateforme/verrou_projet_systeme.hpp"

namespace sirvane::verrou_systeme {

namespace fs = std::filesystem;

namespace {

// L'heure de création d'un processus, en centaines de nanosecondes depuis
// 1601 ; rien quand elle ne se lit pas.
std::optional<std::uint64_t> heure_creation(HANDLE processus) {
    FILETIME creation{}, fin{}, noyau{}, utilisateur{};
    if (!GetProcessTimes(processus, &creation, &fin, &noyau, &utilisateur)) return std::nullopt;
    return (static_cast<std::uint64_t>(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
}

// Tout partage, pour lire un verrou que son détenteur tient ouvert.
constexpr DWORD partage_total = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

Identite identite_courante() {
    Identite moi;
    moi.processus = GetCurrentProcessId();
    const auto heure = heure_creation(GetCurrentProcess());
    moi.jeton = heure ? std::to_string(*heure) : std::string("?");
    wchar_t nom[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD taille = MAX_COMPUTERNAME_LENGTH + 1;
    if (GetComputerNameW(nom, &taille)) moi.poste = windows::utf8_depuis_large(std::wstring_view(nom, taille));
    return moi;
}

bool processus_vivant(std::uint64_t processus, const std::string& jeton) {
    if (processus == 0 || processus > 0xFFFFFFFFull) return false;
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processus));
    if (h == nullptr) {
        // Refusé : il existe, mais on ne peut rien en savoir de plus.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    bool vivant = false;
    DWORD code = 0;
    // Un processus fini dont quelqu'un garde une poignée s'ouvre encore.
    if (GetExitCodeProcess(h, &code) && code == STILL_ACTIVE) {
        const auto heure = heure_creation(h);
        vivant = !heure || std::to_string(*heure) == jeton;
    }
    CloseHandle(h);
    return vivant;
}

Creation creer_exclusif(const fs::path& fichier, std::string_view contenu,
                        std::unique_ptr<VerrouProjet::Poignee>& poignee, std::string& erreur) {
    // Ni écriture ni effacement partagés pendant qu'on l'écrit : un autre qui
    // le trouverait à moitié écrit ne peut pas l'effacer.
    HANDLE h = CreateFileW(fichier.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return Creation::Existe;
        // Un fichier dont l'effacement est en cours refuse l'accès : il existe
        // encore, la prise recommence.
        if (code == ERROR_ACCESS_DENIED && GetFileAttributesW(fichier.c_str()) != INVALID_FILE_ATTRIBUTES)
            return Creation::Existe;
        erreur = texte_erreur_systeme(static_cast<int>(code));
        return Creation::Erreur;
    }
    DWORD ecrits = 0;
    const bool ecrit = WriteFile(h, contenu.data(), static_cast<DWORD>(contenu.size()), &ecrits, nullptr) &&
                       ecrits == contenu.size() && FlushFileBuffers(h);
    const DWORD code = GetLastError();
    // Rien ne reste ouvert : le dossier du projet reste effaçable, et chacun
    // peut lire le verrou.
    CloseHandle(h);
    if (!ecrit) {
        erreur = texte_erreur_systeme(static_cast<int>(code));
        DeleteFileW(fichier.c_str());
        return Creation::Erreur;
    }
    poignee = std::make_unique<VerrouProjet::Poignee>();
    return Creation::Cree;
}

std::optional<Lecture> lire(const fs::path& fichier) {
    HANDLE h = CreateFileW(fichier.c_str(), GENERIC_READ, partage_total, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::nullopt;
    Lecture l;
    FILETIME ecriture{};
    if (GetFileTime(h, nullptr, nullptr, &ecriture)) {
        FILETIME maintenant{};
        GetSystemTimeAsFileTime(&maintenant);
        const auto en_nombre = [](FILETIME t) {
            return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
        };
        l.age_secondes = (static_cast<double>(en_nombre(maintenant)) - static_cast<double>(en_nombre(ecriture))) / 1e7;
    }
    char tampon[512];
    DWORD lus = 0;
    while (ReadFile(h, tampon, sizeof tampon, &lus, nullptr) && lus > 0) {
        l.contenu.append(tampon, lus);
        if (l.contenu.size() > 4096) break;  // pas un verrou de chez nous
    }
    CloseHandle(h);
    return l;
}

namespace {

// Efface `fichier` s'il contient exactement `attendu`, sur la poignée même
// qui l'a relu : entre la lecture et l'effacement, personne ne peut le
// remplacer par un autre. Tenu : quelqu'un l'écrit encore.
Retrait effacer_si_contenu(const fs::path& fichier, std::string_view attendu, std::string& erreur) {
    HANDLE h = CreateFileW(fichier.c_str(), GENERIC_READ | DELETE, partage_total, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return Retrait::Change;
        // En cours d'écriture (son créateur ne partage pas l'effacement), ou
        // effacement déjà en cours ; un dossier en lecture seule refuse aussi
        // l'accès, et ne change jamais : l'appelant borne son attente.
        if (code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED) return Retrait::Tenu;
        erreur = texte_erreur_systeme(static_cast<int>(code));
        return Retrait::Erreur;
    }
    std::string contenu;
    char tampon[512];
    DWORD lus = 0;
    while (ReadFile(h, tampon, sizeof tampon, &lus, nullptr) && lus > 0) {
        contenu.append(tampon, lus);
        if (contenu.size() > 4096) break;
    }
    Retrait r = Retrait::Change;
    if (contenu == attendu) {
        FILE_DISPOSITION_INFO effacer{TRUE};
        if (SetFileInformationByHandle(h, FileDispositionInfo, &effacer, sizeof effacer)) {
            r = Retrait::Retire;
        } else {
            erreur = texte_erreur_systeme(static_cast<int>(GetLastError()));
            r = Retrait::Erreur;
        }
    }
    CloseHandle(h);
    return r;
}

}  // namespace

Retrait retirer_si_libre(const fs::path& fichier, std::string_view contenu_lu, std::string& erreur) {
    return effacer_si_contenu(fichier, contenu_lu, erreur);
}

void liberer(const fs::path& fichier, VerrouProjet::Poignee& poignee) {
    // Seulement s'il est encore le nôtre (il a pu être effacé à la main, et
    // repris par une autre copie).
    std::string erreur;
    (void)effacer_si_contenu(fichier, poignee.contenu, erreur);
    poignee.contenu.clear();
}

}  // namespace sirvane::verrou_systeme
