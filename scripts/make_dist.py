#!/usr/bin/env python3
"""Packs the two Windows builds as the archives an administrator copies to a probe.

dist/quillmark-VERSION-windows-x64.zip and -windows-x86.zip, each with one folder of the same
name: quillmark.exe, quillmark-profile.exe, README.txt, docs/ (the administrator's documents as
text with CR LF line ends), examples/ (a commented profile without password and both listings),
and dist/SHA256SUMS, and nwrfc/librfc32.dll, the bridge for a probe that has the vendor's NW RFC
library instead of the classic one. The stand-in librfc32.dll stays out: it speaks only to the
stand-in system.

The same commit gives the same bytes: entries in a fixed order, each stamped with the commit's
time, with fixed attributes and compression.
"""

import argparse
import hashlib
import os
import re
import subprocess
import sys
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PLATFORMS = [
    # (archive suffix, build option, platform text, bits, PE machine)
    ("x64", "windows_bin", "64-bit Windows", 64, 0x8664),
    ("x86", "windows32_bin", "32-bit Windows", 32, 0x014C),
]
DOCUMENTS = ["install", "messages", "profiles", "listings", "multi-system"]
EXAMPLES = ["EXAMPLE.P00", "SAP Tessarin.Gbl", "Tessarin.Prf"]
PROGRAMS = ["quillmark.exe", "quillmark-profile.exe"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def administrator_text(text):
    """A document as the archive ships it: links and names of the shipped documents as their
    .txt files; what only the developers' tree has (the entries' "Shown by" notes on tests, the
    section on how a page is checked) left out."""
    shipped = "|".join(re.escape(name) for name in DOCUMENTS)
    text = re.sub(r"\((?:docs/)?(" + shipped + r")\.md(#[^)]*)?\)", r"(\1.txt\2)", text)
    text = re.sub(r"\[(" + shipped + r")\.md\]", r"[\1.txt]", text)
    text = re.sub(r"`(?:docs/)?(" + shipped + r")\.md`", r"`\1.txt`", text)
    text = re.sub(r"^- \*\*Shown by[:*].*\n(?:  .*\n)*", "", text, flags=re.M)
    text = re.sub(r"^## How this page is checked\n.*?(?=^## |\Z)", "", text, flags=re.M | re.S)
    return text


def windows_text(data):
    """Text with CR LF line ends, as every Windows editor shows it."""
    return data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")


def git(*args):
    result = subprocess.run(["git", "-C", ROOT, *args], capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else ""


def version():
    text = read(os.path.join(ROOT, "VERSION")).decode().strip()
    if not re.fullmatch(r"\d+\.\d+\.\d+", text):
        sys.exit(f"make_dist: VERSION holds {text!r}, not MAJOR.MINOR.PATCH")
    return text


def machine(data):
    """The machine field of a PE file's header, or None."""
    if len(data) < 0x40 or data[:2] != b"MZ":
        return None
    header = int.from_bytes(data[0x3C:0x40], "little")
    if data[header:header + 4] != b"PE\0\0":
        return None
    return int.from_bytes(data[header + 4:header + 6], "little")


def entry(name, stamp):
    info = zipfile.ZipInfo(name, date_time=stamp)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 0  # made on MS-DOS/Windows: no Unix modes
    info.external_attr = 0x20  # the archive attribute, as Windows sets it
    return info


def archive_files(bin_folder, platform_text, bits, suffix, release, commit, wanted_machine):
    files = []
    for program in PROGRAMS:
        data = read(os.path.join(bin_folder, program))
        if machine(data) != wanted_machine:
            sys.exit(f"make_dist: {bin_folder}/{program} is no {platform_text} program")
        files.append((program, data))
    bridge = read(os.path.join(bin_folder, "bridge", "librfc32.dll"))
    if machine(bridge) != wanted_machine:
        sys.exit(f"make_dist: {bin_folder}/bridge/librfc32.dll is no {platform_text} library")
    files.append(("nwrfc/librfc32.dll", bridge))
    readme = read(os.path.join(ROOT, "scripts", "dist", "README.txt")).decode()
    readme = readme.format(version=release, platform=platform_text, bits=bits, commit=commit,
                           arch=suffix)
    files.append(("README.txt", windows_text(readme.encode())))
    for document in DOCUMENTS:
        text = read(os.path.join(ROOT, "docs", document + ".md")).decode()
        files.append((f"docs/{document}.txt", windows_text(administrator_text(text).encode())))
    for example in EXAMPLES:
        data = read(os.path.join(ROOT, "examples", "probe", example))
        files.append((f"examples/{example}", windows_text(data)))
    return files


def write_archive(path, folder, files, stamp):
    temporary = path + ".part"
    with zipfile.ZipFile(temporary, "w") as archive:
        for name, data in files:
            archive.writestr(entry(f"{folder}/{name}", stamp), data, compresslevel=9)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--windows-bin", required=True, help="bin folder of build/windows")
    parser.add_argument("--windows32-bin", required=True, help="bin folder of build/windows32")
    parser.add_argument("--out", default=os.path.join(ROOT, "dist"))
    args = parser.parse_args()

    release = version()
    commit = git("rev-parse", "--short=12", "HEAD") or "unknown"
    if commit != "unknown" and git("status", "--porcelain", "--untracked-files=no"):
        commit += "-modified"
    seconds = int(git("log", "-1", "--format=%ct") or 315532800)  # else 1980-01-01
    stamp = time.gmtime(max(seconds, 315532800))[:6]

    os.makedirs(args.out, exist_ok=True)
    sums = []
    for suffix, option, platform_text, bits, wanted_machine in PLATFORMS:
        folder = f"quillmark-{release}-windows-{suffix}"
        files = archive_files(getattr(args, option), platform_text, bits, suffix, release, commit,
                              wanted_machine)
        path = os.path.join(args.out, folder + ".zip")
        write_archive(path, folder, files, stamp)
        sums.append(f"{hashlib.sha256(read(path)).hexdigest()}  {folder}.zip\n")
        print(f"dist: {os.path.relpath(path)} ({platform_text}, commit {commit})")
    with open(os.path.join(args.out, "SHA256SUMS"), "w", newline="\n") as f:
        f.writelines(sums)
    print(f"dist: {os.path.relpath(os.path.join(args.out, 'SHA256SUMS'))}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
