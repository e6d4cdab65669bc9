#!/bin/sh
# The program links none of the testing library: no symbol of the executable names it.
set -eu
symbols=$(nm -C "$1")
if [ -z "$symbols" ]; then
  echo "nm lists no symbols in $1" >&2
  exit 1
fi
if printf '%s\n' "$symbols" | grep -i testing; then
  echo "$1 holds the test code above" >&2
  exit 1
fi
