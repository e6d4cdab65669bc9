#!/usr/bin/env bash
# Builds the program and starts the drill on a working copy of the sample word books.
# With no display it runs a short demonstration headless and says where its screenshots are.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
tavelko_setup

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target tavelko >/dev/null

folder=build/words
if [ ! -d "$folder" ]; then
  mkdir -p "$folder"
  cp examples/books/*.txt "$folder"/
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/tavelko --dir "$folder" "$@"
fi

echo "No display: running the demonstration headless."
shots=build/demo-shots
mkdir -p "$shots"
sed "s|@SHOTS@|$shots|g" tools/demo.script > build/demo.script
build/tavelko --headless --dir "$folder" --script build/demo.script "$@"
echo "Screenshots of the demonstration: $shots/"
