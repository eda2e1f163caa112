// Lancement de xdg-open sans interpréteur de commandes.
#ifndef _WIN32

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include "plateforme/chemins.hpp"
#include "plateforme/navigateur.hpp"

extern char** environ;

namespace sirvane {

Resultat<Rien> LanceurSysteme::lancer(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return erreur("aucun programme à lancer");
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& a : arguments) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    // Le programme lancé (et le navigateur après lui) ne garde aucun de nos
    // descripteurs au-delà des trois premiers : une liaison Modbus ou un
    // fichier ouvert sans O_CLOEXEC resterait sinon ouvert chez lui.
    posix_spawn_file_actions_t actions;
    if (const int code = posix_spawn_file_actions_init(&actions); code != 0) {
        return erreur(texte_erreur_systeme(code));
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    if (const int code = posix_spawn_file_actions_addclosefrom_np(&actions, 3); code != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return erreur(texte_erreur_systeme(code));
    }
#else
#error "posix_spawn_file_actions_addclosefrom_np (glibc 2.34 ou plus) est nécessaire"
#endif
    // Ce que le programme lancé écrit ne va pas dans notre terminal : un
    // xdg-open qui ne trouve aucun navigateur s'en plaindrait sur la sortie
    // d'erreur, alors qu'un échec du navigateur est ignoré sans message.
    for (const int sortie : {STDOUT_FILENO, STDERR_FILENO}) {
        if (const int code = posix_spawn_file_actions_addopen(&actions, sortie, "/dev/null", O_WRONLY, 0);
            code != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return erreur(texte_erreur_systeme(code));
        }
    }
    pid_t pid = 0;
    const int code = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (code != 0) {
        return erreur(texte_erreur_systeme(code));
    }
    // On n'attend pas le programme ; un fil détaché le récupère à sa fin.
    std::thread([pid] {
        int etat = 0;
        while (waitpid(pid, &etat, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return Rien{};
}

NavigateurSysteme::NavigateurSysteme() : lanceur_(std::make_shared<LanceurSysteme>()) {}

NavigateurSysteme::NavigateurSysteme(std::shared_ptr<LanceurProgramme> lanceur) : lanceur_(std::move(lanceur)) {}

void NavigateurSysteme::ouvrir(std::string_view adresse) {
    // L'adresse est un seul argument : aucun caractère ne peut la sortir de là.
    // Un navigateur qui ne démarre pas (xdg-open absent...) est ignoré sans
    // message.
    (void)lanceur_->lancer({"xdg-open", std::string(adresse)});
}

}  // namespace sirvane

#endif  // _WIN32
