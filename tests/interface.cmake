# Tests de l'interface : ImGui sans fenêtre (test_application), la couche
# plateforme (test_plateforme) et l'essai du vrai programme sous Xvfb (fumée).

sirvane_tests(application LIBS sirvane_interface sirvane_plateforme imgui)
sirvane_tests(plateforme LIBS sirvane_plateforme)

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
  if(TARGET automate-simule)
    add_test(NAME fumee.demonstration_sous_xvfb
      COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fumee/essai_demo.sh
        ${CMAKE_BINARY_DIR} $<TARGET_FILE:fermer-fenetre> ${CMAKE_BINARY_DIR}/fumee
        ${PROJECT_SOURCE_DIR}/outils/lsan.supp)
    set_tests_properties(fumee.demonstration_sous_xvfb PROPERTIES
      TIMEOUT 180 SKIP_RETURN_CODE 77)
  endif()
endif()
