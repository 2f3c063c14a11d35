#!/usr/bin/env bash
# The test command: installs what is missing, then builds and runs every test
#  1. under AddressSanitizer and UndefinedBehaviorSanitizer (every test),
#  2. under ThreadSanitizer (the tests of thread code),
#  3. in the configuration users build (RelWithDebInfo, no sanitizers: every
#     test once more), with the benchmarks built but not run,
# and builds the libFuzzer targets (each run briefly). Before anything is
# built it checks the include edges between folders against Tools/layers.txt.
# Prints how long each stage took: wall time and the CPU time of its processes.
# Usage: Tools/test.sh        (from anywhere; builds under build/)
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"
jobs="$(nproc 2>/dev/null || echo 2)"
fuzz_seconds="${KAVIO_FUZZ_SECONDS:-5}"
# The sanitizer builds carry line tables only (-g1): enough for every stack
# trace a sanitizer prints, and cheaper to compile and link than full -g.
debug_flags="${KAVIO_SANITIZER_DEBUG_FLAGS:--g1 -O1}"
# The tests' own sources are compiled without optimisation there; the
# libraries they test keep -O1.
test_flags="${KAVIO_SANITIZER_TEST_FLAGS:--O0}"
summary=()
run_start=$SECONDS
slowest_stage="" slowest_time=-1

# CPU seconds (user + system) of every finished child process so far. The
# shell builtin 'times' must run in this shell, not in a command substitution.
children_cpu() { # children_cpu VARIABLE
  local shell_times child_times
  times >build/.times
  { read -r shell_times; read -r child_times; } <build/.times
  printf -v "$1" '%s' "$(echo "$child_times" | awk '{ t = 0; for (i = 1; i <= NF; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] } printf "%.1f", t }')"
}

stage() { # stage NAME COMMAND...
  local name="$1"; shift
  local start=$SECONDS cpu_start cpu_end cpu
  children_cpu cpu_start
  echo "=== $name"
  "$@"
  local took=$((SECONDS - start))
  children_cpu cpu_end
  cpu=$(awk -v a="$cpu_start" -v b="$cpu_end" 'BEGIN { printf "%.0f", b - a }')
  summary+=("$(printf '%-36s %5ds wall %6s CPU-s' "$name" "$took" "$cpu")")
  if [ "$took" -gt "$slowest_time" ]; then slowest_stage="$name" slowest_time=$took; fi
  echo "=== $name took ${took}s (${cpu} CPU-s)"
}

configure() { # configure DIR ARGS...
  local dir="$1"; shift
  cmake -S "$top" -B "$dir" -G Ninja -Wno-dev "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
}

# The libFuzzer targets, each run briefly: from the sanitizer build when it
# made them, else from a build of their own.
fuzz_stages() {
  fuzz_dir=build/asan
  if [ "$asan_fuzz" != 1 ]; then
    fuzz_dir=build/fuzz
    stage "configure fuzz" configure build/fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$debug_flags" -DKAVIO_BUILD_FUZZ=ON -DKAVIO_BUILD_TESTS=OFF \
      -DKAVIO_BUILD_TOOLS=OFF -DKAVIO_SANITIZE=address,undefined
    stage "build fuzz" ninja -C build/fuzz -j "$jobs" kavio_fuzzers
  fi
  # One target, run briefly from its corpus; its log and its result line stay
  # next to the corpus so that targets can run side by side.
  run_fuzz_target() { # run_fuzz_target BINARY
    local f="$1" corpus
    corpus="$fuzz_dir/corpus/$(basename "$f")"
    mkdir -p "$corpus"
    rm -f "$corpus.failed"
    # The seeds typed from the formats (fuzz/corpus/<target>) are read, never written.
    # A target that starts the scripting runtime sees what the runtime
    # keeps for the process's life: suppressed by the runtime's own
    # suppression file, which names only frames inside the runtime.
    # Slow or crashing inputs libFuzzer keeps go next to the corpus, never
    # into the checkout.
    LSAN_OPTIONS="suppressions=$top/Runtime/Mono/Tests/lsan-mono.supp:print_suppressions=0" \
    "$f" -max_total_time="$fuzz_seconds" -print_final_stats=0 -artifact_prefix="$corpus." "$corpus" $(ls -d "fuzz/corpus/$(basename "$f")" 2>/dev/null) \
      >"$corpus.log" 2>&1 || touch "$corpus.failed"
  }
  # The targets are independent, one thread each: as many run at once as the
  # machine has cores (one after another they took most of the stage on two
  # cores). Results are printed in name order once all have finished.
  run_fuzzers() {
    local targets f corpus failed=0
    targets=$(find "$fuzz_dir/fuzz" -maxdepth 2 -type f -name 'fuzz_*' -perm -u+x | sort)
    [ -n "$targets" ] || { echo "no fuzz targets"; return 0; }
    export -f run_fuzz_target
    export fuzz_dir top fuzz_seconds
    for f in $targets; do rm -f "$fuzz_dir/corpus/$(basename "$f").log"; done
    echo "$targets" | xargs -r -P "$jobs" -I{} bash -c 'run_fuzz_target "$1"' _ {} || true
    for f in $targets; do
      corpus="$fuzz_dir/corpus/$(basename "$f")"
      if [ -e "$corpus.failed" ] || [ ! -e "$corpus.log" ]; then
        failed=1
        echo "$(basename "$f") FAILED:"
        tail -50 "$corpus.log" 2>/dev/null || true
      else
        echo "$(basename "$f"): $(grep -o 'Done [0-9]* runs' "$corpus.log" | tail -1)"
      fi
    done
    return "$failed"
  }
  stage "run fuzz targets ${fuzz_seconds}s each" run_fuzzers
}

# A finished stage's linked binaries are removed (their objects stay, so a
# rerun only links again): most of them carry the whole engine, and a CI
# machine's disk does not hold all three configurations' binaries at once.
# KAVIO_KEEP_BINARIES=1 keeps them.
free_binaries() { # free_binaries DIR
  [ "${KAVIO_KEEP_BINARIES:-0}" = 1 ] && return 0
  find "$1" -type f -perm -u+x \( -name 'test_*' -o -name 'fuzz_*' -o -name 'bench_*' \) -delete
}

mkdir -p build
stage "check include layers" python3 Tools/check-layers.py
stage "install dependencies" bash Tools/install-deps.sh

# The address and undefined-behaviour sanitizer build uses clang when it is
# there: it compiles the tree in about two thirds of g++'s CPU time, and its
# checks are the same kinds (KAVIO_ASAN_COMPILER=default keeps the system's
# compiler). The users' configuration below stays on g++, so both compilers
# build every test.
# With clang, the same build also makes the libFuzzer targets: their
# libraries need the same sanitizers and only add coverage counters, so one
# build serves the tests and the fuzzers (a separate fuzz build cost about as
# much CPU time as this one again; the tests run about a fifth slower with
# the counters).
asan_compiler=() asan_fuzz=0
if [ "${KAVIO_ASAN_COMPILER:-clang}" = clang ] && command -v clang++ >/dev/null 2>&1; then
  asan_compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  [ -f fuzz/CMakeLists.txt ] && asan_fuzz=1
fi
stage "configure asan+ubsan" configure build/asan "${asan_compiler[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="$debug_flags" -DKAVIO_SANITIZE=address,undefined -DKAVIO_TEST_COMPILE_OPTIONS="$test_flags" \
  -DKAVIO_BUILD_FUZZ=$([ "$asan_fuzz" = 1 ] && echo ON || echo OFF)
stage "build asan+ubsan" ninja -C build/asan -j "$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
stage "test asan+ubsan" ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 900
if command -v clang++ >/dev/null 2>&1 && [ -f fuzz/CMakeLists.txt ] && [ "$asan_fuzz" = 1 ]; then
  fuzz_stages
fi
free_binaries build/asan

# The tools stay on: the thread tests of asset bundles and of the player make
# their data folders with the project's writers.
# ThreadSanitizer with clang too where it is there: the thread tests build in
# about three quarters of g++'s CPU time and run in half
# (KAVIO_TSAN_COMPILER=default keeps the system's compiler).
tsan_compiler=()
if [ "${KAVIO_TSAN_COMPILER:-clang}" = clang ] && command -v clang++ >/dev/null 2>&1; then
  tsan_compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
fi
stage "configure tsan" configure build/tsan "${tsan_compiler[@]}" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="$debug_flags" \
  -DKAVIO_SANITIZE=thread -DKAVIO_TSAN_ONLY=ON -DKAVIO_BUILD_TOOLS=ON -DKAVIO_TEST_COMPILE_OPTIONS="$test_flags"
stage "build tsan" ninja -C build/tsan -j "$jobs" kavio_tests
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
# The scripting runtime's own stop-the-world collection can wait forever under
# ThreadSanitizer, which holds back the runtime's suspend signal (rarely: about
# once in a few hundred runs of a scripting test binary; no engine frame is on
# the stacks). A test that times out runs once more; one that fails does not.
stage "test tsan" ctest --test-dir build/tsan -j "$jobs" --output-on-failure --timeout 900 -L threads \
  --repeat after-timeout:2
free_binaries build/tsan

# The users' configuration: results must not depend on the sanitizers being
# there (allocation accounting, lazily made objects, optimised code).
# Line tables only (-g1) here as well: debug information does not change the
# code the compiler makes, and a library batch compiles in about a third less
# time with line tables than with full -g.
stage "configure relwithdebinfo+bench" configure build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="${KAVIO_RELEASE_FLAGS:--O2 -g1 -DNDEBUG}" -DKAVIO_BUILD_BENCH=ON
stage "build relwithdebinfo+bench" ninja -C build/release -j "$jobs"
stage "test relwithdebinfo" \
  ctest --test-dir build/release -j "$jobs" --output-on-failure --timeout 900
if command -v clang++ >/dev/null 2>&1 && [ -f fuzz/CMakeLists.txt ] && [ "$asan_fuzz" != 1 ]; then
  fuzz_stages
  free_binaries build/fuzz
fi


echo
echo "Stage times (wall, and CPU seconds of the stage's processes):"
printf '  %s\n' "${summary[@]}"
children_cpu run_cpu
run_wall=$((SECONDS - run_start))
printf '  %-36s %5ds wall %6.0f CPU-s\n' "whole run" "$run_wall" "$run_cpu"
echo "All stages passed."
# The run must stay well inside the time CI gives it, also on two cores.
if [ "$run_wall" -gt 3600 ]; then
  echo "WARNING: the test command took $((run_wall / 60)) minutes, more than 60; the slowest stage: $slowest_stage (${slowest_time}s)."
fi
