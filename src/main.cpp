// Point d'entrée : tout le démarrage est dans application/demarrage.
#include "application/demarrage/demarrage.hpp"

int main() { return sirvane::main_programme(); }
