#!/usr/bin/env bash
# Frames in a window against frames headless, and against a peer engine in
# the same window (run by hand, never in CI). The scene: 1000 unit cubes, each
# its own renderer, in a 40 x 25 grid 40 units in front of the camera, lit by
# one directional light and the ambient colour, at 640 x 480; once standing
# still and once with each cube turned by its own script (a degree about its
# y axis a frame). Each game quits by itself after FRAMES frames, unpaced.
#
#  - ours: the player (its clock is the BenchClock behaviour of
#    bench/Player/PlayerBenchScripts.cs, as in Tools/bench-player.sh) on the
#    OpenGL device on llvmpipe, headless (the EGL pbuffer) and in a window of
#    the desktop backend (SDL2) on an Xvfb server of this script's own;
#  - the peer: Debian's godot3-runner (Godot 3.2) on its GLES2 back end in a
#    window of the same server, the scene written as its text scene, its
#    clock a script that reads the same frames and the process's processor
#    time (/proc/self/stat).
#
# Everything (both engines, the X server) is pinned to the same CORES, with
# three rasteriser threads (LP_NUM_THREADS=3); the runs alternate, REPEAT
# times, and the medians are printed: frames a second, processor time a
# frame (every thread of the process), the window's wall time a frame over
# the headless one (goal: within 1.3x), ours over the peer's frames a second
# (goal: at least 3x), and the draws a second of the 1000 renderers. Then a
# trace of one windowed frame and one headless frame of each scene
# (bench_frame_trace: the engine's own timing of each stage on each thread,
# FrameTrace.h), and from the windowed traces the main thread's cost per
# renderer, split into culling, queue building, sorting and issuing.
#
# Usage: Tools/bench-window-versus-peer.sh [--install-peer] [BUILD_DIR [FRAMES [REPEAT]]]
#   BUILD_DIR: a release build with the benchmarks (default build/release,
#   which Tools/test.sh makes); FRAMES default 600, REPEAT default 5.
#   --install-peer: install godot3-runner with apt-get first (through sudo
#   unless run as root). Without the peer only our figures are printed.
#   CORES (environment): the cores everything is pinned to (default 0-3).
#   KAVIO_PLAYER (environment): another player executable to measure in
#   place of the build's, with the build's tools.
#   KAVIO_BASELINE_PLAYER (environment): a second player executable (an older
#   build, say), measured in the same run, alternating with the first.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
install_peer=0
if [[ "${1:-}" == "--install-peer" ]]; then
  install_peer=1
  shift
fi
build="$(cd "${1:-$top/build/release}" && pwd)"
frames="${2:-600}"
repeat="${3:-5}"
cores="${CORES:-0-3}"
player="${KAVIO_PLAYER:-$build/Runtime/Player/KavioPlayer}"
baseline="${KAVIO_BASELINE_PLAYER:-}"
tracer="$build/bench/bench_frame_trace"
work="$build/bench-window"
rm -rf "$work" && mkdir -p "$work/home" "$work/registry"

if ((install_peer)); then
  if [[ -n "${CI:-}" ]]; then
    echo "refusing to install the peer in CI" >&2
    exit 1
  fi
  if ! command -v godot3-runner >/dev/null; then
    if ((EUID == 0)); then
      apt-get install -y --no-install-recommends godot3-runner
    else
      sudo apt-get install -y --no-install-recommends godot3-runner
    fi
  fi
fi
peer="$(command -v godot3-runner || true)"
command -v Xvfb >/dev/null || { echo "Xvfb is missing (the package xvfb has it)" >&2; exit 1; }

# The X server, on the first free display, stopped by its process id.
xvfb_pid=""
stop_xvfb() {
  if [[ -n "$xvfb_pid" ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}
trap stop_xvfb EXIT
display=""
for number in $(seq 90 199); do
  [[ -e "/tmp/.X$number-lock" || -e "/tmp/.X11-unix/X$number" ]] && continue
  taskset -c "$cores" Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [[ -S "/tmp/.X11-unix/X$number" ]] && { display=":$number"; break; }
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  [[ -n "$display" ]] && break
  stop_xvfb
done
[[ -n "$display" ]] || { echo "no virtual X server could be started" >&2; exit 1; }

mcs -target:library -optimize+ -r:"$build/Runtime/Mono/KavioEngine.dll" -r:System.dll -out:"$work/Assembly-CSharp.dll" \
  "$top/bench/Player/PlayerBenchScripts.cs"

# The cubes' positions, one "x y z" a line, in our frame (the camera at the
# origin looking along +z).
cube_positions() {
  awk 'BEGIN { for (i = 0; i < 1000; i++) printf "%g %g 40\n", -23.4 + 1.2 * (i % 40), -14.4 + 1.2 * int(i / 40) }'
}

describe_cubes() { # describe_cubes FILE TURNED(0|1)
  {
    echo 'product "Player Benchmark"'
    echo 'vsync 0'
    echo 'screen 640 480'
    echo 'resolutiondialog 0'
    echo 'assembly Assembly-CSharp.dll'
    echo 'script BenchClock Assembly-CSharp.dll order -100'
    echo 'script BenchTurner Assembly-CSharp.dll'
    echo 'scene mainData shared sharedassets0.assets'
    echo "asset Shader Lit file $top/Tools/Demo/Shaders/Lit.shader"
    echo 'asset Material Paint shader Lit'
    echo '  color _Color 1 0.8 0.3 1'
    echo 'asset Mesh Box cube'
    echo 'ambient 0.2 0.2 0.25 1'
    echo 'object Clock'
    echo '  behaviour BenchClock'
    echo "    field lastFrame number $((frames + 10))"
    echo 'object Camera'
    echo '  component Camera'
    echo 'object Sun rotation 30 -20 0'
    echo '  light directional intensity 0.7'
    local i=0
    while read -r x y z; do
      echo "object Box$i position $x $y $z"
      echo '  component MeshFilter'
      echo '  component MeshRenderer'
      echo '  mesh Box'
      echo '  material Paint'
      [[ "$2" == 1 ]] && echo '  behaviour BenchTurner'
      i=$((i + 1))
    done < <(cube_positions)
  } >"$1"
}

# The peer's project: the same scene as a text scene (its camera looks along
# -z, so the grid stands at z = -40), the clock on the scene's root.
make_peer_project() { # make_peer_project FOLDER TURNED(0|1)
  mkdir -p "$1"
  cat >"$1/project.godot" <<'EOF'
config_version=4

[application]
run/main_scene="res://Main.tscn"

[display]
window/size/width=640
window/size/height=480
window/vsync/use_vsync=false

[rendering]
quality/driver/driver_name="GLES2"
quality/driver/fallback_to_gles2=true

[debug]
settings/fps/force_fps=0
EOF
  cat >"$1/Clock.gd" <<EOF
extends Spatial

const kFirstFrame = 10
const kLastFrame = $((frames + 10))
var frames = 0
var start = 0
var start_processor = 0

# The process's processor time (user and system, every thread) in ms.
func processor_ms():
	var f = File.new()
	if f.open("/proc/self/stat", File.READ) != OK:
		return 0
	var line = f.get_line()
	f.close()
	var fields = line.substr(line.find_last(")") + 2).split(" ")
	return (int(fields[11]) + int(fields[12])) * 10

func _ready():
	Engine.target_fps = 0
	OS.vsync_enabled = false

func _process(_delta):
	frames += 1
	var now = OS.get_ticks_msec()
	if frames == kFirstFrame:
		start = now
		start_processor = processor_ms()
	elif frames == kLastFrame:
		print("PeerClock: %d frames in %d ms, processor %d ms" % [kLastFrame - kFirstFrame, now - start, processor_ms() - start_processor])
		get_tree().quit()
EOF
  cat >"$1/Turner.gd" <<'EOF'
extends MeshInstance

func _process(_delta):
	rotate_object_local(Vector3.UP, deg2rad(1.0))
EOF
  {
    echo "[gd_scene load_steps=6 format=2]"
    echo
    echo '[ext_resource path="res://Clock.gd" type="Script" id=1]'
    echo '[ext_resource path="res://Turner.gd" type="Script" id=2]'
    echo
    echo '[sub_resource type="SpatialMaterial" id=1]'
    echo 'albedo_color = Color( 1, 0.8, 0.3, 1 )'
    echo 'params_diffuse_mode = 1'
    echo 'params_specular_mode = 4'
    echo
    echo '[sub_resource type="CubeMesh" id=2]'
    echo 'material = SubResource( 1 )'
    echo 'size = Vector3( 1, 1, 1 )'
    echo
    echo '[sub_resource type="Environment" id=3]'
    echo 'background_mode = 1'
    echo 'background_color = Color( 0.19, 0.3, 0.47, 1 )'
    echo 'ambient_light_color = Color( 0.2, 0.2, 0.25, 1 )'
    echo
    echo '[node name="Main" type="Spatial"]'
    echo 'script = ExtResource( 1 )'
    echo
    echo '[node name="Environment" type="WorldEnvironment" parent="."]'
    echo 'environment = SubResource( 3 )'
    echo
    echo '[node name="Camera" type="Camera" parent="."]'
    echo 'current = true'
    echo 'fov = 60.0'
    echo 'near = 0.3'
    echo 'far = 1000.0'
    echo
    echo '[node name="Sun" type="DirectionalLight" parent="."]'
    echo 'rotation_degrees = Vector3( -30, 20, 0 )'
    echo 'light_energy = 0.7'
    local i=0
    while read -r x y z; do
      echo
      echo "[node name=\"Box$i\" type=\"MeshInstance\" parent=\".\"]"
      echo "translation = Vector3( $x, $y, -$z )"
      echo 'mesh = SubResource( 2 )'
      [[ "$2" == 1 ]] && echo 'script = ExtResource( 2 )'
      i=$((i + 1))
    done < <(cube_positions)
  } >"$1/Main.tscn"
}

for scene in static turned; do
  turned=0
  [[ "$scene" == turned ]] && turned=1
  game="$work/ours-$scene"
  mkdir -p "$game"
  describe_cubes "$game/Game.txt" "$turned"
  bash "$top/Tools/demo-data.sh" "$build" "$game" "$game/Game.txt" "$work/Assembly-CSharp.dll" >/dev/null
  cp -f "$player" "$game/KavioPlayer"
  [[ -n "$baseline" ]] && cp -f "$baseline" "$game/KavioPlayer-baseline"
  [[ -x "$tracer" ]] && cp -f "$tracer" "$game/bench_frame_trace"
  if [[ -n "$peer" ]]; then
    make_peer_project "$work/peer-$scene" "$turned"
  fi
done

common_environment=(HOME="$work/home" KAVIO_REGISTRY_DIR="$work/registry" GALLIUM_DRIVER=llvmpipe LP_NUM_THREADS=3)
window_environment=(KAVIO_WINDOW_BACKEND=desktop DISPLAY="$display" SDL_VIDEODRIVER=x11)

# run_ours SCENE MODE(headless|window) [PROGRAM]: "frames ms processor_ms"
run_ours() {
  local game="$work/ours-$1" program="${3:-./KavioPlayer}" environment=(-u KAVIO_WINDOW_BACKEND -u DISPLAY)
  local log="$game/log-$2-$(basename "$program").txt"
  [[ "$2" == window ]] && environment=("${window_environment[@]}")
  (cd "$game" && env "${environment[@]}" "${common_environment[@]}" ${EXTRA_ENVIRONMENT:-} \
    taskset -c "$cores" timeout 600 "$program" -nolog >"$log" 2>&1) ||
    { echo "ours ($1, $2, $program): the player failed" >&2; cat "$log" >&2; exit 1; }
  grep -E '^BenchClock: [0-9]+ frames in [0-9]+ ms, update walk [0-9]+ us, processor [0-9]+ ms$' "$log" |
    tail -n 1 | awk '{ print $2, $5, $12 }'
}

# run_peer SCENE: "frames ms processor_ms"
run_peer() {
  local project="$work/peer-$1"
  (env DISPLAY="$display" "${common_environment[@]}" taskset -c "$cores" timeout 600 \
    "$peer" --path "$project" --video-driver GLES2 >"$project/log.txt" 2>&1) ||
    { echo "the peer failed ($1)" >&2; cat "$project/log.txt" >&2; exit 1; }
  grep -E '^PeerClock: [0-9]+ frames in [0-9]+ ms, processor [0-9]+ ms$' "$project/log.txt" | tail -n 1 |
    awk '{ print $2, $5, $8 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
fps_of() { awk '{ print $1 * 1000.0 / $2 }' "$1" | median; }
cpu_of() { awk '{ print $3 * 1000.0 / $1 }' "$1" | median; } # microseconds a frame
load() { awk '{ print $1, $2, $3 }' /proc/loadavg; }

echo "cores $cores (of $(nproc --all)), display $display, load average at the start: $(load)"
for ((r = 1; r <= repeat; r++)); do
  for scene in static turned; do
    run_ours "$scene" headless >>"$work/ours-$scene-headless.txt"
    run_ours "$scene" window >>"$work/ours-$scene-window.txt"
    if [[ -n "$baseline" ]]; then
      run_ours "$scene" headless ./KavioPlayer-baseline >>"$work/baseline-$scene-headless.txt"
      run_ours "$scene" window ./KavioPlayer-baseline >>"$work/baseline-$scene-window.txt"
    fi
    if [[ -n "$peer" ]]; then
      run_peer "$scene" >>"$work/peer-$scene.txt"
    fi
  done
done
echo "load average at the end: $(load)"

for scene in static turned; do
  h_fps=$(fps_of "$work/ours-$scene-headless.txt") h_cpu=$(cpu_of "$work/ours-$scene-headless.txt")
  w_fps=$(fps_of "$work/ours-$scene-window.txt") w_cpu=$(cpu_of "$work/ours-$scene-window.txt")
  printf "%-7s ours headless: %7.1f frames/s, processor %7.0f us a frame\n" "$scene" "$h_fps" "$h_cpu"
  printf "%-7s ours window:   %7.1f frames/s, processor %7.0f us a frame; %.0f draws/s of 1000 renderers\n" \
    "$scene" "$w_fps" "$w_cpu" "$(awk -v f="$w_fps" 'BEGIN { print f * 1000 }')"
  awk -v h="$h_fps" -v w="$w_fps" -v s="$scene" 'BEGIN {
    printf "%-7s the window'"'"'s wall time a frame is %.2fx the headless one (goal: within 1.3x)\n", s, h / w }'
  if [[ -n "$baseline" ]]; then
    bh_fps=$(fps_of "$work/baseline-$scene-headless.txt") bh_cpu=$(cpu_of "$work/baseline-$scene-headless.txt")
    bw_fps=$(fps_of "$work/baseline-$scene-window.txt") bw_cpu=$(cpu_of "$work/baseline-$scene-window.txt")
    printf "%-7s baseline headless: %7.1f frames/s, processor %7.0f us a frame\n" "$scene" "$bh_fps" "$bh_cpu"
    printf "%-7s baseline window:   %7.1f frames/s, processor %7.0f us a frame; window/headless %.2fx\n" \
      "$scene" "$bw_fps" "$bw_cpu" "$(awk -v h="$bh_fps" -v w="$bw_fps" 'BEGIN { print h / w }')"
  fi
  if [[ -n "$peer" ]]; then
    p_fps=$(fps_of "$work/peer-$scene.txt") p_cpu=$(cpu_of "$work/peer-$scene.txt")
    printf "%-7s peer window:   %7.1f frames/s, processor %7.0f us a frame\n" "$scene" "$p_fps" "$p_cpu"
    awk -v o="$w_fps" -v p="$p_fps" -v s="$scene" 'BEGIN {
      printf "%-7s ours/peer in the window: %.2fx the frames a second (goal: at least 3x)\n", s, o / p }'
    if [[ -n "$baseline" ]]; then
      awk -v o="$bw_fps" -v p="$p_fps" -v s="$scene" 'BEGIN { printf "%-7s baseline/peer in the window: %.2fx\n", s, o / p }'
    fi
  fi
  for f in "$work/ours-$scene-headless.txt" "$work/ours-$scene-window.txt" ${peer:+"$work/peer-$scene.txt"} \
    ${baseline:+"$work/baseline-$scene-headless.txt" "$work/baseline-$scene-window.txt"}; do
    printf "%-7s   runs of %s (frames ms processor_ms): %s\n" "$scene" "$(basename "$f" .txt)" "$(tr '\n' ';' <"$f")"
  done
done

if [[ ! -x "$tracer" ]]; then
  echo "no traces: $tracer is missing (a build with -DKAVIO_BUILD_BENCH=ON has it)"
  exit 0
fi
# Traces of frames 100 to 199 of each run; the windowed frame splits its
# present into the rasteriser's finish and the swap, the headless one does
# not (its present does not wait for the rasteriser).
for scene in static turned; do
  for mode in window headless; do
    split=1
    [[ "$mode" == headless ]] && split=0
    EXTRA_ENVIRONMENT="KAVIO_FRAME_TRACE_FILE=$work/trace-$scene-$mode.txt KAVIO_FRAME_TRACE_SPLIT=$split" \
      run_ours "$scene" "$mode" ./bench_frame_trace >/dev/null
  done
done
echo
echo "--- a windowed frame of the standing cubes"
cat "$work/trace-static-window.txt"
for trace in turned-window static-headless turned-headless; do
  echo
  echo "--- $trace: every traced frame, averaged"
  sed -n '/^every traced frame/,$p' "$work/trace-$trace.txt"
done
echo
# The main thread's stages from the averaged part of a windowed trace,
# per renderer.
for scene in static turned; do
  sed -n '/^every traced frame/,$p' "$work/trace-$scene-window.txt" | grep -m1 'culling' |
    awk -v s="$scene" '{
      line = $0
      split("culling|queue building|sorting|issuing", names, "|")
      printf "%-7s main thread per renderer (1000):", s
      total = 0
      for (i = 1; i <= 4; i++) {
        v = 0
        if (match(line, names[i] " [0-9.]+")) { t = substr(line, RSTART, RLENGTH); sub(names[i] " ", "", t); v = t + 0 }
        total += v
        printf " %s %.2f us;", names[i], v
      }
      printf " together %.2f us\n", total }'
done
