#!/usr/bin/env bash
# Runs the sensor as the monitor would, and shows what it prints.
set -uo pipefail
bin=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
show() {
  echo "\$ quillmark $*"
  "$bin/quillmark" "$@"
  echo "(exit code $?)"
  echo
}
show
show P01
