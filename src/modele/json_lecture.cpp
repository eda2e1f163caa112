// Lecture du projet en JSON. Le lecteur de RapidJSON découpe le texte en
// jetons (analyse itérative, sans récursion, nombres gardés en texte, UTF-8
// vérifié) ; notre code range ensuite ces jetons dans les enregistrements,
// avec les règles du fichier projet (champs en double refusés, forme
// positionnelle, valeurs par défaut, nombres exacts).
//
// Les jetons sont d'abord recueillis dans une bande, puis lus dans l'ordre.
// Quand le découpage s'arrête sur une faute de syntaxe, la bande s'arrête là :
// une faute des règles placée plus tôt dans le texte est donc signalée la
// première, comme le veut « la première faute arrête la lecture ».
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "modele/description.hpp"
#include "modele/json.hpp"
#include "modele/json_nombres.hpp"
#include "modele/json_textes.hpp"

namespace sirvane {

namespace {

namespace textes = json;

enum class Sorte : std::uint8_t {
    Nul,
    Vrai,
    Faux,
    Nombre,
    Chaine,
    Cle,
    DebutObjet,
    FinObjet,
    DebutTableau,
    FinTableau,
};

// Un jeton : son texte (chaîne décodée sur place ou nombre tel qu'écrit) et
// l'indice de son premier octet dans le texte lu.
struct Jeton {
    Sorte sorte;
    std::uint32_t longueur;
    const char* texte;
    std::size_t debut;

    std::string_view vue() const { return {texte, longueur}; }
};

// Texte anglais du lecteur de RapidJSON, sans son point final (la position
// suit).
std::string texte_rapidjson(rapidjson::ParseErrorCode code) {
    std::string t = rapidjson::GetParseError_En(code);
    if (!t.empty() && t.back() == '.') t.pop_back();
    return t;
}

// Au-delà de cette profondeur d'imbrication, le texte est refusé : le projet
// n'en demande pas dix niveaux, et la mémoire reste ainsi à la mesure du texte
// (la pile du lecteur grandit avec la profondeur).
constexpr int profondeur_max = 128;

// Une faute que le découpage lève lui-même (en plus de celles de RapidJSON) :
// son texte et l'octet où elle se trouve.
struct FauteDecoupage {
    std::string texte;
    std::size_t decalage = 0;
};

// Cherche, dans le texte d'origine d'une chaîne dont le guillemet ouvrant est
// à l'indice `debut`, le premier échappement de DC00 à DFFF qui ne suit pas un
// échappement de D800 à DBFF : un demi-codet bas seul. Rend l'indice de sa
// barre oblique inverse, ou npos.
std::size_t demi_codet_bas_isole(std::string_view source, std::size_t debut) {
    auto hexa = [&](std::size_t i) -> long {
        if (i + 4 > source.size()) return -1;
        unsigned v = 0;
        const auto r = std::from_chars(source.data() + i, source.data() + i + 4, v, 16);
        if (r.ec != std::errc() || r.ptr != source.data() + i + 4) return -1;
        return static_cast<long>(v);
    };
    std::size_t i = debut + 1;
    while (i < source.size() && source[i] != '"') {
        if (source[i] != '\\') {
            ++i;
            continue;
        }
        if (i + 1 < source.size() && source[i + 1] == 'u') {
            const long c = hexa(i + 2);
            if (c >= 0xDC00 && c <= 0xDFFF) return i;
            // Un demi-codet haut est toujours suivi de son bas (sinon
            // RapidJSON a déjà refusé le texte) : la paire est passée entière.
            i += (c >= 0xD800 && c <= 0xDBFF) ? 12 : 6;
            continue;
        }
        i += 2;
    }
    return std::string_view::npos;
}

// Reçoit les événements du lecteur de RapidJSON et les range dans la bande.
// Le début de chaque jeton : les chaînes et les nombres sont décodés sur
// place, leur texte pointe donc dans le tampon (une chaîne juste après son
// guillemet ouvrant) ; les littéraux sont annoncés une fois lus, les crochets
// avant d'être consommés.
class Enregistreur : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Enregistreur> {
public:
    Enregistreur(std::vector<Jeton>& bande, rapidjson::InsituStringStream& flux, const char* base,
                 std::string_view source, FauteDecoupage& faute)
        : bande_(bande), flux_(flux), base_(base), source_(source), faute_(faute) {}

    bool Null() { return ajouter(Sorte::Nul, nullptr, 0, flux_.Tell() - 4); }
    bool Bool(bool b) {
        return b ? ajouter(Sorte::Vrai, nullptr, 0, flux_.Tell() - 4)
                 : ajouter(Sorte::Faux, nullptr, 0, flux_.Tell() - 5);
    }
    bool RawNumber(const char* t, rapidjson::SizeType n, bool) {
        return ajouter(Sorte::Nombre, t, n, static_cast<std::size_t>(t - base_));
    }
    bool String(const char* t, rapidjson::SizeType n, bool) { return chaine(Sorte::Chaine, t, n); }
    bool Key(const char* t, rapidjson::SizeType n, bool) { return chaine(Sorte::Cle, t, n); }
    bool StartObject() { return ouvrir(Sorte::DebutObjet); }
    bool EndObject(rapidjson::SizeType) { return fermer(Sorte::FinObjet); }
    bool StartArray() { return ouvrir(Sorte::DebutTableau); }
    bool EndArray(rapidjson::SizeType) { return fermer(Sorte::FinTableau); }

private:
    // RapidJSON refuse un demi-codet haut seul mais écrit un demi-codet bas
    // seul tel quel (ED B0..BF), ce qui n'est pas de l'UTF-8 : refusé ici avec
    // le même texte, sur sa barre oblique inverse.
    bool chaine(Sorte s, const char* t, rapidjson::SizeType n) {
        const std::size_t debut = static_cast<std::size_t>(t - base_) - 1;
        if (std::string_view(t, n).find('\xED') != std::string_view::npos) {
            const std::size_t i = demi_codet_bas_isole(source_, debut);
            if (i != std::string_view::npos) {
                faute_.texte = texte_rapidjson(rapidjson::kParseErrorStringUnicodeSurrogateInvalid);
                faute_.decalage = i;
                return false;
            }
        }
        return ajouter(s, t, n, debut);
    }

    bool ouvrir(Sorte s) {
        if (++profondeur_ > profondeur_max) {
            faute_.texte = "recursion limit exceeded";
            faute_.decalage = flux_.Tell();
            return false;
        }
        return ajouter(s, nullptr, 0, flux_.Tell());
    }

    bool fermer(Sorte s) {
        --profondeur_;
        return ajouter(s, nullptr, 0, flux_.Tell());
    }

    bool ajouter(Sorte s, const char* t, rapidjson::SizeType n, std::size_t debut) {
        bande_.push_back(Jeton{s, n, t, debut});
        return true;
    }

    std::vector<Jeton>& bande_;
    rapidjson::InsituStringStream& flux_;
    const char* base_;
    std::string_view source_;
    FauteDecoupage& faute_;
    int profondeur_ = 0;
};

constexpr unsigned drapeaux_analyse = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag |
                                      rapidjson::kParseNumbersAsStringsFlag |
                                      rapidjson::kParseValidateEncodingFlag;

class Lecteur {
public:
    explicit Lecteur(std::string_view source) : source_(source) {
        // La vérification de l'UTF-8 de RapidJSON lit tous les octets de suite
        // annoncés par l'octet de tête, sans regarder le zéro final : un texte
        // qui s'arrête sur l'octet de tête d'une séquence de quatre octets lui
        // en fait lire trois de plus. Ces zéros de bourrage restent dans notre
        // copie, quel que soit le texte.
        tampon_.reserve(source.size() + octets_bourrage);
        tampon_.assign(source);
        tampon_.append(octets_bourrage, '\0');
        bande_.reserve(source.size() / 6 + 16);
        rapidjson::InsituStringStream flux(tampon_.data());
        FauteDecoupage faute;
        Enregistreur enregistreur(bande_, flux, tampon_.data(), source_, faute);
        rapidjson::Reader lecteur;
        const rapidjson::ParseResult r = lecteur.Parse<drapeaux_analyse>(flux, enregistreur);
        if (r.IsError() && r.Code() == rapidjson::kParseErrorTermination && !faute.texte.empty()) {
            code_ = r.Code();
            texte_faute_ = std::move(faute.texte);
            decalage_ = faute.decalage;
        } else if (r.IsError()) {
            code_ = r.Code();
            decalage_ = r.Offset();
            // L'analyse itérative dit « document vide » pour un texte qui ne
            // commence par aucune valeur JSON (marque d'ordre des octets,
            // lettre isolée) : c'est une valeur invalide.
            if (code_ == rapidjson::kParseErrorDocumentEmpty && decalage_ < source_.size())
                code_ = rapidjson::kParseErrorValueInvalid;
        } else if (flux.Tell() < source_.size()) {
            // Un octet nul arrête l'analyse : ce qui le suit n'est pas du blanc.
            code_ = rapidjson::kParseErrorDocumentRootNotSingular;
            decalage_ = flux.Tell();
        }
    }

    // --- jetons --------------------------------------------------------------

    const Jeton* suivant() {
        if (i_ < bande_.size()) return &bande_[i_++];
        faute_syntaxe();
        return nullptr;
    }

    const Jeton* regarder() {
        if (i_ < bande_.size()) return &bande_[i_];
        faute_syntaxe();
        return nullptr;
    }

    // Passe une valeur entière, quelle qu'elle soit, sans récursion.
    bool sauter_valeur() {
        int profondeur = 0;
        do {
            const Jeton* j = suivant();
            if (!j) return false;
            switch (j->sorte) {
                case Sorte::DebutObjet:
                case Sorte::DebutTableau: ++profondeur; break;
                case Sorte::FinObjet:
                case Sorte::FinTableau: --profondeur; break;
                default: break;
            }
        } while (profondeur > 0);
        return true;
    }

    // Après la valeur racine : rien que du blanc.
    bool terminer() {
        if (code_ != rapidjson::kParseErrorNone) {
            faute_syntaxe();
            return false;
        }
        return true;
    }

    // --- fautes --------------------------------------------------------------

    // Faute placée sur le dernier octet du jeton `j`.
    bool echec(std::string message, const Jeton& j) {
        message_ = textes::avec_position(std::move(message), source_, dernier_octet(j));
        return false;
    }

    // Faute placée sur le premier octet du jeton `j`.
    bool echec_au_debut(std::string message, const Jeton& j) {
        message_ = textes::avec_position(std::move(message), source_, j.debut);
        return false;
    }

    std::string message() && { return std::move(message_); }

private:
    // Calculé seulement pour dire une faute.
    std::size_t dernier_octet(const Jeton& j) const {
        switch (j.sorte) {
            case Sorte::Nul:
            case Sorte::Vrai: return j.debut + 3;
            case Sorte::Faux: return j.debut + 4;
            case Sorte::Nombre: return j.debut + j.longueur - 1;
            case Sorte::Chaine:
            case Sorte::Cle: {
                // Guillemet fermant, dans le texte d'origine (le tampon a été
                // réécrit par le décodage).
                std::size_t i = j.debut + 1;
                while (i < source_.size() && source_[i] != '"') i += source_[i] == '\\' ? 2 : 1;
                return i;
            }
            default: return j.debut;
        }
    }

    void faute_syntaxe() {
        message_ = textes::avec_position(texte_faute_.empty() ? texte_rapidjson(code_) : texte_faute_, source_,
                                         decalage_);
    }

    static constexpr std::size_t octets_bourrage = 4;

    std::string_view source_;
    std::string tampon_;  // copie modifiable : les chaînes y sont décodées sur place
    std::string texte_faute_;  // faute levée par notre découpage, s'il y en a une
    std::vector<Jeton> bande_;
    std::size_t i_ = 0;
    rapidjson::ParseErrorCode code_ = rapidjson::kParseErrorNone;
    std::size_t decalage_ = 0;
    std::string message_;
};

// ---------------------------------------------------------------------------
// Description d'un jeton trouvé là où il ne convenait pas.

bool est_entier(std::string_view t) {
    return t.find_first_of(".eE") == std::string_view::npos;
}

std::string decrire_flottant(std::string_view t) {
    double d = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), d);
    if (r.ec != std::errc() || !std::isfinite(d)) return textes::trouve::flottant(t);
    std::string s;
    textes::ajouter_flottant(s, d);
    return textes::trouve::flottant(s);
}

std::string decrire(const Jeton& j) {
    switch (j.sorte) {
        case Sorte::Nul: return std::string(textes::trouve::nul);
        case Sorte::Vrai: return textes::trouve::booleen(true);
        case Sorte::Faux: return textes::trouve::booleen(false);
        case Sorte::Nombre:
            return est_entier(j.vue()) ? textes::trouve::entier(j.vue()) : decrire_flottant(j.vue());
        case Sorte::Chaine:
        case Sorte::Cle: return textes::trouve::chaine(j.vue());
        case Sorte::DebutObjet: return std::string(textes::trouve::objet);
        case Sorte::DebutTableau: return std::string(textes::trouve::tableau);
        case Sorte::FinObjet:
        case Sorte::FinTableau: break;
    }
    return std::string(textes::trouve::nul);
}

// Refuse le jeton `j` (déjà pris) : mauvais type JSON. Une valeur composée
// n'est pas encore parcourue, mais le texte entier est de toute façon refusé.
bool mauvais_type(Lecteur& l, const Jeton& j, std::string_view attendu) {
    return l.echec(textes::type_invalide(decrire(j), attendu), j);
}

// ---------------------------------------------------------------------------
// Valeurs simples.

bool lire_texte(Lecteur& l, std::string& sortie) {
    const Jeton* j = l.suivant();
    if (!j) return false;
    if (j->sorte != Sorte::Chaine) return mauvais_type(l, *j, textes::attendu::texte);
    sortie.assign(j->texte, j->longueur);
    return true;
}

bool lire_booleen(Lecteur& l, bool& sortie) {
    const Jeton* j = l.suivant();
    if (!j) return false;
    if (j->sorte == Sorte::Vrai)
        sortie = true;
    else if (j->sorte == Sorte::Faux)
        sortie = false;
    else
        return mauvais_type(l, *j, textes::attendu::booleen);
    return true;
}

// Entier non signé : sans fraction ni exposant, dans 0..max.
template <class U>
bool entier_depuis(Lecteur& l, const Jeton& j, U& sortie, std::string_view attendu) {
    if (j.sorte != Sorte::Nombre || !est_entier(j.vue())) return mauvais_type(l, j, attendu);
    std::string_view t = j.vue();
    if (t == "-0") {
        sortie = 0;
        return true;
    }
    std::uint64_t v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.front() == '-' || r.ec != std::errc() || v > std::numeric_limits<U>::max())
        return l.echec(textes::valeur_invalide(textes::trouve::entier(t), attendu), j);
    sortie = static_cast<U>(v);
    return true;
}

bool lire_u8(Lecteur& l, std::uint8_t& sortie) {
    const Jeton* j = l.suivant();
    return j && entier_depuis(l, *j, sortie, textes::attendu::u8);
}

bool lire_u16(Lecteur& l, std::uint16_t& sortie) {
    const Jeton* j = l.suivant();
    return j && entier_depuis(l, *j, sortie, textes::attendu::u16);
}

// Nombre tronqué à la valeur la plus proche de la largeur du champ, lu
// directement à cette largeur (pas d'arrondi double puis simple). Un nombre
// trop grand pour la largeur est refusé : il deviendrait une valeur infinie
// que le fichier ne sait pas garder.
template <class F>
bool flottant_depuis(Lecteur& l, const Jeton& j, F& sortie, std::string_view attendu) {
    if (j.sorte != Sorte::Nombre) return mauvais_type(l, j, attendu);
    std::string_view t = j.vue();
    F v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Débordement vers le haut ou vers zéro ? On estime l'ordre de
        // grandeur décimal : chiffres avant la virgule et exposant.
        std::size_t p = t.front() == '-' ? 1 : 0;
        long grandeur = 0;
        if (t[p] == '0') {
            ++p;
            if (p < t.size() && t[p] == '.') {
                ++p;
                long zeros = 0;
                while (p < t.size() && t[p] == '0') ++zeros, ++p;
                grandeur = -zeros - 1;
            }
        } else {
            while (p < t.size() && t[p] >= '0' && t[p] <= '9') ++grandeur, ++p;
            --grandeur;
        }
        const std::size_t e = t.find_first_of("eE");
        if (e != std::string_view::npos) {
            long exposant = 0;
            const char* d = t.data() + e + 1;
            if (*d == '+') ++d;
            const auto re = std::from_chars(d, t.data() + t.size(), exposant);
            if (re.ec == std::errc::result_out_of_range) exposant = *d == '-' ? -100000 : 100000;
            grandeur += exposant;
        }
        if (grandeur > 0) return l.echec(textes::nombre_hors_limites(), j);
        v = t.front() == '-' ? -F(0) : F(0);
    } else if (r.ec != std::errc() || !std::isfinite(v)) {
        return l.echec(textes::nombre_hors_limites(), j);
    }
    sortie = v;
    return true;
}

bool lire_f32(Lecteur& l, float& sortie) {
    const Jeton* j = l.suivant();
    return j && flottant_depuis(l, *j, sortie, textes::attendu::f32);
}

bool lire_f64(Lecteur& l, double& sortie) {
    const Jeton* j = l.suivant();
    return j && flottant_depuis(l, *j, sortie, textes::attendu::f64);
}

// Valeur facultative : null donne « aucune ».
template <class T, class Lire>
bool lire_facultatif(Lecteur& l, std::optional<T>& sortie, Lire lire) {
    const Jeton* j = l.regarder();
    if (!j) return false;
    if (j->sorte == Sorte::Nul) {
        l.suivant();
        sortie.reset();
        return true;
    }
    T v{};
    if (!lire(l, v)) return false;
    sortie = std::move(v);
    return true;
}

bool lire_couleur(Lecteur& l, Couleur& sortie) {
    const Jeton* j = l.suivant();
    if (!j) return false;
    if (j->sorte != Sorte::DebutTableau) return mauvais_type(l, *j, textes::attendu::couleur);
    std::uint8_t composantes[3] = {};
    std::size_t n = 0;
    for (;;) {
        const Jeton* e = l.regarder();
        if (!e) return false;
        if (e->sorte == Sorte::FinTableau) {
            l.suivant();
            if (n != 3) return l.echec(textes::longueur_invalide(n, textes::attendu::couleur), *e);
            break;
        }
        if (n < 3) {
            l.suivant();
            if (!entier_depuis(l, *e, composantes[n], textes::attendu::u8)) return false;
        } else if (!l.sauter_valeur()) {
            // Élément de trop : on le passe pour compter le reste.
            return false;
        }
        ++n;
    }
    sortie = Couleur{composantes[0], composantes[1], composantes[2]};
    return true;
}

// ---------------------------------------------------------------------------
// Énumérations.

template <std::size_t N>
int chercher(const std::array<std::string_view, N>& noms, std::string_view nom) {
    for (std::size_t i = 0; i < N; ++i)
        if (noms[i] == nom) return static_cast<int>(i);
    return -1;
}

// Fin de l'objet d'une énumération : une seule clé.
bool fin_cle_unique(Lecteur& l) {
    const Jeton* j = l.suivant();
    if (!j) return false;
    if (j->sorte != Sorte::FinObjet)
        return l.echec(textes::valeur_invalide(textes::trouve::objet, textes::attendu::cle_unique), *j);
    return true;
}

// Forme objet d'une variante : une seule clé, le nom d'une des `noms`. `j`
// est le jeton déjà pris à la place de la valeur. Rend le rang de la variante
// (la valeur de la clé reste à lire), ou -1 après avoir signalé la faute.
template <std::size_t N>
int variante_en_objet(Lecteur& l, const Jeton& j, const std::array<std::string_view, N>& noms) {
    if (j.sorte != Sorte::DebutObjet) return l.echec_au_debut(textes::valeur_attendue(), j), -1;
    const Jeton* c = l.suivant();
    if (!c) return -1;
    if (c->sorte != Sorte::Cle)
        return l.echec(textes::valeur_invalide(textes::trouve::objet, textes::attendu::cle_unique), *c), -1;
    const int k = chercher(noms, c->vue());
    if (k < 0) l.echec(textes::variante_inconnue(c->vue(), noms), *c);
    return k;
}

// Énumération sans donnée : "Nom" ou {"Nom": null}.
template <class E, std::size_t N>
bool lire_enumeration(Lecteur& l, E& sortie, const std::array<std::string_view, N>& noms) {
    const Jeton* j = l.suivant();
    if (!j) return false;
    if (j->sorte == Sorte::Chaine) {
        const int k = chercher(noms, j->vue());
        if (k < 0) return l.echec(textes::variante_inconnue(j->vue(), noms), *j);
        sortie = static_cast<E>(k);
        return true;
    }
    const int k = variante_en_objet(l, *j, noms);
    if (k < 0) return false;
    const Jeton* v = l.suivant();
    if (!v) return false;
    if (v->sorte != Sorte::Nul) return mauvais_type(l, *v, textes::attendu::unite);
    sortie = static_cast<E>(k);
    return fin_cle_unique(l);
}

bool lire_format(Lecteur& l, FormatMot& sortie) {
    const Jeton* j = l.suivant();
    if (!j) return false;
    const int bit = FormatMot::Bit;
    if (j->sorte == Sorte::Chaine) {
        const int k = chercher(textes::noms_format, j->vue());
        if (k < 0) return l.echec(textes::variante_inconnue(j->vue(), textes::noms_format), *j);
        if (k == bit)
            return l.echec(
                textes::type_invalide(textes::attendu::variante_unite, textes::attendu::variante_newtype), *j);
        sortie = FormatMot(static_cast<FormatMot::Variante>(k));
        return true;
    }
    const int k = variante_en_objet(l, *j, textes::noms_format);
    if (k < 0) return false;
    const Jeton* v = l.suivant();
    if (!v) return false;
    if (k == bit) {
        std::uint8_t n = 0;
        if (!entier_depuis(l, *v, n, textes::attendu::u8)) return false;
        sortie = FormatMot::bit(n);
    } else {
        if (v->sorte != Sorte::Nul) return mauvais_type(l, *v, textes::attendu::unite);
        sortie = FormatMot(static_cast<FormatMot::Variante>(k));
    }
    return fin_cle_unique(l);
}

// ---------------------------------------------------------------------------
// Enregistrements : forme objet ou forme positionnelle.

template <class T>
bool lire_enregistrement(Lecteur& l, T& sortie);

bool lire_type_widget(Lecteur& l, TypeWidget& sortie);

template <class T, class Lire>
bool lire_liste(Lecteur& l, std::vector<T>& sortie, Lire lire) {
    const Jeton* j = l.suivant();
    if (!j) return false;
    if (j->sorte != Sorte::DebutTableau) return mauvais_type(l, *j, textes::attendu::liste);
    sortie.clear();
    for (;;) {
        const Jeton* p = l.regarder();
        if (!p) return false;
        if (p->sorte == Sorte::FinTableau) {
            l.suivant();
            return true;
        }
        T element{};
        if (!lire(l, element)) return false;
        sortie.push_back(std::move(element));
    }
}

// Une valeur selon son type.
template <class M>
bool lire_valeur(Lecteur& l, M& sortie) {
    if constexpr (std::is_same_v<M, std::string>)
        return lire_texte(l, sortie);
    else if constexpr (std::is_same_v<M, bool>)
        return lire_booleen(l, sortie);
    else if constexpr (std::is_same_v<M, std::uint8_t>)
        return lire_u8(l, sortie);
    else if constexpr (std::is_same_v<M, std::uint16_t>)
        return lire_u16(l, sortie);
    else if constexpr (std::is_same_v<M, float>)
        return lire_f32(l, sortie);
    else if constexpr (std::is_same_v<M, double>)
        return lire_f64(l, sortie);
    else if constexpr (std::is_same_v<M, Couleur>)
        return lire_couleur(l, sortie);
    else if constexpr (std::is_same_v<M, FormatMot>)
        return lire_format(l, sortie);
    else if constexpr (std::is_same_v<M, TypeWidget>)
        return lire_type_widget(l, sortie);
    else if constexpr (std::is_enum_v<M>)
        return lire_enumeration(l, sortie, description::noms_variantes(M{}));
    else if constexpr (description::est_facultatif<M>)
        return lire_facultatif(l, sortie, lire_valeur<typename M::value_type>);
    else
        return lire_liste(l, sortie, lire_enregistrement<typename M::value_type>);
}

// Sorte de composant : seulement {"Variante": réglages}, une seule clé.
bool lire_type_widget(Lecteur& l, TypeWidget& sortie) {
    const Jeton* j = l.suivant();
    if (!j) return false;
    if (j->sorte == Sorte::Chaine) {
        if (chercher(textes::noms_type_widget, j->vue()) < 0)
            return l.echec(textes::variante_inconnue(j->vue(), textes::noms_type_widget), *j);
        return l.echec(textes::type_invalide(textes::attendu::variante_unite, textes::attendu::variante_struct),
                       *j);
    }
    const int k = variante_en_objet(l, *j, textes::noms_type_widget);
    if (k < 0) return false;
    const bool lu = [&]<std::size_t... I>(std::index_sequence<I...>) {
        bool r = false;
        (void)((k == static_cast<int>(I) && (r = lire_enregistrement(l, sortie.emplace<I>()), true)) || ...);
        return r;
    }(std::make_index_sequence<std::variant_size_v<TypeWidget>>{});
    return lu && fin_cle_unique(l);
}

// `sortie` arrive avec les valeurs par défaut de ses champs : un champ que le
// texte ne donne pas les garde.
template <class T>
bool lire_enregistrement(Lecteur& l, T& sortie) {
    namespace d = description;
    constexpr std::size_t n = d::nombre_champs<T>;
    static_assert(n <= 32, "les champs vus tiennent dans un mot de 32 bits");
    constexpr const auto& cles = d::cles<T>;
    constexpr const auto& presences = d::presences<T>;
    const auto lire_champ = [&](std::size_t k) {
        return d::avec_champ<T>(k, [&](const auto& c) { return lire_valeur(l, sortie.*c.membre); });
    };
    const Jeton* j = l.suivant();
    if (!j) return false;

    if (j->sorte == Sorte::DebutObjet) {
        std::uint32_t vus = 0;
        for (;;) {
            const Jeton* c = l.suivant();
            if (!c) return false;
            if (c->sorte == Sorte::FinObjet) {
                for (std::size_t k = 0; k < n; ++k)
                    if (presences[k] == d::Presence::Requis && !(vus & (1u << k)))
                        return l.echec(textes::champ_manquant(cles[k]), *c);
                return true;
            }
            const std::string_view cle = c->vue();
            std::size_t k = 0;
            while (k < n && cles[k] != cle) ++k;
            if (k == n) {
                // Clé inconnue : ignorée avec sa valeur, quelle qu'elle soit.
                if (!l.sauter_valeur()) return false;
                continue;
            }
            if (vus & (1u << k)) return l.echec(textes::champ_en_double(cles[k]), *c);
            vus |= 1u << k;
            if (!lire_champ(k)) return false;
        }
    }

    if (j->sorte == Sorte::DebutTableau) {
        std::size_t k = 0;
        for (;;) {
            const Jeton* p = l.regarder();
            if (!p) return false;
            if (p->sorte == Sorte::FinTableau) {
                l.suivant();
                for (std::size_t m = k; m < n; ++m)
                    if (presences[m] != d::Presence::Facultatif)
                        return l.echec(textes::longueur_invalide(m, d::texte_longueur<T>.vue()), *p);
                return true;
            }
            if (k == n) {
                // Trop d'éléments : on compte le reste pour le dire.
                std::size_t total = n;
                for (;;) {
                    const Jeton* q = l.regarder();
                    if (!q) return false;
                    if (q->sorte == Sorte::FinTableau) {
                        l.suivant();
                        return l.echec(textes::longueur_invalide(total, d::texte_longueur<T>.vue()), *q);
                    }
                    if (!l.sauter_valeur()) return false;
                    ++total;
                }
            }
            if (!lire_champ(k)) return false;
            ++k;
        }
    }

    return mauvais_type(l, *j, d::texte_enregistrement<T>.vue());
}

}  // namespace

Resultat<std::vector<Machine>> lire_liste_machines(std::string_view texte) {
    Lecteur l(texte);
    std::vector<Machine> projet;
    if (!lire_liste(l, projet, lire_enregistrement<Machine>) || !l.terminer())
        return erreur(std::move(l).message());
    // Les enregistrements sont construits neufs : champs vivants à zéro.
    return projet;
}

Resultat<WidgetSupervision> lire_widget(std::string_view texte) {
    Lecteur l(texte);
    WidgetSupervision widget;
    if (!lire_enregistrement(l, widget) || !l.terminer()) return erreur(std::move(l).message());
    widget.valeur_courante.reset();
    widget.valeur_brute = 0;
    return widget;
}

}  // namespace sirvane
