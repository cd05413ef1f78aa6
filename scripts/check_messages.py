#!/usr/bin/env python3
"""Fails when docs/messages.md drifts from what the sensor prints.

docs/messages.md gives each message an entry: a "### " heading, a ```message block
with the exact text (a "{word}" stands for the part that changes: any text within
one line), and list items, among them "**Exit code:** N" and, where it applies,
"**Followed by:**" (a trace-file reason follows the text) and "**Shown by:** unit
test `tests/unit/NAME.cpp`". The check requires:

1. for each entry without "Shown by", an end-to-end case (tests/e2e/cases/*.json, its own
   run or one of its "then" steps)
   with the entry's exit code whose expected standard output shows the text. A text
   that begins with "Error" or "Sorry" must be the whole text of an error document
   (with a trace-file reason after it, " - ...", when the entry says "Followed by");
   a text that begins with " - " must end the text of an error document; any other
   text must stand in the output. The harness compares those outputs byte for byte
   with the real programs, so a text checked here is a text the sensor prints;
2. for each entry with "Shown by", that the unit test exists and holds the exact
   text as a string literal;
3. that every message the sensor's code can print has its entry: each text function
   of src/records/messages.cpp that some other source file of src/ calls, and every
   string literal in src/ outside that file that begins like a message ("Error 1",
   "Sorry", " - "), must begin an entry's text.

Usage: check_messages.py [ROOT]   (prints each fault; exit 1 if any)
"""

import glob
import os
import re
import sys

# The cases as the end-to-end runner runs them: its loader writes out the shared profiles and
# systems and the generated listings, and merges each case over its file's defaults.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from run_cases import load_cases  # noqa: E402

ERROR_DOCUMENT = re.compile(r"<Prtg>\n<Error>1</Error>\n<Text>(.*?)</Text>\n</Prtg>\n", re.S)
PLACEHOLDER = re.compile(r"\{[^}]*\}")
REASON = r" - [^\n]+"
STRING_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
TEXT_FUNCTION = re.compile(r"^std::string\s+(\w+)\([^)]*\)\s*\{(.*?)\}\s*$", re.S | re.M)
MESSAGE_START = ("Error 1", "Sorry", " - ")


class Entry:
    def __init__(self, title, line):
        self.title = title
        self.line = line
        self.text = None
        self.exit = None
        self.followed_by_reason = False
        self.shown_by = None

    def pattern(self):
        """The text as a regular expression; each placeholder matches within one line."""
        pieces = PLACEHOLDER.split(self.text)
        return "[^\n]*?".join(re.escape(piece) for piece in pieces)

    def head(self):
        """The literal text before the first placeholder."""
        return PLACEHOLDER.split(self.text)[0]


def read_entries(path):
    entries, faults = [], []
    entry = None
    block = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        if block is not None:
            if line.startswith("```"):
                if entry is None or entry.text is not None:
                    faults.append(f"{path}:{block[0]}: a message block outside an entry, or a second one")
                else:
                    entry.text = "\n".join(block[1:])
                block = None
            else:
                block.append(line)
            continue
        if line.startswith("#"):
            entry = None
            if line.startswith("### "):
                entry = Entry(line[4:].strip(), number)
                entries.append(entry)
        elif line.strip() == "```message":
            block = [number]
        elif entry is not None:
            match = re.match(r"- \*\*Exit code:\*\* (\d+)\s*$", line)
            if match:
                entry.exit = int(match.group(1))
            if line.startswith("- **Followed by:**"):
                entry.followed_by_reason = True
            match = re.match(r"- \*\*Shown by:\*\* unit test `([^`]+)`", line)
            if match:
                entry.shown_by = match.group(1)
    # Headings without a message block are sections of text, not entries.
    entries = [e for e in entries if e.text is not None]
    for e in entries:
        if e.exit is None:
            faults.append(f"{path}:{e.line}: entry '{e.title}' names no exit code")
    if not entries:
        faults.append(f"{path}: no entries found")
    return entries, faults


def read_cases(root):
    shown = []  # (case name, exit code, standard output)
    for case in load_cases(os.path.join(root, "tests", "e2e", "cases"), None):
        if "stdout" in case and "exit" in case:
            name = case["name"]
            shown.append((name, case["exit"], case["stdout"]))
            # A further run of the case shows its own output, the case's where it gives none.
            for index, step in enumerate(case.get("then", [])):
                shown.append((f"{name} then[{index}]", step.get("exit", case["exit"]),
                              step.get("stdout", case["stdout"])))
    return shown


def shows(entry, stdout):
    pattern = entry.pattern()
    if entry.text.startswith(("Error", "Sorry")):
        if entry.followed_by_reason:
            pattern += REASON
        return any(re.fullmatch(pattern, t) for t in ERROR_DOCUMENT.findall(stdout))
    if entry.text.startswith(" - "):
        return any(re.search("." + pattern + r"\Z", t, re.S) for t in ERROR_DOCUMENT.findall(stdout))
    return re.search(pattern, stdout) is not None


def check_cases(entries, cases):
    faults = []
    for entry in entries:
        if entry.shown_by is not None:
            continue
        if not any(code == entry.exit and shows(entry, stdout) for _, code, stdout in cases):
            faults.append(f"messages.md:{entry.line}: no end-to-end case shows '{entry.title}' "
                          f"with exit code {entry.exit}: {entry.text!r}")
    return faults


ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "'": "'", "0": "\0"}


def unescape(literal):
    """A C++ string literal's characters (the escapes that occur in messages)."""
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(0)), literal)


def check_unit_tests(root, entries):
    faults = []
    for entry in entries:
        if entry.shown_by is None:
            continue
        path = os.path.join(root, entry.shown_by)
        if not os.path.isfile(path):
            faults.append(f"messages.md:{entry.line}: '{entry.title}' is shown by {entry.shown_by}, "
                          "which does not exist")
            continue
        with open(path, encoding="latin-1") as f:
            literals = {unescape(m) for m in STRING_LITERAL.findall(f.read())}
        if entry.text not in literals:
            faults.append(f"messages.md:{entry.line}: {entry.shown_by} does not hold the text of "
                          f"'{entry.title}': {entry.text!r}")
    return faults


def source_files(root):
    for pattern in ("*.cpp", "*.h"):
        yield from glob.glob(os.path.join(root, "src", "**", pattern), recursive=True)


def check_sources(root, entries):
    faults = []
    heads = [e.text for e in entries]
    messages_path = os.path.join(root, "src", "records", "messages.cpp")
    declarations = os.path.join(root, "src", "records", "messages.h")
    own = {os.path.abspath(messages_path), os.path.abspath(declarations)}
    others = {}
    for path in source_files(root):
        if os.path.abspath(path) not in own:
            with open(path, encoding="latin-1") as f:
                others[path] = f.read()
    uses = "\n".join(others.values())

    def documented(text):
        return any(h.startswith(text) for h in heads)

    if os.path.isfile(messages_path):
        with open(messages_path, encoding="latin-1") as f:
            messages = f.read()
        for name, body in TEXT_FUNCTION.findall(messages):
            literals = [unescape(m) for m in STRING_LITERAL.findall(body)]
            if not literals or not re.search(r"\b" + name + r"\s*\(", uses):
                continue
            if not documented(literals[0]):
                faults.append(f"src/records/messages.cpp: {name} ({literals[0]!r}...) is printed "
                              "but has no entry in docs/messages.md")
    for path, text in sorted(others.items()):
        for literal in STRING_LITERAL.findall(text):
            literal = unescape(literal)
            if literal.startswith(MESSAGE_START) and not documented(literal):
                faults.append(f"{os.path.relpath(path, root)}: {literal!r} has no entry in "
                              "docs/messages.md")
    return faults


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    entries, faults = read_entries(os.path.join(root, "docs", "messages.md"))
    faults += check_cases(entries, read_cases(root))
    faults += check_unit_tests(root, entries)
    faults += check_sources(root, entries)
    for fault in faults:
        print(fault)
    print(f"{len(entries)} entries, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
