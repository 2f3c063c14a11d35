#!/usr/bin/env bash
# The release build the main job and make-game.sh share: installs what is
# missing, configures BUILD_DIR (default build/main of this checkout) as the
# configuration users build, with the demo game and without the tests, and
# builds the TARGETs (everything without any). KAVIO_JOBS sets ninja's jobs.
# Usage: Tools/build-main.sh [BUILD_DIR [TARGET...]]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build/main}"
shift $(( $# > 0 ? 1 : 0 ))
jobs="${KAVIO_JOBS:-$(nproc 2>/dev/null || echo 2)}"

bash "$top/Tools/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release -DKAVIO_BUILD_TESTS=OFF \
  -DKAVIO_DEMO_GAME=ON >/dev/null
ninja -C "$build" -j "$jobs" "$@"
