#!/usr/bin/env bash
# Makes the deck packages of tests/data/anki/ with the npm writers of such packages, at pinned
# versions, installed into a folder of their own (not the repository): run it again after a
# change to make-packages.mjs, and commit the packages it writes. Needs node and npm.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="${TMPDIR:-/tmp}/tavelko-anki-writers"
mkdir -p "$work"
if [ ! -f "$work/node_modules/.tavelko-pinned" ]; then
  (cd "$work" && npm init -y >/dev/null &&
   npm install --no-audit --no-fund --save-exact anki-apkg-export@4.0.3 genanki-js@2.0.0 >/dev/null &&
   touch node_modules/.tavelko-pinned)
fi
cp "$here/make-packages.mjs" "$here/esm-hook.mjs" "$work/"
(cd "$work" && node make-packages.mjs "$here")
