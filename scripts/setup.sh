#!/usr/bin/env bash
# Installs on a fresh Debian machine every package that the builds and the
# tests need. Quick when everything is there already.
set -euo pipefail

packages=(
  cmake make g++ python3
  g++-mingw-w64-x86-64 wine wine64
  g++-mingw-w64-i686 wine32:i386  # the 32-bit Windows build and its tests
  libgtest-dev nlohmann-json3-dev libxml2-utils
  clang libclang-rt-dev  # the fuzz tree: clang and its libFuzzer runtime
)
# `setup.sh bench` adds what `make bench` measures with.
if [ "${1:-}" = bench ]; then
  packages+=(valgrind hyperfine time)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
echo "setup: installing ${missing[*]}"
# 32-bit Wine comes from Debian's i386 architecture, which a fresh machine lacks.
if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
