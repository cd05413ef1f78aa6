#!/usr/bin/env python3
"""The end-to-end runner reads every run in an XML form outside verbose mode as one document:
a case cannot expect output the monitor could not read. Each case here runs the runner over
one case against a stand-in sensor (a script that prints a fixed output) and expects its
verdict."""

import json
import os
import subprocess
import sys
import tempfile

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e", "run_cases.py")

CASES = [
    # (name, what the sensor prints, the case's extra fields, whether the runner passes it)
    ("a well-formed document", "\n<Prtg>\n<Text>R&amp;D</Text>\n</Prtg>\n", {}, True),
    ("an unescaped ampersand", "\n<Prtg>\n<Text>R&D</Text>\n</Prtg>\n", {}, False),
    ("an unescaped ampersand, xml false", "<Prtg>\n<Text>R&D</Text>\n</Prtg>\n",
     {"xml": False}, False),
    ("a console line before the document", "* SapRfc.Ini.......: P01<\n<Prtg>\n</Prtg>\n", {},
     False),
    ("a report instead of the document", "RFC error\n* Programm aborted...\n", {}, False),
    ("an unclosed document", "\n<Prtg>\n\n<Result><Channel>A</Channel></Result>\n", {}, False),
    ("a verbose run prints console lines", "* 10:00:00 SAP Quillmark\n<Prtg>\n</Prtg>\n",
     {"args": ["P01", "#"]}, True),
    ("a line form is read line by line", "\n# R&D <x>\n",
     {"files": {"Halcyone.exe": ""}}, True),
    ("the profile tool prints no document", "P01.P00: valid\n", {"program": "quillmark-profile"},
     True),
]


def verdict(output, extra):
    with tempfile.TemporaryDirectory() as folder:
        bin_folder = os.path.join(folder, "bin")
        os.mkdir(bin_folder)
        for program in ("quillmark", "quillmark-profile"):
            script = os.path.join(bin_folder, program)
            with open(script, "w") as f:
                f.write("#!/bin/sh\nprintf '%s' " + "'" + output.replace("'", "'\\''") + "'\n")
            os.chmod(script, 0o755)
        cases = os.path.join(folder, "cases")
        os.mkdir(cases)
        case = {"name": "c", "args": ["P01"], "stdout": output, "exit": 0}
        case.update(extra)
        with open(os.path.join(cases, "c.json"), "w") as f:
            json.dump({"cases": [case]}, f)
        result = subprocess.run([sys.executable, RUNNER, "--target", "native", "--bin", bin_folder,
                                 "--cases", cases], capture_output=True, text=True)
        return result.returncode == 0, result.stdout


def main():
    faults = 0
    for name, output, extra, passes in CASES:
        passed, text = verdict(output, extra)
        if passed != passes:
            faults += 1
            print(f"FAIL {name}: the runner {'passed' if passed else 'failed'} it\n{text}")
        else:
            print(f"ok   {name}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
