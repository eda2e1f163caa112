// tenir-verrou : prend le verrou d'un projet comme le fait le programme, dit
// sur sa sortie standard ce qu'il en est (« pris », « occupe <processus> »
// ou « impossible <raison> »), puis, pris, le tient jusqu'à la fin de son
// entrée standard. Pour les essais à plusieurs processus.
//   tenir-verrou <projet>
#include <cstdio>
#include <iostream>
#include <string>

#include "plateforme/chemins.hpp"
#include "plateforme/verrou_projet.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage : %s <projet>\n", argv[0]);
        return 2;
    }
    sirvane::PriseVerrou prise = sirvane::prendre_verrou_projet(sirvane::chemin_depuis_utf8(argv[1]));
    switch (prise.issue) {
        case sirvane::PriseVerrou::Issue::Pris:
            std::printf("pris\n");
            break;
        case sirvane::PriseVerrou::Issue::Occupe:
            std::printf("occupe %llu\n", static_cast<unsigned long long>(prise.detenteur.processus));
            break;
        case sirvane::PriseVerrou::Issue::Impossible:
            std::printf("impossible %s\n", prise.erreur.c_str());
            break;
    }
    std::fflush(stdout);
    if (prise.issue != sirvane::PriseVerrou::Issue::Pris) return 1;
    // Tenu jusqu'à la fermeture de l'entrée standard.
    std::string ligne;
    while (std::getline(std::cin, ligne)) {
    }
    return 0;
}
