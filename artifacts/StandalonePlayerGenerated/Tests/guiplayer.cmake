# The GUI game played by the player executable: a data folder made by the
# project's writer whose script draws a laid-out window with a button that
# counts clicks into a text mesh, clicked twice by the test through the
# player's window; the frame is read from the player's own screenshot.
if(KAVIO_BUILD_TOOLS AND NOT KAVIO_TSAN_ONLY)
  set(gui_game_scripts ${CMAKE_CURRENT_BINARY_DIR}/test_managed/GUIGame.dll)
  set(gui_game_sources ${CMAKE_CURRENT_LIST_DIR}/GUIPlayer/ClickCounter.cs)
  add_custom_command(OUTPUT ${gui_game_scripts}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/test_managed
    COMMAND ${KAVIO_MCS} -target:library -optimize+ -r:${KAVIO_ENGINE_ASSEMBLY} -out:${gui_game_scripts} ${gui_game_sources}
    DEPENDS ${gui_game_sources} ${KAVIO_ENGINE_ASSEMBLY} VERBATIM)
  add_custom_target(kavio_gui_game_scripts DEPENDS ${gui_game_scripts})
  find_package(PNG REQUIRED)
  kavio_test(gui_player SOURCES ${CMAKE_CURRENT_LIST_DIR}/GUIPlayer/GUIPlayerTests.cpp
    DEPS data_folder_writer platform_windows SYSTEM_DEPS PNG::PNG)
  if(TARGET test_gui_player)
    target_compile_definitions(test_gui_player PRIVATE
      KAVIO_TEST_PLAYER="$<TARGET_FILE:KavioPlayer>"
      KAVIO_TEST_RUNTIME_LIBRARY="$<TARGET_FILE:kavio_mono_shim>"
      KAVIO_TEST_ENGINE_ASSEMBLY="${KAVIO_ENGINE_ASSEMBLY}"
      KAVIO_TEST_GUI_GAME_SCRIPTS="${gui_game_scripts}")
    add_dependencies(test_gui_player KavioPlayer kavio_mono_shim kavio_engine_assembly kavio_gui_game_scripts)
    # The test process holds the runtime's memory (the writer), the player
    # Mesa's too; the leak check takes one file, so both lists go in one.
    set(suppressions ${CMAKE_CURRENT_BINARY_DIR}/gui_player-lsan.supp)
    file(READ ${PROJECT_SOURCE_DIR}/Runtime/Mono/Tests/lsan-mono.supp mono_suppressions)
    file(READ ${PROJECT_SOURCE_DIR}/Runtime/GfxDevice/OpenGL/Tests/mesa-lsan.supp mesa_suppressions)
    file(WRITE ${suppressions} "${mono_suppressions}\n${mesa_suppressions}")
    set(environment ${KAVIO_MONO_TEST_ENVIRONMENT})
    list(FILTER environment EXCLUDE REGEX "^LSAN_OPTIONS=")
    set_property(TEST gui_player APPEND PROPERTY ENVIRONMENT ${environment}
      "LSAN_OPTIONS=suppressions=${suppressions}:print_suppressions=0")
  endif()
endif()
