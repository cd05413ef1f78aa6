#!/usr/bin/env python3
"""The archives' documents stand alone: packs both archives as make dist does, unpacks them and
fails on a link that does not resolve inside the archive (a file or a heading that is not there),
on a reference to what only the developers' tree has (the build, its make targets, the tests,
the stand-in system, a .md page), when README.txt and docs/install.txt name the monitor's
folder differently, on a line wider than Notepad's page of 100 characters or still a Markdown
table row or code fence, and on a word of a page that its text in the archive lost or moved."""

import argparse
import importlib
import os
import re
import subprocess
import sys
import tempfile
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LINK = re.compile(r"\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6} +(.+?) *$", re.M)
DEVELOPERS_ONLY = [
    (re.compile(r"\bbuild[/\\]"), "the build tree"),
    (re.compile(r"\bmake (?:demo|check|dist|bench|native|windows)\b"), "a make target"),
    (re.compile(r"\btests[/\\]"), "the tests"),
    (re.compile(r"\bsapsim\b"), "the stand-in SAP system"),
    (re.compile(r"\bstand-in\b"), "the stand-ins"),
    (re.compile(r"\b[\w-]+\.md\b"), "a .md page"),
]
# The folder lines and the command that finds the folder on a probe, as both documents give them.
# The command may go on over lines that end in the console's continuation, a caret.
FOLDER_LINES = re.compile(r"^ *(C:\\Program Files[^\n]*\\Custom Sensors\\EXEXML|"
                          r"for %d in (?:[^\n]*\^\n)*[^\n]*)$", re.M)
WIDTH = 100
MARKDOWN_ONLY = re.compile(r"^ *(?:\|.*\||```)")
WORD = re.compile(r"\w+")


def slug(heading):
    """The anchor a heading gets: lower case, punctuation dropped, blanks as hyphens."""
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def anchors(text):
    return {slug(heading) for heading in HEADING.findall(text)}


def check_links(files, failures):
    for name, text in files.items():
        if not name.endswith(".txt"):
            continue
        for target in LINK.findall(text):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            resolved = os.path.normpath(os.path.join(os.path.dirname(name), path)).replace(
                os.sep, "/") if path else name
            if resolved not in files:
                failures.append(f"{name}: the link {target} names no file of the archive")
            elif anchor and anchor not in anchors(files[resolved]):
                failures.append(f"{name}: the link {target} names no heading of {resolved}")


def check_references(files, failures):
    for name, text in files.items():
        if not name.endswith(".txt"):
            continue
        for number, line in enumerate(text.splitlines(), 1):
            for pattern, what in DEVELOPERS_ONLY:
                if pattern.search(line):
                    failures.append(f"{name}:{number}: refers to {what}: {line.strip()[:100]}")


def folder_lines(text):
    """The folder lines, a command over several lines joined as the console joins it."""
    return [re.sub(r"\^\n *", "", line) for line in FOLDER_LINES.findall(text)]


def check_folder(files, failures):
    readme = folder_lines(files.get("README.txt", ""))
    install = folder_lines(files.get("docs/install.txt", ""))
    if not readme or readme != install[:len(readme)]:
        failures.append(f"README.txt names the monitor's folder as {readme}, docs/install.txt as "
                        f"{install}")


def check_width(files, failures):
    """Notepad shows a line as it stands: one wider than the page runs off the window, and a
    Markdown table row or fence is noise there."""
    for name, text in files.items():
        if not name.endswith(".txt"):
            continue
        for number, line in enumerate(text.split("\n"), 1):
            if len(line) > WIDTH:
                failures.append(f"{name}:{number}: {len(line)} characters: {line[:60]}...")
            elif MARKDOWN_ONLY.match(line):
                failures.append(f"{name}:{number}: Markdown in the text: {line[:60]}")


def make_dist_module():
    sys.path.insert(0, os.path.join(ROOT, "scripts"))
    return importlib.import_module("make_dist")


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def check_words(files, make_dist, failures):
    """Every word of a page, as the archive renames its links, stands in its text in the same
    order: the text may give a table's column names before the rows or with each row (so they
    are not looked for), never drop or reorder a word."""
    for document in make_dist.DOCUMENTS:
        page = make_dist.administrator_text(read_text(os.path.join(ROOT, "docs",
                                                                   document + ".md")))
        lines = page.split("\n")
        page = "\n".join(line for line, after in zip(lines, lines[1:] + [""])
                         if not line.lstrip().startswith("```") and
                         not re.fullmatch(r"\|(?: *:?-+:? *\|)+", after.strip()))
        text = iter(WORD.findall(files.get(f"docs/{document}.txt", "")))
        for number, word in enumerate(WORD.findall(page), 1):
            if word not in text:  # consumes the text up to the word
                failures.append(f"docs/{document}.txt: lost the page's word {number}, {word!r}, "
                                "or moved it behind a later one")
                break


# Example lines wider than the page: (line, its pieces). A command breaks only outside quotes,
# each piece but the last ending in the console's continuation; any other line breaks at a
# single blank, keeping a run of blanks (part of what is shown) and quoted text whole.
EXAMPLE_LINES = [
    ("    quillmark-profile where P01 --working-folder "
     r'"C:\Program Files\PRTG Network Monitor\Custom Sensors\EXEXML"',
     ["    quillmark-profile where P01 --working-folder ^",
      r'        "C:\Program Files\PRTG Network Monitor\Custom Sensors\EXEXML"']),
    ('    SAP Tessarin.Gbl: the sensor lines of the listing begin "# GSNG: ERPPROD   " or '
     '"# GSNX: ERPPROD   ", any case',
     ['    SAP Tessarin.Gbl: the sensor lines of the listing begin "# GSNG: ERPPROD   " or',
      '        "# GSNX: ERPPROD   ", any case']),
    ("    " + "w" * 90 + "   " + "z" * 10, ["    " + "w" * 90 + "   " + "z" * 10]),
    ("  " + "x" * 120 + " tail", ["  " + "x" * 120, "      tail"]),
]
# Tables: (Markdown, its text). Columns that fit stay columns, a backslash ending a code span
# ends no cell, and a table too wide for its columns becomes a block of "name: value" lines
# per row, an empty cell left out.
TABLES = [
    (["| file | where |", "|---|---|", r"| `librfc32.dll` | not in `nwrfc\` |", "| b | c |"],
     ["file            where", "--------------  ---------------",
      r"`librfc32.dll`  not in `nwrfc\`", "b               c"]),
    (["| name | value | unit | limit |", "|---|---|---|---|",
      "| `A` | " + "word " * 20 + "| `Count` | |", "| `B` | short | `Percent` | 95 |"],
     ["name:  `A`", "value: " + ("word " * 18).strip(), "       word word",
      "unit:  `Count`", "", "name:  `B`", "value: short", "unit:  `Percent`", "limit: 95"]),
]


def check_conversion(make_dist, failures):
    for line, pieces in EXAMPLE_LINES:
        if make_dist.example_line(line) != pieces:
            failures.append(f"example line {line[:40]!r}... breaks as "
                            f"{make_dist.example_line(line)}, not {pieces}")
    for markdown, text in TABLES:
        if make_dist.table_text(markdown) != text:
            failures.append(f"table {markdown[0]!r} reads {make_dist.table_text(markdown)}, "
                            f"not {text}")


def unpacked(path):
    """The archive's files by name; its texts as Notepad reads them (UTF-8), the rest as bytes."""
    with zipfile.ZipFile(path) as archive:
        folder = os.path.basename(path)[:-4] + "/"
        return {name[len(folder):]: archive.read(name).decode(
                    "utf-8" if name.endswith(".txt") else "latin-1").replace("\r\n", "\n")
                for name in archive.namelist() if name.endswith(".txt") or "." in name[-5:]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--windows-bin", required=True)
    parser.add_argument("--windows32-bin", required=True)
    args = parser.parse_args()
    failures = []
    make_dist = make_dist_module()
    check_conversion(make_dist, failures)
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make_dist.py"),
                        "--windows-bin", args.windows_bin, "--windows32-bin", args.windows32_bin,
                        "--out", out], check=True, stdout=subprocess.DEVNULL)
        archives = sorted(name for name in os.listdir(out) if name.endswith(".zip"))
        if len(archives) != 2:
            failures.append(f"make dist packed {archives}, not two archives")
        for archive in archives:
            files = unpacked(os.path.join(out, archive))
            found = []
            check_links(files, found)
            check_references(files, found)
            check_folder(files, found)
            check_width(files, found)
            check_words(files, make_dist, found)
            failures += [f"{archive}: {failure}" for failure in found]
            print(f"{archive}: {len(files)} files, {len(found)} faults")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
