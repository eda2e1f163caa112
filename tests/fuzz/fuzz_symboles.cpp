// Fuzzing de l'import des symboles, par un vrai fichier : liste triée, sans
// doublon, chaque adresse lisible, textes en UTF-8 valide ; sinon l'un des
// deux textes d'erreur.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include <utf8proc.h>

#include "es/adresses.hpp"
#include "es/textes_symboles.hpp"
#include "proprietes_json.hpp"
#include "symboles/import.hpp"

using namespace sirvane;
namespace fs = std::filesystem;

namespace {

// Walks the text one code point at a time. utf8proc_iterate returns the number of bytes it
// consumed, or a negative code on malformed input, so n both moves p forward and shrinks reste.
// The test on n must come before the advance, since a negative step would move p backwards. An
// empty text counts as valid.
bool utf8_valide(std::string_view s) {
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
    utf8proc_ssize_t reste = static_cast<utf8proc_ssize_t>(s.size());
    while (reste > 0) {
        utf8proc_int32_t c = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(p, reste, &c);
        if (n <= 0 || c < 0) return false;
        p += n;
        reste -= n;
    }
    return true;
}

// Folds only A to Z: "%mw1" equals "%MW1", while accented letters must match byte for byte. The
// sizes are compared first because std::equal reads b over the whole length of a.
bool egal_sans_casse(std::string_view a, std::string_view b) {
    auto bas = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c); };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return bas(x) == bas(y); });
}

// Un dossier par processus : plusieurs fuzzers peuvent tourner à la fois.
const fs::path& dossier() {
    // The static is initialised on the first call, so the directory is created once and later
    // inputs reuse its path.
    static const fs::path d = [] {
        fs::path p = fs::temp_directory_path() / ("sirvane_fuzz_symboles_" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return d;
}

void verifier(const fs::path& chemin) {
    const auto r = importer_symboles(chemin);
    if (!r.ok()) {
        const std::string& e = r.erreur();
        // rfind with position 0 can match only at the start of the text, so this tests for a
        // prefix.
        if (e != "Aucun symbole %M ou %MW trouvé dans ce fichier" && e.rfind("Lecture de ", 0) != 0)
            fuzz::echec("texte d'erreur inconnu", e);
        return;
    }
    const auto& table = r.valeur();
    if (table.empty()) fuzz::echec("liste vide rendue sans erreur");
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Symbole& s = table[i];
        if (!analyser_adresse(s.adresse)) fuzz::echec("adresse illisible", s.adresse);
        if (s.nom.empty() && s.commentaire.empty()) fuzz::echec("symbole sans nom ni commentaire", s.adresse);
        if (!utf8_valide(s.adresse) || !utf8_valide(s.nom) || !utf8_valide(s.commentaire))
            fuzz::echec("texte qui n'est pas de l'UTF-8", s.adresse + ";" + s.nom + ";" + s.commentaire);
        if (i > 0) {
            // Equal ranks pass this test, which is why duplicates need the one that follows.
            if (ordre_symboles(s, table[i - 1])) fuzz::echec("liste mal triée", s.adresse);
            // Only neighbours are compared: equal addresses are caught when the sort has put them
            // side by side.
            if (egal_sans_casse(s.adresse, table[i - 1].adresse)) fuzz::echec("doublon", s.adresse);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    // Le premier octet choisit l'extension : le lecteur XML ou le CSV.
    if (taille == 0) return 0;
    // The low bit decides: 0x01 gives table.smbp, 0x02 gives table.csv. That byte is not written
    // to the file, so a one-byte input produces an empty one.
    const char* extension = (donnees[0] & 1) ? "table.smbp" : "table.csv";
    const fs::path chemin = dossier() / extension;
    // Mode "wb" truncates what the previous input left under this name. The file must be closed
    // before verifier, because fclose flushes the buffered bytes that the importer then reads by
    // path.
    std::FILE* f = std::fopen(chemin.c_str(), "wb");
    if (!f) fuzz::echec("fichier temporaire impossible", chemin.string());
    std::fwrite(donnees + 1, 1, taille - 1, f);
    std::fclose(f);
    verifier(chemin);
    return 0;
}
