// Les objets partagés entre l'interface et la tâche de communication, en un
// seul paquet, et les règles des fils qui s'en servent.
//
// Un `ObjetsPartages` neuf crée chaque objet, dans l'ordre des champs ; une
// copie du paquet partage les mêmes objets. Le démarrage en crée un seul, le
// copie dans la tâche et dans l'application : ajouter un objet partagé, c'est
// ajouter un champ ici. Le canal des commandes n'y est pas : ses deux bouts
// vont chacun à un seul côté (`envoi_commandes` à l'interface,
// `reception_commandes` à la tâche).
//
// Les fils
// - Le fil de l'interface (le fil principal) : toute l'interface, image par
//   image, y compris les dialogues et les lectures de fichiers.
// - Les fils du runtime : la tâche de communication (une seule coroutine,
//   jamais sur deux fils à la fois ; son `EtatTache` n'est qu'à elle) et les
//   fins d'impulsion des boutons, qui n'envoient que sur le canal.
// - Le fil de l'enregistreur : il écrit un texte déjà produit, sans toucher
//   aucun objet partagé.
//
// Qui écrit quoi (chaque objet est gardé par son propre mutex, y compris
// pour le lire)
// - projet_partage : l'interface écrit tout (édition, ouverture, import,
//   déplacements). La tâche n'écrit que les champs vivants `valeur_courante`
//   et `valeur_brute` des composants qu'elle lit, dans le système interrogé
//   et seulement s'il a toujours la même cible. Les deux écrivent
//   `valeur_brute` : le synoptique pour les boutons (un bistable au clic, que
//   la passe suivante remplace par la valeur de l'automate ; un monostable à
//   chaque image, que la tâche ne lit jamais). Les champs vivants ne sont
//   jamais enregistrés.
// - systeme_courant_partage : écrit par l'interface (chaque image et le menu
//   des systèmes), lu par la tâche une fois par passe.
// - etat_communication_partage : écrit par la tâche ; lu par l'interface
//   (barre d'état, synoptique).
// - journal_echanges_partage : écrit par la tâche ; lu par l'inspecteur, qui
//   peut aussi le vider.
// - journal_alarmes_partage : écrit par la tâche ; lu par l'interface, qui y
//   acquitte les alarmes.
// - pannes_partagees : écrit par l'espace enseignant ; lu par la tâche
//   (coupures, pannes simulées, écritures inopérantes).
// - tendances_partagees : écrit par la tâche ; lu par les courbes, qui
//   peuvent aussi le vider.
//
// L'ordre des verrous
// - Un seul verrou à la fois, sauf deux endroits, toujours le projet
//   d'abord : la tâche échantillonne les tendances sous le verrou du projet,
//   et le synoptique lit l'état de la communication sous le verrou du projet
//   pour le bandeau de la liaison. Aucun autre objet ne se prend sous un
//   autre verrou, et le projet ne se prend jamais sous un autre verrou.
// - Aucun verrou n'est tenu à travers un `co_await`, ni d'une image à la
//   suivante.
//
// Ce qui se fait sous le verrou du projet
// - Rien de lent : pas d'attente du réseau, pas de dialogue, pas de lecture
//   ni d'écriture de fichier, pas de décodage d'image ; copier ce qu'il faut
//   et relâcher. Le texte du fichier projet est produit sous le verrou, son
//   écriture se fait ailleurs (l'enregistreur).
// - Le dessin des composants du synoptique se fait sous le verrou, parce
//   qu'il les change (déplacement, `valeur_brute` des boutons) ; de même le
//   volet des propriétés, qui change le système et le composant choisis.
//   La tâche attend ce verrou au plus la durée d'une image.
// - De même, la fenêtre du journal dessine sous le verrou du journal des
//   alarmes et l'espace enseignant sous celui des pannes ; la tâche ne les
//   prend que pour un pas court.
#pragma once

#include <cstddef>

#include "modbus/etat.hpp"
#include "modbus/journal_alarmes.hpp"
#include "modbus/journal_echanges.hpp"
#include "modbus/pannes.hpp"
#include "modbus/tendances.hpp"
#include "modele/modele.hpp"
#include "modele/partage.hpp"

namespace sirvane {

using ProjetPartage = PartagePtr<Projet>;
using SystemeCourantPartage = PartagePtr<std::size_t>;
using EtatCommunicationPartage = PartagePtr<EtatCommunication>;
using JournalEchangesPartage = PartagePtr<JournalEchanges>;
using JournalAlarmesPartage = PartagePtr<JournalAlarmes>;
using PannesPartagees = PartagePtr<PannesSimulees>;
using TendancesPartagees = PartagePtr<HistoriqueTendances>;

// Les poignées des objets partagés, un champ par objet.
struct ObjetsPartages {
    ProjetPartage projet_partage = partager<Projet>();
    SystemeCourantPartage systeme_courant_partage = partager<std::size_t>(std::size_t{0});
    EtatCommunicationPartage etat_communication_partage = partager<EtatCommunication>();
    JournalEchangesPartage journal_echanges_partage = partager<JournalEchanges>();
    JournalAlarmesPartage journal_alarmes_partage = partager<JournalAlarmes>();
    PannesPartagees pannes_partagees = partager<PannesSimulees>();
    TendancesPartagees tendances_partagees = partager<HistoriqueTendances>();
};

}  // namespace sirvane
