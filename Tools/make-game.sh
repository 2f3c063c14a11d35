#!/usr/bin/env bash
# Makes a game folder ready to play from C# scripts and a game description,
# run from any working folder:
#
#   bash Tools/make-game.sh --game DESCRIPTION --out FOLDER [--scripts DIR] [--build BUILD_DIR]
#
#  1. When the build lacks something the game needs (the player executable,
#     the data-folder writer, the scripting runtime library, the engine's
#     assembly "KavioEngine.dll"), builds it in BUILD_DIR (default: build/main
#     of this checkout, the build Tools/run.sh makes; or $KAVIO_BUILD_DIR),
#     installing the packages first. A build that has them is used as it is.
#  2. Compiles every .cs file under DIR with mcs against the engine's assembly
#     into the game's "Assembly-CSharp.dll" (the name the description's
#     "assembly" and "script" lines give), with its symbol file
#     "Assembly-CSharp.dll.mdb", so that an exception's trace names the
#     script's file (as DIR's own name and the path below it, such as
#     "Scripts/Director.cs") and line. Without --scripts it says so: the game
#     then has the engine's assembly alone.
#  3. Writes the data folder FOLDER/Data with the data-folder writer: the
#     levels and settings of DESCRIPTION (see Tools/DataFolderWriter/README.md),
#     the runtime library in "Mono", the two assemblies in "Managed" (with
#     the scripts' symbol file); the writer compiles the shaders' GLSL
#     programs as the player's OpenGL device will (glslangValidator).
#  4. Puts the player executable KavioPlayer beside it, and beside that the
#     script "play-windowed.sh", which plays the game in a window (on a
#     virtual X server of its own when there is no display). The closing
#     lines give both commands: batch mode (`cd FOLDER && ./KavioPlayer
#     -batchmode`, which draws nothing and calls no OnGUI) and the window.
#
# Nothing is written but FOLDER (and BUILD_DIR when something was missing):
# the work is done in a temporary folder and moved into place at the end. A
# wrong description stops it with "DESCRIPTION:LINE: reason" (mcs's own
# messages for the scripts), and FOLDER is left as it was. FOLDER must be
# new, empty, or a game folder this script made before (whose Data,
# KavioPlayer and play-windowed.sh are then replaced; the game's own files
# there stay). The writer's whole output, the scripting runtime's lines
# among it, is kept in FOLDER/make-game.log (after a failure, in a temporary
# file it names). Exit code 0 when the folder was made, 1 when not, 2 for a
# wrong command line.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
me="make-game"

usage() {
  echo "usage: bash Tools/make-game.sh --game DESCRIPTION --out FOLDER [--scripts DIR] [--build BUILD_DIR]" >&2
  exit 2
}

game="" out="" scripts="" build="${KAVIO_BUILD_DIR:-$top/build/main}"
while [ $# -gt 0 ]; do
  case "$1" in
    --game) [ $# -ge 2 ] || usage; game="$2"; shift 2 ;;
    --out) [ $# -ge 2 ] || usage; out="$2"; shift 2 ;;
    --scripts) [ $# -ge 2 ] || usage; scripts="$2"; shift 2 ;;
    --build) [ $# -ge 2 ] || usage; build="$2"; shift 2 ;;
    -h | --help) usage ;;
    *) echo "$me: unknown option '$1'" >&2; usage ;;
  esac
done
[ -n "$game" ] && [ -n "$out" ] || usage
[ -f "$game" ] || { echo "$me: the game description '$game' does not exist" >&2; exit 1; }
if [ -n "$scripts" ] && [ ! -d "$scripts" ]; then
  echo "$me: the scripts folder '$scripts' does not exist" >&2
  exit 1
fi
out="$(realpath -m -- "$out")"
build="$(realpath -m -- "$build")"
if [ -e "$out" ] && [ ! -d "$out" ]; then
  echo "$me: '$out' exists and is not a folder" >&2
  exit 1
fi
if [ -d "$out" ] && [ -n "$(ls -A -- "$out")" ] && ! { [ -f "$out/Data/mainData" ] && [ -f "$out/KavioPlayer" ]; }; then
  echo "$me: '$out' holds files and is no game folder made by make-game.sh; name a new or an empty folder" >&2
  exit 1
fi

# 1. What the game needs of the build.
writer="$build/Tools/DataFolderWriter/data_folder_writer"
player="$build/Runtime/Player/KavioPlayer"
runtime="$build/PlatformLayers/MonoShim/mono_shim/libmono.so"
engine="$build/Runtime/Mono/KavioEngine.dll"
if [ ! -x "$writer" ] || [ ! -x "$player" ] || [ ! -f "$runtime" ] || [ ! -f "$engine" ]; then
  echo "$me: building the player, the data-folder writer and the scripting runtime in $build"
  bash "$top/Tools/build-main.sh" "$build" KavioPlayer data_folder_writer kavio_mono_shim kavio_engine_assembly
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/make-game.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT
fail() {
  echo "$me: no game folder was made" >&2
  exit 1
}

# 2. The game's scripts.
managed=(--managed "$engine")
if [ -z "$scripts" ]; then
  echo "$me: no scripts were given (--scripts DIR): the game gets no Assembly-CSharp.dll, and a description" \
    "naming it or its scripts cannot be written"
else
  mapfile -d '' sources < <(find "$scripts" -name '*.cs' -type f -print0 | sort -z)
  if [ ${#sources[@]} -eq 0 ]; then
    echo "$me: the scripts folder '$scripts' holds no .cs file" >&2
    fail
  fi
  command -v mcs >/dev/null || { echo "$me: mcs is missing (bash Tools/install-deps.sh installs it)" >&2; fail; }
  echo "$me: compiling ${#sources[@]} script file(s) into Assembly-CSharp.dll"
  # The symbol file names each source as the folder's own name and the path
  # below it, wherever the folder is (mcs records absolute paths otherwise);
  # a folder whose path holds the option's separators keeps them absolute.
  scripts_path="$(realpath -- "$scripts")"
  pathmap=()
  case "$scripts_path" in
    *,* | *=*) ;;
    /) ;;
    *) pathmap=(-pathmap:"$scripts_path=$(basename -- "$scripts_path")") ;;
  esac
  mcs -target:library -debug "${pathmap[@]}" -r:"$engine" -out:"$work/Assembly-CSharp.dll" "${sources[@]}" || fail
  managed+=(--managed "$work/Assembly-CSharp.dll")
fi

# 3. The data folder. The writer's output is the log; its problems come on
# standard error, told with the folder's final name.
echo "$me: writing the data folder from $game"
log="$work/make-game.log"
status=0
"$writer" "$work/Data" --game "$game" --scripting-runtime "$runtime" "${managed[@]}" >"$log" 2>"$work/problems" ||
  status=$?
sed "s|$work/Data|$out/Data|g" "$work/problems" | grep -v '^data_folder_writer: writing .* failed' >&2 || true
if [ "$status" -ne 0 ]; then
  # A description the writer could not read started nothing: no log.
  if [ -s "$log" ]; then
    kept="$(mktemp "${TMPDIR:-/tmp}/make-game-log.XXXXXX")"
    cp -f "$log" "$kept"
    echo "$me: the writer's whole output is in $kept" >&2
  fi
  fail
fi

# 4. The player beside it, its windowed start beside that, and the folder in
# place.
cp -f "$player" "$work/KavioPlayer"
cp -f "$top/Tools/play-windowed.sh" "$work/play-windowed.sh"
chmod +x "$work/play-windowed.sh"
mkdir -p "$out"
rm -rf -- "$out/Data"
mv "$work/Data" "$out/Data"
mv -f "$work/KavioPlayer" "$out/KavioPlayer"
mv -f "$work/play-windowed.sh" "$out/play-windowed.sh"
mv -f "$log" "$out/make-game.log"

sed -n "s|^$work/Data/|  |p" "$out/make-game.log"
# The runtime's own warning, said once in our words: the engine asks for the
# runtime version it was made for, which Debian's Mono lacks.
if grep -q 'The requested runtime version "v2.0.50727" is unavailable' "$out/make-game.log"; then
  echo "$me: note: the scripting runtime warns that version \"v2.0.50727\" (the one the engine asks for) is"
  echo "  unavailable: Debian's Mono has only its 4.x runtime, which runs the scripts as well; the player shows"
  echo "  the same warning at each start. Nothing needs doing (the writer's output is in make-game.log)."
fi
echo "$me: made $out; play it"
echo "  in batch mode (draws nothing, calls no OnGUI; the log on the terminal):"
echo "    cd '$out' && ./KavioPlayer -batchmode -logfile /dev/stdout"
echo "  in a window (on a virtual X server of its own when there is no display; the log in Data/output_log.txt):"
echo "    cd '$out' && ./play-windowed.sh"
