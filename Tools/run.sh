#!/usr/bin/env bash
# The main job: installs what is missing, builds everything in the release
# configuration, makes a small data set with the project's own tools
# (serialized files and the demo game's data folder, build/main/demo/Data)
# and inspects it with them, then plays the demo game: the player executable
# next to that data folder, in batch mode (no window, no dialog), which loads
# the first scene, runs its frames and ends with exit code 0. Its log is the data folder's
# "output_log.txt".
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"
jobs="${KAVIO_JOBS:-$(nproc 2>/dev/null || echo 2)}"

bash Tools/install-deps.sh
cmake -S "$top" -B build/main -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release -DKAVIO_BUILD_TESTS=OFF >/dev/null
ninja -C build/main -j "$jobs"

out="build/main/demo"
rm -rf "$out" && mkdir -p "$out"
bash Tools/demo-data.sh "build/main" "$out"

# The demo game has no script that quits yet: after KAVIO_PLAY_SECONDS (2 by
# default) of frames it is asked to end as a user closing it would
# (SIGTERM): the quit procedure runs and the player ends with exit code 0.
seconds="${KAVIO_PLAY_SECONDS:-2}"
echo "--- playing the demo game for ${seconds}s: $out/KavioPlayer -batchmode"
cp -f build/main/Runtime/Player/KavioPlayer "$out/KavioPlayer"
status=0
"$out/KavioPlayer" -batchmode &
player=$!
sleep "$seconds"
kill -TERM "$player" 2>/dev/null || true
wait "$player" || status=$?
echo "--- $out/Data/output_log.txt"
cat "$out/Data/output_log.txt" 2>/dev/null || true
echo "--- the player ended with exit code $status"
exit "$status"
