#!/usr/bin/env bash
# Makes a small data set with the project's own tools and inspects it:
# two serialized files that refer to each other (big-endian format 9 and
# little-endian format 8), dumped as JSON with their fields, and the type
# trees of the serialization test classes; then the demo game's data folder
# ("Data": mainData, level files, shared assets, built-in resources, and the
# scripting runtime's files: the runtime shim in "Mono", the engine's managed
# assembly in "Managed") with its mainData dumped.
# Usage: Tools/demo-data.sh BUILD_DIR OUT_DIR
set -euo pipefail
build="$1"
out="$2"
writer="$build/Tools/SerializedFileWriter/serialized_file_writer"
dump="$build/Tools/SerializedFileDump/serialized_file_dump"
trees="$build/Tools/TypeTreeDump/typetree_dump"
game="$build/Tools/DataFolderWriter/data_folder_writer"
runtime="$build/PlatformLayers/MonoShim/mono_shim/libmono.so"
engine="$build/Runtime/Mono/KavioEngine.dll"

mkdir -p "$out"
for tool in "$writer" "$dump" "$trees" "$game"; do
  [ -x "$tool" ] || { echo "missing tool: $tool (build with KAVIO_BUILD_TOOLS=ON)"; exit 1; }
done
for file in "$runtime" "$engine"; do
  [ -f "$file" ] || { echo "missing build output: $file"; exit 1; }
done

echo "--- writing $out/level0 and $out/sharedassets0.assets"
"$writer" --out "$out/level0" --format 9 --big-endian --external sharedassets0.assets \
  --object 1:49:Readme --object 2:49:Credits
"$writer" --out "$out/sharedassets0.assets" --format 8 --external level0 --object 1:49:Shared

for f in level0 sharedassets0.assets; do
  echo "--- $f"
  "$dump" "$out/$f" --fields | tee "$out/$f.json"
done

echo "--- type trees of the serialization test classes"
"$trees" --all | tee "$out/typetrees.txt"

echo "--- writing the game data folder $out/Data"
rm -rf "$out/Data"
"$game" "$out/Data" --scripting-runtime "$runtime" --managed "$engine"
echo "--- Data/mainData"
"$dump" "$out/Data/mainData" --fields | tee "$out/Data/mainData.json"
