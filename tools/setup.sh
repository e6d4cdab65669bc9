#!/usr/bin/env bash
# Installs what the build, the tests and the program need on a Debian machine, when missing.
# Sourced by run.sh and test.sh.
set -euo pipefail

TAVELKO_PACKAGES=(
  cmake g++ make pkg-config
  libsdl2-dev libfreetype-dev libfontconfig-dev libpng-dev zlib1g-dev libuchardet-dev
  libzip-dev libzstd-dev libsqlite3-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-vlgothic fonts-ipafont-gothic fonts-dejavu-core fonts-nanum
  clang libclang-rt-14-dev
  xvfb xdotool x11-utils imagemagick openbox weston libdecor-0-plugin-1-cairo
  desktop-file-utils appstream dpkg-dev man-db groff-base file lintian libnotify-bin
  python3
  chromium
)

tavelko_setup() {
  local missing=()
  for p in "${TAVELKO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  # Node and npm run the scheduler's reference peer in the tests; a machine may have them from
  # elsewhere than Debian (which would conflict with Debian's npm), so the commands are what counts.
  if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    missing+=(nodejs npm)
  fi
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
