// Le mot de passe enseignant sur de vrais fichiers d'un dossier temporaire :
// chemin (APPDATA, puis HOME/.config), empreinte, longueur minimale,
// vérification, fichier abîmé et remplacement sûr.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#include <aclapi.h>
#else
#include <unistd.h>
#endif

#include <atomic>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "plateforme/dossier_temporaire.hpp"
#include "application/enseignant/mot_de_passe.hpp"
#include "plateforme/chemins.hpp"

namespace sirvane {
namespace {

namespace fs = std::filesystem;

using essais::DossierTemporaire;

// Reads the raw bytes, so a line ending or a stray byte shows up in the comparisons. A file that
// cannot be opened gives an empty string, which then fails against the expected digest instead of
// throwing.
std::string lire(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Creates the parent directories first, since an ofstream only creates the file itself. Truncating
// makes each call replace the previous content, which the table-driven cases rely on when they
// rewrite the same path.
void ecrire(const fs::path& p, const std::string& contenu) {
    fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << contenu;
}

// Empreinte de « abcd » avec le préfixe de la construction, calculée à part.
constexpr const char* empreinte_abcd = "4bb67ad29ea1664d6be4b00cb6cad9e0ad4e97af5fd49d34da2e73d6a2c657ca";

// Points APPDATA at a subfolder of the temporary directory through a scripted environment, so the
// real user profile is not involved. The member order matters: fichier is computed from dossier,
// which must be built first. The "appdata" folder is not created here, so the first successful
// choice has to create the whole path.
struct BancMotDePasse : ::testing::Test {
    DossierTemporaire dossier;
    EnvironnementScripte env;
    fs::path fichier = dossier.chemin() / "appdata" / "Sirvane Modbus M221" / "enseignant.sha256";
    BancMotDePasse() { env.definir("APPDATA", (dossier.chemin() / "appdata").native()); }
};

TEST(EmpreinteMotDePasse, Sha256DuPrefixeEtDuMotEnHexadecimalMinuscule) {
    // The expected digests written out in these tests include this prefix, so changing it
    // invalidates them all, as it would any digest already stored.
    EXPECT_EQ(prefixe_empreinte.size(), 21u);
    EXPECT_EQ(empreinte_mot_de_passe("abcd"), empreinte_abcd);
    // Le mot est pris tel quel, blancs et accents compris (octets UTF-8).
    EXPECT_EQ(empreinte_mot_de_passe(" abcd "), "a9ac979185939834245efa76631bedd665d08269b304ad52ae78305c4c6ff7f5");
    // Five bytes for three characters: the expected digest holds only if this source is compiled
    // with UTF-8 strings.
    EXPECT_EQ(empreinte_mot_de_passe("été"), "5bf5c12223e8a1c1623f3a55f298312c1ca44afcf01180119a28460cc9553707");
}

#ifdef _WIN32
// La liste d'accès du fichier ne donne rien qu'à l'utilisateur courant (et au
// compte du système lui-même, que Wine montre toujours) : ni « Tout le
// monde », ni les utilisateurs du poste.
void verifier_reserve_a_l_utilisateur(const fs::path& fichier) {
    // The list points inside the descriptor returned by the same call, so only the descriptor is
    // freed at the end.
    PACL liste = nullptr;
    PSECURITY_DESCRIPTOR descripteur = nullptr;
    // This function returns its error code directly rather than through GetLastError. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(GetNamedSecurityInfoW(fichier.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &liste, nullptr, &descripteur),
              static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_NE(liste, nullptr) << "aucune liste d'accès : tout le monde peut lire";

    HANDLE jeton = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &jeton));
    DWORD taille = 0;
    // The first call has no buffer and is expected to fail: it only stores the required size in
    // taille, so its result is not checked. The second call fills the buffer and is checked.
    GetTokenInformation(jeton, TokenUser, nullptr, 0, &taille);
    std::string tampon(taille, '\0');
    ASSERT_TRUE(GetTokenInformation(jeton, TokenUser, tampon.data(), taille, &taille));
    CloseHandle(jeton);
    // The SID lies inside tampon, which must therefore stay alive and unchanged until the loop
    // below is done. The token itself can already be closed.
    const PSID utilisateur = reinterpret_cast<TOKEN_USER*>(tampon.data())->User.Sid;
    SID_IDENTIFIER_AUTHORITY autorite_nt = SECURITY_NT_AUTHORITY;
    PSID systeme = nullptr;
    // Builds S-1-5-18, the local system account, to be released with FreeSid.
    ASSERT_TRUE(AllocateAndInitializeSid(&autorite_nt, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &systeme));

    bool pour_l_utilisateur = false;
    for (DWORD i = 0; i < liste->AceCount; ++i) {
        void* entree = nullptr;
        ASSERT_TRUE(GetAce(liste, i, &entree));
        const auto* autorisation = static_cast<ACCESS_ALLOWED_ACE*>(entree);
        // The header is common to all entry types, so the type is read before SidStart is used;
        // other types may be laid out differently.
        if (autorisation->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        // The SID starts at this field and runs on past the declared structure, hence the address
        // rather than the value.
        PSID sid = const_cast<DWORD*>(&autorisation->SidStart);
        if (EqualSid(sid, utilisateur)) {
            pour_l_utilisateur = true;
        } else {
            // EXPECT rather than ASSERT: the loop goes on to report each foreign account, and the
            // releases below are still reached.
            EXPECT_TRUE(EqualSid(sid, systeme)) << "entrée " << i << " pour un autre compte";
        }
    }
    // Without this check an empty list, for which the loop never runs, would pass.
    EXPECT_TRUE(pour_l_utilisateur);
    FreeSid(systeme);
    LocalFree(descripteur);
}
#endif

TEST_F(BancMotDePasse, PremierChoixEcritLEmpreinteSeuleDansLeDossierCree) {
    EXPECT_FALSE(mot_de_passe_defini(env));
    ASSERT_TRUE(definir_mot_de_passe("abcd", env).ok());
    EXPECT_TRUE(mot_de_passe_defini(env));
    // 64 chiffres, sans fin de ligne ; le mot lui-même n'est écrit nulle part.
    EXPECT_EQ(lire(fichier), empreinte_abcd);
    std::size_t fichiers = 0;
    // Walks the whole temporary directory, not just the target folder, so a working file left
    // elsewhere in it would also be counted. The digest does not contain the sequence "abcd", so
    // finding it would mean the word itself was written.
    for (const auto& entree : fs::recursive_directory_iterator(dossier.chemin())) {
        if (!entree.is_regular_file()) continue;
        ++fichiers;
        EXPECT_EQ(lire(entree.path()).find("abcd"), std::string::npos) << entree.path();
    }
    EXPECT_EQ(fichiers, 1u);  // aucun fichier de travail laissé à côté
    // Réservé à l'utilisateur.
#ifdef _WIN32
    verifier_reserve_a_l_utilisateur(fichier);
#else
    // The mask keeps the nine read, write and execute bits; the result must be exactly 0600.
    EXPECT_EQ(fs::status(fichier).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif
    EXPECT_TRUE(verifier_mot_de_passe("abcd", env));
}

TEST_F(BancMotDePasse, LongueurMinimaleEnCaracteresEtNonEnOctets) {
    struct Cas {
        const char* mot;
        bool accepte;
    };
    // The limit falls between three and four characters. Counting bytes would wrongly accept "éèà"
    // (6 bytes), while the four emoji take 16 bytes and count as four.
    const Cas cas[] = {
        {"abc", false}, {"éèà", false},  // six octets, trois caractères
        {"", false},    {"abcd", true},  {"éèàù", true}, {"🔒🔑🔓🗝", true},
    };
    for (const Cas& c : cas) {
        std::error_code ec;
        // Keeps the rows independent: a refused word placed after an accepted one would otherwise
        // find the old file. The error_code overload does not throw.
        fs::remove(fichier, ec);
        const auto r = definir_mot_de_passe(c.mot, env);
        EXPECT_EQ(r.ok(), c.accepte) << c.mot;
        if (!c.accepte) {
            EXPECT_EQ(r.erreur(), "Le mot de passe doit comporter au moins 4 caractères") << c.mot;
            EXPECT_FALSE(fs::exists(fichier)) << c.mot;
        } else {
            EXPECT_TRUE(verifier_mot_de_passe(c.mot, env)) << c.mot;
        }
    }
}

TEST_F(BancMotDePasse, VerificationExacteDuMotTape) {
    ASSERT_TRUE(definir_mot_de_passe(" abcd ", env).ok());
    EXPECT_TRUE(verifier_mot_de_passe(" abcd ", env));
    // Each variant differs from the stored word by blanks, case or missing text, so trimming or
    // case folding of the input would be caught.
    for (const char* faux : {"abcd", " abcd", "abcd ", " ABCD ", "", " abcd  "})
        EXPECT_FALSE(verifier_mot_de_passe(faux, env)) << "«" << faux << "»";
}

TEST_F(BancMotDePasse, ContenuDuFichierRelu) {
    struct Cas {
        const char* nom;
        std::string contenu;
        bool verifie;
    };
    std::string majuscules = empreinte_abcd;
    for (char& c : majuscules) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Blanks around the digest are tolerated, but its case, its 64 digits and the absence of other
    // bytes are not.
    const Cas cas[] = {
        {"exact", empreinte_abcd, true},
        {"fin de ligne", std::string(empreinte_abcd) + "\n", true},
        {"blancs autour", std::string("  \t") + empreinte_abcd + " \r\n", true},
        {"majuscules", majuscules, false},
        {"tronqué", std::string(empreinte_abcd).substr(0, 63), false},
        {"vide", "", false},
        {"pas de l'UTF-8", std::string(empreinte_abcd) + "\xff", false},
    };
    for (const Cas& c : cas) {
        ecrire(fichier, c.contenu);
        EXPECT_TRUE(mot_de_passe_defini(env)) << c.nom;  // le contenu n'est pas lu
        EXPECT_EQ(verifier_mot_de_passe("abcd", env), c.verifie) << c.nom;
    }
    // Un dossier à la place du fichier : défini, mais rien ne le vérifie.
    fs::remove(fichier);
    // The regular file had to be removed first, as a directory cannot be created over it.
    fs::create_directories(fichier);
    EXPECT_TRUE(mot_de_passe_defini(env));
    EXPECT_FALSE(verifier_mot_de_passe("abcd", env));
}

TEST(CheminMotDePasse, HomePuisConfigSansAppdataEtRienSansLesDeux) {
    DossierTemporaire dossier;
    EnvironnementScripte env;
    env.definir("HOME", (dossier.chemin() / "maison").native());
    ASSERT_TRUE(definir_mot_de_passe("abcd", env).ok());
    const fs::path attendu = dossier.chemin() / "maison" / ".config" / "Sirvane Modbus M221" / "enseignant.sha256";
    EXPECT_EQ(lire(attendu), empreinte_abcd);
    EXPECT_TRUE(mot_de_passe_defini(env));
    EXPECT_TRUE(verifier_mot_de_passe("abcd", env));

    // APPDATA passe avant HOME : là, rien n'est encore défini.
    env.definir("APPDATA", (dossier.chemin() / "appdata").native());
    // The valid digest under HOME is still there, so falling back to it when the APPDATA file is
    // missing would make both checks fail.
    EXPECT_FALSE(mot_de_passe_defini(env));
    EXPECT_FALSE(verifier_mot_de_passe("abcd", env));

    EnvironnementScripte vide;
    EXPECT_FALSE(mot_de_passe_defini(vide));
    EXPECT_FALSE(verifier_mot_de_passe("abcd", vide));
    // "abcd" is long enough, so the only possible refusal is the missing folder.
    const auto r = definir_mot_de_passe("abcd", vide);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erreur(), "Dossier de configuration introuvable");
}

TEST_F(BancMotDePasse, EchecsDEcritureAvecLeTexteDuSystemeSansFichierLaisse) {
    // Un fichier ordinaire là où le dossier doit être créé.
    ecrire(dossier.chemin() / "appdata", "pas un dossier");
    auto r = definir_mot_de_passe("abcd", env);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.erreur(), texte_erreur(std::make_error_code(std::errc::not_a_directory)));

    // Un dossier non vide à la place du fichier : l'écriture échoue, il ne
    // reste rien à côté, et un mot de passe défini reste le seul valable.
    fs::remove(dossier.chemin() / "appdata");
    // The target becomes a non-empty directory, which a file cannot replace. The plain file at
    // "appdata" was removed before, or creating this path would throw.
    fs::create_directories(fichier / "occupe");
    r = definir_mot_de_passe("abcd", env);
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.erreur().empty());
    EXPECT_FALSE(fs::exists(fichier.parent_path() / "enseignant.sha256.nouveau"));
    EXPECT_TRUE(fs::is_directory(fichier / "occupe"));
}

TEST_F(BancMotDePasse, UnNouveauChoixRemplaceLEmpreinteEnEntier) {
    ASSERT_TRUE(definir_mot_de_passe("un mot bien plus long que le suivant", env).ok());
    ASSERT_TRUE(definir_mot_de_passe("abcd", env).ok());
    // Exact equality excludes both an appended digest and leftovers of the first one.
    EXPECT_EQ(lire(fichier), empreinte_abcd);
    EXPECT_FALSE(verifier_mot_de_passe("un mot bien plus long que le suivant", env));
}

TEST(SecretEfface, ToutLeTamponEstRemisAZero) {
    // A hundred characters exceed the usual in-place storage of short strings, so the text lives
    // in an allocated buffer.
    std::string secret(100, 'x');
    const char* tampon = secret.data();
    const std::size_t capacite = secret.capacity();
    effacer_secret(secret);
    EXPECT_TRUE(secret.empty());
    // Must come before the loop: had the string released or changed its buffer, reading through
    // the old pointer would be invalid.
    ASSERT_EQ(secret.data(), tampon);  // même tampon, toujours à la chaîne
    // Runs to the capacity, not to the former length of 100.
    for (std::size_t i = 0; i < capacite; ++i) ASSERT_EQ(tampon[i], '\0') << i;
}

TEST(ComparaisonEmpreintes, EgaliteOctetPourOctet) {
    EXPECT_TRUE(egaux_en_temps_constant(empreinte_abcd, empreinte_abcd));
    EXPECT_TRUE(egaux_en_temps_constant("", ""));
    // The last digit goes from a to b and the first from 4 to 5, so a comparison that skips either
    // end is caught; the extra "0" covers unequal lengths. Only the results are checked here, not
    // the duration.
    std::string derniere = empreinte_abcd;
    derniere.back() = 'b';
    std::string premiere = empreinte_abcd;
    premiere.front() = '5';
    EXPECT_FALSE(egaux_en_temps_constant(empreinte_abcd, derniere));
    EXPECT_FALSE(egaux_en_temps_constant(empreinte_abcd, premiere));
    EXPECT_FALSE(egaux_en_temps_constant(empreinte_abcd, std::string(empreinte_abcd) + "0"));
}

}  // namespace
}  // namespace sirvane
