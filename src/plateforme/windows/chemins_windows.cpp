// Chemins, environnement et écriture de fichiers sous Windows.
#ifdef _WIN32

#include "plateforme/windows/windows_allege.hpp"
#include <aclapi.h>

#include <string>
#include <vector>

#include "plateforme/chemins.hpp"
#include "plateforme/windows/texte_windows.hpp"

namespace sirvane {

std::optional<ChaineNative> EnvironnementSysteme::lire(std::string_view nom) const {
    const std::wstring n = windows::large_depuis_utf8(nom);
    // The call below returns 0 both for a missing variable and for an empty one; only the last
    // error tells them apart, so a stale code must be cleared first.
    SetLastError(ERROR_SUCCESS);
    // With no buffer, the result counts the terminating null: "abc" gives 4.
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
        // On success the count leaves out the terminator (3 for "abc", below the 4 reserved). If
        // the value has grown, the call returns the size now needed, terminator included, which is
        // at least `taille` and sizes the next attempt.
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
    // Four attempts were all too short: the caller gets the same answer as for a missing variable.
    return std::nullopt;
}

// Checks that UTF-16 surrogates come in pairs, high then low: D83D DE00 passes, while D83D alone,
// or DE00 first, fails. An empty text is valid.
bool unicode_valide(const ChaineNative& texte) {
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const wchar_t c = texte[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= texte.size() || texte[i + 1] < 0xDC00 || texte[i + 1] > 0xDFFF) {
                return false;
            }
            // Skips the low half just checked; otherwise the next turn would reject it as
            // isolated.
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

// Leaves an empty, closed file that grants access to the current user alone. The access list is
// given at creation, so a new file never exists with the folder's inherited rights. An existing
// file is truncated.
Resultat<Rien> creer_fichier_prive(const std::filesystem::path& chemin) {
    // Le SID de l'utilisateur courant, lu dans le jeton du processus.
    HANDLE jeton = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &jeton)) {
        return erreur(texte_erreur_systeme(static_cast<int>(GetLastError())));
    }
    DWORD taille = 0;
    // This call is expected to fail and only fills in `taille`. If it stays 0, the one-byte buffer
    // keeps the pointer usable and the second call reports the error.
    GetTokenInformation(jeton, TokenUser, nullptr, 0, &taille);
    std::vector<unsigned char> tampon(taille > 0 ? taille : 1);
    if (!GetTokenInformation(jeton, TokenUser, tampon.data(), taille, &taille)) {
        // Read before CloseHandle, which could overwrite the last error.
        const DWORD code = GetLastError();
        CloseHandle(jeton);
        return erreur(texte_erreur_systeme(static_cast<int>(code)));
    }
    CloseHandle(jeton);
    // Points inside `tampon`, which must therefore outlive every use of the SID.
    PSID utilisateur = reinterpret_cast<TOKEN_USER*>(tampon.data())->User.Sid;

    // Une liste d'accès d'une seule entrée (tout pour l'utilisateur), protégée :
    // rien n'est hérité du dossier.
    const DWORD taille_liste = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(utilisateur);
    // ACCESS_ALLOWED_ACE already contains the first four bytes of the SID, so the total is
    // slightly generous: a 28-byte SID gives 8 + 12 + 28 = 48 where 44 would do.
    std::vector<unsigned char> liste_octets(taille_liste);
    PACL liste = reinterpret_cast<PACL>(liste_octets.data());
    if (!InitializeAcl(liste, taille_liste, ACL_REVISION) ||
        !AddAccessAllowedAce(liste, ACL_REVISION, FILE_ALL_ACCESS, utilisateur)) {
        return erreur(texte_erreur_systeme(static_cast<int>(GetLastError())));
    }
    SECURITY_DESCRIPTOR descripteur;
    // The descriptor keeps only a pointer to the list, so `liste_octets` must stay alive until the
    // file is created.
    if (!InitializeSecurityDescriptor(&descripteur, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descripteur, TRUE, liste, FALSE) ||
        !SetSecurityDescriptorControl(&descripteur, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        return erreur(texte_erreur_systeme(static_cast<int>(GetLastError())));
    }
    SECURITY_ATTRIBUTES attributs{sizeof(SECURITY_ATTRIBUTES), &descripteur, FALSE};
    // WRITE_DAC is required by SetSecurityInfo below. Sharing mode 0 refuses any other opening
    // while this handle is held.
    HANDLE fichier = CreateFileW(chemin.c_str(), GENERIC_WRITE | WRITE_DAC, 0, &attributs, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (fichier == INVALID_HANDLE_VALUE) {
        return erreur(texte_erreur_systeme(static_cast<int>(GetLastError())));
    }
    // Un fichier déjà là garde sa liste d'accès à l'ouverture : on la remplace.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Returns its error code directly rather than through GetLastError.
        const DWORD code = SetSecurityInfo(fichier, SE_FILE_OBJECT,
                                           DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                           nullptr, nullptr, liste, nullptr);
        if (code != ERROR_SUCCESS) {
            CloseHandle(fichier);
            return erreur(texte_erreur_systeme(static_cast<int>(code)));
        }
    }
    if (!CloseHandle(fichier)) {
        return erreur(texte_erreur_systeme(static_cast<int>(GetLastError())));
    }
    return Rien{};
}

// Truncates the file before writing, so a failure midway leaves partial content. Empty content
// gives an empty file.
Resultat<Rien> ecrire_fichier_entier(const std::filesystem::path& chemin, std::string_view contenu) {
    HANDLE fichier = CreateFileW(chemin.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (fichier == INVALID_HANDLE_VALUE) {
        return erreur(texte_erreur_systeme(static_cast<int>(GetLastError())));
    }
    const char* p = contenu.data();
    std::size_t reste = contenu.size();
    while (reste > 0) {
        // WriteFile takes a 32-bit length, so the content goes out in pieces of at most 1 GiB: 2.5
        // GiB is asked for as 1, 1, then 0.5.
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
        // Advances by what was really written, which may be less than the piece requested.
        p += ecrit;
        reste -= ecrit;
    }
    // A failed close also counts as a failed write.
    if (!CloseHandle(fichier)) {
        return erreur(texte_erreur_systeme(static_cast<int>(GetLastError())));
    }
    return Rien{};
}

}  // namespace sirvane

#endif  // _WIN32
