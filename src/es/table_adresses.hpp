// Table des valeurs lues pendant un passage, rangée par adresse : un tableau
// trié plutôt qu'un arbre. Les lectures arrivent dans l'ordre croissant des
// adresses (plages croissantes, sans recouvrement) : chaque ajout se fait en
// fin de tableau, sans allocation par valeur, et une recherche est une
// dichotomie dans une mémoire contiguë. S'emploie comme un std::map.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace sirvane {

template <class Valeur>
class TableAdresses {
public:
    using value_type = std::pair<std::uint16_t, Valeur>;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using iterator = typename std::vector<value_type>::iterator;

    TableAdresses() = default;
    // Comme un std::map : à adresse répétée, la première valeur reste.
    TableAdresses(std::initializer_list<value_type> valeurs) {
        for (const value_type& v : valeurs) inserer(v.first, v.second);
    }

    Valeur& operator[](std::uint16_t adresse) {
        if (valeurs_.empty() || valeurs_.back().first < adresse) {
            valeurs_.emplace_back(adresse, Valeur{});
            return valeurs_.back().second;
        }
        auto it = borne(adresse);
        if (it == valeurs_.end() || it->first != adresse) it = valeurs_.emplace(it, adresse, Valeur{});
        return it->second;
    }

    const_iterator find(std::uint16_t adresse) const {
        const auto it = borne(adresse);
        return it != valeurs_.end() && it->first == adresse ? it : valeurs_.end();
    }
    const Valeur& at(std::uint16_t adresse) const {
        const auto it = find(adresse);
        if (it == valeurs_.end()) throw std::out_of_range("adresse absente de la table");
        return it->second;
    }
    std::size_t count(std::uint16_t adresse) const { return find(adresse) != valeurs_.end() ? 1 : 0; }

    const_iterator begin() const { return valeurs_.begin(); }
    const_iterator end() const { return valeurs_.end(); }
    std::size_t size() const { return valeurs_.size(); }
    bool empty() const { return valeurs_.empty(); }
    void clear() { valeurs_.clear(); }
    void reserve(std::size_t n) { valeurs_.reserve(n); }

    bool operator==(const TableAdresses&) const = default;

private:
    void inserer(std::uint16_t adresse, const Valeur& valeur) {
        auto it = borne(adresse);
        if (it == valeurs_.end() || it->first != adresse) valeurs_.emplace(it, adresse, valeur);
    }
    const_iterator borne(std::uint16_t adresse) const {
        return std::lower_bound(valeurs_.begin(), valeurs_.end(), adresse,
                                [](const value_type& v, std::uint16_t a) { return v.first < a; });
    }
    iterator borne(std::uint16_t adresse) {
        return std::lower_bound(valeurs_.begin(), valeurs_.end(), adresse,
                                [](const value_type& v, std::uint16_t a) { return v.first < a; });
    }

    std::vector<value_type> valeurs_;
};

}  // namespace sirvane
