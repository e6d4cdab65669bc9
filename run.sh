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

# The demonstration works on a fresh copy of its own, so that it shows the same drill every time
# and leaves your progress in build/words/ alone.
echo "No display: running the demonstration headless."
demo=build/demo-words
shots=build/demo-shots
rm -rf "$demo" "$shots"
mkdir -p "$demo" "$shots"
cp examples/books/*.txt "$demo"/
sed "s|@SHOTS@|$shots|g" tools/demo.script > build/demo.script
build/tavelko --headless --dir "$demo" --script build/demo.script "$@"
echo "Screenshots of the demonstration: $shots/"
echo "To drill yourself without a display, write a script as README.md shows and run:"
echo "  build/tavelko --headless --dir $folder --script my.script"
