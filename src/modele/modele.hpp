// Enregistrements du projet : la liste des systèmes supervisés, leurs réglages
// de liaison, leur table des symboles et leur synoptique.
// Les noms des champs et des variantes sont aussi les clés du fichier projet.
// Un champ enregistré prend sa ligne dans la description de son
// enregistrement (description.hpp), qui mène la lecture et l'écriture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sirvane {

// Couleur RVB sur trois octets, sans transparence.
struct Couleur {
    std::uint8_t r = 0;
    std::uint8_t v = 0;
    std::uint8_t b = 0;
    bool operator==(const Couleur&) const = default;
};

enum class TypeAdresse : std::uint8_t { MotMW = 0, BitM = 1 };

// Type de donnée d'un mot : la variante Bit porte un numéro de bit.
struct FormatMot {
    enum Variante : std::uint8_t {
        EntierNonSigne = 0,
        EntierSigne = 1,
        DoubleNonSigne = 2,
        DoubleSigne = 3,
        Flottant = 4,
        Bit = 5,
    };
    Variante variante = EntierNonSigne;
    std::uint8_t numero_bit = 0;  // n'a de sens que pour Bit (0 sinon)

    constexpr FormatMot() = default;
    constexpr FormatMot(Variante v) : variante(v) {}  // NOLINT : conversion voulue
    static constexpr FormatMot bit(std::uint8_t n) {
        FormatMot f(Bit);
        f.numero_bit = n;
        return f;
    }
    constexpr bool est_bit() const { return variante == Bit; }
    // Les formats sur deux mots consécutifs (%MD, %MF).
    constexpr bool est_double_mot() const {
        return variante == DoubleNonSigne || variante == DoubleSigne || variante == Flottant;
    }
    bool operator==(const FormatMot&) const = default;
};

enum class Aspect : std::uint8_t { Bouton = 0, Capteur = 1 };
enum class Comportement : std::uint8_t { Monostable = 0, Bistable = 1 };
enum class Forme : std::uint8_t { Moteur = 0, Pompe = 1, Ventilateur = 2, Verin = 3, Vanne = 4, Convoyeur = 5 };

// Réglages de chaque sorte de composant ; les valeurs initiales sont celles
// que prend un champ absent à la lecture.
struct VoyantTor {
    bool alarme = false;
    Couleur couleur_actif{0, 255, 0};
    Couleur couleur_inactif{70, 70, 70};
    bool afficher_label = true;
    Couleur couleur_label{128, 128, 128};
    bool operator==(const VoyantTor&) const = default;
};

struct CadreTexte {
    std::string unite;  // obligatoire à la lecture
    bool afficher_unite = true;
    Couleur couleur_texte{0, 255, 0};
    bool afficher_label = true;
    Couleur couleur_label{128, 128, 128};
    double gain = 1.0;
    double offset = 0.0;
    std::uint8_t decimales = 0;
    std::optional<double> alarme_basse;
    std::optional<double> alarme_haute;
    bool operator==(const CadreTexte&) const = default;
};

struct Consigne {
    std::string unite;
    double gain = 1.0;
    double offset = 0.0;
    std::uint8_t decimales = 0;
    std::optional<double> min;
    std::optional<double> max;
    Couleur couleur_texte{255, 200, 60};
    bool afficher_label = true;
    Couleur couleur_label{128, 128, 128};
    bool operator==(const Consigne&) const = default;
};

struct SymboleAnime {
    Forme forme = Forme::Moteur;  // obligatoire à la lecture
    std::uint16_t rotation = 0;
    Couleur couleur_actif{0, 255, 0};
    Couleur couleur_inactif{210, 210, 210};
    bool afficher_label = true;
    Couleur couleur_label{128, 128, 128};
    bool operator==(const SymboleAnime&) const = default;
};

struct BoutonCapteur {
    Aspect aspect = Aspect::Bouton;                        // obligatoire à la lecture
    Comportement comportement = Comportement::Monostable;  // obligatoire à la lecture
    Couleur couleur_actif{225, 225, 225};
    Couleur couleur_inactif{210, 210, 210};
    bool afficher_label = true;
    Couleur couleur_label{128, 128, 128};
    bool operator==(const BoutonCapteur&) const = default;
};

// Sorte de composant : l'indice de la variante est fixe (0 VoyantTor ... 4 BoutonCapteur).
using TypeWidget = std::variant<VoyantTor, CadreTexte, Consigne, SymboleAnime, BoutonCapteur>;

struct WidgetSupervision {
    std::string nom;
    TypeAdresse type_adresse = TypeAdresse::MotMW;
    std::uint16_t adresse_mw = 0;
    float pos_x = 0.0f;
    float pos_y = 0.0f;
    TypeWidget type_widget = VoyantTor{};
    float taille = 1.0f;
    FormatMot format = FormatMot::EntierNonSigne;
    std::optional<std::string> es;

    // Valeurs vivantes remplies par la tâche de communication ; jamais enregistrées.
    std::optional<double> valeur_courante;
    std::uint16_t valeur_brute = 0;

    bool operator==(const WidgetSupervision&) const = default;
};

struct Symbole {
    std::string adresse;
    std::string nom;
    std::string commentaire;
    bool operator==(const Symbole&) const = default;
};

struct Machine {
    std::string nom;
    std::string ip;
    std::uint16_t port = 502;
    std::uint8_t unit_id = 255;
    bool mots_poids_fort_en_premier = false;
    std::vector<Symbole> symboles;
    std::optional<std::uint16_t> recopie_i;
    std::optional<std::uint16_t> recopie_q;
    std::optional<std::string> image_fond;
    std::vector<WidgetSupervision> widgets;
    bool operator==(const Machine&) const = default;
};

using Projet = std::vector<Machine>;

}  // namespace sirvane
