#!/usr/bin/env bash
# Makes a small data set with the project's own tools and inspects it.
# Usage: Tools/demo-data.sh BUILD_DIR OUT_DIR
set -euo pipefail
build="$1"
out="$2"
ran=0

if [ -x "$build/Tools/TypeTreeDump/typetree_dump" ]; then
  echo "--- type trees of the serialization test classes"
  "$build/Tools/TypeTreeDump/typetree_dump" --all | tee "$out/typetrees.txt"
  ran=1
fi

[ "$ran" = 1 ] || echo "no data tools are built yet"
