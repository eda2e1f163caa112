// Résultat d'une opération qui peut échouer : une valeur, ou un texte d'erreur
// (en français, sauf les erreurs du lecteur JSON) que l'appelant montre tel quel.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace sirvane {

struct Erreur {
    std::string texte;
};

inline Erreur erreur(std::string texte) { return Erreur{std::move(texte)}; }

template <class T>
class Resultat {
public:
    Resultat(T valeur) : contenu_(std::in_place_index<0>, std::move(valeur)) {}  // NOLINT
    Resultat(Erreur e) : contenu_(std::in_place_index<1>, std::move(e)) {}       // NOLINT

    bool ok() const { return contenu_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& valeur() & { return std::get<0>(contenu_); }
    const T& valeur() const& { return std::get<0>(contenu_); }
    T&& valeur() && { return std::get<0>(std::move(contenu_)); }
    T* operator->() { return &valeur(); }
    const T* operator->() const { return &valeur(); }
    T& operator*() & { return valeur(); }
    const T& operator*() const& { return valeur(); }

    const std::string& erreur() const { return std::get<1>(contenu_).texte; }

private:
    std::variant<T, Erreur> contenu_;
};

// Pour une opération sans valeur de retour.
struct Rien {
    bool operator==(const Rien&) const = default;
};

}  // namespace sirvane
