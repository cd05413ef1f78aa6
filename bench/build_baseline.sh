#!/usr/bin/env bash
# Builds the sensor of an earlier commit beside the current tree, so that
# `make bench BASELINE=REF` measures it side by side with the current one
# in the same run. Usage: bench/build_baseline.sh REF DIR
# Leaves DIR/native/bin and DIR/windows/bin, and for a commit with the bridge
# DIR/bridge (its sensor, bridge and stand-in NW library, and in DIR/bridge/classic its
# sensor and classic library, for run_bench.py --bridge-baseline); the commit's files are unpacked into DIR/src (git
# archive), so the repository itself is left as it is.
set -euo pipefail
ref=$1
dir=$(mkdir -p "$2" && cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

rm -rf "$dir/src"
mkdir -p "$dir/src"
git -C "$root" archive "$ref" | tar -x -C "$dir/src"
# The library is found beside the sensor, as on Windows, so the build can be
# measured from its own folder.
cmake -S "$dir/src" -B "$dir/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_BUILD_RPATH_USE_ORIGIN=ON >/dev/null
cmake --build "$dir/native" -j "$jobs" --target quillmark rfc32 >/dev/null
if [ -f "$dir/src/bridge/CMakeLists.txt" ]; then
  cmake --build "$dir/native" -j "$jobs" --target rfc32_bridge sapnwrfc >/dev/null
  rm -rf "$dir/bridge"
  mkdir -p "$dir/bridge"
  cp "$dir/native/bin/quillmark" "$dir/native/bin/bridge/librfc32.so" \
    "$dir/native/bin/libsapnwrfc.so" "$dir/bridge/"
  # Its sensor on its classic library too, so that the bridge's table shows
  # the classic library's own before beside now.
  mkdir -p "$dir/bridge/classic"
  cp "$dir/native/bin/quillmark" "$dir/native/bin/librfc32.so" "$dir/bridge/classic/"
fi
cmake -S "$dir/src" -B "$dir/windows" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$dir/src/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$dir/windows" -j "$jobs" --target quillmark rfc32 >/dev/null
echo "baseline $(git -C "$root" rev-parse --short "$ref") built in $dir"
