#!/usr/bin/env bash
# run.sh's folder for the learner: the installed program's folder, made once, whole, with mode
# 0700, from an earlier run.sh's build/words/ when there is one, else from the samples.
#
# usage: learner_folder_test.sh SOURCE_DIR
set -euo pipefail
source "$1/tools/learner_folder.sh"
scratch=$(mktemp -d /tmp/tavelko-learner-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect() {  # expect WHAT EXPECTED ACTUAL
  [ "$2" = "$3" ] || fail "$1: expected \"$2\", got \"$3\""
}

# Where: XDG_DATA_HOME when absolute, else under HOME.
expect "absolute XDG_DATA_HOME" /x/data/tavelko "$(HOME=/h XDG_DATA_HOME=/x/data tavelko_learner_folder)"
expect "relative XDG_DATA_HOME" /h/.local/share/tavelko "$(HOME=/h XDG_DATA_HOME=x/data tavelko_learner_folder)"
expect "no XDG_DATA_HOME" /h/.local/share/tavelko "$(unset XDG_DATA_HOME; HOME=/h tavelko_learner_folder)"

mkdir -p "$scratch/samples" "$scratch/words"
echo "apple,りんご," > "$scratch/samples/a.txt"
echo "dog,いぬ," > "$scratch/words/mine.txt"
printf 'progress' > "$scratch/words/tavelko.sav"

# Made from the first seed folder that exists, with its books and progress.
folder=$scratch/home/.local/share/tavelko
said=$(tavelko_make_learner_folder "$folder" "$scratch/none" "$scratch/words" "$scratch/samples")
expect "the line it says" "Made $folder/ with the books of $scratch/words/." "$said"
expect "the folder's mode" 700 "$(stat -c %a "$folder")"
expect "a new parent's mode" 700 "$(stat -c %a "$scratch/home/.local")"
expect "what it holds" "mine.txt tavelko.sav" "$(cd "$folder" && echo *)"
expect "the progress" progress "$(cat "$folder/tavelko.sav")"
expect "what its parent holds" tavelko "$(cd "$scratch/home/.local/share" && ls -A)"

# Afterwards it is the learner's: a book removed stays removed, nothing is said.
rm "$folder/mine.txt"
said=$(tavelko_make_learner_folder "$folder" "$scratch/words" "$scratch/samples")
expect "a second call says" "" "$said"
expect "a second call leaves" tavelko.sav "$(cd "$folder" && echo *)"

# From the samples when there is no earlier folder.
other=$scratch/other/tavelko
tavelko_make_learner_folder "$other" "$scratch/none" "$scratch/samples" >/dev/null
expect "seeded from the samples" a.txt "$(cd "$other" && echo *)"

[ "$failures" -eq 0 ] || exit 1
echo "learner folder checks passed"
