#!/usr/bin/env python3
"""End-to-end cases: run the real binaries, compare standard output bytes and exit code.

Each file tests/e2e/cases/*.json holds {"defaults": {...}, "cases": [...]}; every case is
merged over the defaults (its "files" merged over the defaults' "files"). A file may also hold
blocks that its cases share, written once by name, and listings written by a count; the loader
writes them out in full before anything runs (--expand prints the cases so written out):

  profiles     {NAME: [[field, value], ...]}: system profiles. A file's content
               {"like": NAME, FIELD: VALUE, ...} is the profile NAME with each FIELD given
               set to its VALUE in its place (after the others when NAME has no such field),
               a FIELD set to null left out: {"profile": [...]} as below
  systems      {NAME: {...}}: sapsim systems. A system of a scenario's "systems" written
               {"like": NAME, KEY: VALUE, ...} is the system NAME with each KEY given set to
               its VALUE (a whole key such as "logon" or "tablespaces"), a KEY set to null
               left out
  count        N copies of a block that differ by a number: in a files map a path holding
               {N}, {NN} or {NNN} with the content {"count": N, "from": F, ...the content}
               stands for N files, numbered F, F+1, ... (F is 1 unless given); in a
               scenario's "systems" {"count": N, "from": F, ...the system} for N systems.
               Every {N}, {NN}, {NNN} of the path and of the content's texts becomes the
               number, written with at least that many digits: "fe/H{NN}.P00" with
               {"count": 20, "like": "P01", "Destination": "H{NN}"} is fe/H01.P00 to
               fe/H20.P00, each with its own Destination
  [parts]      a file's content written as a list is one text of its parts: a text as it is,
               or {"count": N, "from": F, "each": T} for T once per number (numbered as
               above); with "per_line": K and "line": P those K to a line, each line P, the
               K of them and a line end, as a global listing holds its server lines:
               {"count": 30, "each": "H{NN}.P00#", "per_line": 10, "line": "# GSNG: ERP     "}

A case:

  name         unique name
  program      "quillmark" (default) or "quillmark-profile"
  args         command-line arguments after the program
  cwd          working directory, relative to the case folder (default ".")
  files        {path relative to the case folder: content}; content is a text (8-bit, so
               "\\u00e4" is the byte 0xE4), null (no file: removes a default),
               {"profile": [[field, value], ...]} for a system profile in its fixed columns,
               or something that is no readable file: {"folder": true} (an empty folder),
               {"fifo": true} (a named pipe nobody writes to), {"link": TARGET} (a symbolic
               link, such as to /dev/zero), {"hardlink": TARGET} (a second name of the file
               TARGET, relative to the link's folder and written before it), {"unreadable": true} (a file that is there but that
               the program cannot open: mode 000, or for root, who reads any such file, a link
               to a kernel setting that can only be written), {"text": T, "size": N, "age": S}
               (T, with "size" zero bytes after it up to N in all, held sparse so that a file of
               a gigabyte costs nothing; with "age" last written S seconds ago, or ahead of the
               clock for a negative S, so that a slow start on a busy machine cannot age it)
  drive_files  {path below the root of drive C: content}; such a case runs under Wine only
  stdin        text on standard input (default: none)
  stdout_to    "full" (standard output is /dev/full, where every write fails) or "closed"
               (the program starts with no standard output); the "stdout" expected is then ""
  env          extra environment variables
  stdout       the expected standard output, written with "\\n" (under Wine "\\r\\n" is expected)
  exit         the expected exit code
  mask         ["time"]: every HH:MM:SS in the output is compared as "HH:MM:SS";
               {"regex": R, "as": T}: every match of R in the output is compared as T (for
               output that is drawn at random, such as a scrambled password field)
  targets      ["native", "wine"] (default both)
  xml          true / false / "auto" (default): the <Prtg> document is parsed by xmllint unless
               its texts hold markup characters. A run of the sensor in an XML form outside
               verbose mode (no "#", "@", "$", "%" in its parameter words, no Halcyone.exe or
               Brennik.exe among its files) is always parsed whole, whatever the case says:
               the monitor reads its standard output as one document
  sapsim       a scenario; sapsim serves it on loopback while the case runs
  sapsim_log   {"contains": [...], "absent": [...], "count": {text: N}}: substrings of sapsim's
               request log ("count": the log holds the text exactly N times)
  then         further runs in the same case folder against the same sapsim, one step after
               the other after the case's own run, each checked as that run is (standard
               output, exit code, XML). A step is an object of: "args", "program", "stdout",
               "exit", "mask" (each the case's unless given); "env" (variables over the
               case's, for this step only); "files" (written before the step's first run as
               the case's files are, over what the folder holds by then: a text or profile
               into the file that is there, anything else in place of it, null removes the
               file); "repeat" (the step's runs, 1 by default, each checked). Everything else
               of a run (cwd, stdin, max_seconds, ...) is the case's. "after" and
               "sapsim_log" are checked once, after the last step. A failure names its step,
               counted from 0, and when repeated its run, counted from 1: "then[2] run 5: ..."
  after        {"exists": [...], "absent": [...], "equals": {path: content},
               "contains": {path: [text, ...]}, "lacks": {path: [text, ...]}} in the case
               folder ("lacks": the file exists and holds none of the texts)
  max_seconds  the run must end within this many seconds (under Wine timed once the prefix's
               Wine session is up: see wake_wine)
  bridge       what differs when the sensor runs on the bridge (--way bridge): "stdout",
               "exit", "after", "sapsim_log", "then" in its place, "why" a note for the reader
               of why that way differs; {"sysnr": N} the system number a command line sets
               for the logons; or {"skip": REASON} for a case that way cannot run
  nw_library   (bridge way only; such a case runs on no other) the NW library the bridge finds
               beside it: "missing", "incomplete" (a library of the right machine type that
               lacks the functions: the classic stand-in under the NW library's name),
               "other-machine" (the NW library of the other Windows build, --other-nw-library),
               "no-icu" (the NW library without its ICU files), "icu-folder" (a folder in
               the place of the first ICU file), "present" (as laid out for the bridge way),
               "faulty" (the faulty NW library of nwfault/ in its place, the stand-in beside
               it: the case's env sets QUILLMARK_NW_FAULTS), or the NW library's file
               damaged: "empty", "truncated" (its first half), "text", "folder", "fifo";
               the programs then run from a folder of the case's own

With --way bridge the sensor runs with the bridge librfc32 (bin/bridge/) and the stand-in NW
RFC library beside it instead of the stand-in classic library. The NW library reaches a
system at its host and gateway port 33NN of the system number, never by the gateway service
that the classic library follows; QUILLMARK_NWRFC_PORT_BASE puts sapsim's port (or the free
port) there. The logons are those of the case's description-file entries when it has one,
else of its profiles (of its own files and its steps' together); a logon's target is what its
Gwservice (GWSERV) names: ${PORT:NAME}, ${FREEPORT} or a number. When all logons go to one
target by one system number, the setting is that one base and nothing else changes. When they
go to several, each target gets a loopback address of its own, the first in file order
127.0.0.1, the next 127.0.0.2 and so on: sapsim serves each system there ("address"), the
Hostname of each such profile (the ASHOST of each such entry) is set to its target's address
whatever it named, and the setting lists HOST=BASE per address. A profile without a Hostname
line keeps the host the sensor carries over from the profile before it. The free port is held
bound on every address, so nobody answers at it on 127.0.0.K either. A case whose logons
reach one target by two system numbers is not run on the bridge way.

Texts may use ${PORT:NAME} (the port sapsim serves system NAME on), ${FREEPORT} (a loopback
port nobody listens on) and ${SCRAMBLE:password} (the stored field that quillmark-profile
scramble writes for the password).
"""

import argparse
import concurrent.futures
import json
import os
import re
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TIME_PATTERN = re.compile(rb"\b\d\d:\d\d:\d\d\b")
MONITOR_FOLDER = ["Program Files", "PRTG Network Monitor", "Custom Sensors", "EXEXML"]
VARIABLE = re.compile(r"\$\{(PORT|FREEPORT|SCRAMBLE)(?::([^}]*))?\}")


# Debian's Wine runs without its preloader, so nothing holds the addresses Wine needs before
# the kernel lays out the loader: the loader's heap lands at random within 1 GiB above it, and
# about one start in two thousand it covers the page of the shared user data (0x7ffe0000). That
# start ends at once with exit code 1 ("failed to map the shared user data", an error that
# WINEDEBUG=-all hides), a case failing by chance. With the layout fixed the heap always lies
# right after the loader.
WINE_FIXED_LAYOUT = ["setarch", "x86_64", "--addr-no-randomize"]


class CaseFailure(Exception):
    pass


def run_together(env, folder, run_env, argument_lists, timeout):
    """Starts the sensor once per argument list, all at once in `folder`, then waits for each:
    their outputs (line ends as "\\n"), exit codes and standard errors, in the lists' order."""
    processes = [subprocess.Popen(env.command("quillmark") + arguments, cwd=folder, env=run_env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
                 for arguments in argument_lists]
    results = []
    for process in processes:
        try:
            output, errors = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            output, errors = process.communicate()
        results.append((output.decode("latin-1").replace("\r\n", "\n"), process.returncode,
                        errors.decode("latin-1")))
    return results


def profile_text(fields):
    return "".join(f"{name.ljust(11, '.')}: {value}\n" for name, value in fields)


def write_global_listing(env, folder, sapsim, sensors):
    """In the frontend folder fe/ of `folder`: a profile for every entry named in `sensors`
    ({sensor: ([(entry, sapsim system)], parameters)}), logging on to its system, and the global
    listing with the server lines and the sensor line of each sensor."""
    profiles = os.path.join(folder, "fe")
    os.makedirs(profiles, exist_ok=True)
    open(os.path.join(profiles, "Vindrel.exe"), "wb").close()
    lines = ""
    for sensor, (entries, parameters) in sensors.items():
        for entry, system in entries:
            text = profile_text([
                ("Extcompany", "ACME"), ("Destination", system), ("Client", "001"),
                ("User", "monitor"), ("Password", env.scramble("secret")), ("Language", "E"),
                ("Mode", "R/3"), ("Hostname", "127.0.0.1"), ("Sysnr", "00"),
                ("Gwhost", "127.0.0.1"), ("Gwservice", sapsim.ports[system])])
            with open(os.path.join(profiles, entry), "wb") as f:
                f.write(text.encode("latin-1"))
        names = [entry for entry, _ in entries]
        for i in range(0, len(names), 10):
            lines += f"# GSNG: {sensor:<12}" + "#".join(names[i:i + 10]) + "#\n"
        lines += f'# GSNX: {sensor:<11}{parameters},Sensor="SAP Quillmark"\n'
    with open(os.path.join(profiles, "SAP Tessarin.Gbl"), "wb") as f:
        f.write(lines.encode("latin-1"))


def free_port():
    """A port nobody listens on, and the socket that holds it: bound, never listening, until
    the case ends. A connection to it is refused, and no program started meanwhile (the
    sapsim of a case running beside it, which asks for any free port) is given it. It is
    bound on every address, so this holds on each loopback address (127.0.0.K) too."""
    held = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    held.bind(("0.0.0.0", 0))
    return held.getsockname()[1], held


class Environment:
    def __init__(self, args):
        self.target = args.target
        self.wine_arch = args.wine_arch
        self.bin = os.path.abspath(args.bin)
        self.native_bin = os.path.abspath(args.native_bin or args.bin)
        self.root = tempfile.mkdtemp(prefix="quillmark-e2e-")
        self.prefix = None
        self.scramble_lock = threading.Lock()
        self.scrambled = {}
        self.installed = None
        self.way = getattr(args, "way", "classic")
        self.other_nw_library = getattr(args, "other_nw_library", None)
        if self.way == "bridge":
            self.bin = self.lay_out_bridge(args.bin)
        if self.target == "wine":
            self.prefix = os.path.join(self.root, "prefix")
            subprocess.run(WINE_FIXED_LAYOUT + ["wineboot", "-i"], env=self.wine_env(), check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            self.keep_wine_up()
            if args.install:
                self.install()

    ICU_FILES = ["icuuc50.dll", "icuin50.dll", "icudt50.dll"]

    def library_files(self):
        if self.target == "wine":
            return ["librfc32.dll"] + (["sapnwrfc.dll"] + self.ICU_FILES
                                       if self.way == "bridge" else [])
        return ["librfc32.so"] + (["libsapnwrfc.so"] if self.way == "bridge" else [])

    def lay_out_bridge(self, bin_folder):
        """The programs with the bridge and the NW library beside them, as on a probe that
        has only the NW library."""
        folder = os.path.join(self.root, "bridge-bin")
        os.makedirs(folder)
        suffix = ".exe" if self.target == "wine" else ""
        for name in ("quillmark" + suffix, "quillmark-profile" + suffix):
            shutil.copy(os.path.join(bin_folder, name), folder)
        bridge, nw = self.library_files()[:2]
        shutil.copy(os.path.join(bin_folder, "bridge", bridge), folder)
        shutil.copy(os.path.join(bin_folder, nw), folder)
        # The NW library's Unicode layer needs ICU; the stand-in does not, and the bridge
        # only looks for the files, so empty ones stand for them.
        if self.target == "wine":
            for name in self.ICU_FILES:
                open(os.path.join(folder, name), "wb").close()
        self.classic_library = os.path.join(bin_folder, bridge)
        self.faulty_nw_library = os.path.join(bin_folder, "nwfault", nw)
        return folder

    def lay_out_nw_library(self, kind, root):
        """A folder of the case's own with the programs, the bridge and the NW library as
        kind says; the command that starts a program from it."""
        folder = os.path.join(root, "probe")
        shutil.copytree(self.bin, folder)
        nw = self.library_files()[1]
        if kind == "present":
            pass
        elif kind == "missing":
            os.remove(os.path.join(folder, nw))
        elif kind == "incomplete":
            shutil.copy(self.classic_library, os.path.join(folder, nw))
        elif kind == "other-machine":
            if not self.other_nw_library:
                raise CaseFailure("no --other-nw-library for a library of the other machine type")
            shutil.copy(self.other_nw_library, os.path.join(folder, nw))
        elif kind == "no-icu":
            for name in self.ICU_FILES:
                os.remove(os.path.join(folder, name))
        elif kind == "icu-folder":
            os.remove(os.path.join(folder, self.ICU_FILES[0]))
            os.mkdir(os.path.join(folder, self.ICU_FILES[0]))
        elif kind == "faulty":
            # The stand-in under its other name, the faulty library in its place.
            standin = "sapnwrfc_standin.dll" if self.target == "wine" else "libsapnwrfc_standin.so"
            os.rename(os.path.join(folder, nw), os.path.join(folder, standin))
            shutil.copy(self.faulty_nw_library, os.path.join(folder, nw))
        elif kind in ("empty", "truncated", "text", "folder", "fifo"):
            self.damage_nw_library(kind, os.path.join(folder, nw))
        else:
            raise CaseFailure(f"unknown nw_library {kind!r}")
        return folder

    @staticmethod
    def damage_nw_library(kind, path):
        """The NW library's file as a damaged copy leaves it: empty, cut to half its bytes, a
        text, a folder or a named pipe by its name."""
        with open(path, "rb") as f:
            whole = f.read()
        os.remove(path)
        if kind == "folder":
            os.mkdir(path)
        elif kind == "fifo":
            os.mkfifo(path)
        else:
            content = {"empty": b"", "truncated": whole[:len(whole) // 2],
                       "text": b"Copied from the SDK's download page.\n"}[kind]
            with open(path, "wb") as f:
                f.write(content)

    def install(self):
        """The programs and the library in the monitor's custom sensor folder, started from
        there by their full path, as the monitor starts the sensor."""
        folder = os.path.join(self.prefix, "drive_c", *MONITOR_FOLDER)
        os.makedirs(folder)
        for name in ["quillmark.exe", "quillmark-profile.exe"] + self.library_files():
            shutil.copy(os.path.join(self.bin, name), folder)
        self.installed = "C:\\" + "\\".join(MONITOR_FOLDER)

    def wine_env(self):
        # Wine's own errors stay on standard error, which a failing case shows.
        env = dict(os.environ, WINEPREFIX=self.prefix, WINEDEBUG="-all,err+all")
        if self.wine_arch:
            env["WINEARCH"] = self.wine_arch
        env.pop("DISPLAY", None)
        return env

    def keep_wine_up(self):
        """Keeps the prefix's Wine server and session up while the cases run, and for a minute
        after its last program at most (so a runner that dies leaves none behind for long).
        Wine's server ends 3 s after its last program by default, and a program that connects
        as it ends fails before it runs ("wine client error:0: recvmsg: Connection reset by
        peer", exit 1, no output): the cases that run one at a time start their programs at
        about that gap. The session's system processes are started here, on /dev/null, so no
        case's program starts them and leaves them holding its output pipes."""
        quiet = dict(env=self.wine_env(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL, timeout=60)
        subprocess.run(["wineserver", "-w"], **quiet)
        subprocess.run(["wineserver", "-p60"], **quiet)
        self.wake_wine()

    def wake_wine(self):
        """Starts the prefix's Wine session if none is up. Its first program waits for the
        Wine server, its system processes and a desktop that cannot start here (1 to 3.5 s,
        with "The explorer process failed to start" on its standard error, measured before
        the program itself exists); a probe's Windows has no such start. A case timing the
        sensor runs right after this, while the session stays up (see keep_wine_up)."""
        if self.target == "wine":
            subprocess.run(WINE_FIXED_LAYOUT + ["wine", "cmd.exe", "/c", "exit"],
                           env=self.wine_env(), stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)

    def case_root(self, name):
        safe = re.sub(r"[^A-Za-z0-9_.-]", "_", name)
        if self.target == "wine":
            return os.path.join(self.prefix, "drive_c", "e2e", safe)
        return os.path.join(self.root, safe)

    def drive_root(self):
        return os.path.join(self.prefix, "drive_c")

    def command(self, program, folder=None):
        if folder:
            if self.target == "wine":
                return WINE_FIXED_LAYOUT + ["wine", os.path.join(folder, program + ".exe")]
            return [os.path.join(folder, program)]
        if self.installed:
            return WINE_FIXED_LAYOUT + ["wine", self.installed + "\\" + program + ".exe"]
        if self.target == "wine":
            return WINE_FIXED_LAYOUT + ["wine", os.path.join(self.bin, program + ".exe")]
        return [os.path.join(self.bin, program)]

    def scramble(self, password):
        with self.scramble_lock:
            if password not in self.scrambled:
                # The case's password exactly, a trailing blank too.
                result = subprocess.run(
                    [os.path.join(self.native_bin, "quillmark-profile"), "scramble",
                     "--trailing-blank"],
                    input=(password + "\n").encode("latin-1"), capture_output=True, timeout=30)
                if result.returncode != 0:
                    raise CaseFailure(f"scramble {password!r} failed: {result.stderr!r}")
                self.scrambled[password] = result.stdout.decode("latin-1").rstrip("\r\n")
            return self.scrambled[password]

    def close(self):
        if self.prefix:
            subprocess.run(["wineserver", "-k"], env=self.wine_env(),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(self.root, ignore_errors=True)


class Sapsim:
    def __init__(self, env, scenario, folder):
        self.ports = {}
        self.log_path = os.path.join(folder, "sapsim.log")
        scenario_path = os.path.join(folder, "scenario.json")
        with open(scenario_path, "w") as f:
            json.dump(scenario, f)
        self.process = subprocess.Popen(
            [os.path.join(env.native_bin, "sapsim"), "--scenario", scenario_path,
             "--log", self.log_path],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        wanted = len(scenario.get("systems", []))
        # Read without blocking past the deadline: a sapsim that neither prints
        # nor ends must fail the case, not hang the suite.
        deadline = time.time() + 10
        stream = self.process.stdout.fileno()
        pending = b""
        while len(self.ports) < wanted:
            remaining = deadline - time.time()
            ready = remaining > 0 and select.select([stream], [], [], remaining)[0]
            chunk = os.read(stream, 4096) if ready else b""
            if not chunk:
                self.stop()
                errors = self.process.stderr.fileno()
                told = os.read(errors, 65536) if select.select([errors], [], [], 1)[0] else b""
                raise CaseFailure("sapsim did not start in time: " + told.decode(errors="replace"))
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                match = re.match(r"listening (\S+) (127\.\d+\.\d+\.\d+):(\d+)", line.decode())
                if match:
                    self.ports[match.group(1)] = match.group(3)

    def log(self):
        try:
            with open(self.log_path, encoding="latin-1") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def expand(text, env, sapsim, free):
    def replace(match):
        kind, argument = match.group(1), match.group(2)
        if kind == "PORT":
            if sapsim is None or argument not in sapsim.ports:
                raise CaseFailure(f"no sapsim system {argument}")
            return sapsim.ports[argument]
        if kind == "FREEPORT":
            return str(free)
        return env.scramble(argument)
    return VARIABLE.sub(replace, text)


# Kernel settings that can only be written: even root cannot open them for reading, and
# writing to them by mistake would do no harm beyond clearing counters.
WRITE_ONLY_SETTINGS = ["/sys/fs/xfs/stats/stats_clear", "/sys/fs/cgroup/blkio/blkio.reset_stats"]


def make_unreadable(path):
    if os.geteuid() != 0:
        with open(path, "wb"):
            pass
        os.chmod(path, 0)
        return
    for target in WRITE_ONLY_SETTINGS:
        try:
            with open(target, "rb"):
                pass
        except PermissionError:
            os.symlink(target, path)
            return
        except OSError:
            continue
    raise CaseFailure("no way to make a file that root cannot read on this machine")


def write_special(path, content):
    if content.get("folder"):
        os.mkdir(path)
    elif content.get("fifo"):
        os.mkfifo(path)
    elif "link" in content:
        os.symlink(content["link"], path)
    elif "hardlink" in content:
        os.link(os.path.join(os.path.dirname(path), content["hardlink"]), path)
    elif content.get("unreadable"):
        make_unreadable(path)
    else:
        return False
    return True


def write_files(base, files, env, sapsim, free, created):
    for relative, content in files.items():
        if content is None:
            continue
        path = os.path.join(base, *relative.split("/"))
        parent = os.path.dirname(path)
        missing = []
        probe = parent
        while not os.path.isdir(probe):
            missing.append(probe)
            probe = os.path.dirname(probe)
        os.makedirs(parent, exist_ok=True)
        created.extend(reversed(missing))
        if isinstance(content, dict) and "text" in content:
            with open(path, "wb") as f:
                f.write(expand(content["text"], env, sapsim, free).encode("latin-1"))
                if "size" in content:
                    f.truncate(content["size"])
            if "age" in content:
                then = time.time() - content["age"]
                os.utime(path, (then, then))
            created.append(path)
            continue
        if isinstance(content, dict) and write_special(path, content):
            created.append(path)
            continue
        if isinstance(content, dict):
            content = profile_text(content["profile"])
        with open(path, "wb") as f:
            f.write(expand(content, env, sapsim, free).encode("latin-1"))
        created.append(path)


def remove_created(created):
    for path in reversed(created):
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path, ignore_errors=True)
        elif os.path.lexists(path):
            os.remove(path)


LINE_FORM_MARKERS = ("halcyone.exe", "brennik.exe")


def read_as_one_document(case):
    """Whether the monitor reads the run's whole standard output as one XML document."""
    if case.get("program", "quillmark") != "quillmark" or case.get("stdout_to"):
        return False
    if re.search(r"[#@$%]", " ".join(case.get("args", [])[1:3])):
        return False
    files = dict(case.get("files", {}), **case.get("drive_files", {}))
    return not any(content is not None and os.path.basename(path).lower() in LINE_FORM_MARKERS
                   for path, content in files.items())


def xmllint(document):
    result = subprocess.run(["xmllint", "--noout", "-"], input=document, capture_output=True)
    if result.returncode != 0:
        raise CaseFailure("xmllint: " + result.stderr.decode(errors="replace"))


def check_xml(case, output):
    if read_as_one_document(case):
        xmllint(output)
        return
    setting = case.get("xml", "auto")
    if setting is False:
        return
    start, end = output.find(b"<Prtg>"), output.rfind(b"</Prtg>")
    if start < 0 or end < 0:
        if setting is True:
            raise CaseFailure("no <Prtg> document to parse")
        return
    document = output[start:end + len(b"</Prtg>")]
    if setting == "auto":
        for element in (b"Text", b"Channel"):
            for text in re.findall(b"<" + element + b">(.*?)</" + element + b">", document, re.S):
                if b"&" in text or b"<" in text:
                    return
    xmllint(document)


def show(data):
    return data.decode("latin-1").encode("unicode_escape").decode()


def leading_number(text):
    """The number a text starts with, as the sensor reads a system number; 0 without digits."""
    match = re.match(r"\s*(\d+)", text)
    return int(match.group(1)) if match else 0


# A gateway service that names a target: a sapsim system's port, the free port, a number.
LOGON_TARGET = re.compile(r"\s*(\$\{PORT:[^}]*\}|\$\{FREEPORT\}|\d+)\s*$")
LOOPBACK = "127.0.0.1"


def logon_target(service):
    """The target a gateway service names, as written ("${PORT:P01}"), or None."""
    match = LOGON_TARGET.match(service or "")
    return match.group(1) if match else None


def profile_text_fields(text):
    return dict(re.findall(r"(?m)^(Hostname|Sysnr|Gwservice)\.*:[ ]?([^\r\n]*)", text))


def description_entries(text):
    """The entries of a description file: its lines split where a line starts with DEST=."""
    entries = [[]]
    for line in text.split("\n"):
        if line.startswith("DEST=") and entries[-1]:
            entries.append([])
        entries[-1].append(line)
    return entries


def description_fields(lines):
    return dict(line.rstrip("\r").split("=", 1) for line in lines if "=" in line)


def logon_entries(case):
    """(kind, target, system number) of each logon the case's files describe: the entries of
    its description files when it has one (the sensor logs on through them), else its
    profiles; "bridge": {"sysnr": N} names the system number a command line sets."""
    described, profiled = [], []
    sysnr_override = case.get("bridge", {}).get("sysnr")

    def sysnr_of(fields):
        return sysnr_override if sysnr_override is not None else \
            leading_number(fields.get("Sysnr", fields.get("SYSNR", "")))

    contents = list(case.get("files", {}).values()) + list(case.get("drive_files", {}).values())
    for content in contents:
        if isinstance(content, dict) and "profile" in content:
            fields = dict(content["profile"])
            profiled.append(("profile", logon_target(fields.get("Gwservice")), sysnr_of(fields)))
        elif isinstance(content, (str, dict)) and "Gwservice" in str(content):
            fields = profile_text_fields(content["text"] if isinstance(content, dict) else content)
            profiled.append(("profile", logon_target(fields.get("Gwservice")), sysnr_of(fields)))
        elif isinstance(content, str) and "DEST=" in content:
            for lines in description_entries(content):
                fields = description_fields(lines)
                if "DEST" in fields:
                    described.append(("described", logon_target(fields.get("GWSERV")),
                                      leading_number(fields.get("SYSNR", ""))))
    return [entry for entry in described or profiled if entry[1] is not None]


def bridge_hosts(case):
    """The loopback address of each logon target when the case's logons need several port
    bases (several targets, or one by two system numbers); {} when one base takes them all.
    The first target keeps 127.0.0.1."""
    entries = logon_entries(case)
    if len({(target, sysnr) for _, target, sysnr in entries}) <= 1:
        return {}
    hosts, sysnrs = {}, {}
    for _, target, sysnr in entries:
        if sysnrs.setdefault(target, sysnr) != sysnr:
            raise SeveralBases(f"{target} by the system numbers {sysnrs[target]} and {sysnr}")
        hosts.setdefault(target, f"127.0.0.{len(hosts) + 1}")
    return hosts


def port_base_setting(case, hosts, env, sapsim, free):
    """QUILLMARK_NWRFC_PORT_BASE for the case's logons: the one base that takes them to their
    gateway ports, or with hosts one HOST=BASE per target; None when nothing names a port."""
    bases = {}
    for _, target, sysnr in logon_entries(case):
        bases[hosts.get(target, LOOPBACK)] = int(expand(target, env, sapsim, free)) - sysnr
    if not hosts:
        return str(bases.popitem()[1]) if bases else None
    return ",".join(f"{host}={base}" for host, base in bases.items())


def scenario_on_hosts(scenario, hosts):
    """The scenario with each system that a logon target names on its address."""
    systems = []
    for system in scenario.get("systems", []):
        address = hosts.get("${PORT:" + str(system.get("name")) + "}", LOOPBACK)
        systems.append(dict(system, address=address) if address != LOOPBACK else system)
    return dict(scenario, systems=systems)


def files_on_hosts(files, hosts, kind):
    """The files with the host of each logon entry of this kind set to its target's address."""
    if not hosts:
        return files
    rewritten = {}
    for path, content in files.items():
        if kind == "profile" and isinstance(content, dict) and "profile" in content:
            target = logon_target(dict(content["profile"]).get("Gwservice"))
            if target in hosts:
                content = dict(content, profile=[
                    [name, hosts[target] if name == "Hostname" else value]
                    for name, value in content["profile"]])
        elif kind == "profile" and isinstance(content, (str, dict)) and "Gwservice" in str(content):
            text = content["text"] if isinstance(content, dict) else content
            target = logon_target(profile_text_fields(text).get("Gwservice"))
            if target in hosts:
                text = re.sub(r"(?m)^(Hostname\.*:[ ]?)[^\r\n]*", lambda m: m.group(1) + hosts[target],
                              text)
                content = dict(content, text=text) if isinstance(content, dict) else text
        elif kind == "described" and isinstance(content, str) and "DEST=" in content:
            entries = []
            for lines in description_entries(content):
                target = logon_target(description_fields(lines).get("GWSERV"))
                if target in hosts:
                    lines = [re.sub(r"^ASHOST=[^\r]*", "ASHOST=" + hosts[target], line)
                             for line in lines]
                entries.append("\n".join(lines))
            content = "\n".join(entries)
        rewritten[path] = content
    return rewritten


class SeveralBases(Exception):
    """The NW library reaches a system at its host and the port of its system number: a
    case whose logons reach one target by two system numbers cannot run on the bridge way."""


def runs_without_library(case):
    """A run of the profile tool, which never loads the RFC library; only its check-install
    reads the library's file, and so runs on the bridge way too."""
    return case.get("program") == "quillmark-profile" and case.get("args", [""])[:1] != ["check-install"]


def on_the_way(case, way):
    """The case as it runs on this way: the bridge's own expectations in place."""
    if way != "bridge" or "bridge" not in case:
        return case
    merged = dict(case)
    merged.update({k: v for k, v in case["bridge"].items() if k != "skip"})
    return merged


# What a step of "then" may set; the rest of its run is the case's.
STEP_KEYS = {"args", "files", "env", "stdout", "exit", "mask", "repeat", "program"}


def steps_of(case):
    """The case's "then" steps, checked: a typing error in a key must not pass unnoticed."""
    steps = case.get("then", [])
    if not isinstance(steps, list):
        raise CaseFailure('"then" must be a list of steps')
    for index, step in enumerate(steps):
        if not isinstance(step, dict):
            raise CaseFailure(f"then[{index}]: must be an object")
        unknown = sorted(set(step) - STEP_KEYS)
        if unknown:
            raise CaseFailure(f"then[{index}]: unknown keys {unknown}")
        repeat = step.get("repeat", 1)
        if not isinstance(repeat, int) or isinstance(repeat, bool) or repeat < 1:
            raise CaseFailure(f"then[{index}].repeat: must be a whole number of at least 1")
    return steps


def with_step_files(case, steps):
    """The case with the files of its steps beside its own, for the logons they describe: the
    bridge way's port bases and hosts must reach every system that any run logs on to."""
    files = dict(case.get("files", {}))
    for index, step in enumerate(steps):
        for path, content in step.get("files", {}).items():
            files[f"then[{index}]/{path}"] = content
    return dict(case, files=files)


def step_run(case, step, files):
    """The run of a step: the case's, with what the step sets in its place; its environment
    the case's with the step's variables over it, its files those in the folder by then."""
    run = dict(case)
    run.update({k: v for k, v in step.items() if k not in ("files", "env", "repeat")})
    run["env"] = dict(case.get("env", {}), **step.get("env", {}))
    run["files"] = files
    return run


def remove_path(path):
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.remove(path)


def change_files(root, files, env, sapsim, free):
    """Writes a step's files over those in the case folder: a text or profile into the file
    that is there (so a changed profile keeps its name and place), anything else in place of
    what was there; null removes the file."""
    for relative, content in files.items():
        path = os.path.join(root, *relative.split("/"))
        plain = isinstance(content, str) or (isinstance(content, dict) and (
            "profile" in content or "text" in content))
        if content is None or not plain or not os.path.isfile(path) or os.path.islink(path):
            remove_path(path)
        if content is not None:
            write_files(root, {relative: content}, env, sapsim, free, [])


class Runner:
    """Runs the programs of one case in its folder, against its sapsim, and compares each
    run's output and exit code with what the run expects."""

    def __init__(self, env, root, run_env, sapsim, free, own, hosts, entry_kind):
        self.env, self.root, self.run_env = env, root, run_env
        self.sapsim, self.free, self.own = sapsim, free, own
        # The bridge way's loopback address of each logon target, for the steps' files.
        self.hosts, self.entry_kind = hosts, entry_kind

    def expand(self, text):
        return expand(text, self.env, self.sapsim, self.free)

    def run_and_compare(self, run):
        """Runs the program as `run` (the case or a step of it) says and checks its output,
        exit code and XML; CaseFailure with every difference found."""
        env = self.env
        run_env = dict(self.run_env)
        for key, value in run.get("env", {}).items():
            run_env[key] = self.expand(value)
        args = [self.expand(a) for a in run.get("args", [])]
        stdin = run.get("stdin")
        stdout_to = run.get("stdout_to")
        cwd = os.path.join(self.root, *run.get("cwd", ".").split("/"))
        os.makedirs(cwd, exist_ok=True)
        if "max_seconds" in run:
            env.wake_wine()
        started = time.time()
        try:
            command = env.command(run.get("program", "quillmark"), self.own) + args
            if stdout_to == "closed":
                command = ["sh", "-c", 'exec "$@" >&-', "sh"] + command
            with open("/dev/full", "wb") if stdout_to == "full" else open(os.devnull) as full:
                result = subprocess.run(
                    command, cwd=cwd, env=run_env,
                    input=None if stdin is None else self.expand(stdin).encode("latin-1"),
                    stdin=subprocess.DEVNULL if stdin is None else None,
                    stdout=full if stdout_to == "full" else subprocess.PIPE,
                    stderr=subprocess.PIPE, timeout=run.get("timeout", 60))
        except subprocess.TimeoutExpired:
            raise CaseFailure("the program did not end in time")
        elapsed = time.time() - started
        output = result.stdout or b""
        for mask in run.get("mask", []):
            if mask == "time":
                output = TIME_PATTERN.sub(b"HH:MM:SS", output)
            elif isinstance(mask, dict):
                output = re.sub(mask["regex"].encode("latin-1"), mask["as"].encode("latin-1"),
                                output)
        expected = self.expand(run["stdout"]).encode("latin-1")
        if env.target == "wine":
            expected = expected.replace(b"\n", b"\r\n")
        problems = []
        if output != expected:
            problems.append(f"stdout\n    expected: {show(expected)}\n    actual:   {show(output)}")
        if result.returncode != run["exit"]:
            problems.append(f"exit code {result.returncode}, expected {run['exit']}")
        if "max_seconds" in run and elapsed > run["max_seconds"]:
            problems.append(f"took {elapsed:.1f} s, more than {run['max_seconds']} s")
        if problems and result.stderr:
            problems.append("stderr: " + show(result.stderr[-2000:]))
        if problems:
            raise CaseFailure("\n  ".join(problems))
        check_xml(run, output)

    def run_steps(self, case, steps):
        """The case's "then": each step's files changed, then its runs, each one compared."""
        files = dict(case.get("files", {}))
        for index, step in enumerate(steps):
            changes = step.get("files", {})
            change_files(self.root, files_on_hosts(changes, self.hosts, self.entry_kind),
                         self.env, self.sapsim, self.free)
            files.update(changes)
            run = step_run(case, step, files)
            repeat = step.get("repeat", 1)
            for number in range(1, repeat + 1):
                try:
                    self.run_and_compare(run)
                except CaseFailure as failure:
                    name = f"then[{index}]" + (f" run {number}" if repeat > 1 else "")
                    raise CaseFailure(f"{name}: {failure}")


def run_case(env, case):
    root = env.case_root(case["name"])
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    sapsim = None
    created = []
    steps = steps_of(case)
    logons = with_step_files(case, steps)
    hosts = bridge_hosts(logons) if env.way == "bridge" else {}
    entry_kind = logon_entries(logons)[0][0] if hosts else None
    free, held_port = free_port()
    try:
        if "sapsim" in case:
            sapsim = Sapsim(env, scenario_on_hosts(case["sapsim"], hosts), root)
        write_files(root, files_on_hosts(case.get("files", {}), hosts, entry_kind), env, sapsim,
                    free, [])
        if case.get("drive_files"):
            write_files(env.drive_root(), files_on_hosts(case["drive_files"], hosts, entry_kind),
                        env, sapsim, free, created)
        run_env = env.wine_env() if env.target == "wine" else dict(os.environ)
        if env.way == "bridge":
            setting = port_base_setting(logons, hosts, env, sapsim, free)
            if setting is not None:
                run_env["QUILLMARK_NWRFC_PORT_BASE"] = setting
        own = env.lay_out_nw_library(case["nw_library"], root) if "nw_library" in case else None
        runner = Runner(env, root, run_env, sapsim, free, own, hosts, entry_kind)
        runner.run_and_compare(case)
        runner.run_steps(case, steps)
        check_after(case, root, env, sapsim, free)
        if sapsim is not None:
            check_log(case, sapsim, env, free)
    finally:
        if sapsim is not None:
            sapsim.stop()
        held_port.close()
        remove_created(created)


def read_case_file(root, relative):
    path = os.path.join(root, *relative.split("/"))
    if not os.path.exists(path):
        raise CaseFailure(f"{relative} should exist")
    with open(path, "rb") as f:
        return f.read()


def check_after(case, root, env, sapsim, free):
    after = case.get("after", {})
    for relative in after.get("exists", []):
        if not os.path.exists(os.path.join(root, *relative.split("/"))):
            raise CaseFailure(f"{relative} should exist")
    for relative in after.get("absent", []):
        if os.path.exists(os.path.join(root, *relative.split("/"))):
            raise CaseFailure(f"{relative} should not exist")
    for relative, content in after.get("equals", {}).items():
        actual = read_case_file(root, relative)
        wanted = expand(content, env, sapsim, free).encode("latin-1")
        if actual != wanted:
            raise CaseFailure(f"{relative}\n    expected: {show(wanted)}\n    actual:   {show(actual)}")
    for relative, texts in after.get("contains", {}).items():
        actual = read_case_file(root, relative)
        for text in texts:
            wanted = expand(text, env, sapsim, free).encode("latin-1")
            if env.target == "wine":
                wanted = wanted.replace(b"\n", b"\r\n")
            if wanted not in actual:
                raise CaseFailure(f"{relative} lacks {show(wanted)}:\n    {show(actual)}")
    for relative, texts in after.get("lacks", {}).items():
        actual = read_case_file(root, relative)
        for text in texts:
            unwanted = expand(text, env, sapsim, free).encode("latin-1")
            if unwanted in actual:
                raise CaseFailure(f"{relative} holds {show(unwanted)}:\n    {show(actual)}")


def check_log(case, sapsim, env, free):
    wanted = case.get("sapsim_log", {})
    log = sapsim.log()
    for text in wanted.get("contains", []):
        if expand(text, env, sapsim, free) not in log:
            raise CaseFailure(f"sapsim log lacks {text!r}:\n{log}")
    for text in wanted.get("absent", []):
        if expand(text, env, sapsim, free) in log:
            raise CaseFailure(f"sapsim log holds {text!r}:\n{log}")
    for text, number in wanted.get("count", {}).items():
        found = log.count(expand(text, env, sapsim, free))
        if found != number:
            raise CaseFailure(f"sapsim log holds {text!r} {found} times, not {number}:\n{log}")


NUMBER = re.compile(r"\{(N+)\}")


def numbered(value, number):
    """`value` with every {N}, {NN}, {NNN} of its texts (keys too) replaced by `number`, written
    with at least as many digits as the braces hold N's."""
    if isinstance(value, str):
        return NUMBER.sub(lambda m: str(number).zfill(len(m.group(1))), value)
    if isinstance(value, list):
        return [numbered(item, number) for item in value]
    if isinstance(value, dict):
        return {numbered(key, number): numbered(item, number) for key, item in value.items()}
    return value


def numbers(generator):
    first = generator.get("from", 1)
    return range(first, first + generator["count"])


def without_count(generator):
    return {key: item for key, item in generator.items() if key not in ("count", "from")}


def like(shared, kind, block):
    """A block written as {"like": NAME, ...} in full: the shared block NAME of the file's
    section `kind`, each other key of the block in its place (or after the rest when it is
    new), a key set to null removed."""
    name = block["like"]
    if name not in shared.get(kind, {}):
        sys.exit(f"no {kind} named {name!r} in this file")
    base = shared[kind][name]
    changes = {key: item for key, item in block.items() if key != "like"}
    if kind == "systems":
        merged = dict(base)
        merged.update(changes)
        return {key: item for key, item in merged.items() if item is not None}
    fields = [[field, changes.get(field, value)] for field, value in base]
    fields += [[field, value] for field, value in changes.items()
               if field not in dict(base)]
    return {"profile": [[field, value] for field, value in fields if value is not None]}


def text_of(parts):
    """A text written as a list of parts: texts as they are, {"count": N, "from": F, "each": T}
    for T once per number F, F+1, ... (F is 1 unless given); with "per_line": K and "line": P
    those K to a line, each line P, the K of them and a line end."""
    text = ""
    for part in parts:
        if isinstance(part, str):
            text += part
            continue
        items = [numbered(part["each"], n) for n in numbers(part)]
        if "per_line" not in part:
            text += "".join(items)
            continue
        step = part["per_line"]
        text += "".join(part["line"] + "".join(items[i:i + step]) + "\n"
                        for i in range(0, len(items), step))
    return text


def file_content(shared, content):
    if isinstance(content, list):
        return text_of(content)
    if isinstance(content, dict) and "like" in content:
        return like(shared, "profiles", content)
    return content


def expanded_files(shared, files):
    """A files map with its generated entries in full: a path holding {N} whose content has a
    "count" stands for that many files, one per number."""
    result = {}
    for path, content in files.items():
        if isinstance(content, dict) and "count" in content:
            for n in numbers(content):
                copy = numbered(without_count(content), n)
                result[numbered(path, n)] = file_content(shared, copy)
        else:
            result[path] = file_content(shared, content)
    return result


def expanded_systems(shared, systems):
    result = []
    for system in systems:
        copies = ([numbered(without_count(system), n) for n in numbers(system)]
                  if "count" in system else [system])
        result += [like(shared, "systems", copy) if "like" in copy else copy for copy in copies]
    return result


def expanded_steps(shared, steps):
    return [dict(step, files=expanded_files(shared, step["files"])) if "files" in step else step
            for step in steps]


def expanded(shared, case):
    """A case (or the defaults) with its shared and generated blocks written out: its files,
    its drive's files, its steps' files and its sapsim systems, its bridge's steps too."""
    case = dict(case)
    for key in ("files", "drive_files"):
        if case.get(key):
            case[key] = expanded_files(shared, case[key])
    if "then" in case:
        case["then"] = expanded_steps(shared, case["then"])
    if isinstance(case.get("bridge"), dict) and "then" in case["bridge"]:
        case["bridge"] = dict(case["bridge"], then=expanded_steps(shared, case["bridge"]["then"]))
    if isinstance(case.get("sapsim"), dict) and "systems" in case["sapsim"]:
        case["sapsim"] = dict(case["sapsim"],
                              systems=expanded_systems(shared, case["sapsim"]["systems"]))
    return case


def load_cases(folder, pattern):
    cases = []
    for file_name in sorted(os.listdir(folder)):
        if not file_name.endswith(".json"):
            continue
        with open(os.path.join(folder, file_name), encoding="utf-8") as f:
            data = json.load(f)
        shared = {kind: data.get(kind, {}) for kind in ("profiles", "systems")}
        defaults = expanded(shared, data.get("defaults", {}))
        for case in data["cases"]:
            case = expanded(shared, case)
            merged = dict(defaults)
            merged.update(case)
            merged["files"] = dict(defaults.get("files", {}), **case.get("files", {}))
            merged["name"] = file_name[:-5] + "/" + case["name"]
            if pattern and pattern not in merged["name"]:
                continue
            cases.append(merged)
    names = [c["name"] for c in cases]
    duplicates = {n for n in names if names.count(n) > 1}
    if duplicates:
        sys.exit(f"duplicate case names: {sorted(duplicates)}")
    return cases


def print_expanded(cases):
    """Each case fully expanded, as run_case is given it: one line of JSON per case, its keys
    in the order the runner walks them (the order of "files" is the order they are written)."""
    for case in cases:
        print(json.dumps(case, ensure_ascii=True, separators=(",", ":")))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--target", choices=["native", "wine"])
    parser.add_argument("--bin", help="bin folder of the build under test")
    parser.add_argument("--native-bin", help="bin folder with sapsim and quillmark-profile")
    parser.add_argument("--wine-arch", choices=["win32", "win64"],
                        help="the kind of Wine prefix (default: Wine's own, 64-bit)")
    parser.add_argument("--install", action="store_true",
                        help="under Wine: run the programs from the monitor's custom sensor folder")
    parser.add_argument("--way", choices=["classic", "bridge"], default="classic",
                        help="bridge: the sensor on the bridge and the stand-in NW RFC library")
    parser.add_argument("--other-nw-library",
                        help="bridge way under Wine: the NW library of the other machine type")
    parser.add_argument("--cases", default=os.path.join(HERE, "cases"))
    parser.add_argument("-k", dest="pattern", help="run only cases whose name holds this")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--expand", action="store_true",
                        help="print every case as the runner runs it, one JSON line each, "
                             "and run nothing")
    args = parser.parse_args()
    if args.expand:
        print_expanded(load_cases(args.cases, args.pattern))
        return 0
    if not args.target or not args.bin:
        parser.error("--target and --bin are needed to run the cases")

    cases = [c for c in load_cases(args.cases, args.pattern)
             if args.target in c.get("targets", ["native", "wine"])
             and not (args.target == "native" and c.get("drive_files"))
             and not (args.way == "bridge" and "skip" in c.get("bridge", {}))
             and (args.way == "bridge" or "nw_library" not in c)
             and not (args.way == "bridge" and runs_without_library(c))]
    cases = [on_the_way(c, args.way) for c in cases]
    env = Environment(args)
    label = args.target + (" bridge" if args.way == "bridge" else "")
    failures = []
    skipped = []
    lock = threading.Lock()

    def attempt(case):
        try:
            run_case(env, case)
            message = None
        except SeveralBases as several:
            with lock:
                skipped.append(case["name"])
                print(f"skip {case['name']} [{label}]: its logons reach {several.args[0]}")
            return
        except CaseFailure as failure:
            message = str(failure)
        except Exception as error:  # a broken fixture is a failure too
            message = f"{type(error).__name__}: {error}"
        with lock:
            if message is None:
                print(f"ok   {case['name']} [{label}]")
            else:
                failures.append(case["name"])
                print(f"FAIL {case['name']} [{label}]\n  {message}")
            sys.stdout.flush()

    # Files at the drive root are seen by every run in the prefix: those cases run alone,
    # after the others, one at a time.
    shared = [c for c in cases if not c.get("drive_files")]
    alone = [c for c in cases if c.get("drive_files")]
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            list(pool.map(attempt, shared))
        for case in alone:
            attempt(case)
    finally:
        env.close()
    passed = len(cases) - len(failures) - len(skipped)
    print(f"{passed} passed, {len(failures)} failed"
          + (f", {len(skipped)} not run on this way" if skipped else ""))
    return 1 if failures or not cases else 0


if __name__ == "__main__":
    sys.exit(main())
