#!/usr/bin/env bash
# Makes a game's data folder with the project's own tools: OUT_DIR/Data from
# a game description (the demo game's Tools/Demo/Game.txt by default: its
# settings, scenes, assets and MonoScripts), with the scripting runtime's
# files (the runtime shim in "Mono"; the engine's managed assembly and the
# game's script assembly in "Managed"), and a JSON dump of its mainData in
# OUT_DIR/mainData.json. For the demo (no description given) it also leaves
# a small set of sample files for the inspection tools in OUT_DIR/samples:
# two serialized files that refer to each other (big-endian format 9 and
# little-endian format 8) with their JSON dumps, and the type trees of the
# serialization test classes.
# Usage: Tools/demo-data.sh BUILD_DIR OUT_DIR [GAME_DESCRIPTION [SCRIPT_ASSEMBLY]]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"
out="$2"
description="${3:-$top/Tools/Demo/Game.txt}"
scripts="${4:-$build/Tools/Demo/Assembly-CSharp.dll}"
writer="$build/Tools/SerializedFileWriter/serialized_file_writer"
dump="$build/Tools/SerializedFileDump/serialized_file_dump"
trees="$build/Tools/TypeTreeDump/typetree_dump"
game="$build/Tools/DataFolderWriter/data_folder_writer"
runtime="$build/PlatformLayers/MonoShim/mono_shim/libmono.so"
engine="$build/Runtime/Mono/KavioEngine.dll"

for tool in "$writer" "$dump" "$trees" "$game"; do
  [ -x "$tool" ] || { echo "missing tool: $tool (build with KAVIO_BUILD_TOOLS=ON)"; exit 1; }
done
for file in "$runtime" "$engine" "$description" "$scripts"; do
  [ -f "$file" ] || { echo "missing: $file (the demo game's scripts are built with KAVIO_DEMO_GAME=ON)"; exit 1; }
done
mkdir -p "$out"

echo "--- writing the game's data folder $out/Data from $description"
rm -rf "$out/Data"
"$game" "$out/Data" --game "$description" --scripting-runtime "$runtime" --managed "$engine" --managed "$scripts"
"$dump" "$out/Data/mainData" --fields >"$out/mainData.json"

# The samples belong to the demo only.
if [ $# -ge 3 ]; then
  echo "--- $out/mainData.json: the dump of mainData"
  exit 0
fi
samples="$out/samples"
mkdir -p "$samples"
"$writer" --out "$samples/level0" --format 9 --big-endian --external sharedassets0.assets \
  --object 1:49:Readme --object 2:49:Credits
"$writer" --out "$samples/sharedassets0.assets" --format 8 --external level0 --object 1:49:Shared
for f in level0 sharedassets0.assets; do
  "$dump" "$samples/$f" --fields >"$samples/$f.json"
done
"$trees" --all >"$samples/typetrees.txt"
echo "--- $out/mainData.json: the dump of mainData; $samples: sample serialized files and their dumps"
