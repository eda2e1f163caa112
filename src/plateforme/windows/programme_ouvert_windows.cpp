// La marque du programme ouvert : un mutex nommé, fermé avec le processus.
#ifdef _WIN32

#include "plateforme/windows/windows_allege.hpp"

#include "plateforme/programme_ouvert.hpp"

namespace sirvane {

// Le mutex n'est jamais pris : seule son existence compte. Deux programmes
// ouverts partagent le même ; il disparaît avec le dernier.
MarqueProgrammeOuvert::MarqueProgrammeOuvert() : poignee_(CreateMutexW(nullptr, FALSE, nom_marque_programme_ouvert)) {}

MarqueProgrammeOuvert::~MarqueProgrammeOuvert() {
    if (poignee_ != nullptr) {
        CloseHandle(poignee_);
    }
}

}  // namespace sirvane

#endif
