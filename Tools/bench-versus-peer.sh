#!/usr/bin/env bash
# The scripted frame side by side with a peer engine's headless runtime (run
# by hand, never in CI): COUNT objects each moved by a script every frame,
# here through Tools/bench-player.sh (a behaviour's Update setting
# transform.position), there through Debian's godot3-server (GDScript
# Spatial nodes setting translation in _process). The two run alternately,
# pinned to the same cores, REPEAT times; the medians are printed: frames per
# second after warm-up, our cost per object above the empty frame (the frame
# cap would hide it otherwise), and each program's peak resident memory.
#
# Usage: Tools/bench-versus-peer.sh [--install-peer] [BUILD_DIR [COUNT [FRAMES [REPEAT]]]]
#   COUNT: one count or several in one quoted word ("10000 100000").
#   --install-peer: install godot3-server with apt-get first (through sudo
#   unless run as root).
#   Without the peer installed, only our own figures are printed.
#   CORES (environment): the cores both programs are pinned to (default 0,1).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
install_peer=0
if [[ "${1:-}" == "--install-peer" ]]; then
  install_peer=1
  shift
fi
build="$(cd "${1:-$top/build/main}" && pwd)"
count="${2:-10000}"
frames="${3:-1000}"
repeat="${4:-5}"
cores="${CORES:-0,1}"
work="$build/bench-versus-peer"
rm -rf "$work" && mkdir -p "$work"

if ((install_peer)); then
  if [[ -n "${CI:-}" ]]; then
    echo "refusing to install the peer in CI" >&2
    exit 1
  fi
  if ! command -v godot3-server >/dev/null; then
    if ((EUID == 0)); then
      apt-get install -y --no-install-recommends godot3-server
    else
      sudo apt-get install -y --no-install-recommends godot3-server
    fi
  fi
fi
peer="$(command -v godot3-server || true)"

# The peer's project: the clock measures between its 10th frame and the last,
# then quits; the movers are made in code.
make_peer_project() { # make_peer_project FOLDER MOVED_OBJECTS
  mkdir -p "$1"
  cat >"$1/project.godot" <<'EOF'
config_version=4

[application]
run/main_scene="res://Main.tscn"

[debug]
settings/fps/force_fps=0
EOF
  cat >"$1/Main.tscn" <<'EOF'
[gd_scene load_steps=2 format=2]

[ext_resource path="res://Main.gd" type="Script" id=1]

[node name="Main" type="Node"]
script = ExtResource( 1 )
EOF
  cat >"$1/Mover.gd" <<'EOF'
extends Spatial

func _process(_delta):
	translation = translation + Vector3(0.01, 0, 0)
EOF
  cat >"$1/Main.gd" <<EOF
extends Node

const kFirstFrame = 10
const kLastFrame = $((frames + 10))
const kMovers = $2
var frames = 0
var start = 0

func _ready():
	Engine.target_fps = 0
	var mover = load("res://Mover.gd")
	for i in range(kMovers):
		var node = Spatial.new()
		node.set_script(mover)
		node.translation = Vector3(i % 100, 0, i / 100)
		add_child(node)

func _process(_delta):
	frames += 1
	var now = OS.get_ticks_msec()
	if frames == kFirstFrame:
		start = now
	elif frames == kLastFrame:
		print("PeerClock: %d frames in %d ms" % [kLastFrame - kFirstFrame, now - start])
		get_tree().quit()
EOF
}

run_peer() { # run_peer MOVED_OBJECTS: "frames ms peak_kB"
  local project="$work/peer-$1"
  [[ -d "$project" ]] || make_peer_project "$project" "$1"
  local log="$project/log.txt"
  taskset -c "$cores" /usr/bin/time -o "$project/peak-rss.txt" -f %M \
    timeout 600 "$peer" --path "$project" >"$log" 2>&1 || { echo "the peer failed" >&2; cat "$log" >&2; exit 1; }
  local line
  line=$(grep -E '^PeerClock: [0-9]+ frames in [0-9]+ ms$' "$log" | tail -n 1)
  echo "$(echo "$line" | awk '{ print $2, $5 }') $(tail -n 1 "$project/peak-rss.txt")"
}

run_ours() { # run_ours MOVED_OBJECTS: "empty_frames empty_ms frames ms peak_kB walk_ns_per_object"
  local out
  out=$(taskset -c "$cores" bash "$top/Tools/bench-player.sh" "$build" "$1" "$frames")
  local empty moved
  empty=$(echo "$out" | grep '^empty-scene')
  moved=$(echo "$out" | grep '^moved-objects')
  echo "$(echo "$empty" | awk '{ print $2, $5 }') $(echo "$moved" | awk '{ print $2, $5 }') \
$(echo "$moved" | sed -E 's/.*peak ([0-9]+) kB/\1/') $(echo "$moved" | sed -E 's/.*update walk ([0-9.]+) ns.*/\1/')"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for objects in $count; do
  : >"$work/ours-$objects.txt"
  : >"$work/peer-$objects.txt"
  for ((r = 1; r <= repeat; r++)); do
    run_ours "$objects" >>"$work/ours-$objects.txt"
    if [[ -n "$peer" ]]; then
      run_peer "$objects" >>"$work/peer-$objects.txt"
    fi
  done
  ours_fps=$(awk '{ print $3 * 1000.0 / $4 }' "$work/ours-$objects.txt" | median)
  ours_ns=$(awk -v n="$objects" '{ print ($4 / $3 - $2 / $1) * 1e6 / n }' "$work/ours-$objects.txt" | median)
  ours_peak=$(awk '{ print $5 }' "$work/ours-$objects.txt" | median)
  ours_walk=$(awk '{ print $6 }' "$work/ours-$objects.txt" | median)
  printf "%7d movers, ours: %9.1f frames/s, %7.1f ns per object above the empty frame, %7.1f ns per object in the Update walk, peak %d kB\n" \
    "$objects" "$ours_fps" "$ours_ns" "$ours_walk" "$ours_peak"
  if [[ -n "$peer" ]]; then
    peer_fps=$(awk '{ print $1 * 1000.0 / $2 }' "$work/peer-$objects.txt" | median)
    peer_ns=$(awk -v n="$objects" '{ print $2 / $1 * 1e6 / n }' "$work/peer-$objects.txt" | median)
    peer_peak=$(awk '{ print $3 }' "$work/peer-$objects.txt" | median)
    printf "%7d movers, peer: %9.1f frames/s, %7.1f ns per object per frame, peak %d kB; ours/peer %.2fx\n" \
      "$objects" "$peer_fps" "$peer_ns" "$peer_peak" "$(awk -v a="$ours_fps" -v b="$peer_fps" 'BEGIN { print a / b }')"
  fi
done
if [[ -z "$peer" ]]; then
  echo "the peer (godot3-server) is not installed: only our figures; rerun with --install-peer for both"
fi
