# Application, AsyncOperation and Debug from a game's script, played by the
# player executable in batch mode: a data folder by the project's writer with
# the test's script on a game object of the first scene.
if(KAVIO_BUILD_TOOLS AND NOT KAVIO_TSAN_ONLY)
  set(application_scripts ${CMAKE_CURRENT_BINARY_DIR}/test_managed/ApplicationScripts.dll)
  file(GLOB application_script_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Tests/Application/*.cs)
  add_custom_command(OUTPUT ${application_scripts}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/test_managed
    COMMAND ${KAVIO_MCS} -target:library -optimize+ -r:${KAVIO_ENGINE_ASSEMBLY} -out:${application_scripts}
      ${application_script_sources}
    DEPENDS ${application_script_sources} ${KAVIO_ENGINE_ASSEMBLY} VERBATIM)
  add_custom_target(kavio_application_scripts DEPENDS ${application_scripts})
  kavio_test(application_player SOURCES Tests/ApplicationPlayerTests.cpp DEPS data_folder_writer)
  if(TARGET test_application_player)
    target_compile_definitions(test_application_player PRIVATE
      KAVIO_TEST_PLAYER="$<TARGET_FILE:KavioPlayer>"
      KAVIO_TEST_RUNTIME_LIBRARY="$<TARGET_FILE:kavio_mono_shim>"
      KAVIO_TEST_ENGINE_ASSEMBLY="${KAVIO_ENGINE_ASSEMBLY}"
      KAVIO_TEST_APPLICATION_SCRIPTS="${application_scripts}")
    add_dependencies(test_application_player KavioPlayer kavio_mono_shim kavio_engine_assembly kavio_application_scripts)
    set_property(TEST application_player APPEND PROPERTY ENVIRONMENT ${KAVIO_MONO_TEST_ENVIRONMENT})
  endif()
endif()
