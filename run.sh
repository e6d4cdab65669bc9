#!/usr/bin/env bash
# Builds the program and starts the drill on your word books in the user's data folder, the
# same folder that an installed tavelko uses, so that cleaning the build loses nothing.
# `./run.sh --help` shows the program's options; `./run.sh import ...` and `./run.sh missed ...`
# run those commands on the same folder. With no display and no options it runs a short
# demonstration headless on a fresh copy of the samples and says where its screenshots are.
set -euo pipefail
# The program runs in the folder run.sh was started from, so that FILE, --dir, --script and a
# script's shots given relative mean what they say there; the build is beside run.sh.
start=$PWD
cd "$(dirname "$0")"
here=$PWD

source tools/learner_folder.sh
folder=$(tavelko_learner_folder)
# A --dir of the command line is the folder the program takes (the last one given).
shown=$folder
for ((i = 1; i <= $#; i++)); do
  case "${!i}" in
    --dir) j=$((i + 1)); [ "$j" -le $# ] && shown=${!j} ;;
    --dir=*) shown=${!i#--dir=} ;;
  esac
done
echo "Your word books and progress: ${shown%/}/"

source tools/setup.sh
tavelko_setup

echo "Building build/tavelko (the first build takes about a minute; later ones seconds):"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELKO_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)" --target tavelko icons  # icons: for cmake --install build

tavelko_make_learner_folder "$folder" build/words examples/books

case "${1:-}" in
  --help | -h) exec build/tavelko --help ;;
  import | missed) cd "$start" && exec "$here/build/tavelko" "$1" --dir "$folder" "${@:2}" ;;
esac

# Options are for the program on your folder, display or not (`./run.sh --headless --script
# my.script` drills without one); the demonstration takes none.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ $# -gt 0 ]; then
  cd "$start" && exec "$here/build/tavelko" --dir "$folder" "$@"
fi

# The demonstration works on a fresh copy of its own, so that it shows the same drill every time
# and leaves your progress alone.
echo "No display: running the demonstration headless."
demo=build/demo-words
shots=build/demo-shots
rm -rf "$demo" "$shots"
mkdir -p "$demo" "$shots"
cp examples/books/*.txt "$demo"/
sed "s|@SHOTS@|$shots|g" tools/demo.script > build/demo.script
build/tavelko --headless --dir "$demo" --script build/demo.script
echo "Screenshots of the demonstration: $shots/"
echo "To drill yourself without a display, write a script as README.md shows and run:"
echo "  ./run.sh --headless --script my.script"
