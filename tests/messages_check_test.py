#!/usr/bin/env python3
"""The messages check catches drift: each case builds a small tree (a messages page,
end-to-end cases, sources, unit tests) and expects the check's verdict on it."""

import json
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts",
                     "check_messages.py")


def entry(title, text, exit_code=2, *extra):
    lines = [f"### {title}", "", "```message", text, "```", "", f"- **Exit code:** {exit_code}"]
    return "\n".join(lines + list(extra)) + "\n\n"


def document(text):
    return f"<Prtg>\n<Error>1</Error>\n<Text>{text}</Text>\n</Prtg>\n"


def cases(*shown):
    return json.dumps({"cases": [{"name": f"c{i}", "stdout": out, "exit": code}
                                 for i, (out, code) in enumerate(shown)]})


E1003 = entry("Error 1003", "Error 1003: Invalid Parameter(s) at {profile} found...")
E1014 = entry("Error 1014", "Error 1014: RFC-Failure raised !", 2, "- **Followed by:** the reason")
REASON = entry("No trace file", " - Look for Trace-File")
REPORT = entry("RFC error", "RFC error\noperation/code  : {operation}", 1)
SHOWN = entry("Error 1015", "Error 1015: Other Failure raised !", 2,
              "- **Shown by:** unit test `tests/unit/t_test.cpp`")
MESSAGES_CPP = ('std::string InvalidParameterText(std::string_view p) {\n'
                '  return Joined("Error 1003: Invalid Parameter(s) at ", p, " found...");\n}\n\n'
                'std::string DatabaseMismatchText() { return "Error 1018: DataBase mismatch !"; }\n')
GOOD_CASES = cases((document("Error 1003: Invalid Parameter(s) at P01.P00 found..."), 2),
                   (document("Error 1014: RFC-Failure raised ! - Look for Trace-File"), 2),
                   ("\n<Prtg>\nRFC error\noperation/code  : RfcReceive\nkey : x\n", 1))
GOOD = {"docs/messages.md": "# Messages\n\n" + E1003 + E1014 + REASON + REPORT + SHOWN,
        "tests/e2e/cases/a.json": GOOD_CASES,
        "tests/unit/t_test.cpp": 'EXPECT_EQ(Text(7), "Error 1015: Other Failure raised !");\n',
        "src/records/messages.cpp": MESSAGES_CPP,
        "src/run/driver.cpp": "FailRun(InvalidParameterText(name));\n"}


def changed(**files):
    tree = dict(GOOD)
    for path, content in files.items():
        tree[path.replace("__", "/").replace("_DOT_", ".")] = content
    return tree


CASES = [
    # (name, tree, expected exit code, text expected in the output)
    ("every entry shown", GOOD, 0, "5 entries, 0 faults"),
    ("a text the sensor does not print",
     changed(docs__messages_DOT_md=entry("Error 1003", "Error 1003: Invalid Parameters at {p} found...")),
     1, "no end-to-end case shows 'Error 1003'"),
    ("a case with another exit code",
     changed(docs__messages_DOT_md=entry("Error 1003", "Error 1003: Invalid Parameter(s) at {p} found...", 0)),
     1, "with exit code 0"),
    ("an error text is the whole document text",
     changed(docs__messages_DOT_md=entry("Error 1003", "Error 1003: Invalid Parameter(s) at {p} found")),
     1, "no end-to-end case shows 'Error 1003'"),
    ("a placeholder stays within its line",
     changed(docs__messages_DOT_md=entry("RFC error", "RFC error{x}key : x", 1)),
     1, "no end-to-end case shows 'RFC error'"),
    ("a step's text without its reason",
     changed(docs__messages_DOT_md=E1003 + entry("Error 1014", "Error 1014: RFC-Failure raised !")),
     1, "no end-to-end case shows 'Error 1014'"),
    ("a reason that ends no error document",
     changed(tests__e2e__cases__a_DOT_json=cases((document("Error 1003: Invalid Parameter(s) at P found..."), 2),
                                                ("x - Look for Trace-File\n", 2)),
             docs__messages_DOT_md=E1003 + REASON),
     1, "no end-to-end case shows 'No trace file'"),
    ("a unit test without the text",
     changed(tests__unit__t_test_DOT_cpp='EXPECT_EQ(Text(7), "Error 1015: Other failure raised !");\n'),
     1, "does not hold the text of 'Error 1015'"),
    ("a unit test that does not exist",
     changed(tests__unit__t_test_DOT_cpp=None), 1, "which does not exist"),
    ("a printed text function without an entry",
     changed(src__run__driver_DOT_cpp="FailRun(DatabaseMismatchText());\n"
                                      "FailRun(InvalidParameterText(name));\n"),
     1, "DatabaseMismatchText ('Error 1018: DataBase mismatch !'...) is printed"),
    ("a message written outside the text functions",
     changed(src__run__driver_DOT_cpp='FailRun("Error 1019: Something else !");\n'),
     1, "'Error 1019: Something else !' has no entry"),
    ("an entry without an exit code",
     changed(docs__messages_DOT_md="### Error 1003\n\n```message\nError 1003: x\n```\n"),
     1, "names no exit code"),
]


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, content in files.items():
            if content is None:
                continue
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(content)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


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
