#!/usr/bin/env bash
# The learner's folder for run.sh: the folder that an installed tavelko uses
# (platform/host/program_folder.h), made once when missing. Sourced by run.sh.
set -euo pipefail

# Prints $XDG_DATA_HOME/tavelko, or $HOME/.local/share/tavelko when XDG_DATA_HOME is unset or
# not absolute.
tavelko_learner_folder() {
  if [[ ${XDG_DATA_HOME:-} == /* ]]; then
    echo "$XDG_DATA_HOME/tavelko"
  else
    echo "${HOME:?HOME is not set}/.local/share/tavelko"
  fi
}

# Makes folder when nothing is there yet: whole, with mode 0700, from the books of the first
# existing folder of the others (the first is an earlier run.sh's build/words/, whose books and
# progress come along; the last the samples). Says so in one line. An existing folder is the
# learner's and is left alone.
tavelko_make_learner_folder() {
  local folder=$1 seed="" candidate
  shift
  [ -e "$folder" ] || [ -L "$folder" ] && return 0
  for candidate in "$@"; do
    if [ -d "$candidate" ]; then
      seed=$candidate
      break
    fi
  done
  local parent fresh
  parent=$(dirname "$folder")
  (umask 077 && mkdir -p "$parent")
  fresh=$(mktemp -d "$parent/.tavelko-new-XXXXXX")
  [ -n "$seed" ] && cp -r "$seed"/. "$fresh"/
  mv -T "$fresh" "$folder"
  echo "Made $folder/ with the books of ${seed:-no folder}/."
}
