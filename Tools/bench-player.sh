#!/usr/bin/env bash
# Frames per second of the player executable (run by hand), each game
# described for the data-folder writer, its scripts (bench/Player/
# PlayerBenchScripts.cs) compiled with mcs against the build's engine
# assembly; each game quits by itself after its frames, unpaced (vsync 0):
#  - in batch mode (the null device): an empty scene (only the clock that
#    measures), and a scene of COUNT game objects (10000 by default) each
#    moved by a behaviour's Update through transform.position;
#  - drawing on the desktop OpenGL device at 640 x 480 on Mesa's llvmpipe
#    (the headless backend's EGL pbuffer, not in batch mode): the demo's
#    first scene (its camera, lights, ambient colour, its sphere with the
#    material of Tools/Demo/Shaders/Lit.shader, standing still), against its
#    floor in the same run, bench_demo_floor (bench/Player/DemoFloorBench.cpp:
#    the same triangles, GLSL text, uniforms and target size in a minimal
#    OpenGL program of its own; built with KAVIO_BUILD_BENCH=ON, as
#    build/release is; skipped with a note when BUILD_DIR has none), the goal
#    being within 1.5x of it (with Mesa's rasteriser on its threads, and on
#    one thread). As the frame cap hides the player's render work when a
#    frame costs less than its millisecond, each is also measured above its
#    own empty frame: the player's on a scene with nothing to render (only
#    the clock, no camera), the floor's a frame of the buffer swap alone;
#    the processor time a frame above it is the render path's cost, which
#    the cap does not hide (the wall time above it is shown too). And a scene of 1000 cube renderers with the same material,
#    whose frames give the draws per second through the whole path.
# And the physics level of the demo grown to 1000 bodies: unit cubes of 1 kg
# in a 10 x 10 grid, 10 layers high, 1.5 apart, falling onto a static
# ground, one fixed step of 0.02 s a frame, in batch mode, against the same
# scene in Godot 3.2 headless (Debian's godot3-server: its Bullet physics,
# bench/Player/Godot/physics_bench.gd) in the same run: the real time of
# the steps and their ratio. And the animator level of the demo grown to
# 100 characters: each a skinned leg whose Hip and Knee an Animator plays
# through the demo's controller (its Move state blending the Walk and Run
# clips by Speed, 0.25 here), 50 frames a second, in batch mode, against
# the same characters in Godot 3.2 headless (its AnimationTree: a state
# machine whose Move is a 1D blend space of the same clips,
# bench/Player/Godot/animator_bench.gd) in the same run.
# Usage: Tools/bench-player.sh [BUILD_DIR [COUNT [FRAMES]]]
#   BUILD_DIR: a release build with the tools (default build/main, which
#   Tools/run.sh makes).
# Each batch line also gives the time of the movers' Update walk per object
# (which the frame cap of 1000 frames a second cannot hide) and the player's
# peak resident memory (/usr/bin/time).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$top/build/main}" && pwd)"
count="${2:-10000}"
frames="${3:-1000}"
work="$build/bench-player"
rm -rf "$work" && mkdir -p "$work"

mcs -target:library -optimize+ -r:"$build/Runtime/Mono/KavioEngine.dll" -r:System.dll -out:"$work/Assembly-CSharp.dll" \
  "$top/bench/Player/PlayerBenchScripts.cs"

header() { # header LAST_FRAME: the game, and the clock of the first scene
  echo 'product "Player Benchmark"'
  echo 'vsync 0'
  echo 'screen 640 480'
  echo 'resolutiondialog 0'
  echo 'assembly Assembly-CSharp.dll'
  echo 'script BenchClock Assembly-CSharp.dll order -100'
  echo 'script BenchMover Assembly-CSharp.dll'
  echo 'script BenchPhysicsClock Assembly-CSharp.dll order -100'
}
clock() { # clock LAST_FRAME
  echo 'object Clock'
  echo '  behaviour BenchClock'
  echo "    field lastFrame number $1"
}

describe_moved() { # describe_moved FILE MOVED_OBJECTS
  {
    header
    echo 'scene mainData'
    clock $((frames + 10))
    for ((i = 0; i < $2; i++)); do
      echo "object Moved$i position $((i % 100)) 0 $((i / 100))"
      echo '  behaviour BenchMover'
    done
  } >"$1"
}

# The demo's first scene as Tools/Demo/Game.txt describes it, the Player's
# sphere standing where it starts (bench_demo_floor draws the same).
describe_demo() { # describe_demo FILE
  {
    header
    echo 'scene mainData shared sharedassets0.assets'
    echo "asset Shader Lit file $top/Tools/Demo/Shaders/Lit.shader"
    echo 'asset Material Paint shader Lit'
    echo '  color _Color 1 0.8 0.3 1'
    echo 'asset Mesh Ball sphere'
    echo 'ambient 0.2 0.2 0.25 1'
    clock $((frames + 10))
    echo 'object Camera position 0 1 -5'
    echo '  component Camera'
    echo 'object Ball position 0 1 0'
    echo '  component MeshFilter'
    echo '  component MeshRenderer'
    echo '  mesh Ball'
    echo '  material Paint'
    echo 'object Sun rotation 30 -20 0'
    echo '  light directional intensity 0.7'
    echo 'object Lamp position -4 1 0'
    echo '  light point color 1 0.5 0.2 1 range 2'
  } >"$1"
}

# The player's empty frame on the OpenGL device: the same game with nothing
# to render (no camera), which still presents every frame.
describe_empty_gl() { # describe_empty_gl FILE
  {
    header
    echo 'scene mainData'
    clock $((frames + 10))
  } >"$1"
}

# 1000 unit cubes of the demo's material in a 40 x 25 grid 40 units in front
# of the camera, every one in view.
describe_renderers() { # describe_renderers FILE FRAMES
  {
    header
    echo 'scene mainData shared sharedassets0.assets'
    echo "asset Shader Lit file $top/Tools/Demo/Shaders/Lit.shader"
    echo 'asset Material Paint shader Lit'
    echo '  color _Color 1 0.8 0.3 1'
    echo 'asset Mesh Box cube'
    echo 'ambient 0.2 0.2 0.25 1'
    clock $(($2 + 10))
    echo 'object Camera'
    echo '  component Camera'
    echo 'object Sun rotation 30 -20 0'
    echo '  light directional intensity 0.7'
    for ((i = 0; i < 1000; i++)); do
      echo "object Box$i position $(awk -v c=$((i % 40)) 'BEGIN { print -23.4 + 1.2 * c }') $(awk -v r=$((i / 40)) 'BEGIN { print -14.4 + 1.2 * r }') 40"
      echo '  component MeshFilter'
      echo '  component MeshRenderer'
      echo '  mesh Box'
      echo '  material Paint'
    done
  } >"$1"
}

# play NAME DESCRIBE_FUNCTION MODE [ARGUMENT] [VARIABLE=VALUE...]: the
# description's argument (none for the demo scene), then variables of the
# player's environment; MODE batch (the null
# device) or gl (the OpenGL device on llvmpipe, headless); prints a line and
# leaves the frames per second in $fps and the process's processor time per
# frame (every thread's, microseconds) in $cpu.
fps=0 cpu=0
play() {
  local name="$1" describe="$2" mode="$3"
  shift 3
  local game="$work/$name"
  mkdir -p "$game"
  # Words after the description's own argument are the player's variables.
  local extra=()
  if [ "$describe" = describe_demo ] || [ "$describe" = describe_empty_gl ]; then
    extra=("$@")
    set --
  elif [ $# -gt 1 ]; then
    extra=("${@:2}")
    set -- "$1"
  fi
  "$describe" "$game/Game.txt" "$@"
  bash "$top/Tools/demo-data.sh" "$build" "$game" "$game/Game.txt" "$work/Assembly-CSharp.dll" >/dev/null
  cp -f "$build/Runtime/Player/KavioPlayer" "$game/KavioPlayer"
  local options=(-batchmode -nolog)
  local environment=(-u KAVIO_LOG_FILE HOME="$work/home" KAVIO_REGISTRY_DIR="$work/registry")
  if [ "$mode" = gl ]; then
    options=(-nolog)
    environment=(-u KAVIO_WINDOW_BACKEND "${environment[@]}" GALLIUM_DRIVER=llvmpipe)
  fi
  environment+=("${extra[@]}")
  (cd "$game" && env "${environment[@]}" timeout 600 \
    /usr/bin/time -o "$game/peak-rss.txt" -f %M ./KavioPlayer "${options[@]}" \
    >"$game/log.txt" 2>&1) || { echo "$name: the player failed"; cat "$game/log.txt"; exit 1; }
  local peak line n ms walk processor
  peak=$(tail -n 1 "$game/peak-rss.txt")
  line=$(grep -E '^BenchClock: [0-9]+ frames in [0-9]+ ms, update walk [0-9]+ us, processor [0-9]+ ms$' \
    "$game/log.txt" | tail -n 1)
  n=$(echo "$line" | awk '{ print $2 }')
  ms=$(echo "$line" | awk '{ print $5 }')
  walk=$(echo "$line" | awk '{ print $9 }')
  processor=$(echo "$line" | awk '{ print $12 }')
  cpu=$(awk -v n="$n" -v p="$processor" 'BEGIN { c = n > 0 ? p * 1000.0 / n : 0; printf "%.1f", c }')
  fps=$(awk -v n="$n" -v ms="$ms" 'BEGIN { f = ms > 0 ? n * 1000.0 / ms : 0; printf "%.1f", f }')
  local objects=0
  [ "$describe" = describe_moved ] && objects="$1"
  awk -v name="$name" -v n="$n" -v ms="$ms" -v walk="$walk" -v objects="$objects" -v peak="$peak" -v fps="$fps" -v cpu="$cpu" 'BEGIN {
    printf "%-28s %6d frames in %7d ms: %9.1f frames/s", name, n, ms, fps
    if (objects > 0) printf ", %.3f us per moved object per frame", ms * 1000.0 / n / objects
    perObject = (objects > 0 && n > 0) ? walk * 1000.0 / n / objects : 0
    if (objects > 0) printf ", update walk %.1f ns per object", perObject
    printf ", processor %.1f us a frame, peak %d kB\n", cpu, peak }'
}

mkdir -p "$work/home" "$work/registry"
play empty-scene describe_moved batch 0
play "moved-objects-$count" describe_moved batch "$count"

# The demo scene in the player and its floor, in the same run: frame rates,
# and the floor's time over the player's against the goal.
demo_against_floor() { # demo_against_floor NAME [VARIABLE=VALUE...]
  local name="$1"
  shift
  play "$name" describe_demo gl "$@"
  local player_fps="$fps" player_cpu="$cpu"
  local floor="$build/bench/bench_demo_floor"
  if [ ! -x "$floor" ]; then
    echo "$name floor: $floor is missing (a build with -DKAVIO_BUILD_BENCH=ON has it, such as build/release)"
    return
  fi
  # Its real time per frame (microseconds) as frames per second, and its
  # processor time per frame (every thread's, microseconds); the same of its
  # empty frame.
  env GALLIUM_DRIVER=llvmpipe "$@" "$floor" --benchmark_format=json >"$work/$name-floor.json" 2>/dev/null
  local floor_us floor_cpu floor_empty_us floor_empty_cpu floor_fps
  read -r floor_us floor_cpu floor_empty_us floor_empty_cpu < <(python3 -c '
import json, sys
runs = {b["name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"]}
print(" ".join("%g %g" % (runs[n].get("real_time", 0), runs[n].get("processor_us_per_frame", 0))
               for n in ("BM_DemoScene_Floor", "BM_EmptyFrame_Floor")))' "$work/$name-floor.json" ||
    echo 0 0 0 0)
  floor_fps=$(awk -v us="$floor_us" 'BEGIN { f = us > 0 ? 1000000.0 / us : 0; printf "%.1f", f }')
  awk -v name="$name floor" -v p="$player_fps" -v f="$floor_fps" -v pc="$player_cpu" -v fc="$floor_cpu" 'BEGIN {
    ratio = p > 0 ? f / p : 0
    cpuRatio = fc > 0 ? pc / fc : 0
    printf "%-28s %6s %23s %9.1f frames/s, processor %.1f us a frame\n", name, "", "", f, fc
    printf "%-28s the player takes %.2fx the floor'"'"'s time a frame (goal: within 1.5x), %.2fx its processor time\n",
      "", ratio, cpuRatio }'
  # Above the empty frames: the player's scene with nothing to render, in
  # the same variables.
  play "$name-empty" describe_empty_gl gl "$@"
  awk -v name="$name" -v p="$player_fps" -v pc="$player_cpu" -v pe="$fps" -v pec="$cpu" \
    -v fu="$floor_us" -v fc="$floor_cpu" -v feu="$floor_empty_us" -v fec="$floor_empty_cpu" 'BEGIN {
    playerReal = (p > 0 ? 1000000.0 / p : 0) - (pe > 0 ? 1000000.0 / pe : 0)
    playerCpu = pc - pec
    floorReal = fu - feu
    floorCpu = fc - fec
    printf "%-28s above the empty frame: the player %.1f us of processor a frame (%.1f us real), the floor %.1f us (%.1f us real)\n",
      name, playerCpu, playerReal, floorCpu, floorReal
    printf "%-28s the player'"'"'s render path costs %.2fx the floor'"'"'s processor time a frame above the empty frame (goal: within 1.5x)\n",
      "", (floorCpu > 0 ? playerCpu / floorCpu : 0) }'
}

# Mesa's rasteriser on its threads (its default): a frame of the floor takes
# a tenth of a millisecond, so the player's frame routine, which paces an
# unpaced game to at most 1000 frames a second, decides its rate. On one
# rasteriser thread (LP_NUM_THREADS=0) a frame costs more than that cap's
# millisecond and the rates compare the work.
demo_against_floor demo-scene-640x480
demo_against_floor demo-scene-640x480-1thread LP_NUM_THREADS=0

play renderers-1000 describe_renderers gl $((frames / 5))
awk -v f="$fps" 'BEGIN { printf "%-28s %9.0f draws/s through the whole path (1000 renderers a frame)\n", "renderers-1000", f * 1000 }'

# The physics level with 1000 bodies, in the player and in Godot 3.2
# headless, the same steps each.
describe_physics() { # describe_physics FILE STEPS
  {
    header
    echo 'scene mainData'
    echo 'object Clock'
    echo '  behaviour BenchPhysicsClock'
    echo "    field lastFrame number $(($2 + 10))"
    echo 'object Ground position 0 -0.5 0'
    echo '  collider box size 100 1 100'
    for ((i = 0; i < 1000; i++)); do
      echo "object Body$i position $(awk -v i=$i 'BEGIN { printf "%g %g %g", (i % 10) * 1.5, 0.5 + int(i / 100) * 1.5, (int(i / 10) % 10) * 1.5 }')"
      echo '  rigidbody'
      echo '  collider box'
    done
  } >"$1"
}
steps=$((frames / 2))
game="$work/physics-1000"
mkdir -p "$game"
describe_physics "$game/Game.txt" "$steps"
bash "$top/Tools/demo-data.sh" "$build" "$game" "$game/Game.txt" "$work/Assembly-CSharp.dll" >/dev/null
cp -f "$build/Runtime/Player/KavioPlayer" "$game/KavioPlayer"
(cd "$game" && env -u KAVIO_LOG_FILE HOME="$work/home" KAVIO_REGISTRY_DIR="$work/registry" timeout 600 \
  /usr/bin/time -o "$game/peak-rss.txt" -f %M ./KavioPlayer -batchmode -nolog >"$game/log.txt" 2>&1) ||
  { echo "physics-1000: the player failed"; cat "$game/log.txt"; exit 1; }
player_ms=$(sed -n 's/^BenchPhysicsClock: [0-9]* steps in \([0-9]*\) ms$/\1/p' "$game/log.txt" | tail -n 1)
printf "%-28s %6d steps in %7d ms: %9.3f ms a step, peak %d kB\n" physics-1000 "$steps" "${player_ms:-0}" \
  "$(awk -v ms="${player_ms:-0}" -v n="$steps" 'BEGIN { print ms / n }')" "$(tail -n 1 "$game/peak-rss.txt")"
if command -v godot3-server >/dev/null; then
  mkdir -p "$work/godot-home"
  (cd "$work" && HOME="$work/godot-home" timeout 600 /usr/bin/time -o "$work/godot-peak-rss.txt" -f %M \
    godot3-server --fixed-fps 50 -s "$top/bench/Player/Godot/physics_bench.gd" --steps="$steps" \
    >"$work/godot-physics.txt" 2>&1) || { echo "physics-1000 godot: failed"; cat "$work/godot-physics.txt"; }
  godot_ms=$(sed -n 's/^GodotPhysics: [0-9]* steps in \([0-9]*\) ms$/\1/p' "$work/godot-physics.txt" | tail -n 1)
  printf "%-28s %6d steps in %7d ms: %9.3f ms a step, peak %d kB\n" "physics-1000 godot 3.2" "$steps" \
    "${godot_ms:-0}" "$(awk -v ms="${godot_ms:-0}" -v n="$steps" 'BEGIN { print ms / n }')" \
    "$(tail -n 1 "$work/godot-peak-rss.txt")"
  awk -v p="${player_ms:-0}" -v g="${godot_ms:-0}" 'BEGIN {
    printf "%-28s the player takes %.2fx Godot 3.2'"'"'s time a step\n", "", (g > 0 ? p / g : 0) }'
else
  echo "physics-1000 godot 3.2: godot3-server is missing (bash Tools/install-deps.sh installs it)"
fi

# The animator level with 100 characters, in the player and in Godot 3.2
# headless, the same frames each. A player frame this cheap waits for the
# frame cap (1000 frames a second), so each side is also played without
# characters: the processor time (user and system) of the run with them
# above the run without is what the characters cost, which the cap does not
# hide.
describe_animators() { # describe_animators FILE STEPS CHARACTERS
  {
    header
    echo 'scene mainData shared sharedassets0.assets'
    echo 'asset AnimationClip Walk compiled loop'
    echo '  curve position Hip 0 0 1 0  1 1 1 0'
    echo 'asset AnimationClip Run compiled loop'
    echo '  curve position Hip 0 0 1 0  1 3 1 0'
    echo 'asset AnimationClip Jump compiled'
    echo '  curve position Hip 0 0 1 0  1 0 2 0'
    echo 'asset AnimatorController Moves'
    echo '  parameter Speed float 0.25'
    echo '  parameter Jump trigger'
    echo '  layer Base'
    echo '  state Move loop blend Speed 0 Walk 1 Run'
    echo '  state Jump clip Jump'
    echo '  transition Move Jump if Jump duration 0'
    echo 'asset Mesh Leg'
    echo '  vertices -0.2 1 0  0.2 1 0  0.2 0.5 0  -0.2 0.5 0'
    echo '  triangles 0 1 2  0 2 3'
    echo '  bindpose 1 0 0 0  0 1 0 -1  0 0 1 0  0 0 0 1'
    echo '  bindpose 1 0 0 0  0 1 0 -0.5  0 0 1 0  0 0 0 1'
    echo '  skin 0 1 1 0 0 0 0 0  0 1 1 0 0 0 0 0  1 1 0 0 0 0 0 0  1 1 0 0 0 0 0 0'
    echo 'object Clock'
    echo '  behaviour BenchPhysicsClock'
    echo "    field lastFrame number $(($2 + 10))"
    for ((i = 0; i < $3; i++)); do
      echo "object Character$i position $(( (i % 10) * 2 )) 0 $(( i / 10 * 2 ))"
      echo '  animator Moves'
      echo "object Hip$i parent Character$i position 0 1 0"
      echo "object Knee$i parent Hip$i position 0 -0.5 0"
      echo "object Skin$i parent Character$i"
      echo '  skinned Leg'
      echo "  bones Hip$i Knee$i"
    done
  } >"$1"
}
# Processor milliseconds of a /usr/bin/time -f "%M %U %S" file.
cpu_ms() { awk 'END { printf "%d", ($2 + $3) * 1000 }' "$1"; }
animator_cpu=()
for characters in 0 100; do
  game="$work/animator-$characters"
  mkdir -p "$game"
  describe_animators "$game/Game.txt" "$steps" "$characters"
  bash "$top/Tools/demo-data.sh" "$build" "$game" "$game/Game.txt" "$work/Assembly-CSharp.dll" >/dev/null
  cp -f "$build/Runtime/Player/KavioPlayer" "$game/KavioPlayer"
  (cd "$game" && env -u KAVIO_LOG_FILE HOME="$work/home" KAVIO_REGISTRY_DIR="$work/registry" timeout 600 \
    /usr/bin/time -o "$game/peak-rss.txt" -f "%M %U %S" ./KavioPlayer -batchmode -nolog >"$game/log.txt" 2>&1) ||
    { echo "animator-$characters: the player failed"; cat "$game/log.txt"; exit 1; }
  player_ms=$(sed -n 's/^BenchPhysicsClock: [0-9]* steps in \([0-9]*\) ms$/\1/p' "$game/log.txt" | tail -n 1)
  animator_cpu+=("$(cpu_ms "$game/peak-rss.txt")")
  printf "%-28s %6d frames in %7d ms: %9.3f ms a frame, %6d ms of processor time, peak %d kB\n" \
    "animator-$characters" "$steps" "${player_ms:-0}" \
    "$(awk -v ms="${player_ms:-0}" -v n="$steps" 'BEGIN { print ms / n }')" "${animator_cpu[-1]}" \
    "$(tail -n 1 "$game/peak-rss.txt" | cut -d ' ' -f 1)"
done
if command -v godot3-server >/dev/null; then
  mkdir -p "$work/godot-home"
  godot_cpu=()
  for characters in 0 100; do
    (cd "$work" && HOME="$work/godot-home" timeout 600 /usr/bin/time -o "$work/godot-animator-$characters-time.txt" \
      -f "%M %U %S" godot3-server --fixed-fps 50 -s "$top/bench/Player/Godot/animator_bench.gd" --steps="$steps" \
      --characters="$characters" >"$work/godot-animator-$characters.txt" 2>&1) ||
      { echo "animator-$characters godot: failed"; cat "$work/godot-animator-$characters.txt"; }
    godot_ms=$(sed -n 's/^GodotAnimator: [0-9]* steps in \([0-9]*\) ms$/\1/p' "$work/godot-animator-$characters.txt" | tail -n 1)
    godot_cpu+=("$(cpu_ms "$work/godot-animator-$characters-time.txt")")
    printf "%-28s %6d frames in %7d ms: %9.3f ms a frame, %6d ms of processor time, peak %d kB\n" \
      "animator-$characters godot 3.2" "$steps" "${godot_ms:-0}" \
      "$(awk -v ms="${godot_ms:-0}" -v n="$steps" 'BEGIN { print ms / n }')" "${godot_cpu[-1]}" \
      "$(tail -n 1 "$work/godot-animator-$characters-time.txt" | cut -d ' ' -f 1)"
  done
  awk -v p="$((animator_cpu[1] - animator_cpu[0]))" -v g="$((godot_cpu[1] - godot_cpu[0]))" -v n="$steps" 'BEGIN {
    printf "%-28s 100 characters cost %.3f ms of processor time a frame in the player, %.3f in Godot 3.2: %.2fx\n",
      "", p / n, g / n, (g > 0 ? p / g : 0) }'
else
  echo "animator-100 godot 3.2: godot3-server is missing (bash Tools/install-deps.sh installs it)"
fi
