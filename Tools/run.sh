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
# The game takes two screenshots, build/main/demo/Level0.png (frame 10) and
# Level1.png (frame 30).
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

# The game quits by itself after a fixed number of frames; the timeout is only
# a safety net (the player is then asked to end as closing it would).
limit="${KAVIO_PLAY_TIMEOUT:-120}"
echo "--- playing the demo game: $out/KavioPlayer ${arguments[*]:-(windowed)} (in $out)"
status=0
started=$(date +%s%N)
(cd "$out" && exec timeout --signal=TERM --kill-after=10 "$limit" ./KavioPlayer "${arguments[@]}") || status=$?
took=$(( ($(date +%s%N) - started) / 1000000 ))
stop_xvfb
log="$out/Data/output_log.txt"
echo "--- $log"
cat "$log" 2>/dev/null || true

echo "--- summary"
lines='^(GameController|Mover|Waiter|Counter|LevelGreeter|CratePainter): '
echo "played for ${took} ms; the scripts' lines:"
grep -E "$lines" "$log" | sed 's/^/  /' || true
frames=$(sed -n 's/^GameController: OnApplicationQuit after \([0-9]*\) frames$/\1/p' "$log" | tail -n 1)
echo "frames run: ${frames:-unknown}"
echo "levels loaded after the first: $(grep -cE '^GameController: level [0-9]+ was loaded' "$log" || true)"
renderer=$(grep -A 2 '^OpenGL:$' "$log" 2>/dev/null | sed -n 's/^    Renderer: //p' | head -n 1 || true)
echo "graphics device: ${renderer:-the null device (batch mode)}"
for shot in Level0.png Level1.png; do
  [ -f "$out/$shot" ] && echo "screenshot: $out/$shot"
done
if [ "$status" -eq 124 ]; then
  echo "the game did not quit by itself within ${limit}s"
fi
echo "--- the player ended with exit code $status"
exit "$status"
