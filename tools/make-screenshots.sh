#!/usr/bin/env bash
# Makes the README's screenshots in docs/ again: the title, the book list, a question, an answer
# with the scroll indicator, the finished screen and an error box, each from a headless run; and
# the first pages of a German, a Korean and a Japanese book of one folder, drilled in one run.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
tavelko_setup
build=${TAVELKO_BUILD:-build}  # another build folder, e.g. TAVELKO_BUILD=build-mine
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELKO_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target tavelko >/dev/null

out=$PWD/docs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/words" "$work/long" "$work/none"
cp examples/books/*.txt "$work/words/"
# A word with a long explanation, so that its answer page scrolls.
long="長い説明の例です。"
for i in $(seq 1 40); do long+="この行は説明を折り返して表示するための文です（${i}）。"; done
printf 'long,長文,%s\n' "$long" | iconv -f UTF-8 -t CP932 > "$work/long/long.txt"

run() {  # folder, script text
  printf '%s\n' "$2" > "$work/script"
  "$build"/tavelko --headless --ticks 1000 --dir "$1" --script "$work/script"
}

run "$work/words" "wait
shot $out/title.png
F2
DOWN
RETURN
RETURN
DOWN
shot $out/book-list.png
F1
F1
wait
shot $out/question.png
F1
wait
shot $out/answer.png
close"

# The long word alone, in a folder of its own: its answer page shows the scroll indicator.
run "$work/long" "wait
F2
DOWN
RETURN
RETURN
F1
F1
wait
F1
wait
DOWN
DOWN
DOWN
shot $out/answer-scrolled.png
close"

# A drill of one word, to the finished screen.
mkdir -p "$work/one"
printf 'apple,りんご,果物\n' | iconv -f UTF-8 -t CP932 > "$work/one/one.txt"
run "$work/one" "wait
F2
DOWN
RETURN
RETURN
F1
F1
wait
F1
RIGHT
wait
shot $out/finished.png
close"

# A progress file but no word book: the listing's error box.
run "$work/none" "wait
close"
run "$work/none" "wait
shot $out/error.png"
# Lists of two languages imported beside the Shift_JIS sample: German in UTF-8, Korean in EUC-KR.
mkdir -p "$work/languages"
printf 'Wort;Bedeutung;Beispiel\nStraße;street;Die Straße ist lang.\nÄrger;trouble;Ärger mit dem Nachbarn\nMädchen;girl;Das Mädchen läuft schnell\n' > "$work/german.csv"
printf '단어\t뜻\t예문\n사과\tapple\t사과를 먹어요\n학교\tschool\t학교에 가요\n친구\tfriend\t친구를 만나요\n' | iconv -f UTF-8 -t EUC-KR > "$work/korean.txt"
"$build"/tavelko import --dir "$work/languages" "$work/german.csv" "$work/korean.txt" >/dev/null 2>&1
cp examples/books/kanji_basic.txt "$work/languages/"
# The list: german.txt, kanji_basic.txt, korean.txt. Each book alone, "やりなおし" between them.
run "$work/languages" "wait
F2
DOWN
RETURN
RETURN
F1
F1
wait
shot $out/book-german.png
F2
RETURN
F2
DOWN
RETURN
RETURN
DOWN
DOWN
RETURN
F1
F1
wait
shot $out/book-korean.png
F2
RETURN
F2
DOWN
RETURN
DOWN
RETURN
DOWN
RETURN
F1
F1
wait
shot $out/book-japanese.png
close"

echo "Screenshots written to docs/"
