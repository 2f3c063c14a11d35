# kavio_binding_test(<name>
#     CS_SOURCES <C# test scripts>...
#     SOURCES <C++ test sources>...
#     [SCRIPT_CLASSES <Namespace.Class>...]   behaviours the C++ tests add by name
#     [DEPS <extra kavio libraries>...]
#     [OPENGL])                               the desktop OpenGL device (Mesa's
#                                             llvmpipe, headless) instead of batch
#                                             mode's null device
#
# A binding test binary test_<name> (CTest test <name>): the C# sources are
# compiled with mcs against "KavioEngine.dll" into its own
# "BindingTestScripts.dll", and the shared host (BindingTestHost.h) starts the
# player with the binding units on a data folder holding both assemblies,
# before the first test. Only in the sanitizer configuration with tools (the
# data-folder writer); the test runs with the scripting runtime's environment.
#
# kavio_binding_host(<target> CS_SOURCES ... [SCRIPT_CLASSES ...] [OPENGL])
# gives an existing executable (a benchmark) the host without the test
# environment; it calls BindingTestHost::Start and Stop itself.
#
# Every family's Tests/<family>.cmake starts with
#   include(${CMAKE_CURRENT_LIST_DIR}/BindingTestHost.cmake)
# (the folder includes the families in no particular order).
include_guard(GLOBAL)

set(KAVIO_BINDING_TEST_HOST_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL "the binding tests' host")

function(kavio_binding_host target)
  cmake_parse_arguments(ARG "OPENGL" "" "CS_SOURCES;SCRIPT_CLASSES" ${ARGN})
  set(managed ${CMAKE_CURRENT_BINARY_DIR}/binding_managed/${target})
  set(scripts ${managed}/BindingTestScripts.dll)
  add_custom_command(OUTPUT ${scripts}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${managed}
    COMMAND ${KAVIO_MCS} -target:library -optimize+ -nowarn:67,169,414,649 -r:${KAVIO_ENGINE_ASSEMBLY} -out:${scripts}
      ${ARG_CS_SOURCES}
    DEPENDS ${ARG_CS_SOURCES} ${KAVIO_ENGINE_ASSEMBLY} VERBATIM)
  add_custom_target(kavio_binding_scripts_${target} DEPENDS ${scripts})
  target_sources(${target} PRIVATE ${KAVIO_BINDING_TEST_HOST_DIR}/BindingTestHost.cpp)
  target_link_libraries(${target} PRIVATE kavio_bindings kavio_data_folder_writer kavio_player_main kavio_player_init
    kavio_player_loop kavio_player_levels kavio_player_time kavio_mono_scripts kavio_mono kavio_engine kavio_gfxdevice
    kavio_loading_gameobjects kavio_gameobjects kavio_objects kavio_platform_linux)
  string(REPLACE ";" "," script_classes "${ARG_SCRIPT_CLASSES}")
  target_compile_definitions(${target} PRIVATE
    KAVIO_TEST_RUNTIME_LIBRARY="$<TARGET_FILE:kavio_mono_shim>"
    KAVIO_TEST_ENGINE_ASSEMBLY="${KAVIO_ENGINE_ASSEMBLY}"
    KAVIO_BINDING_TEST_SCRIPTS="${scripts}"
    KAVIO_BINDING_TEST_SCRIPT_CLASSES="${script_classes}")
  add_dependencies(${target} kavio_mono_shim kavio_engine_assembly kavio_binding_scripts_${target})
  if(ARG_OPENGL)
    target_link_libraries(${target} PRIVATE kavio_gfxdevice_gl)
    target_compile_definitions(${target} PRIVATE KAVIO_BINDING_TEST_OPENGL=1)
  endif()
endfunction()

function(kavio_binding_test name)
  cmake_parse_arguments(ARG "OPENGL" "" "CS_SOURCES;SOURCES;SCRIPT_CLASSES;DEPS" ${ARGN})
  if(NOT KAVIO_BUILD_TESTS OR NOT KAVIO_BUILD_TOOLS OR KAVIO_TSAN_ONLY)
    return()
  endif()
  kavio_test(${name} SOURCES ${ARG_SOURCES} ${KAVIO_BINDING_TEST_HOST_DIR}/BindingTestHostEnvironment.cpp
    ${PROJECT_SOURCE_DIR}/Runtime/Mono/Tests/ScriptingTestSupport.cpp
    DEPS ${ARG_DEPS})
  if(ARG_OPENGL)
    set(opengl OPENGL)
  endif()
  kavio_binding_host(test_${name} CS_SOURCES ${ARG_CS_SOURCES} SCRIPT_CLASSES ${ARG_SCRIPT_CLASSES} ${opengl})
  # What the shared log recorder and data-folder helpers of the scripting
  # tests need.
  target_compile_definitions(test_${name} PRIVATE
    KAVIO_TEST_RUNTIME_LIBRARY_WITHOUT_THREE="$<TARGET_FILE:kavio_mono_shim_without_three>"
    KAVIO_TEST_MANAGED_FOLDER="${CMAKE_CURRENT_BINARY_DIR}/binding_managed/test_${name}")
  add_dependencies(test_${name} kavio_mono_shim_without_three)
  if(ARG_OPENGL)
    # Mesa keeps memory for the process, named by the device tests' own
    # suppressions; the leak check takes one file, so both lists go in one.
    set(suppressions ${CMAKE_CURRENT_BINARY_DIR}/${name}-lsan.supp)
    file(READ ${PROJECT_SOURCE_DIR}/Runtime/Mono/Tests/lsan-mono.supp mono_suppressions)
    file(READ ${PROJECT_SOURCE_DIR}/Runtime/GfxDevice/OpenGL/Tests/mesa-lsan.supp mesa_suppressions)
    file(WRITE ${suppressions} "${mono_suppressions}\n${mesa_suppressions}")
    list(FILTER KAVIO_MONO_TEST_ENVIRONMENT EXCLUDE REGEX "^LSAN_OPTIONS=")
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${KAVIO_MONO_TEST_ENVIRONMENT}
      "LSAN_OPTIONS=suppressions=${suppressions}:print_suppressions=0")
  else()
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${KAVIO_MONO_TEST_ENVIRONMENT})
  endif()
endfunction()
