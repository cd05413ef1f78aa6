#!/usr/bin/env python3
"""The layering check catches what it is there for: each case builds a small tree
and expects the check's verdict on it."""

import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "check_layers.py")

CASES = [
    # (name, {path: content}, expected exit code, text expected in the output)
    ("downward include", {"src/run/a.cpp": '#include "config/b.h"\n', "src/config/b.h": ""}, 0, ""),
    ("same layer", {"src/rfc/a.cpp": '#include "config/b.h"\n', "src/config/b.h": ""}, 0, ""),
    ("upward include", {"src/config/a.cpp": '#include "run/b.h"\n', "src/run/b.h": ""}, 1,
     "src/config/a.cpp (layer 3, config/) includes run/b.h"),
    ("report above records", {"src/records/a.h": '#include "report/b.h"\n'}, 1, "includes report/b.h"),
    ("record type beside the instances", {"src/records/run_records.h": '#include "records/p.h"\n',
                                          "src/records/p.h": "#include <string>\n"}, 0, ""),
    # A type-only header in a subsystem's folder no longer counts as records.
    ("record header in a subsystem's folder", {"src/records/a.h": '#include "config/p_record.h"\n',
                                               "src/config/p_record.h": "#include <string>\n"}, 1,
     "src/records/a.h (layer 1, records/) includes config/p_record.h (layer 3, above it)"),
    ("record type including a subsystem", {"src/records/p.h": '#include "rfc/q.h"\n'}, 1,
     "src/records/p.h (layer 1, records/) includes rfc/q.h"),
    ("one layer, both ways", {"src/config/a.cpp": '#include "rfc/b.h"\n', "src/rfc/b.h": "",
                              "src/rfc/c.cpp": '#include "config/d.h"\n', "src/config/d.h": ""}, 1,
     "src/config/ and src/rfc/ include each other"),
    ("library includes the sensor", {"librfc/a.cpp": '#include "records/run_records.h"\n'}, 1,
     "librfc/ may not use"),
    ("the classic side uses the stand-in's way",
     {"librfc/classic/a.cpp": '#include "librfc/classic/b.h"\n#include "librfc/wire_way.h"\n'}, 1,
     "librfc/ may not use"),
    ("the stand-in's way uses the classic side",
     {"librfc/a.cpp": '#include "librfc/classic/way.h"\n#include "wire/frame.h"\n'}, 0, ""),
    ("current library's stand-in on the wire", {"nwrfc/a.cpp": '#include "wire/frame.h"\n'
                                                 '#include "sapnwrfc_library.h"\n'}, 0, ""),
    ("current library's stand-in includes the classic one",
     {"nwrfc/a.cpp": '#include "librfc/layout.h"\n'}, 1, "nwrfc/ may not use"),
    ("tool includes the RFC layer", {"tools/a.cpp": '#include "rfc/b.h"\n'}, 1, "tools/ may not use"),
    ("bridge uses the classic side", {"bridge/a.cpp": '#include "librfc/classic/b.h"\n'
                                                      '#include "sapnwrfc_library.h"\n'}, 0, ""),
    ("bridge includes the sensor", {"bridge/a.cpp": '#include "rfc/b.h"\n'}, 1,
     "bridge/ may not use"),
    ("the logon test runs the sensor's calls", {"tools/logon_test.cpp":
                                                '#include "rfc/b.h"\n#include "records/run_records.h"\n'},
     0, ""),
    ("the logon test stays out of the run", {"tools/logon_test.cpp": '#include "run/b.h"\n'}, 1,
     "tools/ may not use"),
    ("the tool's other files keep no run-wide records",
     {"tools/a.cpp": '#include "records/run_records.h"\n'}, 1, "keeps no run-wide records"),
    ("folder of no layer", {"src/extra/a.cpp": '#include "platform/b.h"\n'}, 1, "no layer"),
    ("every folder uses the shared layouts",
     {f"{folder}/a.cpp": '#include "layouts/structures.h"\n'
      for folder in ("src/platform", "src/records", "librfc", "wire", "sapsim", "nwrfc", "nwfault",
                     "tools", "bridge", "bench")}, 0, ""),
    ("the shared layouts include nothing of ours", {"layouts/a.h": '#include "wire/frame.h"\n'}, 1,
     "layouts/a.h includes wire/frame.h: layouts/ is plain data"),
    ("the bench's floor client stays on the wire", {"bench/a.cpp": '#include "rfc/b.h"\n'}, 1,
     "bench/ may not use"),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, content in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(content)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


def main():
    failed = 0
    for name, files, code, text in CASES:
        got_code, output = run(files)
        if got_code != code or text not in output:
            failed += 1
            print(f"FAIL {name}: exit {got_code}, output:\n{output}")
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
