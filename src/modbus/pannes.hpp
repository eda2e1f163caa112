// Pannes simulées par l'enseignant : par système, des pannes sur des bits %M
// et des mots %MW (valeur figée, valeur forcée, bit inversé, commande
// inopérante) et la coupure de la communication. Elles agissent sur les
// données reçues de l'automate, avant que quiconque ne les voie.
//
// Toutes les opérations travaillent sur un magasin déjà verrouillé par
// l'appelant (pannes_partagees).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "modbus/planification.hpp"
#include "modele/horloge.hpp"
#include "modele/modele.hpp"

namespace sirvane {

// Valeur figée : rien tant qu'elle n'a pas été capturée à la première lecture.
struct ValeurFigee {
    std::optional<std::uint16_t> valeur;
    bool operator==(const ValeurFigee&) const = default;
};
struct ValeurForcee {
    std::uint16_t valeur = 0;
    bool operator==(const ValeurForcee&) const = default;
};
struct BitInverse {
    bool operator==(const BitInverse&) const = default;
};
struct CommandeInoperante {
    bool operator==(const CommandeInoperante&) const = default;
};

// Sorte de panne et sa valeur ; l'indice de la variante est fixe
// (0 ValeurFigee, 1 ValeurForcee, 2 BitInverse, 3 CommandeInoperante).
using TypePanne = std::variant<ValeurFigee, ValeurForcee, BitInverse, CommandeInoperante>;

struct Panne {
    TypePanne etat;
    DateLocale depuis;  // pose ou dernier changement
    std::uint16_t adresse = 0;
    TypeAdresse type_adresse = TypeAdresse::MotMW;
    bool operator==(const Panne&) const = default;
};

struct PannesSimulees {
    // Clé du système → ses pannes, dans l'ordre de définition (liste parfois vide).
    std::map<std::string, std::vector<Panne>, std::less<>> par_systeme;
    // Clé du système → heure de la coupure ; un système est coupé tant que sa clé est là.
    std::map<std::string, DateLocale, std::less<>> coupures;
    bool operator==(const PannesSimulees&) const = default;
};

// Clé d'un système : son ip sans les blancs qui l'entourent, « : », son port.
std::string cle_panne(const Machine& machine);
std::string cle_panne(std::string_view ip, std::uint16_t port);

// La première panne de ce système sur cette adresse, ou rien.
std::optional<Panne> chercher_panne(const PannesSimulees& pannes, std::string_view cle, TypeAdresse type_adresse,
                                    std::uint16_t adresse);

// Vrai quand cette adresse porte une panne « Commande inopérante ».
bool commande_inoperante(const PannesSimulees& pannes, std::string_view cle, TypeAdresse type_adresse,
                         std::uint16_t adresse);

// Ce que le reste du système voit du bit %M adresse quand l'automate a envoyé
// recu ; capture la valeur d'une panne figée pas encore capturée.
bool bit_impose(PannesSimulees& pannes, std::string_view cle, std::uint16_t adresse, bool recu);

// Même chose pour le mot %MW adresse.
std::uint16_t mot_impose(PannesSimulees& pannes, std::string_view cle, std::uint16_t adresse, std::uint16_t recu);

// Pose la panne d'une adresse (remplace la précédente, datée de maintenant,
// placée en fin de liste).
void definir_panne(PannesSimulees& pannes, std::string_view cle, TypeAdresse type_adresse, std::uint16_t adresse,
                   TypePanne etat, const Horloge& horloge = *horloge_systeme());

// Retire la panne d'une adresse ; la liste du système reste, même vide.
void effacer_panne(PannesSimulees& pannes, std::string_view cle, TypeAdresse type_adresse, std::uint16_t adresse);

// Retire toutes les pannes du système et sa coupure.
void retablir_tout(PannesSimulees& pannes, std::string_view cle);

// Nombre de pannes du système, plus 1 quand il est coupé.
std::size_t compter_pannes(const PannesSimulees& pannes, std::string_view cle);

// Coupe (coupee vrai) ou rétablit la communication du système ; une coupure
// déjà en place garde sa première heure.
void basculer_coupure(PannesSimulees& pannes, std::string_view cle, bool coupee,
                      const Horloge& horloge = *horloge_systeme());

// Depuis quand le système est coupé, ou rien.
std::optional<DateLocale> coupure_depuis(const PannesSimulees& pannes, std::string_view cle);

// Les valeurs d'une plage reçue, après les pannes du système cle : la valeur i
// devient mot_impose / bit_impose de l'adresse plage.debut + i. La liste garde
// sa longueur et son ordre ; seules les valeurs de la plage demandée
// (i < plage.nombre) passent par les pannes, les valeurs en trop qu'un automate
// pourrait ajouter (bourrage d'octet) restent telles quelles et ne capturent
// aucune valeur figée.
std::vector<std::uint16_t> lire_mots_avec_pannes(PannesSimulees& pannes, std::string_view cle,
                                                 const PlageLecture& plage, std::vector<std::uint16_t> recus);
std::vector<bool> lire_bits_avec_pannes(PannesSimulees& pannes, std::string_view cle, const PlageLecture& plage,
                                        std::vector<bool> recus);

}  // namespace sirvane
