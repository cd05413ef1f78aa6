"""Fails when a source file includes a header of a layer above its own, or when
two folders of the sensor include each other.

The sensor's folders form layers that point one way (docs/architecture.md):

  5 run/       the run driver, the run parameters, the multi-system run
  4 measure/   the tablespace query
  3 config/    profiles, password, sensor directory, listings
  3 rfc/       logon, failure reporting, call pattern, the two checks
  2 report/    report buffer, documents, channel writer
  1 records/   the run-wide records, the end of a run, the message texts
  0 platform/  files and the clock

A file may include headers of its own layer and of the layers below, and its
folder alone decides its layer: the run-wide record types live in records/
beside their instances, so records/ needs no header of a higher folder. Two
folders of one layer (config/ and rfc/) may use each other, but not both ways:
read folder by folder, the includes form no cycle. The library's interface
"rfc_library.h" stands below every layer. The other programs have their own
rules: librfc and wire never include the sensor, librfc's classic side
(librfc/classic/, which both ways link) not even the stand-in's own way, sapsim only wire, nwrfc (the
stand-in of the current library) only wire and its own interface
"sapnwrfc_library.h", the faulty NW library of the tests (nwfault) only that
interface, the bridge only its own folder, librfc, wire, the two libraries'
interfaces and the platform's check of a library file, and the profile tool only what runs without the
RFC library (platform, records, config), but for its logon test: that one
runs the sensor's own logon, calls and reports, which keep their state in the
run-wide records, on the library it loads itself when the test begins, so its
two files (LOGON_TEST_FILES) may also include rfc/, measure/, report/, the
run-wide records and the library's interface. The sensor's run/ stays out of
the tool. The layouts/ folder holds plain data that more than one program
needs (the structures of the sensor's calls, the NW functions' argument
sizes): every folder may include it, and it includes nothing of ours.

Usage: check_layers.py [ROOT]   (prints each violation; exit 1 if any)
"""

import os
import re
import sys

SENSOR_LAYERS = {"platform": 0, "records": 1, "report": 2, "config": 3, "rfc": 3,
                 "measure": 4, "run": 5}
LIBRARY_INTERFACE = "rfc_library.h"
NW_LIBRARY_INTERFACE = "sapnwrfc_library.h"
LOGON_TEST_FILES = ("logon_test.cpp", "loaded_rfc_library.cpp")
LOGON_TEST_USES = ("rfc/", "measure/", "report/", "records/run_records.h", LIBRARY_INTERFACE)
SHARED_DATA = "layouts/"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def sensor_layer(path):
    """The layer of a path below src/ ("config/x.h"), or None."""
    folder = path.split("/", 1)[0]
    return SENSOR_LAYERS.get(folder)


def check_sensor_file(relative, included):
    if included == LIBRARY_INTERFACE or included.startswith(SHARED_DATA):
        return None
    target = sensor_layer(included)
    if target is None:
        return f"includes {included}, which is no header of the sensor's layers"
    own = sensor_layer(relative)
    if own is None:
        return "lies in a folder that is no layer of the sensor"
    if target > own:
        return (f"(layer {own}, {relative.split('/', 1)[0]}/) includes {included} "
                f"(layer {target}, above it)")
    return None


def check_program_file(program, included, relative=""):
    if program == "layouts":
        return f"includes {included}: layouts/ is plain data and includes nothing of ours"
    if included.startswith(SHARED_DATA):
        return None
    allowed = {
        "librfc": ("librfc/", "wire/"),
        "wire": ("wire/",),
        "sapsim": ("sapsim/", "wire/"),
        "nwrfc": ("nwrfc/", "wire/"),
        "tools": ("tools/", "platform/", "records/", "config/"),
        "bridge": ("bridge/", "librfc/", "wire/", "platform/library_file.h"),
        "nwfault": (),
        "bench": ("bench/", "wire/"),
    }[program]
    if program == "librfc" and relative.startswith("classic/"):
        # The classic side is every library's own: it knows no way to a system.
        allowed = ("librfc/classic/", "wire/")
    if included == LIBRARY_INTERFACE and program in ("librfc", "bridge"):
        return None
    if included == NW_LIBRARY_INTERFACE and program == "bridge":
        return None
    if included == NW_LIBRARY_INTERFACE and program in ("nwrfc", "nwfault"):
        return None
    if program == "tools" and relative in LOGON_TEST_FILES and included.startswith(LOGON_TEST_USES):
        return None
    if included.startswith(allowed):
        if program == "tools" and included.startswith("records/run_records"):
            return f"includes {included}: the profile tool keeps no run-wide records"
        return None
    return f"includes {included}, which {program}/ may not use"


def folder_cycles(uses):
    """Pairs of sensor folders that include each other, as texts."""
    return [f"src/{a}/ and src/{b}/ include each other"
            for a in sorted(uses) for b in sorted(uses[a])
            if a < b and a in uses.get(b, ())]


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), ".."))
    violations = []
    folder_uses = {}
    checked = 0
    for top in ("src", "librfc", "wire", "sapsim", "nwrfc", "nwfault", "tools", "bridge",
                "layouts", "bench"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, os.path.join(root, top)).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                checked += 1
                for included in INCLUDE.findall(text):
                    if top == "src":
                        if relative.startswith("run/main.cpp") and included.startswith("run/"):
                            continue
                        problem = check_sensor_file(relative, included)
                        own, target = relative.split("/", 1)[0], included.split("/", 1)[0]
                        if "/" in included and own != target and target in SENSOR_LAYERS:
                            folder_uses.setdefault(own, set()).add(target)
                    else:
                        problem = check_program_file(top, included, relative)
                    if problem:
                        violations.append(f"{top}/{relative} {problem}")
    violations += folder_cycles(folder_uses)
    for violation in violations:
        print(violation)
    print(f"{checked} files checked, {len(violations)} layering faults")
    return 1 if violations else 0


if __name__ == "__main__":
    sys.exit(main())
