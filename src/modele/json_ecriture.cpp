// Écriture du projet en JSON : un seul passage, des enregistrements droit
// dans un texte qui grandit, sans arbre intermédiaire.
#include <charconv>
#include <cmath>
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

template <bool Joli>
class Ecrivain {
public:
    explicit Ecrivain(std::string& sortie) : s_(sortie) {}

    // --- structure ---------------------------------------------------------

    void ouvrir(char c) {
        s_.push_back(c);
        ++niveau_;
        vide_[niveau_] = true;
    }

    void fermer(char c) {
        const bool vide = vide_[niveau_];
        --niveau_;
        if (Joli && !vide) nouvelle_ligne();
        s_.push_back(c);
    }

    // Avant chaque élément d'un tableau ou membre d'un objet.
    void element() {
        if (!vide_[niveau_]) s_.push_back(',');
        vide_[niveau_] = false;
        if (Joli) nouvelle_ligne();
    }

    // Les clés sont des noms de champs : rien à échapper.
    void cle(std::string_view nom) {
        element();
        s_.push_back('"');
        s_.append(nom);
        if (Joli)
            s_.append("\": ", 3);
        else
            s_.append("\":", 2);
    }

    // --- valeurs -----------------------------------------------------------

    void nul() { s_.append("null", 4); }
    void booleen(bool b) {
        if (b)
            s_.append("true", 4);
        else
            s_.append("false", 5);
    }

    void entier(unsigned v) {
        char t[12];
        const auto r = std::to_chars(t, t + sizeof t, v);
        s_.append(t, r.ptr);
    }

    template <class F>
    void flottant(F v) {
        json::ajouter_flottant(s_, v);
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
        s_.push_back('"');
        const auto* p = reinterpret_cast<const unsigned char*>(t.data());
        const auto* const fin = p + t.size();
        const auto* debut = p;
        while (p < fin) {
            const unsigned char c = *p;
            if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
                ++p;
                continue;
            }
            if (c >= 0x80) {
                const std::size_t n = longueur_utf8(p, fin);
                if (n != 0) {
                    p += n;
                    continue;
                }
            }
            s_.append(reinterpret_cast<const char*>(debut), static_cast<std::size_t>(p - debut));
            switch (c) {
                case '"': s_.append("\\\"", 2); break;
                case '\\': s_.append("\\\\", 2); break;
                case '\b': s_.append("\\b", 2); break;
                case '\f': s_.append("\\f", 2); break;
                case '\n': s_.append("\\n", 2); break;
                case '\r': s_.append("\\r", 2); break;
                case '\t': s_.append("\\t", 2); break;
                default:
                    if (c < 0x20) {
                        const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                        s_.append(u, 6);
                    } else {
                        s_.append("\xEF\xBF\xBD", 3);  // U+FFFD
                    }
            }
            ++p;
            debut = p;
        }
        s_.append(reinterpret_cast<const char*>(debut), static_cast<std::size_t>(p - debut));
        s_.push_back('"');
    }

    void couleur(const Couleur& c) {
        ouvrir('[');
        element();
        entier(c.r);
        element();
        entier(c.v);
        element();
        entier(c.b);
        fermer(']');
    }

    template <std::size_t N>
    void nom(const std::array<std::string_view, N>& noms, std::size_t indice) {
        s_.push_back('"');
        s_.append(noms[indice]);
        s_.push_back('"');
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
        s_.push_back('\n');
        s_.append(static_cast<std::size_t>(2 * niveau_), ' ');
    }

    std::string& s_;
    int niveau_ = 0;
    // Pour chaque niveau ouvert : aucun membre encore écrit. Les
    // enregistrements s'imbriquent sur sept niveaux au plus.
    bool vide_[16] = {};
};

}  // namespace

std::string ecrire_projet(const std::vector<Machine>& projet) {
    std::string sortie;
    std::size_t estimation = 2;
    for (const auto& m : projet) estimation += 512 + 1024 * m.widgets.size() + 128 * m.symboles.size();
    sortie.reserve(estimation);
    Ecrivain<true> e(sortie);
    e.ouvrir('[');
    for (const auto& m : projet) {
        e.element();
        e.machine(m);
    }
    e.fermer(']');
    return sortie;
}

std::string ecrire_widget(const WidgetSupervision& widget) {
    std::string sortie;
    sortie.reserve(384);
    Ecrivain<false> e(sortie);
    e.widget(widget);
    return sortie;
}

}  // namespace sirvane
