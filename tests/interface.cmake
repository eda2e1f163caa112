# Tests de l'interface : ImGui sans fenêtre (test_application), la couche
# plateforme (test_plateforme) et l'essai du vrai programme sous Xvfb (fumée).

# L'automate simulé sert aux essais où la vraie tâche de communication tourne
# derrière l'interface (démarrage, saisie d'une consigne jusqu'à l'écriture
# dans l'automate, dialogues ouverts pendant que la tâche interroge).
sirvane_tests(application LIBS sirvane_interface sirvane_plateforme imgui pair_modbus)
sirvane_tests(plateforme LIBS sirvane_plateforme)
# Un processus qui tient le verrou d'un projet, pour les essais à plusieurs
# processus (construit à côté de test_plateforme, qui le lance).
add_executable(tenir-verrou ${CMAKE_CURRENT_SOURCE_DIR}/plateforme/main_tenir_verrou.cpp)
target_compile_options(tenir-verrou PRIVATE ${SIRVANE_AVERTISSEMENTS})
target_link_libraries(tenir-verrou PRIVATE sirvane_plateforme)
add_dependencies(test_plateforme tenir-verrou)
add_dependencies(test_application tenir-verrou)

# Essai de fumée : le vrai programme sous un serveur X virtuel.
find_package(X11)
find_program(SIRVANE_XVFB Xvfb)
find_program(SIRVANE_XDOTOOL xdotool)
find_program(SIRVANE_IMPORT import)
if(TARGET sirvane-modbus AND X11_FOUND)
  add_executable(fermer-fenetre ${CMAKE_CURRENT_SOURCE_DIR}/fumee/fermer_fenetre.cpp)
  target_compile_options(fermer-fenetre PRIVATE ${SIRVANE_AVERTISSEMENTS})
  target_include_directories(fermer-fenetre SYSTEM PRIVATE ${X11_INCLUDE_DIR})
  target_link_libraries(fermer-fenetre PRIVATE ${X11_LIBRARIES})
  add_test(NAME fumee.fenetre_sous_xvfb
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fumee/essai_fenetre.sh
      $<TARGET_FILE:sirvane-modbus> $<TARGET_FILE:fermer-fenetre> ${CMAKE_BINARY_DIR}/fumee
      ${PROJECT_SOURCE_DIR}/outils/lsan.supp)
  set_tests_properties(fumee.fenetre_sous_xvfb PROPERTIES
    TIMEOUT 120 SKIP_RETURN_CODE 77)
  add_executable(ressources-x ${CMAKE_CURRENT_SOURCE_DIR}/fumee/ressources_x.cpp)
  target_compile_options(ressources-x PRIVATE ${SIRVANE_AVERTISSEMENTS})
  target_include_directories(ressources-x SYSTEM PRIVATE ${X11_INCLUDE_DIR})
  target_link_libraries(ressources-x PRIVATE ${X11_LIBRARIES})
  add_test(NAME fumee.redimensionnement_et_echelle_sous_xvfb
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fumee/essai_redimensionnement.sh
      $<TARGET_FILE:sirvane-modbus> $<TARGET_FILE:fermer-fenetre> $<TARGET_FILE:ressources-x>
      ${CMAKE_BINARY_DIR}/fumee ${PROJECT_SOURCE_DIR}/outils/lsan.supp)
  set_tests_properties(fumee.redimensionnement_et_echelle_sous_xvfb PROPERTIES
    TIMEOUT 300 SKIP_RETURN_CODE 77)
  add_test(NAME fumee.deux_copies_sous_xvfb
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fumee/essai_deux_copies.sh
      $<TARGET_FILE:sirvane-modbus> $<TARGET_FILE:fermer-fenetre> ${CMAKE_BINARY_DIR}/fumee-deux-copies
      ${PROJECT_SOURCE_DIR}/outils/lsan.supp)
  set_tests_properties(fumee.deux_copies_sous_xvfb PROPERTIES
    TIMEOUT 240 SKIP_RETURN_CODE 77)
  if(TARGET automate-simule)
    add_test(NAME fumee.demonstration_sous_xvfb
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fumee/essai_demo.sh
        ${CMAKE_BINARY_DIR} $<TARGET_FILE:fermer-fenetre> ${CMAKE_BINARY_DIR}/fumee
        ${PROJECT_SOURCE_DIR}/outils/lsan.supp)
    set_tests_properties(fumee.demonstration_sous_xvfb PROPERTIES
      TIMEOUT 180 SKIP_RETURN_CODE 77)
  endif()
endif()

# Sous Wine (construction Windows) : la démonstration jusqu'à la liaison en
# ligne. L'outil qui ferme la fenêtre est un programme X11 de la machine qui
# construit.
if(CMAKE_CROSSCOMPILING AND WIN32 AND TARGET sirvane-modbus AND TARGET automate-simule AND SIRVANE_CXX_HOTE)
  set(sirvane_fermer_hote ${CMAKE_BINARY_DIR}/outils-hote/fermer-fenetre)
  add_custom_command(
    OUTPUT ${sirvane_fermer_hote}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/outils-hote
    COMMAND ${SIRVANE_CXX_HOTE} -std=c++20 -O2 ${CMAKE_CURRENT_SOURCE_DIR}/fumee/fermer_fenetre.cpp -lX11
            -o ${sirvane_fermer_hote}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fumee/fermer_fenetre.cpp
    VERBATIM)
  add_custom_target(fermer_fenetre_hote ALL DEPENDS ${sirvane_fermer_hote})
  add_test(NAME fumee.demonstration_sous_wine
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fumee/essai_demo_wine.sh
      ${CMAKE_BINARY_DIR} ${sirvane_fermer_hote} ${CMAKE_BINARY_DIR}/fumee)
  set_tests_properties(fumee.demonstration_sous_wine PROPERTIES
    TIMEOUT 240 SKIP_RETURN_CODE 77 RUN_SERIAL TRUE)
  add_test(NAME fumee.echelle_sous_wine
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fumee/essai_echelle_wine.sh
      $<TARGET_FILE:sirvane-modbus> ${sirvane_fermer_hote} ${CMAKE_BINARY_DIR}/fumee)
  set_tests_properties(fumee.echelle_sous_wine PROPERTIES
    TIMEOUT 240 SKIP_RETURN_CODE 77)
  # L'installateur, quand outils/construire-windows.sh l'a fait : installation,
  # démarrage et désinstallation silencieux dans un préfixe Wine neuf, refus
  # pendant que le programme tourne, inscription et ressources du programme
  # installé (lues par lire-ressources, un programme Windows).
  add_executable(lire-ressources ${CMAKE_CURRENT_SOURCE_DIR}/fumee/lire_ressources.cpp)
  target_compile_options(lire-ressources PRIVATE ${SIRVANE_AVERTISSEMENTS})
  target_link_libraries(lire-ressources PRIVATE version gdi32 user32 shell32)
  add_test(NAME fumee.installateur_sous_wine
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fumee/essai_installateur_wine.sh
      ${CMAKE_BINARY_DIR}/sirvane-modbus-${PROJECT_VERSION}-setup.exe ${sirvane_fermer_hote}
      ${CMAKE_BINARY_DIR}/installation $<TARGET_FILE:lire-ressources> ${PROJECT_SOURCE_DIR}/assets/icone.png)
  set_tests_properties(fumee.installateur_sous_wine PROPERTIES
    TIMEOUT 240 SKIP_RETURN_CODE 77)
endif()
