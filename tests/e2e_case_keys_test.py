#!/usr/bin/env python3
"""The end-to-end runner's loader writes out a case file's shared profiles and systems and its
counted blocks as the cases would hold them written by hand. Each row is one case file's
content and the case the loader must make of it."""

import json
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))
from run_cases import load_cases  # noqa: E402

BASE = [["Destination", "P01"], ["Client", "001"], ["Hostname", "h"], ["Gwservice", "33"]]
SYSTEM = {"name": "P01", "port": 0, "logon": {"user": "U"}, "tablespaces": []}

ROWS = [
    # (name, the file's sections and one case, the case as the loader must give it)
    ("a profile like another: a field changed in its place, one left out, one added after",
     {"profiles": {"P01": BASE},
      "case": {"files": {"A.P00": {"like": "P01", "Client": "002", "Hostname": None,
                                   "Sysnr": "00"}}}},
     {"files": {"A.P00": {"profile": [["Destination", "P01"], ["Client", "002"],
                                      ["Gwservice", "33"], ["Sysnr", "00"]]}}}),
    ("a system like another: a key replaced whole, one left out, one added",
     {"systems": {"P01": SYSTEM},
      "case": {"sapsim": {"systems": [{"like": "P01", "logon": {"hang": True},
                                       "tablespaces": None, "faults": {}}]}}},
     {"sapsim": {"systems": [{"name": "P01", "port": 0, "logon": {"hang": True},
                              "faults": {}}]}}),
    ("counted files from a number, each of the path's and content's numbers its own width",
     {"profiles": {"P01": BASE},
      "case": {"files": {"x": "", "fe/H{NN}.P00": {"count": 2, "from": 9, "like": "P01",
                                                   "Destination": "H{NNN}-{N}"}, "y": ""}}},
     {"files": {"x": "",
                "fe/H09.P00": {"profile": [["Destination", "H009-9"]] + BASE[1:]},
                "fe/H10.P00": {"profile": [["Destination", "H010-10"]] + BASE[1:]},
                "y": ""}}),
    ("counted systems, each a like of a shared one",
     {"systems": {"P01": SYSTEM},
      "case": {"sapsim": {"systems": [{"count": 2, "like": "P01", "name": "H{NN}"}]}}},
     {"sapsim": {"systems": [dict(SYSTEM, name="H01"), dict(SYSTEM, name="H02")]}}),
    ("a listing of parts: a text, entries ten to a line with the last line short, a text",
     {"case": {"files": {"L.Gbl": ["# head\n", {"count": 12, "each": "S{NN}#", "per_line": 10,
                                                "line": "# GSNG: E "}, "# GSNX: E\n"]}}},
     {"files": {"L.Gbl": "# head\n# GSNG: E S01#S02#S03#S04#S05#S06#S07#S08#S09#S10#\n"
                         "# GSNG: E S11#S12#\n# GSNX: E\n"}}),
    ("counted texts without lines",
     {"case": {"files": {"T.Prf": [{"count": 3, "from": 0, "each": "M{NNN}.P00#"}, "\n"]}}},
     {"files": {"T.Prf": "M000.P00#M001.P00#M002.P00#\n"}}),
    ("the defaults' shared blocks written out, a case's file over a counted default file",
     {"profiles": {"P01": BASE},
      "defaults": {"files": {"S{N}.P00": {"count": 2, "like": "P01"}}},
      "case": {"files": {"S2.P00": None}}},
     {"files": {"S1.P00": {"profile": BASE}, "S2.P00": None}}),
]


def loaded(content):
    data = {key: value for key, value in content.items() if key != "case"}
    data["cases"] = [dict(content["case"], name="c")]
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "keys.json"), "w") as f:
            json.dump(data, f)
        (case,) = load_cases(folder, None)
    return case


def main():
    faults = 0
    for name, content, wanted in ROWS:
        case = loaded(content)
        wanted = dict(wanted, name="keys/c", files=wanted.get("files", {}))
        if json.dumps(case) != json.dumps(wanted):
            faults += 1
            print(f"FAIL {name}\n  wanted: {json.dumps(wanted)}\n  loaded: {json.dumps(case)}")
        else:
            print(f"ok   {name}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
