#!/usr/bin/env python3
"""Packs the two Windows builds as the archives an administrator copies to a probe.

dist/quillmark-VERSION-windows-x64.zip and -windows-x86.zip, each with one folder of the same
name: quillmark.exe, quillmark-profile.exe, README.txt, docs/ (the administrator's documents as
plain text that reads in Notepad: CR LF line ends, no line over 100 characters), examples/ (a
commented profile without password and both listings), and dist/SHA256SUMS, and
nwrfc/librfc32.dll, the bridge for a probe that has the vendor's NW RFC library instead of the
classic one. The stand-in librfc32.dll stays out: it speaks only to the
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
import textwrap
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
    # A rendered page shows a message's exact text in a grey block; the text shows it indented.
    text = text.replace("The grey block is the exact text", "The indented block is the exact text")
    return text


# Notepad shows a document as it stands: no line wider than this, so that none runs off the window.
WIDTH = 100
# The table's last column is wrapped only while it keeps this much room, else a row reads better
# as a block of "name: value" lines.
NARROWEST_WRAPPED_COLUMN = 30
LIST_ITEM = re.compile(r"( *)(?:[-*]|\d+\.) ")
FENCE = re.compile(r"( *)```")
# What an administrator types into a console, after a prompt or none: a wrapped one carries the
# console's own line continuation, so that it still runs when pasted. Only programs whose words
# a break between them leaves as they are: a break inside the text of an echo would add blanks.
COMMAND = re.compile(r'(?:\$ |[A-Z]:\\[^>]*> )?(?:quillmark(?:-profile)?(?:\.exe)?|'
                     r'"[^"]*\\quillmark(?:-profile)?\.exe"|icacls|certutil) ')


def indentation(line):
    return len(line) - len(line.lstrip(" "))


def break_points(text):
    """The blanks a line may be broken at, outside double quotes and inside them: single ones
    only, as a run of blanks is part of what is shown."""
    outside, inside, quoted = [], [], False
    for index, character in enumerate(text):
        if character == '"':
            quoted = not quoted
        elif character == " " and 0 < index < len(text) - 1 and text[index - 1] != " " and \
                text[index + 1] != " ":
            (inside if quoted else outside).append(index)
    return outside, inside


def example_line(line):
    """An example line as it fits the width: broken at blanks, each continuation indented four
    blanks deeper than the line. A command breaks only outside quotes, its pieces ending in " ^",
    the console's own continuation, so that it still runs when pasted; any other line keeps its
    quoted parts whole where it can."""
    if len(line) <= WIDTH:
        return [line]
    indent = " " * indentation(line)
    text = line.lstrip(" ")
    command = bool(COMMAND.match(text))
    mark = " ^" if command else ""
    pieces, prefix = [], indent
    while len(prefix) + len(text) > WIDTH:
        room = WIDTH - len(prefix) - len(mark)
        outside, inside = break_points(text)
        usable = outside if command else outside + inside
        fitting = [point for point in outside if point <= room] or (
            [] if command else [point for point in inside if point <= room])
        # A word wider than the page stays whole, alone on its line.
        point = max(fitting) if fitting else min(usable, default=None)
        if point is None:
            break
        pieces.append(prefix + text[:point] + mark)
        text = text[point + 1:]
        prefix = indent + "    "
    return pieces + [prefix + text]


def wrapped(text, first, rest, width=WIDTH):
    """Text wrapped at blanks; never inside a word, a link's target or an option."""
    return textwrap.wrap(text, width=width, initial_indent=first, subsequent_indent=rest,
                         break_long_words=False, break_on_hyphens=False) or [first.rstrip()]


def cells(line):
    """A table row's cells; a bar inside `code` or after a backslash is no separator (inside
    code a backslash is itself: `nwrfc\`)."""
    row, cell, code, escaped = [], "", False, False
    for character in line.strip()[1:]:
        if escaped:
            cell, escaped = cell + character, False
        elif character == "\\" and not code:
            cell, escaped = cell + character, True
        elif character == "`":
            cell, code = cell + character, not code
        elif character == "|" and not code:
            row.append(cell.strip())
            cell = ""
        else:
            cell += character
    if cell.strip():
        row.append(cell.strip())
    return row


def table_text(lines):
    """A table as aligned columns when it fits the width, its last column wrapped if need be;
    else one block per row, a "name: value" line per cell."""
    rows = [cells(line) for line in lines if not re.fullmatch(r"[\s|:-]*", line)]
    columns = max(len(row) for row in rows)
    rows = [row + [""] * (columns - len(row)) for row in rows]
    widths = [max(len(row[column]) for row in rows) for column in range(columns)]
    start = sum(widths[:-1]) + 2 * (columns - 1)
    room = WIDTH - start
    longest_word = max((len(word) for row in rows for word in row[-1].split()), default=0)
    if start + widths[-1] <= WIDTH or (room >= NARROWEST_WRAPPED_COLUMN and longest_word <= room
                                       and all(row[0] for row in rows[1:])):
        ruler = ["-" * width for width in widths[:-1]] + ["-" * min(widths[-1], room)]
        text = []
        for row in rows[:1] + [ruler] + rows[1:]:
            lead = "".join(cell.ljust(width + 2) for cell, width in zip(row, widths[:-1]))
            text += [line.rstrip() for line in wrapped(row[-1], lead, " " * start)]
        return text
    names, text = rows[0], []
    hang = max(len(name) for name in names) + 2
    hang = hang if hang <= NARROWEST_WRAPPED_COLUMN else 4
    for row in rows[1:]:
        if text:
            text.append("")
        for name, value in zip(names, row):
            if value:
                text += wrapped(value, f"{name}:".ljust(hang - 1) + " ", " " * hang)
    return text


def fenced_block(lines, index):
    """A fenced block as code, indented four blanks deeper than its fence."""
    indent = indentation(lines[index])
    out, index = [], index + 1
    while index < len(lines) and not FENCE.match(lines[index]):
        line = lines[index]
        code = line[indent:] if not line[:indent].strip() else line.lstrip()
        out += example_line(" " * (indent + 4) + code) if code.strip() else [""]
        index += 1
    return out, index + 1  # past the closing fence


def indented_block(lines, index, item):
    """Code indented four blanks deeper than the text it stands in, its blank lines included,
    up to the next line of text."""
    end = index
    while end < len(lines) and (not lines[end].strip() or indentation(lines[end]) >= item + 4):
        end += 1
    while not lines[end - 1].strip():
        end -= 1
    return [piece for line in lines[index:end] for piece in example_line(line.rstrip())], end


def table_block(lines, index):
    end = index
    while end < len(lines) and lines[end].startswith("|"):
        end += 1
    return table_text(lines[index:end]), end


def paragraph_block(lines, index):
    """A paragraph or list item as it stands, or wrapped anew where a line is wider than the page;
    a list item's lines hang below its text."""
    end = index + 1
    while end < len(lines) and lines[end].strip() and not (
            LIST_ITEM.match(lines[end]) or FENCE.match(lines[end]) or
            lines[end].startswith(("#", "|"))):
        end += 1
    paragraph = lines[index:end]
    if all(len(line) <= WIDTH for line in paragraph):
        return paragraph, end
    words = " ".join(line.strip() for line in paragraph)
    marker = LIST_ITEM.match(paragraph[0])
    if not marker:
        indent = " " * indentation(paragraph[0])
        return wrapped(words, indent, indent), end
    words = words[len(marker.group(0)) - len(marker.group(1)):]
    return wrapped(words, marker.group(0), " " * len(marker.group(0))), end


def plain_text(markdown):
    """A Markdown page as text that reads in Notepad: tables as columns or blocks, fenced code
    indented as code, paragraphs wider than the page wrapped at blanks, example lines wider than
    the page broken visibly; headings stay as they are, the anchors of the documents' links."""
    lines, out, index = markdown.split("\n"), [], 0
    item = 0  # where the text of the list item the page is in begins; code lies 4 deeper
    while index < len(lines):
        line = lines[index]
        if not line.strip() or line.startswith("#"):
            block, index = [line], index + 1
        elif FENCE.match(line):
            block, index = fenced_block(lines, index)
        elif line.startswith("|"):
            block, index = table_block(lines, index)
        elif indentation(line) >= item + 4 and (not out or not out[-1]):
            block, index = indented_block(lines, index, item)
        else:
            marker = LIST_ITEM.match(line)
            if marker or indentation(line) == 0:
                item = len(marker.group(0)) if marker else 0
            block, index = paragraph_block(lines, index)
        out += block
    return "\n".join(out)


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
        files.append((f"docs/{document}.txt",
                      windows_text(plain_text(administrator_text(text)).encode())))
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
