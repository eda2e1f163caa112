// <windows.h> tel que nos sources Windows le veulent : sans les macros min et
// max (elles cassent std::min, std::max et les limites numériques) ni
// winsock.h (Asio, inclus ailleurs, veut winsock2.h).
#pragma once
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#endif
