#!/usr/bin/env bash
# The main job: installs what is missing, builds everything in the release
# configuration with the demo game's scripts, makes the demo game's data
# folder with the project's own tools (build/main/demo/Data, from
# Tools/Demo/Game.txt and the scripts of Tools/Demo/Scripts), and plays it as
# a shipped game runs: the player executable next to that data folder, in
# batch mode (no window, no dialog), until the game quits by itself. Prints
# the log (the data folder's "output_log.txt") and a short summary, and ends
# with the player's exit code.
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"

bash Tools/build-main.sh build/main

out="build/main/demo"
rm -rf "$out" && mkdir -p "$out"
bash Tools/demo-data.sh "build/main" "$out"
cp -f build/main/Runtime/Player/KavioPlayer "$out/KavioPlayer"

# The game quits by itself after a fixed number of frames; the timeout is only
# a safety net (the player is then asked to end as closing it would).
limit="${KAVIO_PLAY_TIMEOUT:-120}"
echo "--- playing the demo game: $out/KavioPlayer -batchmode (in $out)"
status=0
started=$(date +%s%N)
(cd "$out" && exec timeout --signal=TERM --kill-after=10 "$limit" ./KavioPlayer -batchmode) || status=$?
took=$(( ($(date +%s%N) - started) / 1000000 ))
log="$out/Data/output_log.txt"
echo "--- $log"
cat "$log" 2>/dev/null || true

echo "--- summary"
lines='^(GameController|Mover|Waiter|Counter|LevelGreeter): '
echo "played for ${took} ms; the scripts' lines:"
grep -E "$lines" "$log" | sed 's/^/  /' || true
frames=$(sed -n 's/^GameController: OnApplicationQuit after \([0-9]*\) frames$/\1/p' "$log" | tail -n 1)
echo "frames run: ${frames:-unknown}"
echo "levels loaded after the first: $(grep -cE '^GameController: level [0-9]+ was loaded' "$log" || true)"
[ -f "$out/Screenshot.png" ] && echo "screenshot: $out/Screenshot.png"
if [ "$status" -eq 124 ]; then
  echo "the game did not quit by itself within ${limit}s"
fi
echo "--- the player ended with exit code $status"
exit "$status"
