#!/usr/bin/env bash
# Runs the sensor as the monitor would, against the stand-in SAP system of
# examples/, and shows what it prints and, in one line per run, what the
# monitor (or the frontend) would show.
#
# Usage: scripts/demo.sh BIN [WINDOWS_BIN]
#   BIN          the native build's bin folder (quillmark, quillmark-profile, sapsim)
#   WINDOWS_BIN  the Windows build's bin folder: quillmark.exe then runs under Wine
#                too, in a folder laid out like the monitor's probe
set -uo pipefail
bin=$(cd "$1" && pwd)
windows_bin=""
if [ $# -ge 2 ] && [ -n "$2" ]; then windows_bin=$(cd "$2" && pwd); fi
here=$(cd "$(dirname "$0")" && pwd)
examples=$(cd "$here/../examples" && pwd)
work=$(mktemp -d)
sapsim_pid=""
wine_prefix=""

stop_sapsim() {
  if [ -n "$sapsim_pid" ]; then
    kill "$sapsim_pid" 2>/dev/null
    wait "$sapsim_pid" 2>/dev/null
    sapsim_pid=""
  fi
}
# wineserver outlives the last program and holds the terminal open: end it.
stop_wine() {
  if [ -n "$wine_prefix" ]; then
    WINEPREFIX="$wine_prefix" wineserver -k 2>/dev/null
    wine_prefix=""
  fi
}
trap 'stop_sapsim; stop_wine; rm -rf "$work"' EXIT
# An interrupted demo cleans up too: the signal becomes an exit.
trap 'exit 130' INT TERM HUP

# show READER COMMAND-LINE PROGRAM ARGS...: prints the command line as an
# administrator would type it, runs the program, prints its output and exit
# code, and says what READER ("monitor", "Halcyone", "Brennik") would show.
show() {
  local reader=$1 typed=$2
  shift 2
  echo "$typed"
  "$@" >"$work/out" 2>"$work/err"
  local code=$?
  # A program ended by a signal (Ctrl-C reaches the whole group) ends the demo.
  [ "$code" -lt 128 ] || exit "$code"
  cat "$work/out"
  echo "(exit code $code)"
  python3 "$here/monitor_view.py" "$reader" "$code" <"$work/out" || exit 130
  echo
}

native="$work/native"
mkdir -p "$native"
cd "$native" || exit 1
quillmark() {
  local reader=$1
  shift
  show "$reader" "\$ quillmark $*" "$bin/quillmark" "$@"
}

echo "=== The native build, started in $native"
echo
# Without a system: a missing profile name, a missing profile.
quillmark monitor
quillmark monitor P01

# The stand-in systems, on free loopback ports.
"$bin/sapsim" --scenario "$examples/scenario.json" --log "$work/sapsim.log" >"$work/sapsim.out" \
  2>"$work/sapsim.err" &
sapsim_pid=$!
systems="P01 Q01 PRD QAS TST"
port_of() { sed -n "s/^listening $1 127\.0\.0\.1:\([0-9][0-9]*\)\$/\1/p" "$work/sapsim.out"; }
all_listening() {
  local system
  for system in $systems; do [ -n "$(port_of "$system")" ] || return 1; done
}
for _ in $(seq 1 100); do
  all_listening && break
  kill -0 "$sapsim_pid" 2>/dev/null || break
  sleep 0.1
done
if ! all_listening; then
  echo "sapsim did not start:" >&2
  cat "$work/sapsim.err" >&2
  exit 1
fi
for system in $systems; do echo "sapsim serves $system on port $(port_of "$system")"; done
echo

# One profile per system and folder; the password goes in on standard input
# and lands scrambled in the profile. TST's profile holds a password the
# system no longer takes, so its logon is refused. DEV has no profile at all.
write_profile() {
  local folder=$1 system=$2 password=${3:-demo-only}
  printf '%s\n' "$password" | "$bin/quillmark-profile" new --extcompany ACME \
    --destination "$system" --client 001 --user monitor --language E --mode R/3 \
    --hostname 127.0.0.1 --sysnr 00 --gwhost 127.0.0.1 --gwservice "$(port_of "$system")" \
    >"$folder/$system.P00" || exit 1
}
write_profiles() {
  local folder=$1
  write_profile "$folder" P01
  write_profile "$folder" Q01
  write_profile "$folder" PRD
  write_profile "$folder" QAS
  write_profile "$folder" TST old-password
  cp "$examples/SAP Tessarin.Gbl" "$examples/Tessarin.Prf" "$folder/"
}
for frontend in Vindrel Halcyone Brennik; do
  cp -r "$examples/$frontend" "$native/$frontend"
  write_profiles "$native/$frontend"
done
# The profile as the tool wrote it; the scrambled password is left out of
# the listing all the same.
echo "Vindrel/P01.P00, as quillmark-profile new wrote it:"
sed 's/^\(Password\.*: \).*/\1(scrambled, not shown)/' Vindrel/P01.P00
echo

quillmark monitor 'Vindrel\P01'
quillmark Halcyone 'Halcyone\P01'
quillmark Brennik 'Brennik\P01'
quillmark Brennik 'Brennik\P01' CH=2
# Progress lines are for a console: the monitor could not read this output.
quillmark monitor 'Vindrel\P01' '#'
quillmark monitor 'Vindrel\Q01'

# The listing's lines come from the profile tool, which counts the columns;
# examples/SAP Tessarin.Gbl holds these lines. The tool's check reads the
# listing with the sensor's own reader.
# tool COMMAND-LINE ARGS...: prints the command line as typed and runs the tool.
tool() {
  echo "\$ quillmark-profile $1"
  shift
  "$bin/quillmark-profile" "$@"
  echo "(exit code $?)"
  echo
}
tool "listing server DEMO PRD.P00 QAS.P00 DEV.P00 TST.P00" \
  listing server DEMO PRD.P00 QAS.P00 DEV.P00 TST.P00
tool "listing sensor DEMO --item TblSpc_Offline --naming alias" \
  listing sensor DEMO --item TblSpc_Offline --naming alias
cd Vindrel || exit 1
tool "check \"SAP Tessarin.Gbl\" --sensor DEMO" check "SAP Tessarin.Gbl" --sensor DEMO
cd "$native" || exit 1
rm -f Dev_Rfc.Trc
quillmark monitor 'Vindrel\GLOBAL' DEMO
quillmark Brennik 'Brennik\GLOBAL' DEMO
if [ -f Dev_Rfc.Trc ]; then
  echo "Dev_Rfc.Trc in the working folder tells why TST failed, once per run (a"
  echo "multi-system run never deletes it):"
  cat Dev_Rfc.Trc
  echo
fi

echo "=== The Windows build under Wine, as the monitor's probe runs it"
echo
if [ -z "$windows_bin" ]; then
  echo "skipped: no Windows build given"
  exit 0
fi
if ! command -v wine >/dev/null 2>&1; then
  echo "skipped: Wine is not installed"
  exit 0
fi
wine_prefix="$work/wine"
export WINEPREFIX="$wine_prefix" WINEDEBUG=-all
unset DISPLAY
if ! wineboot -i >/dev/null 2>&1; then
  echo "skipped: wineboot could not create a Wine prefix"
  exit 0
fi
drive_c="$wine_prefix/drive_c"
sensor_folder="$drive_c/Program Files/PRTG Network Monitor/Custom Sensors/EXEXML"
mkdir -p "$sensor_folder" "$drive_c/QuillmarkTry"
cp "$windows_bin/quillmark.exe" "$windows_bin/librfc32.dll" "$sensor_folder/"
write_profiles "$sensor_folder"
echo "C:\\Program Files\\PRTG Network Monitor\\Custom Sensors\\EXEXML holds:"
(cd "$sensor_folder" && ls -1)
echo
echo "Started from the working folder C:\\QuillmarkTry. Every line the sensor prints"
echo "ends in CR LF here, as on Windows: these are the bytes the monitor reads."
echo
cd "$drive_c/QuillmarkTry" || exit 1
exe='C:\Program Files\PRTG Network Monitor\Custom Sensors\EXEXML\quillmark.exe'
on_probe() { show monitor "C:\\QuillmarkTry> \"$exe\" $*" wine "$exe" "$@"; }
on_probe P01
on_probe Q01
on_probe GLOBAL DEMO
on_probe x ITEM=Table_Spaces
stop_wine
stop_sapsim
