#!/usr/bin/env bash
# Installation: `cmake --install` into a scratch prefix and into a scratch home's ~/.local, and
# the Debian package extracted into a scratch root (checked with lintian first). Each is checked
# with the desktop's own validators and drilled headless from its own data folder, which the
# first start makes and seeds with the installed samples.
#
# usage: install_test.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
scratch=$(mktemp -d /tmp/tavelko-install-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
id=org.tavelko.Tavelko
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# Runs a validator; a failure or any line of output fails the check.
quiet() {
  local said
  if ! said=$("$@" 2>&1) || [ -n "$said" ]; then
    fail "$* said: $said"
  fi
}

# What an installation under prefix holds, checked with the tools the desktop uses.
check_tree() {
  local prefix=$1
  local f
  for f in bin/tavelko share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
           share/man/man1/tavelko.1.gz share/tavelko/installed share/tavelko/books/english_basic.txt \
           share/tavelko/books/kanji_basic.txt share/doc/tavelko/README.md \
           share/doc/tavelko/copyright share/doc/tavelko/changelog.gz; do
    [ -f "$prefix/$f" ] || fail "$prefix/$f is missing"
  done
  quiet desktop-file-validate "$prefix/share/applications/$id.desktop"
  appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
    fail "appstreamcli validate $prefix/share/metainfo/$id.metainfo.xml"
  local warnings
  warnings=$(LC_ALL=C.UTF-8 man --warnings -l "$prefix/share/man/man1/tavelko.1.gz" 2>&1 >/dev/null) &&
    [ -z "$warnings" ] || fail "man --warnings: $warnings"
  # Each icon is its size, with transparency; the larger ones repeat the 32 x 32 art's pixels.
  local icons=$prefix/share/icons/hicolor size png
  for size in 16 22 24 32 48 64 128 256 512; do
    png=$icons/${size}x${size}/apps/$id.png
    file "$png" | grep -q "PNG image data, $size x $size, 8-bit/color RGBA" ||
      fail "$png: $(file -b "$png")"
  done
  local art
  art=$(convert "$icons/32x32/apps/$id.png" txt:- | tail -n +2)
  for size in 64 128 256 512; do
    [ "$(convert "$icons/${size}x${size}/apps/$id.png" -sample 32x32 txt:- | tail -n +2)" = "$art" ] ||
      fail "the $size-pixel icon is not the 32-pixel one scaled up"
  done
}

# Drills the first sample book from the start to the finished screen with the program at exe,
# as a learner whose home is home: one word missed, the drill closed half-way and resumed.
drill() {
  local exe=$1 home=$2
  local data=$home/.local/share/tavelko
  local words half
  words=$(wc -l < "$(dirname "$exe")/../share/tavelko/books/english_basic.txt")
  half=$((words / 2))
  {
    echo "wait"
    printf 'F2\nDOWN\nRETURN\nRETURN\nF1\nF1\nwait\n'   # select the first book and load it
    printf 'F1\nRIGHT\n'                                  # the first word is missed
    for _ in $(seq 2 "$half"); do printf 'F1\nF1\n'; done
    echo "close"
  } > "$scratch/first.script"
  {
    printf 'wait\nF1\nwait\n'                             # the title offers to go on; load
    for _ in $(seq $((half + 1)) "$words"); do printf 'F1\nF1\n'; done
    echo "wait"
  } > "$scratch/second.script"

  mkdir -p "$home"
  local run=(env -u XDG_DATA_HOME HOME="$home" "$exe" --headless --ticks 1000)
  "${run[@]}" --script "$scratch/first.script" --text-log "$scratch/first.log" ||
    fail "$exe: the first start ended with status $?"
  [ "$(stat -c %a "$data" 2>/dev/null)" = 700 ] || fail "$data was not made with mode 0700"
  cmp -s "$data/english_basic.txt" "$(dirname "$exe")/../share/tavelko/books/english_basic.txt" ||
    fail "$data was not seeded with the sample books"
  [ -f "$data/tavelko.sav" ] || fail "$exe saved no progress into $data"
  tail -n 1 "$scratch/first.log" | grep -q "PAGE $((half + 1))/$words MISS:1" ||
    fail "$exe: the first half did not end on page $((half + 1)): $(tail -n 1 "$scratch/first.log")"

  "${run[@]}" --script "$scratch/second.script" --text-log "$scratch/second.log" ||
    fail "$exe: the second start ended with status $?"
  local last
  last=$(tail -n 1 "$scratch/second.log")
  [[ $last == *"PAGE $words/$words MISS:1"* && $last == *"おつかれさまでした"* ]] ||
    fail "$exe: the resumed drill did not finish with one miss: $last"
  # Nothing written into the installation, except into the data and state folders when they lie
  # there.
  [ -z "$(find "$(cd "$(dirname "$exe")/.." && pwd)" \( -path "$data" -o -path "$home/.local/state" \) -prune \
          -o -newer "$scratch/first.script" \
          -type f -print)" ] || fail "$exe wrote into its installation"
}

echo "-- cmake --install"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_tree "$scratch/prefix"
drill "$scratch/prefix/bin/tavelko" "$scratch/home-prefix"

# Installed into the learner's own ~/.local, its share/tavelko is the data folder itself.
echo "-- cmake --install --prefix ~/.local"
cmake --install "$build" --prefix "$scratch/home-local/.local" >/dev/null
drill "$scratch/home-local/.local/bin/tavelko" "$scratch/home-local"

echo "-- cpack -G DEB"
(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/tavelko_*.deb)
info=$(dpkg-deb --info "$deb")
for field in "Package: tavelko" "Section: education" "Maintainer: The Tavelko developers" \
             "Depends: .*libsdl2-2.0-0" "Depends: .*libfontconfig1" "Depends: .*libfreetype6" "Depends: .*libpng16" \
             "Depends: .*fonts-vlgothic" "Description: flash-card drill"; do
  grep -q "^ $field" <<<"$info" || fail "the package's control has no \"$field\""
done
contents=$(dpkg-deb --contents "$deb")
for f in usr/bin/tavelko usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
         usr/share/man/man1/tavelko.1.gz usr/share/tavelko/installed \
         usr/share/tavelko/books/english_basic.txt usr/share/icons/hicolor/256x256/apps/$id.png; do
  grep -q " \./$f$" <<<"$contents" || fail "the package does not hold /$f"
done
# Debian's own checks of a package: nothing to report, errors, warnings or notes (the overrides
# that the package carries say why they pass over what they do).
said=$(lintian --info --tag-display-limit 0 "$deb" 2>&1 | grep -v "^running with root privileges") ||
  true
[ -z "$said" ] || fail "lintian: $said"
version=$(dpkg-deb --field "$deb" Version)
dpkg-deb -x "$deb" "$scratch/root"
[[ $(zcat "$scratch/root/usr/share/doc/tavelko/changelog.gz" | head -n 1) == "tavelko ($version) "* ]] ||
  fail "the changelog's latest entry is not of version $version"
check_tree "$scratch/root/usr"
drill "$scratch/root/usr/bin/tavelko" "$scratch/home-package"

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "installation checks passed"
