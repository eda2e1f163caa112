/*
 * Turns a symbol file into a sorted list of symbols without duplicate addresses. importer_symboles
 * drives the whole path: bounded read, decoding to UTF-8, choice of the XML or CSV reader, sort,
 * then removal of duplicates. The sort must come before the removal, which compares neighbours
 * only. Both readers skip an entry whose address analyser_adresse refuses, or that has neither
 * name nor comment, so a bad entry does not stop the import. A read error, an oversized file or an
 * empty result does.
 */
#include "symboles/import.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>

#include <fmt/format.h>

#include "es/adresses.hpp"
#include "es/textes_symboles.hpp"
#include "es/unicode.hpp"
#include "plateforme/chemins.hpp"
#include "plateforme/fichiers.hpp"
#include "plateforme/texte_erreur.hpp"

namespace sirvane {

namespace {

constexpr const char* texte_aucun_symbole = "Aucun symbole %M ou %MW trouvé dans ce fichier";

// Lets unique_ptr close the file on every return path. unique_ptr does not call it for a null
// pointer, so fclose never receives one.
struct FermerFichier {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Lit au plus `limite` + 1 octets : un fichier plus long (ou sans fin, comme
// un périphérique) n'est pas lu en entier. Rend le code d'erreur du système.
std::error_code lire_octets(const std::filesystem::path& chemin, std::size_t limite, std::string& octets) {
    std::unique_ptr<std::FILE, FermerFichier> f(ouvrir_en_lecture(chemin));
    if (!f) {
        // The code is an errno value, hence the generic category: texte_erreur relies on it to
        // find the matching Windows error.
        return std::error_code(errno, std::generic_category());
    }
    std::array<char, 64 * 1024> tampon{};
    while (octets.size() <= limite) {
        // The extra byte tells a full file from an oversized one. With a limit of 10, the first
        // request is for 11 bytes: a 10-byte file returns 10 and ends the loop, a longer one
        // returns 11 and the caller sees a size above the limit.
        const std::size_t voulu = std::min(tampon.size(), limite + 1 - octets.size());
        const std::size_t lu = std::fread(tampon.data(), 1, voulu, f.get());
        octets.append(tampon.data(), lu);
        if (lu < voulu) {
            if (std::ferror(f.get())) {
                // A code of 0 would read as success in the caller, so EIO stands in when errno
                // says nothing.
                const int code = errno != 0 ? errno : EIO;
                return std::error_code(code, std::generic_category());
            }
            break;  // fin du fichier
        }
    }
    return {};
}

// Vrai quand les octets forment de l'UTF-8 bien formé (ni forme trop longue,
// ni demi-codet de substitution, ni point de code au-delà de U+10FFFF).
bool est_utf8_valide(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t longueur = 0;
        // Bounds of the second byte only; some lead bytes narrow them below. The bytes after it
        // always range from 0x80 to 0xBF.
        unsigned char min2 = 0x80, max2 = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII
        // characters.
        if (c >= 0xC2 && c <= 0xDF) {
            longueur = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            longueur = 3;
            // E0 80 80 would be an overlong form, so after E0 the second byte starts at A0. After
            // ED it stops at 9F, because ED A0 80 would be the surrogate U+D800.
            if (c == 0xE0) min2 = 0xA0;
            if (c == 0xED) max2 = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            longueur = 4;
            if (c == 0xF0) min2 = 0x90;
            if (c == 0xF4) max2 = 0x8F;
        } else {
            return false;
        }
        // Checked before any following byte is read: a sequence cut off by the end of the text is
        // invalid.
        if (n - i < longueur) return false;
        if (p[i + 1] < min2 || p[i + 1] > max2) return false;
        for (std::size_t k = 2; k < longueur; ++k) {
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
        }
        i += longueur;
    }
    return true;
}

// Remplace toutes les occurrences de `motif` par `par`, en une passe.
std::string remplacer_tout(std::string_view texte, std::string_view motif, std::string_view par) {
    // The inserted text is not searched again, since the search resumes after the replaced pattern
    // in the source. motif must not be empty, or debut would stop advancing.
    std::string sortie;
    sortie.reserve(texte.size());
    std::size_t debut = 0;
    for (std::size_t p = texte.find(motif); p != std::string_view::npos; p = texte.find(motif, debut)) {
        sortie.append(texte.substr(debut, p - debut));
        sortie.append(par);
        debut = p + motif.size();
    }
    sortie.append(texte.substr(debut));
    return sortie;
}

// Only A to Z are folded, whatever the locale; accented letters must match byte for byte.
bool egal_sans_casse_ascii(std::string_view a, std::string_view b) {
    auto bas = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c); };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return bas(x) == bas(y); });
}

// Un champ CSV nettoyé : blancs, puis guillemets (autant qu'il y en a), puis blancs.
std::string_view nettoyer_champ(std::string_view champ) {
    // The second trim matters for blanks inside the quotes: the field " Pompe " with its quotes
    // first loses the quotes, then the blanks, and gives Pompe. Quotes in the middle stay.
    champ = rogner_blancs(champ);
    while (!champ.empty() && champ.front() == '"') champ.remove_prefix(1);
    while (!champ.empty() && champ.back() == '"') champ.remove_suffix(1);
    return rogner_blancs(champ);
}

// Le texte d'une balise du bloc, entités décodées et blancs ôtés.
std::optional<std::string> valeur_balise(std::string_view bloc, std::string_view balise) {
    const auto brut = texte_balise(bloc, balise);
    // A missing tag gives nullopt, while a tag that is present but empty gives an empty string.
    if (!brut) return std::nullopt;
    return rogner(decoder_entites_xml(*brut));
}

}  // namespace

// Takes the first opening tag and the first closing tag after it. The tag must be written exactly
// as <balise>, so one with attributes is not found. The result is a view into bloc and lives no
// longer than it.
std::optional<std::string_view> texte_balise(std::string_view bloc, std::string_view balise) {
    const std::string ouvrante = fmt::format("<{}>", balise);
    const std::string fermante = fmt::format("</{}>", balise);
    const std::size_t o = bloc.find(ouvrante);
    if (o == std::string_view::npos) return std::nullopt;
    const std::size_t debut = o + ouvrante.size();
    const std::size_t f = bloc.find(fermante, debut);
    if (f == std::string_view::npos) return std::nullopt;
    return bloc.substr(debut, f - debut);
}

std::string decoder_entites_xml(std::string_view texte) {
    std::string s = remplacer_tout(texte, "&lt;", "<");
    s = remplacer_tout(s, "&gt;", ">");
    s = remplacer_tout(s, "&quot;", "\"");
    s = remplacer_tout(s, "&apos;", "'");
    // &amp; comes last so that nothing is decoded twice: &amp;lt; becomes the text &lt; and not <.
    // Numeric entities are left as they are.
    return remplacer_tout(s, "&amp;", "&");
}

char choisir_separateur(std::string_view texte) {
    // Les cinq premières lignes (la cinquième sans son saut de ligne).
    std::size_t fin = 0;
    // When the text has fewer than five lines, fin ends up as npos and the substr below takes the
    // whole text.
    for (int ligne = 0; ligne < 5 && fin != std::string_view::npos; ++ligne) {
        fin = texte.find('\n', ligne == 0 ? 0 : fin + 1);
    }
    const std::string_view tete = texte.substr(0, fin);
    char choisi = ',';
    std::ptrdiff_t meilleur = -1;
    for (const char candidat : {';', '\t', ','}) {
        const auto nombre = std::count(tete.begin(), tete.end(), candidat);
        // A header such as a;b,c counts one semicolon and one comma, so the comma wins. It also
        // wins when no candidate appears at all.
        if (nombre >= meilleur) {  // à égalité, le dernier candidat l'emporte
            meilleur = nombre;
            choisi = candidat;
        }
    }
    return choisi;
}

void trier_symboles(std::vector<Symbole>& symboles) {
    // La clé de chaque symbole (son adresse analysée) est calculée une seule
    // fois, puis les indices sont triés : l'ordre est celui de `ordre_symboles`,
    // l'ordre du fichier gardé à clé égale.
    struct Rang {
        CleSymbole cle;
        std::uint32_t indice;
    };
    std::vector<Rang> rangs;
    rangs.reserve(symboles.size());
    for (std::size_t i = 0; i < symboles.size(); ++i)
        rangs.push_back(Rang{cle_symbole(symboles[i]), static_cast<std::uint32_t>(i)});
    // The comparison reads the addresses through the indices, so symboles must stay untouched
    // until the sort is over; the moves come after it.
    std::stable_sort(rangs.begin(), rangs.end(), [&](const Rang& a, const Rang& b) {
        if (a.cle != b.cle) return a.cle < b.cle;
        return symboles[a.indice].adresse < symboles[b.indice].adresse;
    });
    std::vector<Symbole> tries;
    tries.reserve(symboles.size());
    for (const Rang& r : rangs) tries.push_back(std::move(symboles[r.indice]));
    symboles = std::move(tries);
}

// std::unique compares neighbours only, so the list must already be sorted. The first symbol of a
// run stays; among identical address texts, the stable sort makes it the one that came first in
// the list.
void dedoublonner_symboles(std::vector<Symbole>& symboles) {
    const auto fin = std::unique(symboles.begin(), symboles.end(), [](const Symbole& a, const Symbole& b) {
        return egal_sans_casse_ascii(a.adresse, b.adresse);
    });
    symboles.erase(fin, symboles.end());
}

std::string decoder_texte_symboles(std::string_view octets) {
    // The choice holds for the whole text: a single invalid sequence makes every byte read as
    // Latin-1.
    if (est_utf8_valide(octets)) {
        // The loop also removes a mark that is repeated at the start.
        constexpr std::string_view bom = "\xEF\xBB\xBF";
        while (octets.substr(0, bom.size()) == bom) octets.remove_prefix(bom.size());
        return std::string(octets);
    }
    // Latin-1 : chaque octet est le point de code de même valeur.
    std::string texte;
    texte.reserve(octets.size() + octets.size() / 4);
    for (const char c : octets) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            texte.push_back(c);
        } else {
            // Bytes from 0x80 up take two bytes in UTF-8: 0xE9 (é) gives 0xC0 | 3 = 0xC3, then
            // 0x80 | 0x29 = 0xA9.
            texte.push_back(static_cast<char>(0xC0 | (u >> 6)));
            texte.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return texte;
}

std::vector<Symbole> lire_symboles_xml(std::string_view texte) {
    std::vector<Symbole> symboles;
    // The text is searched once per element kind, so the result is grouped by kind and not in file
    // order; the caller sorts it.
    for (const std::string_view element : {"MemoryBit", "MemoryWord", "MemoryDoubleWord", "MemoryFloat"}) {
        const std::string ouvrante = fmt::format("<{}>", element);
        const std::string fermante = fmt::format("</{}>", element);
        std::size_t depart = 0;
        while (true) {
            const std::size_t o = texte.find(ouvrante, depart);
            if (o == std::string_view::npos) break;
            const std::size_t debut = o + ouvrante.size();
            const std::size_t f = texte.find(fermante, debut);
            // A block that is never closed ends the search for this kind only; the symbols already
            // found are kept.
            if (f == std::string_view::npos) break;
            const std::string_view bloc = texte.substr(debut, f - debut);
            // Moved forward before the checks, so that a continue below goes on to the next block
            // and not back to the same one.
            depart = f + fermante.size();

            auto adresse = valeur_balise(bloc, "Address");
            if (!adresse || !analyser_adresse(*adresse)) continue;
            std::string nom = valeur_balise(bloc, "Symbol").value_or(std::string());
            std::string commentaire = valeur_balise(bloc, "Comment").value_or(std::string());
            if (nom.empty() && commentaire.empty()) continue;
            symboles.push_back(Symbole{std::move(*adresse), std::move(nom), std::move(commentaire)});
        }
    }
    return symboles;
}

std::vector<Symbole> lire_symboles_csv(std::string_view texte) {
    const char separateur = choisir_separateur(texte);
    std::vector<Symbole> symboles;
    std::size_t debut_ligne = 0;
    // The comparison includes the end of the text, where an empty last line is read and then
    // leaves through derniere.
    while (debut_ligne <= texte.size()) {
        std::size_t fin_ligne = texte.find('\n', debut_ligne);
        const bool derniere = fin_ligne == std::string_view::npos;
        if (derniere) fin_ligne = texte.size();
        std::string_view ligne = texte.substr(debut_ligne, fin_ligne - debut_ligne);
        if (!derniere && !ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
        debut_ligne = fin_ligne + 1;

        // Découpe à chaque séparateur ; les guillemets ne protègent rien.
        std::optional<std::string_view> adresse;
        std::string_view nom, commentaire;
        int textes = 0;
        std::size_t debut_champ = 0;
        // The <= lets an empty field after a final separator be read. The loop stops after two
        // texts, so later columns are ignored.
        while (debut_champ <= ligne.size() && textes < 2) {
            std::size_t fin_champ = ligne.find(separateur, debut_champ);
            if (fin_champ == std::string_view::npos) fin_champ = ligne.size();
            const std::string_view champ = nettoyer_champ(ligne.substr(debut_champ, fin_champ - debut_champ));
            debut_champ = fin_champ + 1;
            if (!adresse) {
                // The address is the first field that parses, in whatever column; fields before it
                // are dropped, and a header line without an address yields nothing. Empty fields
                // after it do not count: %MW10;;Pompe gives Pompe as the name, not as the comment.
                if (analyser_adresse(champ)) adresse = champ;
            } else if (!champ.empty()) {
                (textes++ == 0 ? nom : commentaire) = champ;
            }
        }
        if (adresse && (!nom.empty() || !commentaire.empty())) {
            // The fields are views into texte, so they are copied into strings that the symbol
            // owns.
            symboles.push_back(Symbole{std::string(*adresse), std::string(nom), std::string(commentaire)});
        }
        if (derniere) break;
    }
    return symboles;
}

Resultat<std::vector<Symbole>> importer_symboles(const std::filesystem::path& chemin) {
    std::string octets;
    if (const std::error_code e = lire_octets(chemin, taille_max_fichier_symboles, octets)) {
        return erreur(fmt::format("Lecture de {} impossible : {}", texte_chemin(chemin), texte_erreur(e)));
    }
    if (octets.size() > taille_max_fichier_symboles) {
        // Un fichier qui dépasse la limite n'a pas été lu en entier : c'est un
        // échec de lecture, même s'il commence par des symboles.
        return erreur(fmt::format("Lecture de {} impossible : fichier trop volumineux (plus de {} Mio)",
                                  texte_chemin(chemin), taille_max_fichier_symboles / (1024 * 1024)));
    }
    const std::string texte = decoder_texte_symboles(octets);
    // Frees the raw bytes before parsing, since only the decoded text is used from here on.
    octets = std::string();

    const std::string extension = texte_chemin(chemin.extension());
    // The extension is enough, in upper or lower case; otherwise the root tag in the text reveals
    // an XML project saved under another name.
    const bool xml = egal_sans_casse_ascii(extension, ".smbp") ||
                     texte.find("<ProjectDescriptor") != std::string::npos;
    std::vector<Symbole> symboles = xml ? lire_symboles_xml(texte) : lire_symboles_csv(texte);

    trier_symboles(symboles);
    dedoublonner_symboles(symboles);
    // Tested last, so an empty file and a file whose entries were all skipped give the same
    // message.
    if (symboles.empty()) {
        return erreur(texte_aucun_symbole);
    }
    return symboles;
}

}  // namespace sirvane
