# Helpers shared by every folder's CMakeLists.txt.
#
#   kavio_library(<name> SOURCES ... [DEPS ...] [SYSTEM_DEPS ...])
#       static library kavio_<name>; includes are rooted at the repository top
#       ("Runtime/Core/Utilities/LogAssert.h").
#   kavio_test(<name> SOURCES ... [DEPS ...] [THREADS] [LABELS ...])
#       a GoogleTest binary registered with CTest under the label of its folder.
#       THREADS marks tests of thread code: they are also built and run in the
#       ThreadSanitizer configuration (KAVIO_TSAN_ONLY), where nothing else is.
#   kavio_bench(<name> SOURCES ... [DEPS ...])   Google Benchmark binary (bench/).
#   kavio_fuzz(<name> SOURCES ... [DEPS ...])    libFuzzer target (fuzz/).
#
# kavio_tests, kavio_benchmarks and kavio_fuzzers build every binary of their
# kind and only the libraries those need (the fuzz and benchmark stages of
# Tools/test.sh build nothing else).

set(KAVIO_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
# Results must not depend on the machine: no fused multiply-add contraction, no
# fast-math, no -march=native anywhere.
set(KAVIO_FP_FLAGS -ffp-contract=off -fno-fast-math)
# The engine's allocator replaces the sized forms of operator delete, and the
# tests call them; g++ has them by default, clang only when asked.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fsized-deallocation>)
endif()

if(KAVIO_BUILD_FUZZ)
  # Every library is instrumented for coverage; fuzz targets add the driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(KAVIO_SANITIZE)
  add_compile_options(-fsanitize=${KAVIO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KAVIO_SANITIZE})
else()
  # The crash handler writes the crashing thread's stack by following the
  # chain of frame pointers: every function keeps one (leaf functions too, so
  # that a fault inside one still shows its caller).
  add_compile_options(-fno-omit-frame-pointer -mno-omit-leaf-frame-pointer)
endif()
add_compile_options(${KAVIO_FP_FLAGS})

# Build cost. Each lever can be switched off on its own; none changes what is
# built or tested, only how fast.
option(KAVIO_USE_LLD "Link with lld when the compiler can use it" ON)
option(KAVIO_TEST_PCH "Precompile the test framework's and standard headers once for all test binaries" ON)
option(KAVIO_UNITY_BUILD "Compile each library's sources in batches (unity build)" ON)
set(KAVIO_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")
# A test binary's sources share most of their headers and every template
# instantiation of the test framework; compiled as one batch they cost well
# under half the CPU time of separate translation units.
option(KAVIO_TEST_UNITY_BUILD "Compile each test binary's own sources in batches (unity build)" ON)
# Extra compile options for the test binaries' own sources, after the
# configuration's: the code under test, the libraries, keeps the
# configuration's optimisation. The optimised configurations compile the
# tests' own sources at -O1, which takes about two thirds of -O2's time for
# the same checks (Tools/test.sh gives -O0 in the sanitizer builds).
set(KAVIO_TEST_COMPILE_OPTIONS "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>" CACHE STRING
    "Extra compile options of the test sources (e.g. -O0)")
if(KAVIO_USE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld KAVIO_HAVE_LLD)
  if(KAVIO_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Disk. A sanitizer build links a few hundred binaries, most of them carrying
# the whole engine; on a CI machine their size, not their objects, is what
# fills the disk. The test, benchmark and fuzz binaries write their debug
# sections compressed (debuggers and the sanitizers' symbolizer read them as
# they are) and are linked at a fixed address: a position-independent
# executable carries a relocation for every pointer in its data, about a fifth
# of a sanitizer test binary. The player, and the crash reporter's child
# whose line tables the reporter reads itself, stay as they are.
option(KAVIO_COMPRESS_DEBUG "Write the debug sections of test, benchmark and fuzz binaries compressed" ON)
option(KAVIO_TEST_NO_PIE "Link test, benchmark and fuzz binaries as fixed-address executables" ON)
include(CheckLinkerFlag)
check_linker_flag(CXX -Wl,--compress-debug-sections=zlib KAVIO_HAVE_COMPRESS_DEBUG)
check_linker_flag(CXX -no-pie KAVIO_HAVE_NO_PIE)
function(_kavio_lean_binary target)
  if(KAVIO_COMPRESS_DEBUG AND KAVIO_HAVE_COMPRESS_DEBUG)
    target_link_options(${target} PRIVATE -Wl,--compress-debug-sections=zlib)
  endif()
  # ThreadSanitizer's memory layout expects position-independent executables.
  if(KAVIO_TEST_NO_PIE AND KAVIO_HAVE_NO_PIE AND NOT KAVIO_SANITIZE MATCHES "thread")
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_link_options(${target} PRIVATE -no-pie)
  endif()
endfunction()

function(kavio_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;SYSTEM_DEPS" ${ARGN})
  add_library(kavio_${name} STATIC ${ARG_SOURCES})
  if(KAVIO_UNITY_BUILD AND NOT name MATCHES "^lzma_")
    set_target_properties(kavio_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KAVIO_UNITY_BATCH_SIZE})
  endif()
  target_include_directories(kavio_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(kavio_${name} PRIVATE ${KAVIO_WARNINGS})
  list(TRANSFORM ARG_DEPS PREPEND kavio_ OUTPUT_VARIABLE deps)
  target_link_libraries(kavio_${name} PUBLIC ${deps} ${ARG_SYSTEM_DEPS})
endfunction()

# The process entry's set-up for test binaries whose tests start engine
# threads: main thread recorded and allocators made before any other thread
# asks. Add it to such a test's SOURCES (compiled once, see CMakeLists.txt).
set(KAVIO_PROCESS_ENTRY_SOURCE $<TARGET_OBJECTS:kavio_test_process_entry>)

function(kavio_test name)
  cmake_parse_arguments(ARG "THREADS" "" "SOURCES;DEPS;SYSTEM_DEPS;LABELS" ${ARGN})
  if(NOT KAVIO_BUILD_TESTS)
    return()
  endif()
  if(KAVIO_TSAN_ONLY AND NOT ARG_THREADS)
    return()
  endif()
  add_executable(test_${name} ${ARG_SOURCES})
  _kavio_lean_binary(test_${name})
  target_compile_options(test_${name} PRIVATE ${KAVIO_WARNINGS} ${KAVIO_TEST_COMPILE_OPTIONS})
  if(KAVIO_TEST_UNITY_BUILD)
    set_target_properties(test_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KAVIO_UNITY_BATCH_SIZE})
  endif()
  set_property(GLOBAL APPEND PROPERTY KAVIO_TEST_TARGETS test_${name})
  if(KAVIO_TEST_PCH)
    # The first test binary made hosts the precompiled header; the others
    # reuse it (same flags: all are executables of this configuration).
    get_property(pch_host GLOBAL PROPERTY KAVIO_TEST_PCH_HOST)
    if(pch_host)
      target_precompile_headers(test_${name} REUSE_FROM ${pch_host})
    else()
      target_precompile_headers(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/TestPrecompiled.h)
      set_property(GLOBAL PROPERTY KAVIO_TEST_PCH_HOST test_${name})
    endif()
  endif()
  list(TRANSFORM ARG_DEPS PREPEND kavio_ OUTPUT_VARIABLE deps)
  target_link_libraries(test_${name} PRIVATE ${deps} ${ARG_SYSTEM_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(labels ${ARG_LABELS} ${rel})
  if(ARG_THREADS)
    list(APPEND labels threads)
  endif()
  add_test(NAME ${name} COMMAND test_${name})
  # Hermetic: every test sees its own HOME and XDG folders.
  set(home ${CMAKE_CURRENT_BINARY_DIR}/home_${name})
  file(MAKE_DIRECTORY ${home})
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 900
    ENVIRONMENT "HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_CACHE_HOME=${home}/.cache;TMPDIR=${home};KAVIO_LOG_FILE=;no_proxy=127.0.0.1,localhost"
    WORKING_DIRECTORY ${home})
  # Tests that bring up Mesa name its suppression files in their environment,
  # set after this call; once the folder is read, such a test gets the driver
  # pin too (see PlatformLayers/Windows/Tests/MesaDriverPin.cpp).
  # (A deferred call's arguments are read when it runs: the name goes in now.)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _kavio_pin_mesa_driver [[${name}]])")
endfunction()

function(_kavio_pin_mesa_driver name)
  get_test_property(${name} ENVIRONMENT env)
  get_target_property(sources test_${name} SOURCES)
  if(env MATCHES "mesa-|desktop-lsan" AND NOT sources MATCHES "kavio_test_mesa_pin")
    target_sources(test_${name} PRIVATE ${KAVIO_MESA_PIN_SOURCE})
  endif()
endfunction()

function(kavio_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;SYSTEM_DEPS" ${ARGN})
  if(NOT KAVIO_BUILD_BENCH)
    return()
  endif()
  add_executable(bench_${name} ${ARG_SOURCES})
  _kavio_lean_binary(bench_${name})
  set_property(GLOBAL APPEND PROPERTY KAVIO_BENCH_TARGETS bench_${name})
  list(TRANSFORM ARG_DEPS PREPEND kavio_ OUTPUT_VARIABLE deps)
  target_link_libraries(bench_${name} PRIVATE ${deps} ${ARG_SYSTEM_DEPS} benchmark::benchmark Threads::Threads)
endfunction()

function(kavio_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;SYSTEM_DEPS" ${ARGN})
  if(NOT KAVIO_BUILD_FUZZ)
    return()
  endif()
  add_executable(fuzz_${name} ${ARG_SOURCES})
  _kavio_lean_binary(fuzz_${name})
  set_property(GLOBAL APPEND PROPERTY KAVIO_FUZZ_TARGETS fuzz_${name})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  list(TRANSFORM ARG_DEPS PREPEND kavio_ OUTPUT_VARIABLE deps)
  target_link_libraries(fuzz_${name} PRIVATE ${deps} ${ARG_SYSTEM_DEPS})
endfunction()

find_package(Threads REQUIRED)
