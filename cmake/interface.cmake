# L'interface graphique : Dear ImGui 1.90.1 (sources du paquet Debian « imgui »),
# ses moteurs GLFW + OpenGL 3, la couche plateforme, l'interface et le programme.
#
# Cibles :
#   imgui              cœur d'ImGui (statique, IMGUI_USE_WCHAR32, FreeType)
#   imgui_backends     moteurs GLFW + OpenGL 3
#   sirvane_polices    polices embarquées (tableaux d'octets produits à la construction)
#   sirvane_images     images embarquées (icône, images intégrées)
#   sirvane_plateforme src/plateforme/*.cpp (+ linux/ ou windows/) sauf la fenêtre
#                      et les modules de sirvane_systeme (CMakeLists.txt)
#   sirvane_fenetre    la fenêtre GLFW + OpenGL 3 (src/plateforme/fenetre*.cpp)
#   sirvane_interface  src/application/**/*.cpp, sans fenêtre (utilisable sans écran)
#   sirvane-modbus     le programme (src/main.cpp)

include(FetchContent)

find_package(OpenGL REQUIRED)
find_package(Freetype REQUIRED)
if(NOT WIN32)
  pkg_check_modules(GLFW3 REQUIRED IMPORTED_TARGET glfw3)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  set(SIRVANE_GLFW PkgConfig::GLFW3)
else()
  find_package(glfw3 REQUIRED)
  set(SIRVANE_GLFW glfw)
endif()
find_path(STB_INCLUDE stb/stb_image.h REQUIRED)

# --- Sources d'ImGui ---------------------------------------------------------
# IMGUI_SOURCE_DIR : un dossier déjà déballé (qui contient imgui.cpp) ou l'archive
# imgui_1.90.1+ds.orig.tar.xz. Vide : l'archive du dossier cache de
# outils/recuperer-imgui.sh, récupérée au besoin.
set(IMGUI_SOURCE_DIR "" CACHE PATH
  "Sources de Dear ImGui 1.90.1 : dossier déballé ou archive imgui_1.90.1+ds.orig.tar.xz")
set(SIRVANE_IMGUI_SHA256 ecce377df0f90b292f15dcbd83d438bddc162b2388c881132bde18c787572a1c)

set(sirvane_imgui_source "${IMGUI_SOURCE_DIR}")
if(sirvane_imgui_source STREQUAL "" AND DEFINED ENV{IMGUI_SOURCE_DIR})
  set(sirvane_imgui_source "$ENV{IMGUI_SOURCE_DIR}")
endif()
if(sirvane_imgui_source STREQUAL "")
  execute_process(
    COMMAND bash ${PROJECT_SOURCE_DIR}/outils/recuperer-imgui.sh
    OUTPUT_VARIABLE sirvane_imgui_source
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE sirvane_imgui_resultat)
  if(NOT sirvane_imgui_resultat EQUAL 0)
    message(FATAL_ERROR
      "Sources d'ImGui introuvables : lancez outils/recuperer-imgui.sh "
      "ou donnez -DIMGUI_SOURCE_DIR=<dossier ou archive>.")
  endif()
endif()

if(IS_DIRECTORY "${sirvane_imgui_source}")
  set(IMGUI_DIR "${sirvane_imgui_source}")
else()
  if(NOT EXISTS "${sirvane_imgui_source}")
    message(FATAL_ERROR "Archive d'ImGui introuvable : ${sirvane_imgui_source}")
  endif()
  FetchContent_Declare(imgui_sources
    URL "file://${sirvane_imgui_source}"
    URL_HASH SHA256=${SIRVANE_IMGUI_SHA256}
    DOWNLOAD_EXTRACT_TIMESTAMP TRUE)
  FetchContent_GetProperties(imgui_sources)
  if(NOT imgui_sources_POPULATED)
    FetchContent_Populate(imgui_sources)
  endif()
  set(IMGUI_DIR "${imgui_sources_SOURCE_DIR}")
endif()
if(NOT EXISTS "${IMGUI_DIR}/imgui.cpp")
  message(FATAL_ERROR "Pas de imgui.cpp dans ${IMGUI_DIR}")
endif()

# Cœur d'ImGui. Ses propres avertissements ne nous concernent pas.
add_library(imgui STATIC
  ${IMGUI_DIR}/imgui.cpp
  ${IMGUI_DIR}/imgui_draw.cpp
  ${IMGUI_DIR}/imgui_tables.cpp
  ${IMGUI_DIR}/imgui_widgets.cpp
  ${IMGUI_DIR}/misc/cpp/imgui_stdlib.cpp
  ${IMGUI_DIR}/misc/freetype/imgui_freetype.cpp)
target_include_directories(imgui SYSTEM PUBLIC
  ${IMGUI_DIR} ${IMGUI_DIR}/misc/cpp ${IMGUI_DIR}/misc/freetype)
target_compile_definitions(imgui PUBLIC
  IMGUI_USE_WCHAR32 IMGUI_ENABLE_FREETYPE IMGUI_DISABLE_OBSOLETE_FUNCTIONS)
target_link_libraries(imgui PUBLIC Freetype::Freetype)
set_target_properties(imgui PROPERTIES POSITION_INDEPENDENT_CODE ON)

add_library(imgui_backends STATIC
  ${IMGUI_DIR}/backends/imgui_impl_glfw.cpp
  ${IMGUI_DIR}/backends/imgui_impl_opengl3.cpp)
target_include_directories(imgui_backends SYSTEM PUBLIC ${IMGUI_DIR}/backends)
target_link_libraries(imgui_backends PUBLIC imgui ${SIRVANE_GLFW} OpenGL::GL ${CMAKE_DL_LIBS})

# --- Fichiers embarqués dans le programme ------------------------------------
# Un petit outil de la construction transforme un fichier en tableau d'octets C++.
# En compilation croisée, l'outil est construit pour la machine qui construit
# (il tourne pendant la construction), avec son compilateur à elle.
if(CMAKE_CROSSCOMPILING)
  find_program(SIRVANE_CXX_HOTE NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  set(sirvane_embarquer_outil ${CMAKE_BINARY_DIR}/outils-hote/sirvane_embarquer)
  add_custom_command(
    OUTPUT ${sirvane_embarquer_outil}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/outils-hote
    COMMAND ${SIRVANE_CXX_HOTE} -std=c++20 -O2 ${PROJECT_SOURCE_DIR}/outils/embarquer-fichier.cpp
            -o ${sirvane_embarquer_outil}
    DEPENDS ${PROJECT_SOURCE_DIR}/outils/embarquer-fichier.cpp
    COMMENT "Outil d'embarquement pour la machine de construction"
    VERBATIM)
  add_custom_target(sirvane_embarquer DEPENDS ${sirvane_embarquer_outil})
  set(sirvane_embarquer_outil_fichier ${sirvane_embarquer_outil})
else()
  add_executable(sirvane_embarquer ${PROJECT_SOURCE_DIR}/outils/embarquer-fichier.cpp)
  set(sirvane_embarquer_outil $<TARGET_FILE:sirvane_embarquer>)
endif()
if(MSVC)
  set(sirvane_forme_embarquee --tableau)
else()
  set(sirvane_forme_embarquee "")
endif()

# sirvane_embarquer_fichiers(cible ESPACE nom FICHIERS symbole=chemin ...)
# produit un .cpp par fichier et un en-tête déclarant les tableaux.
function(sirvane_embarquer_fichiers cible)
  cmake_parse_arguments(E "" "" "FICHIERS" ${ARGN})
  set(sorties "")
  set(dossier ${CMAKE_BINARY_DIR}/embarque/${cible})
  foreach(entree ${E_FICHIERS})
    string(REPLACE "=" ";" paire "${entree}")
    list(GET paire 0 symbole)
    list(GET paire 1 chemin)
    set(sortie ${dossier}/${symbole}.cpp)
    add_custom_command(
      OUTPUT ${sortie}
      COMMAND ${sirvane_embarquer_outil} ${chemin} ${sortie} ${symbole} ${sirvane_forme_embarquee}
      DEPENDS sirvane_embarquer ${sirvane_embarquer_outil_fichier} ${chemin}
      COMMENT "Embarque ${chemin}"
      VERBATIM)
    list(APPEND sorties ${sortie})
  endforeach()
  add_library(${cible} STATIC ${sorties})
  target_include_directories(${cible} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

set(SIRVANE_POLICE_SANS /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH "DejaVu Sans")
set(SIRVANE_POLICE_MONO /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf CACHE FILEPATH "DejaVu Sans Mono")
set(SIRVANE_POLICE_SYMBOLA /usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf CACHE FILEPATH "Symbola")
set(SIRVANE_POLICE_SYMBOLES2 /usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf CACHE FILEPATH "Noto Sans Symbols 2")
foreach(police SANS MONO SYMBOLA SYMBOLES2)
  if(NOT EXISTS "${SIRVANE_POLICE_${police}}")
    message(FATAL_ERROR "Police introuvable : ${SIRVANE_POLICE_${police}} (paquets fonts-dejavu-core, fonts-symbola, fonts-noto-core)")
  endif()
endforeach()

sirvane_embarquer_fichiers(sirvane_polices FICHIERS
  police_dejavu_sans=${SIRVANE_POLICE_SANS}
  police_dejavu_sans_mono=${SIRVANE_POLICE_MONO}
  police_symbola=${SIRVANE_POLICE_SYMBOLA}
  police_noto_symboles2=${SIRVANE_POLICE_SYMBOLES2})

# Les images : l'icône et les deux images intégrées du synoptique, quand elles existent.
set(sirvane_fichiers_images "")
foreach(image icone m221 ondel_grafcet)
  if(EXISTS ${PROJECT_SOURCE_DIR}/assets/${image}.png)
    list(APPEND sirvane_fichiers_images image_${image}=${PROJECT_SOURCE_DIR}/assets/${image}.png)
  endif()
endforeach()
sirvane_embarquer_fichiers(sirvane_images FICHIERS ${sirvane_fichiers_images})
foreach(image icone m221 ondel_grafcet)
  if(EXISTS ${PROJECT_SOURCE_DIR}/assets/${image}.png)
    string(TOUPPER ${image} majuscules)
    target_compile_definitions(sirvane_images PUBLIC SIRVANE_IMAGE_${majuscules})
  endif()
endforeach()

# --- Couche plateforme -------------------------------------------------------
file(GLOB sirvane_sources_plateforme CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/plateforme/*.cpp)
if(WIN32)
  file(GLOB sirvane_sources_os CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/plateforme/windows/*.cpp)
else()
  file(GLOB sirvane_sources_os CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/plateforme/linux/*.cpp)
endif()
# La fenêtre (GLFW, OpenGL) est à part : les tests sans écran ne la lient pas.
set(sirvane_sources_fenetre ${sirvane_sources_plateforme})
list(FILTER sirvane_sources_fenetre INCLUDE REGEX ".*/fenetre[^/]*\\.cpp$")
list(FILTER sirvane_sources_plateforme EXCLUDE REGEX ".*/fenetre[^/]*\\.cpp$")
# Ce qui ne demande que le système est déjà dans sirvane_systeme, par le cœur.
list(FILTER sirvane_sources_plateforme EXCLUDE REGEX "${SIRVANE_FILTRE_SYSTEME}")
list(FILTER sirvane_sources_os EXCLUDE REGEX "${SIRVANE_FILTRE_SYSTEME}")

add_library(sirvane_plateforme STATIC ${sirvane_sources_plateforme} ${sirvane_sources_os})
target_include_directories(sirvane_plateforme PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_include_directories(sirvane_plateforme SYSTEM PRIVATE ${STB_INCLUDE})
target_compile_options(sirvane_plateforme PRIVATE ${SIRVANE_AVERTISSEMENTS})
target_link_libraries(sirvane_plateforme PUBLIC sirvane_coeur imgui sirvane_polices sirvane_images)
# La page de prise en main ouverte par le menu « Aide » : un réglage de construction.
set(SIRVANE_ADRESSE_DEMARRAGE "https://sirvane.example/prise-en-main" CACHE STRING
    "Adresse de la page de prise en main (menu Aide)")
target_compile_definitions(sirvane_plateforme PRIVATE
    SIRVANE_ADRESSE_DEMARRAGE="${SIRVANE_ADRESSE_DEMARRAGE}")
if(WIN32)
  target_link_libraries(sirvane_plateforme PUBLIC bcrypt comdlg32 ole32 shell32)
else()
  target_link_libraries(sirvane_plateforme PUBLIC OpenSSL::Crypto PkgConfig::GTK3)
endif()

add_library(sirvane_fenetre STATIC ${sirvane_sources_fenetre})
target_compile_options(sirvane_fenetre PRIVATE ${SIRVANE_AVERTISSEMENTS})
target_link_libraries(sirvane_fenetre PUBLIC sirvane_plateforme imgui_backends)

# --- Interface (code ImGui seulement, sans fenêtre) ---------------------------
file(GLOB_RECURSE sirvane_sources_interface CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/application/*.cpp)
if(sirvane_sources_interface)
  add_library(sirvane_interface STATIC ${sirvane_sources_interface})
  target_compile_options(sirvane_interface PRIVATE ${SIRVANE_AVERTISSEMENTS})
  target_link_libraries(sirvane_interface PUBLIC sirvane_coeur sirvane_plateforme imgui)
else()
  add_library(sirvane_interface INTERFACE)
  target_link_libraries(sirvane_interface INTERFACE sirvane_coeur sirvane_plateforme imgui)
endif()

# --- Le programme ------------------------------------------------------------
add_executable(sirvane-modbus ${PROJECT_SOURCE_DIR}/src/main.cpp)
target_compile_options(sirvane-modbus PRIVATE ${SIRVANE_AVERTISSEMENTS})
target_link_libraries(sirvane-modbus PRIVATE sirvane_interface sirvane_fenetre)
if(WIN32)
  set_target_properties(sirvane-modbus PROPERTIES WIN32_EXECUTABLE ON)
  # L'icône du programme est aussi celle du .exe (ressource Windows) : un .ico
  # fait à partir de assets/icone.png par un petit outil de la construction.
  if(CMAKE_CROSSCOMPILING)
    set(sirvane_outil_ico ${CMAKE_BINARY_DIR}/outils-hote/faire_ico)
    add_custom_command(
      OUTPUT ${sirvane_outil_ico}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/outils-hote
      COMMAND ${SIRVANE_CXX_HOTE} -std=c++20 -O2 -isystem ${STB_INCLUDE} ${PROJECT_SOURCE_DIR}/outils/faire-ico.cpp
              -o ${sirvane_outil_ico}
      DEPENDS ${PROJECT_SOURCE_DIR}/outils/faire-ico.cpp
      VERBATIM)
  else()
    add_executable(sirvane_faire_ico ${PROJECT_SOURCE_DIR}/outils/faire-ico.cpp)
    target_include_directories(sirvane_faire_ico SYSTEM PRIVATE ${STB_INCLUDE})
    set(sirvane_outil_ico $<TARGET_FILE:sirvane_faire_ico>)
  endif()
  set(sirvane_ico ${CMAKE_BINARY_DIR}/sirvane-modbus.ico)
  add_custom_command(
    OUTPUT ${sirvane_ico}
    COMMAND ${sirvane_outil_ico} ${PROJECT_SOURCE_DIR}/assets/icone.png ${sirvane_ico}
    DEPENDS ${sirvane_outil_ico} ${PROJECT_SOURCE_DIR}/assets/icone.png
    COMMENT "Icône Windows"
    VERBATIM)
  # Les ressources du .exe : l'icône, le manifeste (échelle de l'écran, page
  # de code UTF-8, Windows 10 et plus) et les informations de version que
  # montrent l'Explorateur et le Gestionnaire des tâches.
  set(SIRVANE_EDITEUR "Tessaly")
  set(SIRVANE_DESCRIPTION "Sirvane Modbus - supervision d'automates pour l'enseignement")
  set(sirvane_manifeste ${CMAKE_BINARY_DIR}/sirvane-modbus.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/outils/windows/sirvane-modbus.manifest.in ${sirvane_manifeste} @ONLY)
  set(sirvane_rc ${CMAKE_BINARY_DIR}/sirvane-modbus.rc)
  configure_file(${PROJECT_SOURCE_DIR}/outils/windows/sirvane-modbus.rc.in ${sirvane_rc} @ONLY)
  set_source_files_properties(${sirvane_rc} PROPERTIES OBJECT_DEPENDS "${sirvane_ico};${sirvane_manifeste}")
  target_sources(sirvane-modbus PRIVATE ${sirvane_rc})
endif()
