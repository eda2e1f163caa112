// Démarrage du programme : le runtime asynchrone, les objets partagés entre
// l'interface et la tâche de communication, la tâche elle-même, puis la
// fenêtre et son application.
#pragma once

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

// Ce que la fenêtre reçoit du démarrage, la tâche une fois lancée : le
// paquet des objets partagés et le bout d'envoi du canal des commandes.
struct CommunicationLancee {
    ObjetsPartages objets;
    EnvoiCommandes envoi_commandes;
};

// Crée les objets partagés et le canal des commandes, puis lance la tâche de
// communication, détachée, sur le runtime : elle reçoit le même paquet et le
// bout de réception. Rien ne l'attend ; elle dure autant que le runtime.
CommunicationLancee lancer_communication(Runtime& runtime);

// Construit l'application quand la fenêtre est créée : `creer_application`
// avec le paquet des objets partagés et le bout d'envoi du canal. N'échoue
// jamais.
std::unique_ptr<ApplicationFenetre> fabrique_application(ContexteFenetre& contexte, const ObjetsPartages& objets,
                                                         EnvoiCommandes envoi_commandes,
                                                         ServicesApplication services = services_systeme());

// Les options de la fenêtre : titre, taille, icône.
OptionsFenetre options_fenetre();

// Lance la communication (`lancer_communication`) et exécute la fenêtre
// jusqu'à sa fermeture.
Resultat<Rien> main_asynchrone(Runtime& runtime);

// Le programme entier : le code de sortie du processus (0, 1 si la fenêtre
// n'a pas pu s'ouvrir, 101 si le runtime n'a pas pu être construit).
int main_programme();

}  // namespace sirvane
