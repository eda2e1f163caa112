// Écriture du projet en JSON : un seul passage, des enregistrements droit
// dans un texte qui grandit, sans arbre intermédiaire.
#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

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
//  - NaN devient la valeur par défaut du champ (1.0 pour `taille` et `gain`,
//    0.0 pour `offset`, 0.0 pour `pos_x` et `pos_y` qui n'en ont pas) ;
//  - +∞ et -∞ deviennent la plus grande valeur finie de la largeur du champ,
//    avec leur signe (3.4028235e38 en 32 bits, 1.7976931348623157e308 en 64).
// Les flottants facultatifs (`min`, `max`, `alarme_basse`, `alarme_haute`)
// non finis s'écrivent null, comme s'ils étaient absents.
template <class F>
F fini(F valeur, F si_nan) {
    if (std::isnan(valeur)) return si_nan;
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

    // Les clés sont des noms de champs : rien à échapper. Copie de taille
    // connue à la compilation pour les noms écrits en littéral.
    template <std::size_t N>
    void cle(const char (&nom)[N]) {
        element();
        char* p = s_.reserver(N + 3);
        *p++ = '"';
        std::memcpy(p, nom, N - 1);
        p += N - 1;
        *p++ = '"';
        *p++ = ':';
        if (Joli) *p++ = ' ';
        s_.avancer(p);
    }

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
            cle("Bit");
            entier(f.numero_bit);
            fermer('}');
        } else {
            nom(json::noms_format, f.variante);
        }
    }

    // --- enregistrements ---------------------------------------------------

    void reglages(const VoyantTor& r) {
        ouvrir('{');
        cle("alarme");
        booleen(r.alarme);
        cle("couleur_actif");
        couleur(r.couleur_actif);
        cle("couleur_inactif");
        couleur(r.couleur_inactif);
        cle("afficher_label");
        booleen(r.afficher_label);
        cle("couleur_label");
        couleur(r.couleur_label);
        fermer('}');
    }

    void reglages(const CadreTexte& r) {
        ouvrir('{');
        cle("unite");
        texte(r.unite);
        cle("afficher_unite");
        booleen(r.afficher_unite);
        cle("couleur_texte");
        couleur(r.couleur_texte);
        cle("afficher_label");
        booleen(r.afficher_label);
        cle("couleur_label");
        couleur(r.couleur_label);
        cle("gain");
        flottant(fini(r.gain, 1.0));
        cle("offset");
        flottant(fini(r.offset, 0.0));
        cle("decimales");
        entier(r.decimales);
        cle("alarme_basse");
        flottant_facultatif(r.alarme_basse);
        cle("alarme_haute");
        flottant_facultatif(r.alarme_haute);
        fermer('}');
    }

    void reglages(const Consigne& r) {
        ouvrir('{');
        cle("unite");
        texte(r.unite);
        cle("gain");
        flottant(fini(r.gain, 1.0));
        cle("offset");
        flottant(fini(r.offset, 0.0));
        cle("decimales");
        entier(r.decimales);
        cle("min");
        flottant_facultatif(r.min);
        cle("max");
        flottant_facultatif(r.max);
        cle("couleur_texte");
        couleur(r.couleur_texte);
        cle("afficher_label");
        booleen(r.afficher_label);
        cle("couleur_label");
        couleur(r.couleur_label);
        fermer('}');
    }

    void reglages(const SymboleAnime& r) {
        ouvrir('{');
        cle("forme");
        nom(json::noms_forme, static_cast<std::size_t>(r.forme));
        cle("rotation");
        entier(r.rotation);
        cle("couleur_actif");
        couleur(r.couleur_actif);
        cle("couleur_inactif");
        couleur(r.couleur_inactif);
        cle("afficher_label");
        booleen(r.afficher_label);
        cle("couleur_label");
        couleur(r.couleur_label);
        fermer('}');
    }

    void reglages(const BoutonCapteur& r) {
        ouvrir('{');
        cle("aspect");
        nom(json::noms_aspect, static_cast<std::size_t>(r.aspect));
        cle("comportement");
        nom(json::noms_comportement, static_cast<std::size_t>(r.comportement));
        cle("couleur_actif");
        couleur(r.couleur_actif);
        cle("couleur_inactif");
        couleur(r.couleur_inactif);
        cle("afficher_label");
        booleen(r.afficher_label);
        cle("couleur_label");
        couleur(r.couleur_label);
        fermer('}');
    }

    void type_widget(const TypeWidget& t) {
        ouvrir('{');
        cle(json::noms_type_widget[t.index()]);
        std::visit([this](const auto& r) { reglages(r); }, t);
        fermer('}');
    }

    void widget(const WidgetSupervision& w) {
        ouvrir('{');
        cle("nom");
        texte(w.nom);
        cle("type_adresse");
        nom(json::noms_type_adresse, static_cast<std::size_t>(w.type_adresse));
        cle("adresse_mw");
        entier(w.adresse_mw);
        cle("pos_x");
        flottant(fini(w.pos_x, 0.0f));
        cle("pos_y");
        flottant(fini(w.pos_y, 0.0f));
        cle("type_widget");
        type_widget(w.type_widget);
        cle("taille");
        flottant(fini(w.taille, 1.0f));
        cle("format");
        format(w.format);
        if (w.es) {
            cle("es");
            texte(*w.es);
        }
        fermer('}');
    }

    void symbole(const Symbole& s) {
        ouvrir('{');
        cle("adresse");
        texte(s.adresse);
        cle("nom");
        texte(s.nom);
        cle("commentaire");
        texte(s.commentaire);
        fermer('}');
    }

    void machine(const Machine& m) {
        ouvrir('{');
        cle("nom");
        texte(m.nom);
        cle("ip");
        texte(m.ip);
        cle("port");
        entier(m.port);
        cle("unit_id");
        entier(m.unit_id);
        cle("mots_poids_fort_en_premier");
        booleen(m.mots_poids_fort_en_premier);
        if (!m.symboles.empty()) {
            cle("symboles");
            ouvrir('[');
            for (const auto& s : m.symboles) {
                element();
                symbole(s);
            }
            fermer(']');
        }
        if (m.recopie_i) {
            cle("recopie_i");
            entier(*m.recopie_i);
        }
        if (m.recopie_q) {
            cle("recopie_q");
            entier(*m.recopie_q);
        }
        cle("image_fond");
        if (m.image_fond)
            texte(*m.image_fond);
        else
            nul();
        cle("widgets");
        ouvrir('[');
        for (const auto& w : m.widgets) {
            element();
            widget(w);
        }
        fermer(']');
        fermer('}');
    }

private:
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
            e.machine(m);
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
        e.widget(widget);
    }
    return sortie;
}

}  // namespace sirvane
