# Time, Random, PlayerPrefs and Input over the started player. The
# preferences go to a registry folder of the test's own; a second run of the
# same binary over that folder reads what the first one stored.
include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)

file(GLOB input_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Input/*.cs)
kavio_binding_test(bindings_input CS_SOURCES ${input_scripts}
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/Input/InputBindingTests.cpp
  DEPS input player_settings)
if(TEST bindings_input)
  set(input_registry ${CMAKE_CURRENT_BINARY_DIR}/home_bindings_input/registry)
  file(REMOVE_RECURSE ${input_registry})
  file(MAKE_DIRECTORY ${input_registry})
  set_property(TEST bindings_input APPEND PROPERTY ENVIRONMENT KAVIO_REGISTRY_DIR=${input_registry})
  set_property(TEST bindings_input PROPERTY FIXTURES_SETUP bindings_input_prefs)

  get_test_property(bindings_input ENVIRONMENT input_environment)
  get_test_property(bindings_input WORKING_DIRECTORY input_directory)
  get_test_property(bindings_input LABELS input_labels)
  add_test(NAME bindings_input_second_run
    COMMAND test_bindings_input --gtest_filter=PlayerPrefsAcrossRuns.SecondRunReadsWhatTheFirstStored)
  set_tests_properties(bindings_input_second_run PROPERTIES ENVIRONMENT "${input_environment};KAVIO_PREFS_SECOND_RUN=1"
    WORKING_DIRECTORY ${input_directory} FIXTURES_REQUIRED bindings_input_prefs LABELS "${input_labels}" TIMEOUT 900)
endif()
