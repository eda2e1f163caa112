// Fichiers du disque sous Windows : appels Win32 sur des noms UTF-16.
#include "plateforme/windows/windows_allege.hpp"

#include <cstdio>

#include "plateforme/fichiers.hpp"
#include "plateforme/texte_erreur.hpp"

namespace sirvane {

namespace fs = std::filesystem;

namespace {

std::string texte_derniere_erreur() { return texte_erreur_systeme(static_cast<int>(GetLastError())); }

}  // namespace

FichierLu lire_fichier_ouvert_ordinaire(const fs::path& chemin) {
    HANDLE h = CreateFileW(chemin.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FichierLu::ouverture_impossible(texte_derniere_erreur());
    // Le fichier ouvert, lui, doit être un fichier du disque.
    BY_HANDLE_FILE_INFORMATION infos{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &infos) ||
        (infos.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(h);
        return FichierLu::ouverture_impossible(texte_pas_un_fichier_ordinaire);
    }
    FichierLu lu;
    char tampon[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, tampon, sizeof tampon, &n, nullptr)) {
            FichierLu echec;
            echec.etat = FichierLu::Etat::LectureImpossible;
            echec.erreur = texte_derniere_erreur();
            CloseHandle(h);
            return echec;
        }
        if (n == 0) break;
        lu.contenu.append(tampon, n);
    }
    CloseHandle(h);
    return lu;
}

Resultat<FichierARemplacer> examiner_fichier_a_remplacer(const fs::path& chemin) {
    FichierARemplacer cible;
    const DWORD attributs = GetFileAttributesW(chemin.c_str());
    if (attributs == INVALID_FILE_ATTRIBUTES) return cible;  // absent : il sera créé
    // Un fichier existant en lecture seule ne doit pas être remplacé : le
    // texte du système (le chemin est montré à côté par l'appelant).
    if ((attributs & FILE_ATTRIBUTE_READONLY) != 0) return erreur(texte_erreur_systeme(ERROR_ACCESS_DENIED));
    cible.existe = true;
    return cible;
}

Resultat<Rien> ecrire_jusqu_au_disque(const fs::path& chemin, std::string_view contenu, const FichierARemplacer&) {
    HANDLE f = CreateFileW(chemin.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return erreur(texte_derniere_erreur());
    const char* p = contenu.data();
    std::size_t reste = contenu.size();
    while (reste > 0) {
        DWORD ecrit = 0;
        const DWORD morceau = reste > 0x40000000u ? 0x40000000u : static_cast<DWORD>(reste);
        if (!WriteFile(f, p, morceau, &ecrit, nullptr)) {
            const std::string texte = texte_derniere_erreur();
            CloseHandle(f);
            return erreur(texte);
        }
        p += ecrit;
        reste -= ecrit;
    }
    if (!FlushFileBuffers(f)) {
        const std::string texte = texte_derniere_erreur();
        CloseHandle(f);
        return erreur(texte);
    }
    CloseHandle(f);
    return Rien{};
}

Resultat<Rien> mettre_a_la_place(const fs::path& temporaire, const fs::path& chemin, const FichierARemplacer&) {
    if (!MoveFileExW(temporaire.c_str(), chemin.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return erreur(texte_derniere_erreur());
    return Rien{};
}

void retirer_sauf_dossier(const fs::path& chemin) {
    // DeleteFileW n'efface qu'un fichier : un dossier de ce nom (fs::remove
    // l'effacerait s'il est vide) reste en place.
    DeleteFileW(chemin.c_str());
}

std::FILE* ouvrir_en_lecture(const fs::path& chemin) { return _wfopen(chemin.c_str(), L"rb"); }

}  // namespace sirvane
