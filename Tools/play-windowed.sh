#!/usr/bin/env bash
# Plays the game of this folder in a window: make-game.sh puts this script
# beside the game's KavioPlayer. Run it from anywhere:
#
#   ./play-windowed.sh [PLAYER OPTIONS]
#
# The player opens a window of the desktop backend (SDL2's OpenGL context)
# and draws on the OpenGL device, on Mesa's software rasteriser unless
# GALLIUM_DRIVER says otherwise. With a display (an X or Wayland session) the
# window opens there; without one (DISPLAY unset, as over ssh) the script
# starts a virtual X server of its own (Xvfb, on the first free display
# number), plays the game on it and stops the server by its process id when
# the game has ended: the game's screenshots and its log
# (Data/output_log.txt, or the file -logfile names) show what it did then.
# The options are the player's own (-logfile FILE, ...); the exit code is
# the player's.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
[ -x "$here/KavioPlayer" ] || { echo "play-windowed: no KavioPlayer beside this script in $here" >&2; exit 1; }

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
  command -v Xvfb >/dev/null || {
    echo "play-windowed: there is no display and Xvfb is missing (the package xvfb has it)" >&2
    exit 1
  }
  local number tries
  for number in $(seq 90 199); do
    [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ] && continue
    Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb_pid=$!
    for tries in $(seq 1 100); do
      if [ -S "/tmp/.X11-unix/X$number" ]; then
        export DISPLAY=":$number"
        echo "play-windowed: no display: started a virtual X server on $DISPLAY (process $xvfb_pid)"
        return 0
      fi
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.05
    done
    stop_xvfb
  done
  echo "play-windowed: no virtual X server could be started" >&2
  exit 1
}

export KAVIO_WINDOW_BACKEND=desktop
export GALLIUM_DRIVER="${GALLIUM_DRIVER:-llvmpipe}"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  start_xvfb
  export SDL_VIDEODRIVER=x11
fi
status=0
(cd "$here" && exec ./KavioPlayer "$@") || status=$?
stop_xvfb
exit "$status"
