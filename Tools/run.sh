#!/usr/bin/env bash
# The main job: installs what is missing, builds everything in the release
# configuration with the demo game's scripts, makes the demo game's data
# folder with the project's own tools (build/main/demo/Data, from
# Tools/Demo/Game.txt, its shaders and the scripts of Tools/Demo/Scripts),
# and plays it as a shipped game runs: the player executable next to that
# data folder, until the game quits by itself. Prints the log (the data
# folder's "output_log.txt") and a short summary, and ends with the player's
# exit code.
#
#   bash Tools/run.sh             in batch mode: no window, no dialog, the null
#                                 graphics device (the screenshots are black)
#   bash Tools/run.sh --windowed  in a window of the desktop backend (SDL2's
#                                 OpenGL context) on the OpenGL device, on
#                                 Mesa's llvmpipe; without a display it starts
#                                 a virtual X server (Xvfb) of its own for the
#                                 run and stops it by its process id
#
# The game plays its levels (a sphere, a crate, a pile of crates under 3D
# physics, a 2D slope, a legacy-animated door, a particle fountain, a
# terrain field walked by a navigation agent, a hall of looping sounds whose
# mix its listener records to build/main/demo/Mix.wav, a skinned character
# on an animator controller driven by its script) and takes a
# screenshot of each in build/main/demo (Level0.png, Level1.png, Pile.png,
# Slope.png, Door.png, Fountain.png, Field.png, Hall.png, Character.png); it ends in a
# lobby that a second
# player process joins over 127.0.0.1 as a network client. The summary
# gives what each subsystem did, the frame times and the peak memory.
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"

windowed=0
for argument in "$@"; do
  case "$argument" in
    --windowed) windowed=1 ;;
    *) echo "usage: bash Tools/run.sh [--windowed]" >&2; exit 2 ;;
  esac
done

bash Tools/build-main.sh build/main

out="build/main/demo"
rm -rf "$out" && mkdir -p "$out"
bash Tools/demo-data.sh "build/main" "$out"
cp -f build/main/Runtime/Player/KavioPlayer "$out/KavioPlayer"

# The virtual X server of a windowed run without a display: on the first free
# display number, stopped by its process id when the script ends, whatever
# way it ends.
xvfb_pid=""
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}
trap stop_xvfb EXIT
start_xvfb() {
  command -v Xvfb >/dev/null || { echo "Xvfb is missing (bash Tools/install-deps.sh installs it)" >&2; exit 1; }
  local number
  for number in $(seq 90 199); do
    [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
    Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    local tries
    for tries in $(seq 1 100); do
      if [ -S "/tmp/.X11-unix/X$number" ]; then
        export DISPLAY=":$number"
        echo "--- no display: started a virtual X server on $DISPLAY (process $xvfb_pid)"
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
    stop_xvfb
  done
  echo "no virtual X server could be started" >&2
  exit 1
}

arguments=(-batchmode)
if [ "$windowed" -eq 1 ]; then
  arguments=()
  export KAVIO_WINDOW_BACKEND=desktop
  export GALLIUM_DRIVER="${GALLIUM_DRIVER:-llvmpipe}"
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    start_xvfb
    export SDL_VIDEODRIVER=x11
  fi
fi

# The game quits by itself after its levels and the lobby; the timeout is
# only a safety net (the player is then asked to end as closing it would).
# The lobby's second player is started as a network client in batch mode
# once the first has written the port the kernel gave its server; both are
# this script's own processes, waited for by their process ids.
limit="${KAVIO_PLAY_TIMEOUT:-120}"
port_file="lobby-port.txt"
client_log="$out/client_log.txt"
rm -f "$out/$port_file"
echo "--- playing the demo game: $out/KavioPlayer ${arguments[*]:-(windowed)} -lobby-port-file $port_file (in $out)"
status=0
client_status=0
started=$(date +%s%N)
(cd "$out" && exec /usr/bin/time -f "%M" -o peak-kilobytes.txt timeout --signal=TERM --kill-after=10 "$limit" \
  ./KavioPlayer "${arguments[@]}" -lobby-port-file "$port_file") &
player_pid=$!
client_pid=""
for tries in $(seq 1 $(( limit * 20 ))); do
  if [ -s "$out/$port_file" ]; then
    port=$(cat "$out/$port_file")
    echo "--- the lobby's server listens on 127.0.0.1:$port; starting the second player as its client"
    (cd "$out" && exec timeout --signal=TERM --kill-after=10 "$limit" \
      ./KavioPlayer -batchmode -logfile client_log.txt -lobby-client "$port") &
    client_pid=$!
    break
  fi
  kill -0 "$player_pid" 2>/dev/null || break
  sleep 0.05
done
wait "$player_pid" || status=$?
if [ -n "$client_pid" ]; then
  wait "$client_pid" || client_status=$?
fi
took=$(( ($(date +%s%N) - started) / 1000000 ))
stop_xvfb
log="$out/Data/output_log.txt"
echo "--- $log"
cat "$log" 2>/dev/null || true
echo "--- $client_log (the second player)"
cat "$client_log" 2>/dev/null || true

# The words of the log's first line that begins with the prefix, after it.
after() { # after FILE PREFIX
  grep -m 1 -F -- "$2" "$1" 2>/dev/null | sed "s/^$2//" || true
}
echo "--- summary"
lines='^(GameController|Mover|Waiter|Counter|LevelGreeter|CratePainter|Lobby): '
echo "played for ${took} ms; the scripts' lines:"
grep -E "$lines" "$log" | sed 's/^/  /' || true
frames=$(sed -n 's/^GameController: OnApplicationQuit after \([0-9]*\) frames.*$/\1/p' "$log" | tail -n 1)
echo "frames run before the lobby: ${frames:-unknown}"
echo "levels loaded after the first: $(grep -cE '^GameController: level [0-9]+ was loaded' "$log" || true)"
renderer=$(grep -A 2 '^OpenGL:$' "$log" 2>/dev/null | sed -n 's/^    Renderer: //p' | head -n 1 || true)
echo "graphics device: ${renderer:-the null device (batch mode)}"
echo "what each subsystem did:"
echo "  3D physics: $(grep -m 1 -o '[0-9]* bodies simulated.*' "$log" || true);" \
  "the ball $(after "$log" 'Pile: Ball ')"
echo "  2D physics: the ball $(after "$log" 'Slope: after 50 steps the ball '); entered the gate in step" \
  "$(after "$log" 'Slope: the ball entered Gate in step ')"
echo "  legacy animation: the door turned $(after "$log" 'Door: at level frame 28 turned '), creaked at level frame" \
  "$(after "$log" 'Door: creaks at level frame ')"
echo "  animator: visited $(after "$log" 'Character: visited '); blend at level frame 6:" \
  "$(after "$log" 'Character: at level frame 6 Move plays ' | sed 's/,.*//'); Jump state from level frame" \
  "$(after "$log" 'Character: in state Jump from level frame '), the walk's step event at level frame" \
  "$(after "$log" 'Character: step at level frame ')"
echo "  particles: $(after "$log" 'Fountain: ') at the end"
echo "  navigation: the path round the carved rock $(after "$log" 'Field: carved path found True, ' | sed 's/.*), //'); the agent walked" \
  "$(after "$log" 'Field: the agent walked ')"
echo "  terrain: height $(after "$log" 'Field: terrain height ')"
echo "  audio: the hall $(grep -m 1 '^Audio: .*Mix.wav$' "$log" | sed 's/^Audio: //' || true) ($out/Mix.wav);" \
  "the field's footsteps $(grep -m 1 '^Audio: .*Footsteps.wav$' "$log" | sed 's/^Audio: //' || true)" \
  "($out/Footsteps.wav)"
echo "  network: server: $(after "$log" 'Lobby: server: RPC text '); client: $(after "$client_log" 'Lobby: client: RPC text ')"
echo "timing (real time, differs from run to run):"
grep -E '^Timing: ' "$log" | sed 's/^Timing: /  /' || true
[ -s "$out/peak-kilobytes.txt" ] && echo "  peak memory of the first player: $(tail -n 1 "$out/peak-kilobytes.txt") KB"
for shot in Level0.png Level1.png Pile.png Slope.png Door.png Fountain.png Field.png Hall.png Character.png; do
  [ -f "$out/$shot" ] && echo "screenshot: $out/$shot"
done
if [ "$status" -eq 124 ]; then
  echo "the game did not quit by itself within ${limit}s"
fi
if [ -z "$client_pid" ]; then
  echo "the lobby's server never wrote its port: no second player was started"
  [ "$status" -eq 0 ] && status=1
elif [ "$client_status" -ne 0 ]; then
  echo "--- the second player ended with exit code $client_status"
  [ "$status" -eq 0 ] && status="$client_status"
fi
echo "--- the player ended with exit code $status"
exit "$status"
