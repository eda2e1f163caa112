// Sous Linux, aucun installateur ne lit la marque du programme ouvert.
#ifndef _WIN32

#include "plateforme/programme_ouvert.hpp"

namespace sirvane {

MarqueProgrammeOuvert::MarqueProgrammeOuvert() = default;
MarqueProgrammeOuvert::~MarqueProgrammeOuvert() = default;

}  // namespace sirvane

#endif
