// Description des enregistrements du projet pour leur forme JSON : pour
// chaque enregistrement, la liste ordonnée de ses champs (clé, membre,
// présence à la lecture, omission à l'écriture).
//
// L'ordre d'une liste est à la fois l'ordre des clés écrites et l'ordre de la
// forme positionnelle (la place d'un champ est son rang dans la liste). Les
// valeurs par défaut sont les valeurs initiales des membres (modele.hpp) : le
// lecteur part d'un enregistrement neuf, et les écrivains y prennent la valeur
// de remplacement d'un flottant non fini. Le lecteur, les deux écrivains et
// les comparaisons du fuzzing parcourent ces listes : ajouter un champ, c'est
// ajouter le membre et sa ligne ici.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "modele/json_textes.hpp"
#include "modele/modele.hpp"

namespace sirvane::description {

// Ce que fait le lecteur d'un champ que le texte ne donne pas.
enum class Presence : std::uint8_t {
    Requis,      // refus, en forme objet comme en forme positionnelle
    Facultatif,  // valeur par défaut dans les deux formes
    // Forme objet : aucune valeur ; forme positionnelle : refus (le champ
    // n'a pas de valeur par défaut propre).
    FacultatifEnObjet,
};

// Ce que font les écrivains d'un champ facultatif ou d'une liste.
enum class Ecriture : std::uint8_t {
    Toujours,     // une valeur absente s'écrit null, une liste vide []
    OmiseSiVide,  // ni clé ni valeur quand la valeur est absente ou la liste vide
};

template <class T, class M>
struct Champ {
    using Type = M;

    std::string_view cle;
    M T::*membre;
    Presence presence = Presence::Facultatif;
    Ecriture ecriture = Ecriture::Toujours;

    constexpr Champ(std::string_view c, M T::*m, Presence p = Presence::Facultatif,
                    Ecriture e = Ecriture::Toujours)
        : cle(c), membre(m), presence(p), ecriture(e) {}
};

inline constexpr Presence requis = Presence::Requis;
inline constexpr Presence facultatif = Presence::Facultatif;
inline constexpr Ecriture omise_si_vide = Ecriture::OmiseSiVide;

// Les clés que portent plusieurs enregistrements ; une clé propre à un seul
// enregistrement est écrite dans sa ligne.
namespace cle {
inline constexpr std::string_view nom = "nom";
inline constexpr std::string_view unite = "unite";
inline constexpr std::string_view gain = "gain";
inline constexpr std::string_view offset = "offset";
inline constexpr std::string_view decimales = "decimales";
inline constexpr std::string_view couleur_texte = "couleur_texte";
inline constexpr std::string_view couleur_actif = "couleur_actif";
inline constexpr std::string_view couleur_inactif = "couleur_inactif";
inline constexpr std::string_view afficher_label = "afficher_label";
inline constexpr std::string_view couleur_label = "couleur_label";
}  // namespace cle

// Texte de taille bornée composé à la compilation (noms d'enregistrements
// dans les refus). Un dépassement de la capacité est une faute de compilation.
struct TexteFixe {
    char t[64] = {};
    std::size_t n = 0;

    constexpr TexteFixe operator+(std::string_view s) const {
        TexteFixe r = *this;
        for (char c : s) r.t[r.n++] = c;
        return r;
    }
    constexpr TexteFixe operator+(std::size_t v) const {
        char chiffres[20] = {};
        std::size_t k = 0;
        do {
            chiffres[k++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        TexteFixe r = *this;
        while (k > 0) r.t[r.n++] = chiffres[--k];
        return r;
    }
    constexpr std::string_view vue() const { return {t, n}; }
};

template <class T>
struct Description;

// ---------------------------------------------------------------------------
// Les enregistrements, champs dans l'ordre du fichier.

template <>
struct Description<Symbole> {
    static constexpr std::string_view texte = "struct Symbole";
    static constexpr auto champs = std::tuple{
        Champ{"adresse", &Symbole::adresse, requis},
        Champ{cle::nom, &Symbole::nom},
        Champ{"commentaire", &Symbole::commentaire},
    };
};

template <>
struct Description<VoyantTor> {
    static constexpr auto champs = std::tuple{
        Champ{"alarme", &VoyantTor::alarme},
        Champ{cle::couleur_actif, &VoyantTor::couleur_actif},
        Champ{cle::couleur_inactif, &VoyantTor::couleur_inactif},
        Champ{cle::afficher_label, &VoyantTor::afficher_label},
        Champ{cle::couleur_label, &VoyantTor::couleur_label},
    };
};

template <>
struct Description<CadreTexte> {
    static constexpr auto champs = std::tuple{
        Champ{cle::unite, &CadreTexte::unite, requis},
        Champ{"afficher_unite", &CadreTexte::afficher_unite},
        Champ{cle::couleur_texte, &CadreTexte::couleur_texte},
        Champ{cle::afficher_label, &CadreTexte::afficher_label},
        Champ{cle::couleur_label, &CadreTexte::couleur_label},
        Champ{cle::gain, &CadreTexte::gain},
        Champ{cle::offset, &CadreTexte::offset},
        Champ{cle::decimales, &CadreTexte::decimales},
        Champ{"alarme_basse", &CadreTexte::alarme_basse},
        Champ{"alarme_haute", &CadreTexte::alarme_haute},
    };
};

template <>
struct Description<Consigne> {
    static constexpr auto champs = std::tuple{
        Champ{cle::unite, &Consigne::unite},
        Champ{cle::gain, &Consigne::gain},
        Champ{cle::offset, &Consigne::offset},
        Champ{cle::decimales, &Consigne::decimales},
        Champ{"min", &Consigne::min},
        Champ{"max", &Consigne::max},
        Champ{cle::couleur_texte, &Consigne::couleur_texte},
        Champ{cle::afficher_label, &Consigne::afficher_label},
        Champ{cle::couleur_label, &Consigne::couleur_label},
    };
};

template <>
struct Description<SymboleAnime> {
    static constexpr auto champs = std::tuple{
        Champ{"forme", &SymboleAnime::forme, requis},
        Champ{"rotation", &SymboleAnime::rotation},
        Champ{cle::couleur_actif, &SymboleAnime::couleur_actif},
        Champ{cle::couleur_inactif, &SymboleAnime::couleur_inactif},
        Champ{cle::afficher_label, &SymboleAnime::afficher_label},
        Champ{cle::couleur_label, &SymboleAnime::couleur_label},
    };
};

template <>
struct Description<BoutonCapteur> {
    static constexpr auto champs = std::tuple{
        Champ{"aspect", &BoutonCapteur::aspect, requis},
        Champ{"comportement", &BoutonCapteur::comportement, requis},
        Champ{cle::couleur_actif, &BoutonCapteur::couleur_actif},
        Champ{cle::couleur_inactif, &BoutonCapteur::couleur_inactif},
        Champ{cle::afficher_label, &BoutonCapteur::afficher_label},
        Champ{cle::couleur_label, &BoutonCapteur::couleur_label},
    };
};

template <>
struct Description<WidgetSupervision> {
    static constexpr std::string_view texte = "struct WidgetSupervision";
    static constexpr auto champs = std::tuple{
        Champ{cle::nom, &WidgetSupervision::nom, requis},
        Champ{"type_adresse", &WidgetSupervision::type_adresse},
        Champ{"adresse_mw", &WidgetSupervision::adresse_mw, requis},
        Champ{"pos_x", &WidgetSupervision::pos_x, requis},
        Champ{"pos_y", &WidgetSupervision::pos_y, requis},
        Champ{"type_widget", &WidgetSupervision::type_widget, requis},
        Champ{"taille", &WidgetSupervision::taille},
        Champ{"format", &WidgetSupervision::format},
        Champ{"es", &WidgetSupervision::es, facultatif, omise_si_vide},
    };
};

template <>
struct Description<Machine> {
    static constexpr std::string_view texte = "struct Machine";
    static constexpr auto champs = std::tuple{
        Champ{cle::nom, &Machine::nom, requis},
        Champ{"ip", &Machine::ip, requis},
        Champ{"port", &Machine::port},
        Champ{"unit_id", &Machine::unit_id},
        Champ{"mots_poids_fort_en_premier", &Machine::mots_poids_fort_en_premier},
        Champ{"symboles", &Machine::symboles, facultatif, omise_si_vide},
        Champ{"recopie_i", &Machine::recopie_i, facultatif, omise_si_vide},
        Champ{"recopie_q", &Machine::recopie_q, facultatif, omise_si_vide},
        Champ{"image_fond", &Machine::image_fond, Presence::FacultatifEnObjet},
        Champ{"widgets", &Machine::widgets, requis},
    };
};

// ---------------------------------------------------------------------------
// Noms des variantes d'une énumération sans donnée.

constexpr const auto& noms_variantes(TypeAdresse) { return json::noms_type_adresse; }
constexpr const auto& noms_variantes(Forme) { return json::noms_forme; }
constexpr const auto& noms_variantes(Aspect) { return json::noms_aspect; }
constexpr const auto& noms_variantes(Comportement) { return json::noms_comportement; }

// ---------------------------------------------------------------------------
// Ce que l'on tire des listes.

template <class T>
inline constexpr std::size_t nombre_champs = std::tuple_size_v<std::remove_const_t<decltype(Description<T>::champs)>>;

// Rang d'une sorte de composant dans `TypeWidget`, ou variant_size s'il n'en
// est pas une.
template <class T>
constexpr std::size_t indice_variante() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        std::size_t k = sizeof...(I);
        ((std::is_same_v<T, std::variant_alternative_t<I, TypeWidget>> ? (k = I) : 0), ...);
        return k;
    }(std::make_index_sequence<std::variant_size_v<TypeWidget>>{});
}

template <class T>
inline constexpr bool est_variante = indice_variante<T>() < std::variant_size_v<TypeWidget>;

// Nom de l'enregistrement dans « invalid type ... », puis dans
// « invalid length ... » avec son nombre de champs.
template <class T>
constexpr TexteFixe composer_texte() {
    if constexpr (est_variante<T>)
        return TexteFixe{} + "struct variant TypeWidget::" + json::noms_type_widget[indice_variante<T>()];
    else
        return TexteFixe{} + Description<T>::texte;
}

template <class T>
inline constexpr TexteFixe texte_enregistrement = composer_texte<T>();

template <class T>
inline constexpr TexteFixe texte_longueur = texte_enregistrement<T> + " with " + nombre_champs<T> + " elements";

// Les clés dans l'ordre, pour la recherche d'une clé lue.
template <class T>
inline constexpr auto cles = std::apply(
    [](const auto&... c) { return std::array<std::string_view, sizeof...(c)>{c.cle...}; }, Description<T>::champs);

// Deux champs d'un même enregistrement sous une même clé : le second ne
// serait jamais lu et le texte écrit serait refusé (« duplicate field »).
template <class T>
constexpr bool cles_distinctes() {
    const auto& c = cles<T>;
    for (std::size_t i = 0; i < c.size(); ++i)
        for (std::size_t k = i + 1; k < c.size(); ++k)
            if (c[i] == c[k]) return false;
    return true;
}
static_assert(cles_distinctes<Machine>() && cles_distinctes<WidgetSupervision>() && cles_distinctes<Symbole>() &&
              cles_distinctes<VoyantTor>() && cles_distinctes<CadreTexte>() && cles_distinctes<Consigne>() &&
              cles_distinctes<SymboleAnime>() && cles_distinctes<BoutonCapteur>());

template <class T>
inline constexpr auto presences = std::apply(
    [](const auto&... c) { return std::array<Presence, sizeof...(c)>{c.presence...}; }, Description<T>::champs);

// Appelle `f(champ)` pour chaque champ, dans l'ordre.
template <class T, class F>
constexpr void pour_chaque_champ(F&& f) {
    std::apply([&](const auto&... c) { (f(c), ...); }, Description<T>::champs);
}

// Appelle `f(champ)` pour le champ de rang `k` (rang valide) et rend son
// résultat.
template <class T, class F>
bool avec_champ(std::size_t k, F&& f) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        bool r = false;
        (void)((k == I && (r = f(std::get<I>(Description<T>::champs)), true)) || ...);
        return r;
    }(std::make_index_sequence<nombre_champs<T>>{});
}

template <class M>
inline constexpr bool est_facultatif = false;
template <class M>
inline constexpr bool est_facultatif<std::optional<M>> = true;

template <class M>
inline constexpr bool est_liste = false;
template <class M>
inline constexpr bool est_liste<std::vector<M>> = true;

// Valeur initiale d'un membre, celle d'un enregistrement neuf.
template <class T, class M>
M valeur_initiale(M T::*membre) {
    static const T neuf{};
    return neuf.*membre;
}

}  // namespace sirvane::description
