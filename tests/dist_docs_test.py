#!/usr/bin/env python3
"""The archives' documents stand alone: packs both archives as make dist does, unpacks them and
fails on a link that does not resolve inside the archive (a file or a heading that is not there),
on a reference to what only the developers' tree has (the build, its make targets, the tests,
the stand-in system, a .md page), and when README.txt and docs/install.txt name the monitor's
folder differently."""

import argparse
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
FOLDER_LINES = re.compile(r"^ *(C:\\Program Files[^\n]*\\Custom Sensors\\EXEXML|for %d in [^\n]*)$",
                          re.M)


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


def check_folder(files, failures):
    readme = FOLDER_LINES.findall(files.get("README.txt", ""))
    install = FOLDER_LINES.findall(files.get("docs/install.txt", ""))
    if not readme or readme != install[:len(readme)]:
        failures.append(f"README.txt names the monitor's folder as {readme}, docs/install.txt as "
                        f"{install}")


def unpacked(path):
    with zipfile.ZipFile(path) as archive:
        folder = os.path.basename(path)[:-4] + "/"
        return {name[len(folder):]: archive.read(name).decode("latin-1").replace("\r\n", "\n")
                for name in archive.namelist() if name.endswith(".txt") or "." in name[-5:]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--windows-bin", required=True)
    parser.add_argument("--windows32-bin", required=True)
    args = parser.parse_args()
    failures = []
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
            failures += [f"{archive}: {failure}" for failure in found]
            print(f"{archive}: {len(files)} files, {len(found)} faults")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
