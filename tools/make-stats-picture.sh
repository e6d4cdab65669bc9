#!/usr/bin/env bash
# Makes docs/stats-page.png again: the page of tavelko stats --html for a simulated year of a
# learner of three books (bench/stats_bench --write-year), seen on 2026-12-25 at 20:00 UTC and
# photographed by headless Chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
tavelko_setup
build=${TAVELKO_BUILD:-build}  # another build folder, e.g. TAVELKO_BUILD=build-mine
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELKO_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target tavelko stats_bench >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/year"
"$build"/stats_bench --write-year "$work/year"
export TZ=UTC
"$build"/tavelko stats --dir "$work/year" --now 2026-12-25T20:00:00Z
"$build"/tavelko stats --dir "$work/year" --now 2026-12-25T20:00:00Z --html "$work/page.html"
chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$work/profile" \
  --window-size=1000,2080 --screenshot="$PWD/docs/stats-page.png" "file://$work/page.html" \
  2>/dev/null
