// Démarrage du programme : le runtime asynchrone, les objets partagés entre
// l'interface et la tâche de communication, la tâche elle-même, puis la
// fenêtre et son application.
#pragma once

#include <cstddef>
#include <memory>

#include "application/mod/application.hpp"
#include "modbus/runtime.hpp"
#include "modele/resultat.hpp"
#include "plateforme/fenetre.hpp"
#include "plateforme/images.hpp"

namespace sirvane {

// Le titre et la taille intérieure de la fenêtre.
inline constexpr const char* titre_fenetre = "Sirvane Modbus - Tessaly - v1.1.0";
inline constexpr int largeur_fenetre = 1150;
inline constexpr int hauteur_fenetre = 620;

// Ce que la fabrique de l'application garde des objets partagés.
struct ObjetsApplication {
    PartagePtr<Projet> projet_partage;
    EnvoiCommandes envoi_commandes;
    PartagePtr<std::size_t> systeme_courant_partage;
    PartagePtr<EtatCommunication> etat_communication_partage;
    PartagePtr<JournalEchanges> journal_echanges_partage;
    PartagePtr<JournalAlarmes> journal_alarmes_partage;
    PartagePtr<PannesSimulees> pannes_partagees;
    PartagePtr<HistoriqueTendances> tendances_partagees;
};

// Construit l'application quand la fenêtre est créée : `creer_application`,
// puis la poignée du système courant. N'échoue jamais.
std::unique_ptr<ApplicationFenetre> fabrique_application(ContexteFenetre& contexte, const ObjetsApplication& objets,
                                                         ServicesApplication services = services_systeme());

// Les options de la fenêtre : titre, taille, icône.
OptionsFenetre options_fenetre();

// Crée les objets partagés, lance la tâche de communication (détachée) sur
// le runtime et exécute la fenêtre jusqu'à sa fermeture.
Resultat<Rien> main_asynchrone(Runtime& runtime);

// Le programme entier : le code de sortie du processus (0, 1 si la fenêtre
// n'a pas pu s'ouvrir, 101 si le runtime n'a pas pu être construit).
int main_programme();

}  // namespace sirvane
