#!/usr/bin/env bash
# The main job, until the player itself exists: installs what is missing,
# builds everything in the release configuration, makes a small data set with
# the project's own tools (serialized files and the demo game's data folder,
# build/main/demo/Data) and inspects it with them.
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"
jobs="$(nproc 2>/dev/null || echo 2)"

bash Tools/install-deps.sh
cmake -S "$top" -B build/main -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release -DKAVIO_BUILD_TESTS=OFF >/dev/null
ninja -C build/main -j "$jobs"

out="build/main/demo"
rm -rf "$out" && mkdir -p "$out"
bash Tools/demo-data.sh "build/main" "$out"
