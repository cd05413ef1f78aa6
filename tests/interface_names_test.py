#!/usr/bin/env python3
"""The names between quillmark.exe and librfc32.dll, as the vendor's library has them.

For each Windows bin folder given: quillmark.exe imports exactly the twelve functions of the
classic RFC library by their plain names from librfc32.dll (no RfcOpen@4, no _RfcOpen), and the
stand-in librfc32.dll exports exactly those twelve names, so the vendor's library can take its
place. The bridge (bridge/librfc32.dll, when the folder has it) exports the same twelve, is of
the sensor's machine type, and imports nothing of the NW RFC library: it loads sapnwrfc.dll at
the first logon, and every function name it resolves there is one the stand-in sapnwrfc.dll of
the same build exports. Reads the import and export tables with the cross toolchain's objdump.
"""

import os

import re
import subprocess
import sys

TWELVE = sorted([
    "RfcEnvironment", "RfcOpen", "RfcOpenEx", "RfcClose", "RfcLastError", "RfcInstallStructure",
    "RfcCall", "RfcReceive", "ItCreate", "ItFill", "ItGetLine", "ItDelete",
])
BRIDGE_MARK = "QuillmarkNwRfcBridge"
OBJDUMP = {"pei-x86-64": "x86_64-w64-mingw32-objdump", "pei-i386": "i686-w64-mingw32-objdump"}


def file_format(path):
    header = subprocess.run(["x86_64-w64-mingw32-objdump", "-f", path], capture_output=True,
                            text=True, check=True).stdout
    match = re.search(r"file format (\S+)", header)
    if not match or match.group(1) not in OBJDUMP:
        raise SystemExit(f"{path}: not a Windows executable: {header!r}")
    return match.group(1)


def private_headers(path):
    return subprocess.run([OBJDUMP[file_format(path)], "-p", path], capture_output=True,
                          text=True, check=True).stdout


def imports_by_library(text):
    """{library name: [imported names]} from objdump's import tables."""
    imports = {}
    current = None
    for line in text.splitlines():
        match = re.match(r"\s*DLL Name: (\S+)", line)
        if match:
            current = imports.setdefault(match.group(1), [])
            continue
        if current is None:
            continue
        entry = re.match(r"\s*[0-9a-f]+\s+\d+\s+(\S+)\s*$", line)
        if entry:
            current.append(entry.group(1))
        elif not line.strip():
            current = None
    return imports


def exported_names(text):
    section = text.split("[Ordinal/Name Pointer] Table", 1)
    if len(section) != 2:
        return []
    names = []
    for line in section[1].splitlines()[1:]:
        entry = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s*$", line)
        if not entry:
            break
        names.append(entry.group(1))
    return names


def check_folder(folder):
    problems = []
    sensor, library = f"{folder}/quillmark.exe", f"{folder}/librfc32.dll"
    if file_format(sensor) != file_format(library):
        problems.append(f"{folder}: quillmark.exe and librfc32.dll are of different machine types")
    imports = imports_by_library(private_headers(sensor))
    rfc = {name: names for name, names in imports.items() if name.lower().startswith("librfc")}
    if list(rfc) != ["librfc32.dll"]:
        problems.append(f"{sensor}: the RFC library imported as {sorted(rfc)}, not librfc32.dll")
    imported = sorted(sum(rfc.values(), []))
    if imported != TWELVE:
        problems.append(f"{sensor}: imports {imported} from the RFC library, not {TWELVE}")
    exported = sorted(exported_names(private_headers(library)))
    if exported != TWELVE:
        problems.append(f"{library}: exports {exported}, not {TWELVE}")
    bridge = f"{folder}/bridge/librfc32.dll"
    if os.path.exists(bridge):
        problems += check_bridge(sensor, bridge, f"{folder}/sapnwrfc.dll")
    return problems


def resolved_names(path):
    """The NW function names the bridge holds as texts to resolve: Rfc... other than the twelve."""
    with open(path, "rb") as f:
        data = f.read()
    names = set(n.decode() for n in re.findall(rb"(?<![A-Za-z0-9_])(Rfc[A-Z][A-Za-z0-9]+)\x00", data))
    return sorted(names - set(TWELVE))


def check_bridge(sensor, bridge, nw_library):
    problems = []
    headers = private_headers(bridge)
    if file_format(bridge) != file_format(sensor):
        problems.append(f"{bridge}: not of the sensor's machine type")
    exported = sorted(exported_names(headers))
    # The twelve, and the mark check-install knows the bridge by.
    if exported != sorted(TWELVE + [BRIDGE_MARK]):
        problems.append(f"{bridge}: exports {exported}, not {TWELVE} and {BRIDGE_MARK}")
    linked = sorted(imports_by_library(headers))
    if any(name.lower().startswith(("sapnwrfc", "libsapucum", "icu")) for name in linked):
        problems.append(f"{bridge}: imports the NW RFC library at start ({linked})")
    wanted = resolved_names(bridge)
    offered = set(exported_names(private_headers(nw_library)))
    if not wanted:
        problems.append(f"{bridge}: names no NW function to resolve")
    missing = [name for name in wanted if name not in offered]
    if missing:
        problems.append(f"{bridge}: resolves {missing}, which {nw_library} does not export")
    return problems


def main():
    folders = sys.argv[1:]
    if not folders:
        raise SystemExit("usage: interface_names_test.py WINDOWS-BIN-FOLDER ...")
    problems = [problem for folder in folders for problem in check_folder(folder)]
    for problem in problems:
        print("FAIL " + problem)
    if not problems:
        print(f"ok   the twelve plain names, imported and exported, in {len(folders)} builds")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
