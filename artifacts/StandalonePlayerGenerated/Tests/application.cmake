# MonoBehaviour, Behaviour, Application, AsyncOperation and Debug calls over
# the started player (C# checks in Application/), and the same families
# driven by a game's script in the player executable (ApplicationPlayer/).
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

# The checks collect their failures with the Transform family's Checks.
file(GLOB application_check_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Application/*.cs)
kavio_binding_test(bindings_application CS_SOURCES ${application_check_scripts} ${CMAKE_CURRENT_LIST_DIR}/Transform/Checks.cs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Application/ApplicationTests.cpp
  SCRIPT_CLASSES ApplicationTests.Invoker
  DEPS player_screenshot)

if(KAVIO_BUILD_TOOLS AND NOT KAVIO_TSAN_ONLY)
  set(application_scripts ${CMAKE_CURRENT_BINARY_DIR}/test_managed/ApplicationScripts.dll)
  file(GLOB application_script_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Tests/ApplicationPlayer/*.cs)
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
  # Safety faults shown by played games of ApplicationPlayer/SafetyProbes.cs.
  kavio_test(safety_player SOURCES Tests/SafetyPlayerTests.cpp DEPS data_folder_writer)
  if(TARGET test_safety_player)
    target_compile_definitions(test_safety_player PRIVATE
      KAVIO_TEST_PLAYER="$<TARGET_FILE:KavioPlayer>"
      KAVIO_TEST_RUNTIME_LIBRARY="$<TARGET_FILE:kavio_mono_shim>"
      KAVIO_TEST_ENGINE_ASSEMBLY="${KAVIO_ENGINE_ASSEMBLY}"
      KAVIO_TEST_APPLICATION_SCRIPTS="${application_scripts}")
    add_dependencies(test_safety_player KavioPlayer kavio_mono_shim kavio_engine_assembly kavio_application_scripts)
    set_property(TEST safety_player APPEND PROPERTY ENVIRONMENT ${KAVIO_MONO_TEST_ENVIRONMENT})
  endif()
endif()
