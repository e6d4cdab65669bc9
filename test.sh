#!/usr/bin/env bash
# Builds and runs every test: the normal build, then the build with AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzz target for a bounded time. Installs what is missing.
# A failing test or fuzz target does not stop the run: every stage runs, the closing line counts
# what failed, and the status is 1. A build that fails stops it at once.
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh
tavelko_setup

jobs=$(nproc)
FUZZ_SECONDS=${FUZZ_SECONDS:-20}

echo "== normal build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELKO_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build -j"$jobs" --output-on-failure | tee build/ctest.log || true

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTAVELKO_WERROR=ON -DTAVELKO_SANITIZE=ON -DTAVELKO_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j"$jobs" --output-on-failure | tee build-asan/ctest.log || true

echo "== fuzz targets, ${FUZZ_SECONDS}s each"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELKO_FUZZ=ON -DTAVELKO_WERROR=ON >/dev/null
cmake --build build-fuzz -j"$jobs"
fuzzed=0
fuzz_failed=0
for target in build-fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=fuzz/corpus/${name%_fuzz}
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "-- $name"
  "$target" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/" "$work" 2>&1 | grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|Done|==|SUMMARY)' || true
  if ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* >/dev/null 2>&1; then
    echo "$name found a fault (kept): $(ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* 2>/dev/null)"
    fuzz_failed=$((fuzz_failed + 1))
    continue
  fi
  rm -rf "$work"
  fuzzed=$((fuzzed + 1))
done
echo "fuzz targets run: $((fuzzed + fuzz_failed)), $fuzz_failed with a fault"

# One closing line for the whole run: every test of both builds and every fuzz target. A ctest
# that ended without its count line (it could not run) counts as one failure.
count() {
  local line
  line=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' "$1" | tail -n 1)
  echo "${line:-1 1}"
}
read -r failed1 total1 < <(count build/ctest.log)
read -r failed2 total2 < <(count build-asan/ctest.log)
passed=$((total1 - failed1 + total2 - failed2 + fuzzed))
failed=$((failed1 + failed2 + fuzz_failed))
echo "summary: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
