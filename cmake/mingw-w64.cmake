# Chaîne de compilation croisée : Windows 64 bits avec MinGW-w64 (GCC 12,
# modèle de fils « posix », nécessaire à std::thread et std::mutex).
#
# SIRVANE_PREFIXE_WINDOWS : le dossier où outils/construire-windows.sh a
# installé les bibliothèques construites pour Windows (GLFW, FreeType, {fmt},
# utf8proc, GoogleTest, libmodbus et les en-têtes seuls : RapidJSON, Asio, stb).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(sirvane_cible x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${sirvane_cible}-gcc-posix)
set(CMAKE_CXX_COMPILER ${sirvane_cible}-g++-posix)
set(CMAKE_RC_COMPILER ${sirvane_cible}-windres)

if(NOT SIRVANE_PREFIXE_WINDOWS AND DEFINED ENV{SIRVANE_PREFIXE_WINDOWS})
  set(SIRVANE_PREFIXE_WINDOWS "$ENV{SIRVANE_PREFIXE_WINDOWS}")
endif()
# Transmis aux essais de compilation de CMake, qui relisent ce fichier.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SIRVANE_PREFIXE_WINDOWS)
set(ENV{SIRVANE_PREFIXE_WINDOWS} "${SIRVANE_PREFIXE_WINDOWS}")

set(CMAKE_FIND_ROOT_PATH ${SIRVANE_PREFIXE_WINDOWS} /usr/${sirvane_cible})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config ne doit voir que les bibliothèques construites pour Windows.
set(ENV{PKG_CONFIG_LIBDIR} "${SIRVANE_PREFIXE_WINDOWS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Un programme qui ne demande que les DLL de Windows lui-même.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Les programmes Windows (tests) se lancent sous Wine.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../outils/wine-lancer.sh)
endif()
