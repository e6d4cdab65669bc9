#!/usr/bin/env bash
# Installs the reference peer at its pinned version into the build tree (once; reruns reuse it)
# and compares our scheduler with it. Fails when the peer cannot be installed: a comparison that
# did not run never passes.
#
# usage: compare.sh SCHEDULE_STATES INSTALL_DIR [COMPARE_JS]
# (COMPARE_JS: another comparison that takes the same two arguments; default compare.js here)
set -euo pipefail
states=$1
install=$2
here=$(cd "$(dirname "$0")" && pwd)
compare=${3:-$here/compare.js}

if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  echo "node and npm are missing (tools/setup.sh installs them)" >&2
  exit 1
fi
mkdir -p "$install"
# installed.lock, written after a finished install, says what the tree holds.
if ! cmp -s "$here/package-lock.json" "$install/installed.lock"; then
  rm -f "$install/installed.lock"
  cp "$here/package.json" "$here/package-lock.json" "$install/"
  if ! (cd "$install" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error); then
    echo "could not install the reference peer from the npm registry" >&2
    exit 1
  fi
  cp "$here/package-lock.json" "$install/installed.lock"
fi
node "$compare" "$states" "$install"
