#!/usr/bin/env bash
# Frames per second of the player executable in batch mode (run by hand):
# an empty scene (only the clock that measures), and a scene of COUNT game
# objects (10000 by default) each moved by a behaviour's Update through
# transform.position. The scenes are described for the data-folder writer,
# the scripts (bench/Player/PlayerBenchScripts.cs) compiled with mcs against the
# build's engine assembly; each game quits by itself after its frames.
# Usage: Tools/bench-player.sh [BUILD_DIR [COUNT [FRAMES]]]
#   BUILD_DIR: a release build with the tools (default build/main, which
#   Tools/run.sh makes).
# Each line also gives the time of the movers' Update walk per object (which
# the frame cap of 1000 frames a second cannot hide) and the player's peak
# resident memory (/usr/bin/time).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$top/build/main}" && pwd)"
count="${2:-10000}"
frames="${3:-1000}"
work="$build/bench-player"
rm -rf "$work" && mkdir -p "$work"

# The clock's last frame is a constant of the script: set it for this run.
sed "s/public static int lastFrame = [0-9]*;/public static int lastFrame = $((frames + 10));/" \
  "$top/bench/Player/PlayerBenchScripts.cs" >"$work/BenchScripts.cs"
mcs -target:library -optimize+ -r:"$build/Runtime/Mono/KavioEngine.dll" -out:"$work/Assembly-CSharp.dll" \
  "$work/BenchScripts.cs"

describe() { # describe FILE MOVED_OBJECTS
  {
    echo 'product "Player Benchmark"'
    echo 'vsync 0'
    echo 'assembly Assembly-CSharp.dll'
    echo 'script BenchClock Assembly-CSharp.dll order -100'
    echo 'script BenchMover Assembly-CSharp.dll'
    echo 'scene mainData'
    echo 'object Clock'
    echo '  behaviour BenchClock'
    for ((i = 0; i < $2; i++)); do
      echo "object Moved$i position $((i % 100)) 0 $((i / 100))"
      echo '  behaviour BenchMover'
    done
  } >"$1"
}

play() { # play NAME MOVED_OBJECTS
  local game="$work/$1"
  mkdir -p "$game"
  describe "$game/Game.txt" "$2"
  bash "$top/Tools/demo-data.sh" "$build" "$game" "$game/Game.txt" "$work/Assembly-CSharp.dll" >/dev/null
  cp -f "$build/Runtime/Player/KavioPlayer" "$game/KavioPlayer"
  (cd "$game" && HOME="$work/home" KAVIO_REGISTRY_DIR="$work/registry" timeout 600 \
    /usr/bin/time -o "$game/peak-rss.txt" -f %M ./KavioPlayer -batchmode -nolog \
    >"$game/log.txt" 2>&1) || { echo "$1: the player failed"; cat "$game/log.txt"; exit 1; }
  local peak
  peak=$(tail -n 1 "$game/peak-rss.txt")
  local line
  line=$(grep -E '^BenchClock: [0-9]+ frames in [0-9]+ ms, update walk [0-9]+ us$' "$game/log.txt" | tail -n 1)
  local n ms walk
  n=$(echo "$line" | awk '{ print $2 }')
  ms=$(echo "$line" | awk '{ print $5 }')
  walk=$(echo "$line" | awk '{ print $9 }')
  awk -v name="$1" -v n="$n" -v ms="$ms" -v walk="$walk" -v objects="$2" -v peak="$peak" 'BEGIN {
    fps = ms > 0 ? n * 1000.0 / ms : 0
    printf "%-28s %6d frames in %7d ms: %9.1f frames/s", name, n, ms, fps
    if (objects > 0) printf ", %.3f us per moved object per frame", ms * 1000.0 / n / objects
    perObject = (objects > 0 && n > 0) ? walk * 1000.0 / n / objects : 0
    printf ", update walk %.1f ns per object, peak %d kB\n", perObject, peak }'
}

mkdir -p "$work/home" "$work/registry"
play empty-scene 0
play "moved-objects-$count" "$count"
