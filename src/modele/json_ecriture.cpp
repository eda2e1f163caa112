// Écriture du projet en JSON : un seul passage, des enregistrements droit
// dans un texte qui grandit, sans arbre intermédiaire.
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "modele/description.hpp"
#include "modele/json.hpp"
#include "modele/json_nombres.hpp"
#include "modele/json_textes.hpp"

namespace sirvane {

namespace {

// Valeurs non finies des flottants obligatoires (`pos_x`, `pos_y`, `taille`,
// `gain`, `offset`) : JSON n'a pas de texte pour elles et le lecteur refuse
// null à leur place. Le fichier étant réécrit à chaque modification, on
// n'écrit jamais un texte que le lecteur refuserait : on écrit une valeur
// finie de remplacement.
//  - NaN devient la valeur initiale du membre, celle d'un enregistrement
//    neuf (modele.hpp) ;
//  - +∞ et -∞ deviennent la plus grande valeur finie de la largeur du champ,
//    avec leur signe (3.4028235e38 en 32 bits, 1.7976931348623157e308 en 64).
// Les flottants facultatifs (`min`, `max`, `alarme_basse`, `alarme_haute`)
// non finis s'écrivent null, comme s'ils étaient absents.
// Ici les infinis ; NaN est remplacé par l'écriture du champ, qui connaît son
// membre.
template <class F>
F fini(F valeur) {
    if (std::isinf(valeur)) return std::copysign(std::numeric_limits<F>::max(), valeur);
    return valeur;
}

// Longueur d'une séquence UTF-8 valide commençant en `p` (0 si invalide).
std::size_t longueur_utf8(const unsigned char* p, const unsigned char* fin) {
    const unsigned char c = p[0];
    const auto suite = [&](std::size_t i) { return p + i < fin && (p[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return suite(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!suite(1) || !suite(2)) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;   // forme trop longue
        if (c == 0xED && p[1] >= 0xA0) return 0;  // demi-codet de substitution
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!suite(1) || !suite(2) || !suite(3)) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;
        if (c == 0xF4 && p[1] >= 0x90) return 0;  // au-delà de U+10FFFF
        return 4;
    }
    return 0;
}

// Le texte produit : une seule zone qui grandit, où l'on écrit par pointeur.
// Chaque écriture réserve d'abord la place qu'elle peut prendre au plus.
class Tampon {
public:
    explicit Tampon(std::string& s, std::size_t estimation) : s_(s) {
        s_.resize(estimation < 64 ? 64 : estimation);
        p_ = s_.data();
        fin_ = p_ + s_.size();
    }
    ~Tampon() { s_.resize(static_cast<std::size_t>(p_ - s_.data())); }
    Tampon(const Tampon&) = delete;
    Tampon& operator=(const Tampon&) = delete;

    char* reserver(std::size_t n) {
        if (static_cast<std::size_t>(fin_ - p_) < n) agrandir(n);
        return p_;
    }
    void avancer(char* nouveau) { p_ = nouveau; }

    void car(char c) {
        *reserver(1) = c;
        ++p_;
    }
    void ecrire(const char* t, std::size_t n) {
        std::memcpy(reserver(n), t, n);
        p_ += n;
    }
    template <std::size_t N>
    void litteral(const char (&t)[N]) {
        ecrire(t, N - 1);
    }

private:
    void agrandir(std::size_t n) {
        const std::size_t ecrit = static_cast<std::size_t>(p_ - s_.data());
        std::size_t taille = s_.size() * 2;
        if (taille < ecrit + n) taille = ecrit + n;
        s_.resize(taille);
        p_ = s_.data() + ecrit;
        fin_ = s_.data() + s_.size();
    }

    std::string& s_;
    char* p_;
    char* fin_;
};

template <bool Joli>
class Ecrivain {
public:
    explicit Ecrivain(Tampon& sortie) : s_(sortie) {}

    // --- structure ---------------------------------------------------------

    void ouvrir(char c) {
        s_.car(c);
        ++niveau_;
        vide_[niveau_] = true;
    }

    void fermer(char c) {
        const bool vide = vide_[niveau_];
        --niveau_;
        if (Joli && !vide) nouvelle_ligne();
        s_.car(c);
    }

    // Avant chaque élément d'un tableau ou membre d'un objet.
    void element() {
        if (!vide_[niveau_]) s_.car(',');
        vide_[niveau_] = false;
        if (Joli) nouvelle_ligne();
    }

    // Les clés sont des noms de champs : rien à échapper.
    void cle(std::string_view nom) {
        element();
        char* p = s_.reserver(nom.size() + 4);
        *p++ = '"';
        std::memcpy(p, nom.data(), nom.size());
        p += nom.size();
        *p++ = '"';
        *p++ = ':';
        if (Joli) *p++ = ' ';
        s_.avancer(p);
    }

    // --- valeurs -----------------------------------------------------------

    void nul() { s_.litteral("null"); }
    void booleen(bool b) {
        if (b)
            s_.litteral("true");
        else
            s_.litteral("false");
    }

    void entier(unsigned v) {
        char* p = s_.reserver(12);
        s_.avancer(std::to_chars(p, p + 12, v).ptr);
    }

    template <class F>
    void flottant(F v) {
        char* p = s_.reserver(json::taille_flottant_max);
        s_.avancer(json::ecrire_flottant(p, v));
    }

    template <class F>
    void flottant_facultatif(const std::optional<F>& v) {
        if (v && std::isfinite(*v))
            flottant(*v);
        else
            nul();
    }

    // Chaîne JSON : guillemet, barre oblique inverse et caractères de
    // contrôle échappés, le reste recopié en UTF-8. Un octet qui ne forme pas
    // de l'UTF-8 valide devient U+FFFD : le lecteur refuserait sinon tout le
    // fichier, et le projet ne se rouvrirait plus.
    void texte(std::string_view t) {
        static constexpr char hex[] = "0123456789abcdef";
        // Au pire six octets écrits par octet lu (\u00XX), plus les guillemets.
        char* o = s_.reserver(6 * t.size() + 2);
        *o++ = '"';
        const auto* p = reinterpret_cast<const unsigned char*>(t.data());
        const auto* const fin = p + t.size();
        while (p < fin) {
            const unsigned char c = *p;
            if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
                *o++ = static_cast<char>(c);
                ++p;
                continue;
            }
            if (c >= 0x80) {
                const std::size_t n = longueur_utf8(p, fin);
                if (n != 0) {
                    std::memcpy(o, p, n);
                    o += n;
                    p += n;
                    continue;
                }
            }
            *o++ = '\\';
            switch (c) {
                case '"': *o++ = '"'; break;
                case '\\': *o++ = '\\'; break;
                case '\b': *o++ = 'b'; break;
                case '\f': *o++ = 'f'; break;
                case '\n': *o++ = 'n'; break;
                case '\r': *o++ = 'r'; break;
                case '\t': *o++ = 't'; break;
                default:
                    if (c < 0x20) {
                        *o++ = 'u';
                        *o++ = '0';
                        *o++ = '0';
                        *o++ = hex[c >> 4];
                        *o++ = hex[c & 0xF];
                    } else {
                        --o;  // pas d'échappement : U+FFFD
                        std::memcpy(o, "\xEF\xBF\xBD", 3);
                        o += 3;
                    }
            }
            ++p;
        }
        *o++ = '"';
        s_.avancer(o);
    }

    void couleur(const Couleur& c) {
        ouvrir('[');
        element();
        octet(c.r);
        element();
        octet(c.v);
        element();
        octet(c.b);
        fermer(']');
    }

    void octet(std::uint8_t v) {
        char* p = s_.reserver(3);
        if (v >= 100) {
            *p++ = static_cast<char>('0' + v / 100);
            *p++ = static_cast<char>('0' + v / 10 % 10);
        } else if (v >= 10) {
            *p++ = static_cast<char>('0' + v / 10);
        }
        *p++ = static_cast<char>('0' + v % 10);
        s_.avancer(p);
    }

    template <std::size_t N>
    void nom(const std::array<std::string_view, N>& noms, std::size_t indice) {
        // Une valeur d'énumération hors de ses variantes (forgée par une
        // conversion) ne doit pas faire lire hors du tableau des noms : elle
        // s'écrit comme la première variante, que le lecteur accepte.
        if (indice >= N) indice = 0;
        const std::string_view n = noms[indice];
        char* p = s_.reserver(n.size() + 2);
        *p++ = '"';
        std::memcpy(p, n.data(), n.size());
        p += n.size();
        *p++ = '"';
        s_.avancer(p);
    }

    void format(const FormatMot& f) {
        if (f.est_bit()) {
            ouvrir('{');
            cle(json::noms_format[FormatMot::Bit]);
            entier(f.numero_bit);
            fermer('}');
        } else {
            nom(json::noms_format, f.variante);
        }
    }

    // --- enregistrements ---------------------------------------------------

    // Un enregistrement : ses champs dans l'ordre de sa description.
    template <class T>
    void enregistrement(const T& r) {
        ouvrir('{');
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (champ<T, I>(r), ...);
        }(std::make_index_sequence<description::nombre_champs<T>>{});
        fermer('}');
    }

private:
    template <class T, std::size_t I>
    void champ(const T& r) {
        constexpr const auto& c = std::get<I>(description::Description<T>::champs);
        using M = typename std::remove_cvref_t<decltype(c)>::Type;
        const M& v = r.*c.membre;
        if constexpr (c.ecriture == description::Ecriture::OmiseSiVide) {
            if (est_vide(v)) return;
        }
        cle(c.cle);
        if constexpr (std::is_floating_point_v<M>) {
            // Valeur de remplacement d'un flottant non fini : voir `fini`.
            flottant(std::isnan(v) ? description::valeur_initiale(c.membre) : fini(v));
        } else {
            valeur(v);
        }
    }

    template <class M>
    static bool est_vide(const M& v) {
        if constexpr (description::est_facultatif<M>)
            return !v.has_value();
        else
            return v.empty();
    }

    // Une valeur selon son type.
    template <class M>
    void valeur(const M& v) {
        if constexpr (std::is_same_v<M, std::string>) {
            texte(v);
        } else if constexpr (std::is_same_v<M, bool>) {
            booleen(v);
        } else if constexpr (std::is_same_v<M, std::uint8_t> || std::is_same_v<M, std::uint16_t>) {
            entier(v);
        } else if constexpr (std::is_same_v<M, Couleur>) {
            couleur(v);
        } else if constexpr (std::is_same_v<M, FormatMot>) {
            format(v);
        } else if constexpr (std::is_same_v<M, TypeWidget>) {
            type_widget(v);
        } else if constexpr (std::is_enum_v<M>) {
            nom(description::noms_variantes(M{}), static_cast<std::size_t>(v));
        } else if constexpr (std::is_same_v<M, std::optional<double>>) {
            flottant_facultatif(v);
        } else if constexpr (description::est_facultatif<M>) {
            if (v)
                valeur(*v);
            else
                nul();
        } else {
            ouvrir('[');
            for (const auto& e : v) {
                element();
                enregistrement(e);
            }
            fermer(']');
        }
    }

    void type_widget(const TypeWidget& t) {
        ouvrir('{');
        cle(json::noms_type_widget[t.index()]);
        std::visit([this](const auto& r) { this->enregistrement(r); }, t);
        fermer('}');
    }

    void nouvelle_ligne() {
        // Saut de ligne et deux blancs par niveau : on copie toujours 32
        // octets (copie de taille fixe, rapide) et l'on n'en garde que la part
        // utile. Les enregistrements ne dépassent pas sept niveaux.
        static constexpr char blancs[33] = "\n                               ";
        char* p = s_.reserver(32);
        std::memcpy(p, blancs, 32);
        s_.avancer(p + 1 + 2 * niveau_);
    }

    Tampon& s_;
    int niveau_ = 0;
    // Pour chaque niveau ouvert : aucun membre encore écrit. Les
    // enregistrements s'imbriquent sur sept niveaux au plus.
    bool vide_[16] = {};
};

}  // namespace

std::string ecrire_projet(const std::vector<Machine>& projet) {
    std::string sortie;
    std::size_t estimation = 2;
    for (const auto& m : projet) estimation += 512 + 900 * m.widgets.size() + 128 * m.symboles.size();
    {
        Tampon tampon(sortie, estimation);
        Ecrivain<true> e(tampon);
        e.ouvrir('[');
        for (const auto& m : projet) {
            e.element();
            e.enregistrement(m);
        }
        e.fermer(']');
    }
    return sortie;
}

std::string ecrire_widget(const WidgetSupervision& widget) {
    std::string sortie;
    {
        Tampon tampon(sortie, 512);
        Ecrivain<false> e(tampon);
        e.enregistrement(widget);
    }
    return sortie;
}

}  // namespace sirvane
