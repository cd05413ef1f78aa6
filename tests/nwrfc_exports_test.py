#!/usr/bin/env python3
"""The export table of each Windows build's sapnwrfc.dll, as the vendor's library has it.

For each Windows bin folder given: sapnwrfc.dll exports exactly the functions that
nwrfc/include/sapnwrfc_library.h declares, each by its plain name (no RfcInvoke@12, no
_RfcInvoke), and nwrfc_contract.exe imports only plain names from sapnwrfc.dll, so a caller
built against the header finds its functions in the vendor's DLL as in ours. Reads the tables
with the cross toolchain's objdump, through the readers of interface_names_test.py.
"""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from interface_names_test import exported_names, file_format, imports_by_library, private_headers  # noqa: E402

HEADER = os.path.join(HERE, "..", "nwrfc", "include", "sapnwrfc_library.h")
DECLARATION = re.compile(r"NWRFC_API\s[^;{]*?NWRFC_CALL\s+(\w+)\s*\(", re.S)


def declared_names():
    with open(HEADER, encoding="utf-8") as f:
        names = sorted(set(DECLARATION.findall(f.read())))
    if not names:
        raise SystemExit(f"{HEADER}: no function declarations found")
    return names


def check_folder(folder, declared):
    problems = []
    library, caller = f"{folder}/sapnwrfc.dll", f"{folder}/nwrfc_contract.exe"
    if file_format(library) != file_format(caller):
        problems.append(f"{folder}: sapnwrfc.dll and nwrfc_contract.exe are of different machine types")
    exported = sorted(exported_names(private_headers(library)))
    if exported != declared:
        missing = sorted(set(declared) - set(exported))
        extra = sorted(set(exported) - set(declared))
        problems.append(f"{library}: exports do not match the header; missing {missing}, extra {extra}")
    imports = imports_by_library(private_headers(caller))
    imported = imports.get("sapnwrfc.dll", [])
    if not imported:
        problems.append(f"{caller}: imports nothing from sapnwrfc.dll ({sorted(imports)})")
    strange = [name for name in imported if name not in declared]
    if strange:
        problems.append(f"{caller}: imports names the header does not declare: {strange}")
    return problems


def main():
    folders = sys.argv[1:]
    if not folders:
        raise SystemExit("usage: nwrfc_exports_test.py WINDOWS-BIN-FOLDER ...")
    declared = declared_names()
    problems = [problem for folder in folders for problem in check_folder(folder, declared)]
    for problem in problems:
        print("FAIL " + problem)
    if not problems:
        print(f"ok   the {len(declared)} functions of the header, exported by their plain names, "
              f"in {len(folders)} builds")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
