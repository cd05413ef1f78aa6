#!/usr/bin/env python3
"""The archives of make dist and quillmark-profile check-install on what they hold, under Wine.

Packs both Windows builds twice (the same bytes each time; the stand-in library left out) and
lays out the probe's custom sensor folder, C:\\Program Files\\PRTG Network Monitor\\Custom
Sensors\\EXEXML, in a Wine prefix of its own from each archive's files. There check-install, run
as an administrator would run it (the tool in that folder, no argument), must pass with the stand-in
library of the same build beside the programs, and name each fault: the library of the other
machine type, one that lacks an export, a file that is no library, no library at all, an invalid
profile, a listed profile that is missing, and a path file that leads elsewhere. With the bridge in
the library's place it checks the NW RFC library's files and prints the library's version. On both
builds it names the bridge left in nwrfc\\, the bridge over a classic probe (where the bridge's own
reason names sapnwrfc.dll), a library in the other machine type's system folder, NW files on the
console's PATH, a listing saved as UTF-16 and an empty profile, each repeated in the summary
before the verdict.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))
from run_cases import WINE_FIXED_LAYOUT  # noqa: E402  (Wine started as the harness starts it)

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FOLDER = ["Program Files", "PRTG Network Monitor", "Custom Sensors", "EXEXML"]
WINDOWS_FOLDER = "C:\\" + "\\".join(FOLDER)
LISTING = "# GSNG: ERPPROD     P01.P00#\n# GSNX: ERPPROD    Item=Table_Spaces,Sensor=\"SAP Quillmark\"\n"
NW_FILES = ["sapnwrfc.dll", "libsapucum.dll", "icuuc50.dll", "icuin50.dll", "icudt50.dll",
            "libicudecnumber.dll"]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def changed(files, changes):
    """The files with the changes made: a name with data replaces or adds that file, a name
    with None leaves it out."""
    files = dict(files)
    for name, data in changes.items():
        if data is None:
            files.pop(name)
        else:
            files[name] = data
    return files


def refused_logon_file(profile_bytes, path):
    """Quillmark.Ref as the sensor writes it, holding a refusal of the profile at the path:
    its digest is FNV-1a over the profile's bytes."""
    digest = 14695981039346656037
    for byte in profile_bytes:
        digest = ((digest ^ byte) * 1099511628211) % (1 << 64)
    return (f"Quillmark refused logons 1\n{digest:016x}\t2027-01-03 14:56\t"
            f"Name or password is incorrect\t{path}\n").encode("latin-1")


def make_dist(args, out):
    subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "make_dist.py"),
                    "--windows-bin", args.windows_bin, "--windows32-bin", args.windows32_bin,
                    "--out", out], check=True, stdout=subprocess.DEVNULL)
    return sorted(os.listdir(out))


def profile(native_bin, **changes):
    fields = {"extcompany": "ACME", "destination": "P01", "client": "001", "user": "monitor",
              "language": "E", "mode": "R/3", "hostname": "sap01", "sysnr": "00",
              "gwhost": "sap01", "gwservice": "sapgw00"}
    fields.update(changes)
    command = [os.path.join(native_bin, "quillmark-profile"), "new"]
    for name, value in fields.items():
        command += ["--" + name, value]
    return subprocess.run(command, input=b"secret\n", capture_output=True, check=True).stdout


class Probe:
    def __init__(self, root):
        self.prefix = os.path.join(root, "prefix")
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all")
        self.env.pop("DISPLAY", None)
        subprocess.run(WINE_FIXED_LAYOUT + ["wineboot", "-i"], env=self.env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=300)
        self.drive = os.path.join(self.prefix, "drive_c")
        self.folder = os.path.join(self.drive, *FOLDER)
        self.work = os.path.join(self.drive, "work")
        os.makedirs(self.work)

    def lay_out(self, files):
        shutil.rmtree(self.folder, ignore_errors=True)
        os.makedirs(self.folder)
        for name, data in files.items():
            os.makedirs(os.path.dirname(os.path.join(self.folder, name)), exist_ok=True)
            write(os.path.join(self.folder, name), data)

    def path_file(self, text):
        path = os.path.join(self.drive, "PRTG_Path.Txt")
        if text is None:
            if os.path.exists(path):
                os.remove(path)
        else:
            write(path, text.encode())

    def check_install(self, wine_path=None):
        return self.profile_tool(["check-install"], wine_path)

    def profile_tool(self, args, wine_path=None):
        """The tool in the folder run from the working folder; wine_path, a folder Wine puts
        on the console's PATH."""
        env = dict(self.env, WINEPATH=wine_path) if wine_path else self.env
        result = subprocess.run(WINE_FIXED_LAYOUT + ["wine", WINDOWS_FOLDER + "\\quillmark-profile.exe"] + args,
                                cwd=self.work, env=env, capture_output=True, timeout=60)
        return result.returncode, result.stdout.decode("latin-1").replace("\r\n", "\n")

    def system_file(self, folder, name, data):
        """A file in a folder of the Windows folder (system32, syswow64); None removes it."""
        path = os.path.join(self.drive, "windows", folder, name)
        if data is None:
            os.remove(path)
        else:
            write(path, data)

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


def archive_programs(path):
    with zipfile.ZipFile(path) as archive:
        names = archive.namelist()
        folder = os.path.basename(path)[:-4]
        return names, {name: archive.read(f"{folder}/{name}")
                       for name in ("quillmark.exe", "quillmark-profile.exe")}


def summary_of(output):
    """The lines after the detailed findings: from the summary's head to the verdict."""
    at = output.rfind("\nsummary: ")
    return output[at + 1:] if at >= 0 else ""


def place_cases(probe, arch, archive, libraries, bridged, good_profile):
    """Where a library lies and what the folder holds besides: the bridge left in the archive's
    nwrfc folder, the bridge over a classic probe, a library in the other machine type's system
    folder, NW files on the console's PATH, a listing saved as UTF-16 and an empty profile."""
    entries, programs = archive_programs(archive)
    folder = os.path.basename(archive)[:-4]
    with zipfile.ZipFile(archive) as packed:
        bridge = packed.read(f"{folder}/nwrfc/librfc32.dll")
    other = "x86" if arch == "x64" else "x64"
    machine = "64-bit (x64)" if arch == "x64" else "32-bit (x86)"
    other_machine = "32-bit (x86)" if arch == "x64" else "64-bit (x64)"
    bits = "64-bit" if arch == "x64" else "32-bit"
    classic = dict(programs, **{"librfc32.dll": libraries[arch], "P01.P00": good_profile,
                                "SAP Tessarin.Gbl": LISTING.encode()})
    nw_files = {name: bridged[name] for name in NW_FILES}

    # The archive's layout copied as it is: the bridge in nwrfc\, none beside the programs.
    in_subfolder = changed(classic, {"librfc32.dll": None, "nwrfc/librfc32.dll": bridge})
    nw_line = ("librfc32.dll: missing beside quillmark.exe: Windows would not start the sensor; "
               "nwrfc\\librfc32.dll is the bridge to the NW RFC library, where the archive has it, "
               "and the sensor does not load it from there: ")
    for what, files, mend in [
            ("no NW library", in_subfolder,
             "on a probe with the NW RFC library copy nwrfc\\librfc32.dll beside quillmark.exe "
             "(and the NW library's files); otherwise copy the vendor's classic RFC library for "
             f"{bits} Windows (librfc32.dll) beside quillmark.exe\n"),
            ("the NW library beside", dict(in_subfolder, **nw_files),
             f"this probe has the NW RFC library ({WINDOWS_FOLDER}\\sapnwrfc.dll), so copy "
             "nwrfc\\librfc32.dll beside quillmark.exe\n")]:
        probe.lay_out(files)
        code, output = probe.check_install()
        check(code == 1 and nw_line + mend in output and "librfc32.dll: missing: " not in output
              and summary_of(output) == "summary: 1 finding to mend, as above:\n" + nw_line + mend +
              f"1 finding to mend before the monitor runs the sensor in {WINDOWS_FOLDER}\n",
              f"{arch}: check-install names the bridge left in nwrfc\\ with {what}:\n{output}")

    # The bridge copied over the classic library, and no NW file anywhere.
    probe.lay_out(dict(classic, **{"librfc32.dll": bridge}))
    code, output = probe.check_install()
    check(code == 1 and "librfc32.dll: the bridge, but none of the NW RFC library's files is "
          "beside quillmark.exe or where Windows finds it: on a classic probe, put the vendor's "
          "librfc32.dll back (the bridge has its file name and took its place); on a probe with the "
          "NW RFC library, copy its files from the vendor's NW RFC SDK for "
          f"{bits} Windows beside quillmark.exe, or put their folder on the system PATH: "
          + ", ".join(NW_FILES) + " are missing\n" in output and
          "sapnwrfc.dll: missing" not in output and "1 finding to mend before" in output,
          f"{arch}: check-install names the bridge over a classic probe:\n{output}")
    # There the bridge's own reason names the NW library, not its first ICU file.
    code, output = probe.profile_tool(["test", "P01.P00"])
    check(code != 0 and "sapnwrfc.dll or a library it needs not found" in output and
          "icuuc50" not in output,
          f"{arch}: test on the bridge without any NW file names sapnwrfc.dll:\n{output}")

    # The other machine type's library in the system folder that only its programs search:
    # SysWOW64 for the 64-bit programs, the real System32 (Sysnative) for the 32-bit ones.
    system_folder = "syswow64" if arch == "x64" else "system32"
    probe.lay_out(changed(classic, {"librfc32.dll": None}))
    probe.system_file(system_folder, "librfc32.dll", libraries[other])
    code, output = probe.check_install()
    probe.system_file(system_folder, "librfc32.dll", None)
    line = (f"\\librfc32.dll is a {other_machine} library in the system folder of "
            f"{other_machine} programs, where Windows does not look for the {machine} "
            f"quillmark.exe: put the programs of the {other} archive ({other_machine[:6]}) here, "
            f"or copy the vendor's classic RFC library for {bits} Windows (librfc32.dll) beside "
            "quillmark.exe\n")
    check(code == 1 and "librfc32.dll: not in this folder; C:\\windows\\" in output and
          line in output and "librfc32.dll: missing" not in output,
          f"{arch}: check-install names the library in {system_folder} with its type:\n{output}")

    # NW files on the PATH of the tool's console, which need not be the probe service's.
    sdk = os.path.join(probe.drive, "nwrfcsdk")
    os.makedirs(sdk, exist_ok=True)
    for name, data in nw_files.items():
        write(os.path.join(sdk, name), data)
    probe.lay_out(dict(classic, **{"librfc32.dll": bridge}))
    code, output = probe.check_install(wine_path="C:\\nwrfcsdk")
    shutil.rmtree(sdk)
    warning = ("C:\\nwrfcsdk: warning: a folder of PATH as this console has it; the probe service "
               "starts the sensor with the system PATH, which it reads only when it starts: put the "
               "folder on the system PATH (System Properties, Environment Variables, System "
               "variables) and restart the probe service\n")
    check(code == 0 and f"C:\\nwrfcsdk\\sapnwrfc.dll: a {machine} library, where Windows finds it "
          "(a folder of PATH)\n" + warning in output and output.count(warning) == 2 and
          summary_of(output).startswith("summary: 1 warning, as above:\n" + warning) and
          output.endswith(f"ready: the sensor will work in {WINDOWS_FOLDER}\n"),
          f"{arch}: check-install says an NW file on PATH is on this console's PATH:\n{output}")

    # A listing saved as UTF-16, and the empty profile a refused "new > P02.P00" leaves.
    utf16 = ("SAP Tessarin.Gbl (sensor ERPPROD): the file is saved as UTF-16 (\"Unicode\"), which "
             "the sensor reads byte by byte: it finds none of its lines; save it as plain text "
             "(ANSI)\n")
    empty = ("P02.P00: empty file (as a refused \"quillmark-profile new > P02.P00\" leaves it): the "
             "sensor reports \"Error 1006: Username in Profile P02.P00 is missing...\"")
    for what, changes, lines in [
            ("a listing saved as UTF-16", {"SAP Tessarin.Gbl": LISTING.encode("utf-16")},
             [utf16, "SAP Tessarin.Gbl (sensor ERPPROD): the sensor reports \"Error 1030: "]),
            ("an empty profile", {"P02.P00": b""},
             [empty, "; write it again with \"quillmark-profile new ... --output P02.P00\", which "
              "writes the file only when the profile is good\n"])]:
        probe.lay_out(changed(classic, changes))
        code, output = probe.check_install()
        check(code == 1 and all(line in output for line in lines) and
              "no sensor's lines" not in output and "P02.P00: Extcompany" not in output and
              "1 finding to mend before" in output,
              f"{arch}: check-install names {what}:\n{output}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--windows-bin", required=True)
    parser.add_argument("--windows32-bin", required=True)
    parser.add_argument("--native-bin", required=True)
    args = parser.parse_args()
    root = tempfile.mkdtemp(prefix="quillmark-install-")
    probe = None
    try:
        first, second = os.path.join(root, "dist1"), os.path.join(root, "dist2")
        names = make_dist(args, first)
        make_dist(args, second)
        check(all(read(os.path.join(first, n)) == read(os.path.join(second, n)) for n in names),
              f"make dist twice gives the same bytes: {names}")
        version = read(os.path.join(ROOT, "VERSION")).decode().strip()
        archives = {arch: os.path.join(first, f"quillmark-{version}-windows-{arch}.zip")
                    for arch in ("x64", "x86")}
        libraries = {"x64": read(os.path.join(args.windows_bin, "librfc32.dll")),
                     "x86": read(os.path.join(args.windows32_bin, "librfc32.dll"))}
        sums = read(os.path.join(first, "SHA256SUMS")).decode()
        check(all(os.path.basename(path) in sums for path in archives.values()),
              "SHA256SUMS names both archives")

        probe = Probe(root)
        good_profile = profile(args.native_bin)
        for arch, other in (("x64", "x86"), ("x86", "x64")):
            entries, programs = archive_programs(archives[arch])
            libraries_packed = [name for name in entries if name.lower().endswith(".dll")]
            folder = os.path.basename(archives[arch])[:-4]
            check(libraries_packed == [f"{folder}/nwrfc/librfc32.dll"],
                  f"{arch}: the archive holds the bridge as its one library, not the stand-in")
            with zipfile.ZipFile(archives[arch]) as archive:
                bridge_bin = args.windows_bin if arch == "x64" else args.windows32_bin
                check(archive.read(f"{folder}/nwrfc/librfc32.dll") ==
                      read(os.path.join(bridge_bin, "bridge", "librfc32.dll")),
                      f"{arch}: nwrfc/librfc32.dll is the bridge of the {arch} build")
            check(any(name.endswith("/docs/install.txt") for name in entries) and
                  any(name.endswith("/examples/EXAMPLE.P00") for name in entries) and
                  any(name.endswith("/README.txt") for name in entries),
                  f"{arch}: the archive holds README.txt, the documents and the examples")
            machine = "64-bit (x64)" if arch == "x64" else "32-bit (x86)"
            other_machine = "32-bit (x86)" if arch == "x64" else "64-bit (x64)"
            base = dict(programs, **{"librfc32.dll": libraries[arch], "P01.P00": good_profile,
                                     "SAP Tessarin.Gbl": LISTING.encode()})
            # Without a path file the sensor, started in its own folder, refuses the
            # profile it finds there: the guide's path file names the folder itself.
            probe.path_file(None)
            probe.lay_out(base)
            code, output = probe.check_install()
            check(code == 1 and "C:\\PRTG_Path.Txt: none: started by the monitor in this folder, "
                  "the sensor finds the profile in its working folder and refuses it (\"Sorry, "
                  "invalid Path-Usage...\"); write this folder into it: echo "
                  f"{WINDOWS_FOLDER}> C:\\PRTG_Path.Txt" in output,
                  f"{arch}: check-install is not ready without a path file:\n{output}")
            probe.path_file(WINDOWS_FOLDER + "\r\n")
            code, output = probe.check_install()
            expected = (
                f"quillmark.exe: a {machine} program\n"
                f"librfc32.dll: a {machine} library with the twelve functions by their plain "
                "names, as quillmark.exe needs\n"
                "P01.P00: valid\n")
            check(code == 0 and output.startswith(expected) and
                  f"C:\\PRTG_Path.Txt: names {WINDOWS_FOLDER}\\, which leads the sensor to this "
                  "folder\n" in output and
                  output.endswith(f"ready: the sensor will work in {WINDOWS_FOLDER}\n"),
                  f"{arch}: check-install passes with the library of its build:\n{output}")

            probe.lay_out(dict(base, **{"librfc32.dll": libraries[other]}))
            code, output = probe.check_install()
            check(code == 1 and f"librfc32.dll: a {other_machine} library beside the {machine} "
                  "quillmark.exe: Windows cannot load it" in output and
                  "1 finding to mend" in output,
                  f"{arch}: check-install names the library of the other machine type:\n{output}")

        # The bridge in the classic library's place: the NW library's six files are
        # checked where the bridge's loader finds them, and the library asked its version.
        # The stand-in NW library needs no Unicode layer; a library of the machine type
        # stands for each of the other five files.
        nw_libraries = {"x64": read(os.path.join(args.windows_bin, "sapnwrfc.dll")),
                        "x86": read(os.path.join(args.windows32_bin, "sapnwrfc.dll"))}
        nw_others = NW_FILES[1:]
        bridged = {}
        for arch in ("x64", "x86"):
            entries, programs = archive_programs(archives[arch])
            folder = os.path.basename(archives[arch])[:-4]
            with zipfile.ZipFile(archives[arch]) as archive:
                bridge = archive.read(f"{folder}/nwrfc/librfc32.dll")
            bridged[arch] = dict(programs, **{"librfc32.dll": bridge, "P01.P00": good_profile,
                                              "sapnwrfc.dll": nw_libraries[arch]},
                                 **{name: libraries[arch] for name in nw_others})
            machine = "64-bit (x64)" if arch == "x64" else "32-bit (x86)"
            probe.lay_out(bridged[arch])
            code, output = probe.check_install()
            expected = (
                f"quillmark.exe: a {machine} program\n"
                "librfc32.dll: the bridge to the NW RFC library, not the vendor's classic library: "
                "the sensor logs on through sapnwrfc.dll\n"
                f"librfc32.dll: a {machine} library with the twelve functions by their plain "
                "names, as quillmark.exe needs\n" +
                "".join(f"{name}: a {machine} library\n" for name in NW_FILES) +
                "sapnwrfc.dll: the NW RFC library, version 750 Patch Level 0 (Quillmark stand-in, "
                "speaks to sapsim)\n"
                "P01.P00: valid\n")
            check(code == 0 and output.startswith(expected) and
                  output.endswith(f"ready: the sensor will work in {WINDOWS_FOLDER}\n"),
                  f"{arch}: check-install passes with the bridge and the NW library:\n{output}")

        for arch in ("x64", "x86"):
            place_cases(probe, arch, archives[arch], libraries, bridged[arch], good_profile)

        without_version = nw_libraries["x64"].replace(b"RfcGetVersion\0", b"RfcGetVersioX\0", 1)
        mend = "of the vendor's NW RFC SDK for 64-bit Windows"
        for what, changes, lines in [
                ("a missing NW file", {"libsapucum.dll": None},
                 ["libsapucum.dll: missing: the bridge cannot log on without it (Error 1011); copy "
                  f"libsapucum.dll {mend} beside quillmark.exe, or put its folder on the system PATH"]),
                ("an NW file of the other machine type", {"icuuc50.dll": libraries["x86"]},
                 ["icuuc50.dll: a 32-bit (x86) library beside the 64-bit (x64) quillmark.exe: the "
                  f"bridge cannot load it; copy icuuc50.dll {mend}"]),
                ("an NW library cut short", {"sapnwrfc.dll": nw_libraries["x64"][:len(nw_libraries["x64"]) // 2]},
                 ["sapnwrfc.dll: a damaged Windows", f"copy sapnwrfc.dll {mend} again"]),
                ("an NW file that is no library", {"icudt50.dll": b""},
                 ["icudt50.dll: no Windows program or library", f"copy icudt50.dll {mend} again"]),
                ("an NW library without RfcGetVersion", {"sapnwrfc.dll": without_version},
                 ["sapnwrfc.dll: exports no RfcGetVersion: it is no NW RFC library; copy "
                  f"sapnwrfc.dll {mend}"])]:
            probe.lay_out(changed(bridged["x64"], changes))
            code, output = probe.check_install()
            check(code == 1 and all(line in output for line in lines) and
                  "1 finding to mend" in output and "version 750" not in output,
                  f"check-install names {what} beside the bridge:\n{output}")

        # An NW file that Windows finds in the system folder, as it would for the bridge.
        system32 = os.path.join(probe.drive, "windows", "system32", "libicudecnumber.dll")
        probe.lay_out({n: d for n, d in bridged["x64"].items() if n != "libicudecnumber.dll"})
        write(system32, libraries["x64"])
        code, output = probe.check_install()
        os.remove(system32)
        check(code == 0 and "\\system32\\libicudecnumber.dll: a 64-bit (x64) library, where "
              "Windows finds it (the system folder)\n" in output.replace("System32", "system32")
              and "version 750 Patch Level 0" in output,
              f"check-install finds an NW file in the system folder:\n{output}")

        entries, programs = archive_programs(archives["x64"])
        base = dict(programs, **{"librfc32.dll": libraries["x64"], "P01.P00": good_profile})
        one_missing = libraries["x64"].replace(b"ItDelete\0", b"ItDeleteX", 1)
        cases = [
            ("a library that lacks an export", {"librfc32.dll": one_missing},
             "librfc32.dll: does not export ItDelete by its plain name: it is no classic RFC "
             "library the sensor can use"),
            ("a file that is no library", {"librfc32.dll": b"not a library\r\n"},
             "librfc32.dll: no Windows program or library (it does not begin with \"MZ\")"),
            ("a program in the library's place", {"librfc32.dll": programs["quillmark.exe"]},
             "librfc32.dll: a program, not a library"),
            ("no library", {"librfc32.dll": None},
             "librfc32.dll: missing: Windows would not start the sensor; copy the vendor's "
             "classic RFC library for 64-bit Windows (librfc32.dll) beside quillmark.exe"),
            ("no sensor", {"quillmark.exe": None}, "quillmark.exe: missing"),
            ("a profile without password", {"P02.P00": profile(args.native_bin, destination="P02")
                                            .replace(b"Password...:", b"Passwort...:")},
             "P02.P00: the sensor reports \"Error 1007: Password in Profile P02.P00 is missing...\""),
            ("a listed profile that is missing",
             {"SAP Tessarin.Gbl": LISTING.replace("P01.P00#", "P01.P00#DEV.P00#").encode()},
             "SAP Tessarin.Gbl (sensor ERPPROD): entry \"DEV.P00\" has no profile in this folder"),
        ]
        refused = refused_logon_file(good_profile, WINDOWS_FOLDER + "\\P01.P00")
        cases.append(("a profile the sensor rests", {"Quillmark.Ref": refused},
                      "P01.P00: the sensor does not log on with it: logon refused at 2027-01-03 "
                      "14:56 (Name or password is incorrect), kept in Quillmark.Ref in " +
                      WINDOWS_FOLDER + "\\; correct the profile, or mend the password on the "
                      "system and run \"quillmark-profile test P01.P00\""))
        for what, changes, line in cases:
            probe.lay_out(changed(base, changes))
            code, output = probe.check_install()
            check(code == 1 and line in output, f"check-install names {what}:\n{output}")
        # A refusal of an earlier version of the profile: the sensor logs on again.
        probe.lay_out(changed(base, {"Quillmark.Ref": refused_logon_file(
            good_profile + b"\n", WINDOWS_FOLDER + "\\P01.P00")}))
        code, output = probe.check_install()
        check(code == 0 and "P01.P00: a logon refused at 2027-01-03 14:56 (Name or password is "
              "incorrect), kept in Quillmark.Ref in " + WINDOWS_FOLDER + "\\, is for an earlier "
              "version of this file: the sensor logs on with it again\n" in output,
              f"check-install names a refusal of an earlier version of a profile:\n{output}")

        # A library that Windows finds in the system folder, not beside the sensor.
        system32 = os.path.join(probe.drive, "windows", "system32", "librfc32.dll")
        probe.lay_out({name: data for name, data in base.items() if name != "librfc32.dll"})
        write(system32, libraries["x64"])
        code, output = probe.check_install()
        os.remove(system32)
        check(code == 0 and "librfc32.dll: not in this folder; Windows loads "
              "C:\\windows\\system32\\librfc32.dll for the sensor" in output.replace("Windows\\system32", "windows\\system32")
              and "librfc32.dll: a 64-bit (x64) library with the twelve functions" in output,
              f"check-install names the library Windows finds in the system folder:\n{output}")

        probe.lay_out(base)
        for what, text, line in [
                ("a trailing blank", WINDOWS_FOLDER + " \r\n", "ends with a blank"),
                ("a byte-order mark", "\ufeff" + WINDOWS_FOLDER + "\r\n", "UTF-8 byte-order mark"),
                ("UTF-16", None, "saved as UTF-16")]:
            if text is None:
                path = os.path.join(probe.drive, "PRTG_Path.Txt")
                write(path, (WINDOWS_FOLDER + "\r\n").encode("utf-16"))
            else:
                probe.path_file(text)
            code, output = probe.check_install()
            check(code == 1 and line in output and
                  f"C:\\PRTG_Path.Txt: write this folder into it: echo {WINDOWS_FOLDER}> "
                  "C:\\PRTG_Path.Txt" in output,
                  f"check-install names a path file with {what}:\n{output}")
        probe.path_file("C:\\Elsewhere\r\n")
        code, output = probe.check_install()
        check(code == 1 and "C:\\PRTG_Path.Txt: names C:\\Elsewhere\\, which does not lead the "
              "sensor to this folder" in output,
              f"check-install names a path file that leads elsewhere:\n{output}")
        probe.path_file("; the monitor\r\nC:\\Program Files\r\n")
        code, output = probe.check_install()
        check(code == 0 and "C:\\PRTG_Path.Txt: names C:\\Program Files\\, which leads the sensor "
              "to this folder\n" in output,
              f"check-install follows a path file that leads to the folder:\n{output}")
    finally:
        if probe is not None:
            probe.close()
        shutil.rmtree(root, ignore_errors=True)
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
