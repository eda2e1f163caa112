// Planification des lectures : des composants du système interrogé aux
// descripteurs de lecture, puis aux plages de mots %MW et de bits %M que
// couvrent les requêtes Modbus d'une passe.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "modele/modele.hpp"

namespace sirvane {

// Ce qu'il faut savoir d'un composant pour le lire, copié sous le verrou du projet.
struct DescripteurLecture {
    std::uint64_t index = 0;      // position du composant dans widgets
    std::uint16_t adresse = 0;    // son adresse_mw
    FormatMot format = FormatMot::EntierNonSigne;  // EntierNonSigne pour un BoutonCapteur
    std::uint8_t bit = 0;         // numéro de bit du format Bit (0 sinon)
    TypeAdresse type_adresse = TypeAdresse::MotMW;
    bool est_watchdog = false;    // le nom contient le mot « WATCHDOG »
    bool est_run = false;         // le nom contient le mot « RUN »
    bool ignore = false;          // bouton monostable : jamais lu
    bool operator==(const DescripteurLecture&) const = default;
};

// Une requête de lecture : nombre adresses consécutives à partir de debut.
struct PlageLecture {
    std::uint16_t debut = 0;
    std::uint16_t nombre = 0;
    bool operator==(const PlageLecture&) const = default;
};

// Les plages d'une passe, chacune en ordre croissant d'adresse.
struct PlagesLecture {
    std::vector<PlageLecture> plages_mots;
    std::vector<PlageLecture> plages_bits;
    bool operator==(const PlagesLecture&) const = default;
};

// Écart et étendue des regroupements : au plus 8 adresses inutiles entre deux
// adresses lues, 125 mots par Read Holding Registers, 2000 bits par Read Coils.
inline constexpr std::uint16_t ecart_max_lecture = 8;
inline constexpr std::uint16_t etendue_max_mots = 125;
inline constexpr std::uint16_t etendue_max_bits = 2000;

// Un descripteur par composant, même ordre que widgets.
std::vector<DescripteurLecture> descripteurs_lecture(const std::vector<WidgetSupervision>& widgets);

// Vrai quand mot est l'un des mots de texte (mots séparés par tout caractère
// qui n'est ni lettre ni chiffre ; lettres ASCII comparées sans la casse).
bool contient_mot(std::string_view texte, std::string_view mot);

// Les plages de mots et de bits qui couvrent les composants à lire.
PlagesLecture planifier_lectures(const std::vector<DescripteurLecture>& descripteurs);

// Le plan de lecture d'un système, gardé par la tâche d'un passage à l'autre :
// descripteurs, plages et les noms dont viennent les conventions WATCHDOG et
// RUN. Il n'est refait que quand les composants changent (ajout, retrait,
// nom, adresse, format, genre ou comportement d'un bouton) : le découpage des
// noms en mots Unicode et le regroupement des plages ne se font qu'alors.
struct PlanLecture {
    std::vector<DescripteurLecture> descripteurs;
    PlagesLecture plages;
    std::vector<std::string> noms;  // le nom de chaque composant, pour voir s'il change
    bool valide = false;
};

// Vrai quand le plan vaut encore pour ces composants (une comparaison champ
// à champ, sans allocation ni découpage des noms).
bool plan_a_jour(const PlanLecture& plan, const std::vector<WidgetSupervision>& widgets);

// Refait les descripteurs et les noms du plan (sous le verrou du projet) ; les
// plages sont à refaire ensuite, hors du verrou, par planifier(plan).
void refaire_descripteurs(PlanLecture& plan, const std::vector<WidgetSupervision>& widgets);
void planifier(PlanLecture& plan);

// Les plages qui couvrent un ensemble ordonné d'adresses.
std::vector<PlageLecture> regrouper_plages(const std::set<std::uint16_t>& adresses, std::uint16_t ecart_max,
                                           std::uint16_t etendue_max);

}  // namespace sirvane
