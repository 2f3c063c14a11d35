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

set(KAVIO_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
# Results must not depend on the machine: no fused multiply-add contraction, no
# fast-math, no -march=native anywhere.
set(KAVIO_FP_FLAGS -ffp-contract=off -fno-fast-math)

if(KAVIO_BUILD_FUZZ)
  # Every library is instrumented for coverage; fuzz targets add the driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(KAVIO_SANITIZE)
  add_compile_options(-fsanitize=${KAVIO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KAVIO_SANITIZE})
endif()
add_compile_options(${KAVIO_FP_FLAGS})

function(kavio_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;SYSTEM_DEPS" ${ARGN})
  add_library(kavio_${name} STATIC ${ARG_SOURCES})
  target_include_directories(kavio_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(kavio_${name} PRIVATE ${KAVIO_WARNINGS})
  list(TRANSFORM ARG_DEPS PREPEND kavio_ OUTPUT_VARIABLE deps)
  target_link_libraries(kavio_${name} PUBLIC ${deps} ${ARG_SYSTEM_DEPS})
endfunction()

# The process entry's set-up for test binaries whose tests start engine
# threads: main thread recorded and allocators made before any other thread
# asks. Add it to such a test's SOURCES.
set(KAVIO_PROCESS_ENTRY_SOURCE ${PROJECT_SOURCE_DIR}/Runtime/Core/Threads/Tests/ProcessEntry.cpp)

function(kavio_test name)
  cmake_parse_arguments(ARG "THREADS" "" "SOURCES;DEPS;SYSTEM_DEPS;LABELS" ${ARGN})
  if(NOT KAVIO_BUILD_TESTS)
    return()
  endif()
  if(KAVIO_TSAN_ONLY AND NOT ARG_THREADS)
    return()
  endif()
  add_executable(test_${name} ${ARG_SOURCES})
  target_compile_options(test_${name} PRIVATE ${KAVIO_WARNINGS})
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
endfunction()

function(kavio_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;SYSTEM_DEPS" ${ARGN})
  if(NOT KAVIO_BUILD_BENCH)
    return()
  endif()
  add_executable(bench_${name} ${ARG_SOURCES})
  list(TRANSFORM ARG_DEPS PREPEND kavio_ OUTPUT_VARIABLE deps)
  target_link_libraries(bench_${name} PRIVATE ${deps} ${ARG_SYSTEM_DEPS} benchmark::benchmark Threads::Threads)
endfunction()

function(kavio_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;SYSTEM_DEPS" ${ARGN})
  if(NOT KAVIO_BUILD_FUZZ)
    return()
  endif()
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  list(TRANSFORM ARG_DEPS PREPEND kavio_ OUTPUT_VARIABLE deps)
  target_link_libraries(fuzz_${name} PRIVATE ${deps} ${ARG_SYSTEM_DEPS})
endfunction()

find_package(Threads REQUIRED)
