#!/usr/bin/env bash
# Runs the sensor as the monitor would, against the stand-in SAP system of
# examples/, and shows what it prints. Usage: scripts/demo.sh BIN
set -uo pipefail
bin=$(cd "$1" && pwd)
examples=$(cd "$(dirname "$0")/../examples" && pwd)
work=$(mktemp -d)
sapsim_pid=""

stop_sapsim() {
  if [ -n "$sapsim_pid" ]; then
    kill "$sapsim_pid" 2>/dev/null
    wait "$sapsim_pid" 2>/dev/null
    sapsim_pid=""
  fi
}
trap 'stop_sapsim; rm -rf "$work"' EXIT
cd "$work"

show() {
  echo "\$ quillmark $*"
  "$bin/quillmark" "$@"
  echo "(exit code $?)"
  echo
}

# Without a system: a missing profile name, a missing profile.
show
show P01

# The stand-in system, on free loopback ports.
"$bin/sapsim" --scenario "$examples/scenario.json" --log "$work/sapsim.log" >"$work/sapsim.out" \
  2>"$work/sapsim.err" &
sapsim_pid=$!
port_of() { sed -n "s/^listening $1 127\.0\.0\.1:\([0-9][0-9]*\)\$/\1/p" "$work/sapsim.out"; }
for _ in $(seq 1 100); do
  [ -n "$(port_of P01)" ] && [ -n "$(port_of Q01)" ] && break
  kill -0 "$sapsim_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$(port_of P01)" ] || [ -z "$(port_of Q01)" ]; then
  echo "sapsim did not start:" >&2
  cat "$work/sapsim.err" >&2
  exit 1
fi
echo "sapsim serves P01 on port $(port_of P01) and Q01 on port $(port_of Q01)"
echo

# One profile per system and frontend folder; the password goes in on
# standard input and lands scrambled in the profile.
write_profile() {
  local folder=$1 system=$2
  printf '%s\n' "demo-only" | "$bin/quillmark-profile" new --extcompany ACME \
    --destination "$system" --client 001 --user monitor --language E --mode R/3 \
    --hostname 127.0.0.1 --sysnr 00 --gwhost 127.0.0.1 --gwservice "$(port_of "$system")" \
    >"$folder/$system.P00" || exit 1
}
for frontend in Vindrel Halcyone Brennik; do
  cp -r "$examples/$frontend" "$work/$frontend"
  write_profile "$frontend" P01
  write_profile "$frontend" Q01
done
# The profile as the tool wrote it; the scrambled password is left out of
# the listing all the same.
echo "Vindrel/P01.P00, as quillmark-profile new wrote it:"
sed 's/^\(Password\.*: \).*/\1(scrambled, not shown)/' Vindrel/P01.P00
echo

show 'Vindrel\P01'
show 'Halcyone\P01'
show 'Brennik\P01'
show 'Brennik\P01' CH=2
show 'Vindrel\P01' '#'
show 'Vindrel\Q01'

stop_sapsim
