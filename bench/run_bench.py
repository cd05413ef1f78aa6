#!/usr/bin/env python3
"""Measures the sensor against the floor client, side by side in one run.

Both programs measure the same systems of one sapsim: the sensor through its
profile, the library and its report; the floor client (bench/floor_client.cpp)
with nothing but one connection and the wire code. The table shows, per
tablespace row count:

  - instructions (callgrind; they do not drift on a shared machine);
  - wall-time medians (hyperfine, the output read through a pipe as the
    monitor reads it), natively and under Wine, where quillmark.exe and
    librfc32.dll run against floor_client.exe, in a prefix kept warm by a
    persistent wineserver;
  - peak resident memory (/usr/bin/time -v, median of a few runs);
  - the sensor on the bridge (bin/bridge/librfc32 with the stand-in NW RFC
    library beside it) beside the sensor on the stand-in classic library:
    per row, the bridge's own instructions (the object bin/bridge/librfc32.so:
    bridge/ and the classic side it links, the NW library left out) beside the
    classic library's own (the stand-in librfc32.so), their ratio against the
    goal of 1.1 at 10,000 rows, and the stand-in NW library's own (callgrind,
    by object); with --bridge-baseline, an earlier build's beside the current.
  - the sensor with ",EXTENDED" (units, limits, the fullest tablespace)
    beside the sensor without it: instructions and wall-time medians, timed
    in the same hyperfine runs;
  - the peak resident memory of a multi-system run of 600 and 6,000 listed
    systems on the classic way and on the bridge way.

Wall times are shown as medians and their ratio only: the machine may be busy
with other work, and both programs of a row are timed in the same hyperfine
run, so a busy spell hits both.

Usage:
  run_bench.py --native-bin build/native/bin --windows-bin build/windows/bin
  run_bench.py --native-bin build/native/bin --smoke    (one quick run each, checked)
Options: --rows 10,1000,10000,50000  --runs 30  --no-wine  --top N (callgrind's
top functions at the largest row count)  --bridge-only (the bridge's table alone)
--bridge-baseline DIR (a folder with an earlier quillmark, bridge librfc32.so and
libsapnwrfc.so, measured on the bridge way in the same run)  --baseline DIR (the sensor of an
earlier commit, built by bench/build_baseline.sh, measured in the same run;
may be given more than once)
"""

import argparse
import json
import os
import re
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PASSWORD = "bench-only"  # the stand-in system's logon; no real system's
CLIENT = "001"
USER = "MONITOR"
TRACE_SYSTEM = "TRACE"
TRACE_SIZES = {"1 KB": 1024, "1 GB": 1 << 30}
EXTENDED = ",EXTENDED"  # the parameter word of the extended document
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))
from run_cases import WINE_FIXED_LAYOUT  # noqa: E402
# Wine started as the tests start it, with the address layout fixed: with it
# random, about one start in two thousand fails at once, and a multi-system
# run of 200 starts 200 processes (one of its systems then "ended without a
# result").
WINE = WINE_FIXED_LAYOUT + ["wine"]
EXAMPLES = os.path.join(os.path.dirname(HERE), "examples")


class BenchError(Exception):
    pass


def system_name(rows):
    return f"S{rows}"


def tablespace_states(rows):
    """Four in five online, the rest offline: both kinds of row are counted."""
    offline = rows // 5
    return {"ONLINE": rows - offline, "OFFLINE": offline}


class Sapsim:
    def __init__(self, native_bin, work, row_counts):
        self.scenario = os.path.join(work, "scenario.json")
        systems = [{"name": system_name(rows), "port": 0,
                    "logon": {"client": CLIENT, "user": USER, "password": PASSWORD},
                    "generate_tablespaces": tablespace_states(rows)} for rows in row_counts]
        # A system whose first call fails: the sensor then reads the reason
        # from the library's trace file.
        systems.append({"name": TRACE_SYSTEM, "port": 0,
                        "logon": {"client": CLIENT, "user": USER, "password": PASSWORD},
                        "faults": {"GET_CPU_ALL": {"failure": "the collector is down"}}})
        with open(self.scenario, "w") as f:
            json.dump({"systems": systems}, f)
        self.out = open(os.path.join(work, "sapsim.out"), "w+")
        self.process = subprocess.Popen(
            [os.path.join(native_bin, "sapsim"), "--scenario", self.scenario],
            stdout=self.out, stderr=subprocess.STDOUT)
        self.ports = {}
        deadline = time.monotonic() + 10
        while len(self.ports) < len(systems):
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.stop()
                raise BenchError("sapsim did not start: " + self.output())
            time.sleep(0.05)
            for name, port in re.findall(r"^listening (\S+) 127\.0\.0\.1:(\d+)$", self.output(),
                                         re.MULTILINE):
                self.ports[name] = port

    def output(self):
        self.out.flush()
        self.out.seek(0)
        return self.out.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.out.close()


class Programs:
    """The two programs' command lines for one system, natively or under Wine."""

    def __init__(self, native_bin, windows_bin, work, sapsim):
        self.native_bin = native_bin
        self.windows_bin = windows_bin
        self.work = work
        self.sapsim = sapsim
        # The sensor finds its profiles in a frontend's folder; the frontend
        # decides the document's form (here the XML form).
        frontend = os.path.join(work, "Vindrel")
        shutil.copytree(os.path.join(EXAMPLES, "Vindrel"), frontend)
        for name, port in sapsim.ports.items():
            with open(os.path.join(frontend, name + ".P00"), "wb") as profile:
                subprocess.run(
                    [os.path.join(native_bin, "quillmark-profile"), "new", "--extcompany", "ACME",
                     "--destination", name, "--client", CLIENT, "--user", USER.lower(),
                     "--language", "E", "--mode", "R/3", "--hostname", "127.0.0.1",
                     "--sysnr", "00", "--gwhost", "127.0.0.1", "--gwservice", port],
                    input=(PASSWORD + "\n").encode(), stdout=profile, check=True)

    def sensor(self, name, wine=False, native_bin=None, windows_bin=None):
        if wine:
            return WINE + [os.path.join(windows_bin or self.windows_bin, "quillmark.exe"),
                    "Vindrel\\" + name]
        return [os.path.join(native_bin or self.native_bin, "quillmark"), "Vindrel\\" + name]

    def floor(self, name, wine=False):
        program = (os.path.join(self.windows_bin, "floor_client.exe") if wine
                   else os.path.join(self.native_bin, "floor_client"))
        command = [program, "127.0.0.1", self.sapsim.ports[name], CLIENT, USER, name]
        return WINE + command if wine else command


class Baseline:
    """The sensor of an earlier commit, as bench/build_baseline.sh built it;
    its label is the name of its folder (the commit it was built from)."""

    def __init__(self, folder):
        folder = os.path.abspath(folder)
        self.label = os.path.basename(folder.rstrip("/"))
        self.dirs = (os.path.join(folder, "native", "bin"), os.path.join(folder, "windows", "bin"))


def environment(wine_prefix=None):
    env = dict(os.environ, QUILLMARK_FLOOR_PASSWORD=PASSWORD)
    if wine_prefix:
        env.update(WINEPREFIX=wine_prefix, WINEDEBUG="-all")
        env.pop("DISPLAY", None)
    return env


def run(command, work, env):
    result = subprocess.run(command, cwd=work, env=env, capture_output=True, timeout=120)
    return result.returncode, result.stdout.decode("latin-1"), result.stderr.decode("latin-1")


def check_counts(programs, rows, wine, env, baselines=()):
    """Both programs must see every row and agree on the counts, or the
    comparison means nothing; a baseline sensor must print what the current
    one prints."""
    name = system_name(rows)
    online = tablespace_states(rows)["ONLINE"]
    code, out, err = run(programs.floor(name, wine), programs.work, env)
    if code != 0 or out.strip() != f"rows={rows} online={online}":
        raise BenchError(f"floor client on {name}: exit {code}, {out!r} {err!r}")
    code, out, err = run(programs.sensor(name, wine), programs.work, env)
    grouped = lambda n: f"{n:,}".replace(",", ".")
    if code != 0 or f"TableSpaces={grouped(rows)}, Online={grouped(online)}" not in out:
        raise BenchError(f"sensor on {name}: exit {code}, {out!r} {err!r}")
    code, extended, err = run(programs.sensor(name, wine) + [EXTENDED], programs.work, env)
    if code != 0 or (f"TableSpaces={grouped(rows)}, Online={grouped(online)}, "
                     f"Offline={grouped(rows - online)}, ReadOnly=0, "
                     f"Unavailable={grouped(rows - online)}, Fullest=") not in extended:
        raise BenchError(f"sensor with {EXTENDED} on {name}: exit {code}, {extended!r} {err!r}")
    for baseline in baselines:
        before = run(programs.sensor(name, wine, *baseline.dirs), programs.work, env)
        if before != (code, out, err):
            raise BenchError(f"the sensor of {baseline.label} on {name} prints otherwise: "
                             f"{before!r}")


def instructions(command, work, env, out_file):
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file] + command,
                   cwd=work, env=env, capture_output=True, check=True, timeout=600)
    with open(out_file) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    raise BenchError("no instruction count in " + out_file)


def instructions_by_object(out_file):
    """{object file name: instructions of its own code} of a callgrind run, read from the
    profile itself: each cost line counts for the object of its function, inlined code too."""
    names = {}
    shares = {}
    current = None
    skip_next = False
    with open(out_file) as f:
        for line in f:
            if skip_next:
                skip_next = False
                continue
            if line.startswith("ob="):
                match = re.match(r"ob=(?:\((\d+)\))?\s*(.*)", line.rstrip("\n"))
                number, name = match.groups()
                if name:
                    if number:
                        names[number] = name
                else:
                    name = names.get(number, "?")
                current = os.path.basename(name)
            elif line.startswith("cob="):
                match = re.match(r"cob=\((\d+)\)\s*(.+)", line.rstrip("\n"))
                if match:
                    names[match.group(1)] = match.group(2)
            elif line.startswith("calls="):
                skip_next = True  # the next line is the callee's cost, not this object's
            elif line[:1].isdigit() or line[:1] in "+-*":
                parts = line.split()
                if len(parts) >= 2 and current is not None:
                    shares[current] = shares.get(current, 0) + int(parts[1])
    return shares


def bridge_folder(native_bin, work):
    """The sensor with the bridge and the stand-in NW library beside it."""
    folder = os.path.join(work, "bridge-bin")
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(native_bin, "quillmark"), folder)
    shutil.copy(os.path.join(native_bin, "bridge", "librfc32.so"), folder)
    shutil.copy(os.path.join(native_bin, "libsapnwrfc.so"), folder)
    return folder


def bridge_environment(sapsim, name):
    """The NW library reaches a system at the gateway port of its system number (00 in the
    profiles): the stand-in's port base puts sapsim's port of the system there."""
    return dict(environment(), QUILLMARK_NWRFC_PORT_BASE=sapsim.ports[name])


# The object files whose own instructions the bridge's table compares: the
# bridge (bridge/ and the classic side it links) and the stand-in classic
# library are both librfc32.so, each in its own run; the stand-in NW library
# is reported beside them.
CLASSIC_OBJECT = "librfc32.so"
BRIDGE_OBJECT = "librfc32.so"
NW_OBJECT = "libsapnwrfc.so"
# The project's goal: at this row count the bridge's own instructions are at
# most this many times the classic library's own.
BRIDGE_GOAL_ROWS = 10000
BRIDGE_GOAL_RATIO = 1.1


def bridge_costs(programs, work, row_counts, before_folder=None):
    """Per row count: the classic way's run and the bridge way's runs (an earlier build's
    bridge, when given, and the current one), each with the own instructions of its objects."""
    now = bridge_folder(programs.native_bin, work)
    rows_costs = []
    for rows in row_counts:
        name = system_name(rows)
        env = bridge_environment(programs.sapsim, name)
        classic = programs.sensor(name)
        expected = run(classic, work, environment())
        classic_file = os.path.join(work, f"cg.classic.{rows}")
        row = {"rows": rows,
               "classic": instructions(classic, work, environment(), classic_file)}
        row["classic_own"] = instructions_by_object(classic_file).get(CLASSIC_OBJECT, 0)
        classic_before = os.path.join(before_folder, "classic") if before_folder else None
        if classic_before and os.path.exists(os.path.join(classic_before, CLASSIC_OBJECT)):
            earlier = programs.sensor(name, native_bin=classic_before)
            if run(earlier, work, environment()) != expected:
                raise BenchError(f"the earlier sensor on the classic way prints otherwise on {name}")
            earlier_file = os.path.join(work, f"cg.classic.before.{rows}")
            instructions(earlier, work, environment(), earlier_file)
            row["classic_own_before"] = instructions_by_object(earlier_file).get(CLASSIC_OBJECT, 0)
        for who, folder in (("before", before_folder), ("now", now)):
            if folder is None:
                continue
            on_bridge = programs.sensor(name, native_bin=folder)
            if run(on_bridge, work, env) != expected:
                raise BenchError(f"the sensor on the bridge ({who}) prints otherwise on {name}")
            out_file = os.path.join(work, f"cg.bridge.{who}.{rows}")
            total = instructions(on_bridge, work, env, out_file)
            shares = instructions_by_object(out_file)
            row[who] = {"total": total, "own": shares.get(BRIDGE_OBJECT, 0),
                        "nw": shares.get(NW_OBJECT, 0)}
        rows_costs.append(row)
    return rows_costs


def per_row(instructions_count, rows):
    return f"{instructions_count / rows:,.0f}"


def print_bridge_table(rows_costs, top=0, row_counts=(), work=None):
    """Per row count, the bridge's own instructions per row beside the classic library's own,
    their ratio, and the stand-in NW library's own (no goal); before -> now with a baseline."""
    with_before = any("before" in row for row in rows_costs)
    print("\nThe sensor on the bridge (bin/bridge/librfc32.so with the stand-in NW library) beside "
          "the sensor on the stand-in classic library, natively, in one run: own instructions of "
          "each object per row (callgrind, by object)" +
          (", before -> now" if with_before else "") + ":\n")
    print("| rows | classic library's own | bridge's own | bridge/classic | NW library's own "
          "| sensor on the bridge, all | sensor on the classic way, all |")
    print("|---:|---:|---:|---:|---:|---:|---:|")

    def both(row, key, show):
        now = show(row["now"][key])
        return f"{show(row['before'][key])} -> {now}" if "before" in row else now

    for row in rows_costs:
        rows = row["rows"]
        classic_own = row["classic_own"]
        # An earlier build's bridge is held to that build's classic library when it is known.
        classic_before = row.get("classic_own_before", classic_own)
        classic = per_row(classic_own, rows)
        if "classic_own_before" in row:
            classic = f"{per_row(classic_before, rows)} -> {classic}"
        own = both(row, "own", lambda v: per_row(v, rows))
        nw = both(row, "nw", lambda v: per_row(v, rows))
        share = ratio(row["now"]["own"], classic_own)
        if "before" in row:
            share = f"{ratio(row['before']['own'], classic_before)} -> {share}"
        total = both(row, "total", lambda v: f"{v:,}")
        print(f"| {rows:,} | {classic} | {own} | {share} | {nw} | {total} "
              f"| {row['classic']:,} |")
    for row in rows_costs:
        if row["rows"] == BRIDGE_GOAL_ROWS:
            now = row["now"]["own"] / row["classic_own"] if row["classic_own"] else float("inf")
            verdict = "met" if now <= BRIDGE_GOAL_RATIO else "NOT met"
            print(f"\nGoal: the bridge's own at most {BRIDGE_GOAL_RATIO}x the classic library's own "
                  f"at {BRIDGE_GOAL_ROWS:,} rows: {now:.3f}x, {verdict}.")
    if top and row_counts and work:
        largest = max(row_counts)
        for who in ("before", "now"):
            out_file = os.path.join(work, f"cg.bridge.{who}.{largest}")
            if os.path.exists(out_file):
                print(f"\nTop functions of the bridge way ({who}) at {largest:,} rows "
                      "(callgrind, self):")
                for line in top_functions(out_file, top):
                    print("    " + line.strip())


def bridge_only(args, work):
    row_counts = [int(r) for r in args.rows.split(",")]
    sapsim = Sapsim(args.native_bin, work, row_counts)
    try:
        programs = Programs(args.native_bin, None, work, sapsim)
        before = os.path.abspath(args.bridge_baseline) if args.bridge_baseline else None
        costs = bridge_costs(programs, work, row_counts, before)
    finally:
        sapsim.stop()
    print_bridge_table(costs, args.top, row_counts, work)


def top_functions(out_file, count):
    result = subprocess.run(["callgrind_annotate", "--threshold=99", out_file],
                            capture_output=True, text=True, check=True)
    lines = [l for l in result.stdout.splitlines() if re.match(r"^\s*[\d,]+ \(", l)]
    return lines[:count]


def wall_medians(commands, work, env, runs, json_file, output="pipe", rounds=5,
                 failing=False):
    """Medians in seconds over `runs` runs of each command. The runs are made
    in rounds, the commands taking turns, so that a busy spell of the shared
    machine falls on all of them alike. The output goes through a pipe, as
    the monitor reads it: to /dev/null, which Wine shows the program as a
    character device, the Windows runtime writes unbuffered."""
    times = [[] for _ in commands]
    per_round = max(3, runs // rounds)
    for _ in range(rounds):
        subprocess.run(["hyperfine", "--shell=none", "--warmup", "1", "--runs", str(per_round),
                        "--export-json", json_file, "--style", "none", "--output", output]
                       + (["-i"] if failing else []) + [shlex.join(c) for c in commands],
                       cwd=work, env=env, capture_output=True, check=True, timeout=1800)
        with open(json_file) as f:
            for n, result in enumerate(json.load(f)["results"]):
                times[n].extend(result["times"])
    return [statistics.median(t) for t in times]


def peak_rss_kb(command, work, env, runs=5):
    peaks = []
    for _ in range(runs):
        result = subprocess.run(["/usr/bin/time", "-v"] + command, cwd=work, env=env,
                                capture_output=True, text=True, timeout=120)
        match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", result.stderr)
        if result.returncode != 0 or not match:
            raise BenchError("time -v: " + result.stderr[-500:])
        peaks.append(int(match.group(1)))
    return statistics.median(peaks)


def start_wine(work):
    prefix = os.path.join(work, "prefix")
    env = environment(prefix)
    subprocess.run(WINE_FIXED_LAYOUT + ["wineboot", "-i"], env=env, capture_output=True, check=True, timeout=300)
    # The set-up's own server ends first; then a persistent one keeps the
    # prefix warm between the runs.
    subprocess.run(["wineserver", "-w"], env=env, capture_output=True, timeout=300)
    subprocess.Popen(["wineserver", "-p"], env=env, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL).wait(timeout=60)
    # The first program starts Wine's own services, which live as long as
    # the server and keep the output they were started with: give them none,
    # or every later run whose output is read would wait for them.
    subprocess.run(WINE + ["cmd", "/c", "exit"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    return prefix


def stop_wine(prefix):
    subprocess.run(["wineserver", "-k"], env=environment(prefix), capture_output=True)


def trace_folders(work):
    """Working folders whose Dev_Rfc.Trc holds 1 KB and 1 GB of earlier
    blocks (the large one sparse, so it costs no disk); each run of the
    sensor adds its own block at the end."""
    folders = {}
    for label, size in TRACE_SIZES.items():
        folder = os.path.join(work, "trace-" + label.replace(" ", ""))
        shutil.copytree(os.path.join(work, "Vindrel"), os.path.join(folder, "Vindrel"))
        block = b"**** ERROR RfcCall TRACE GET_CPU_ALL\nERROR       an earlier cause\n"
        with open(os.path.join(folder, "Dev_Rfc.Trc"), "wb") as trace:
            if size > 4096:
                trace.truncate(size - len(block))
                trace.seek(0, os.SEEK_END)
                trace.write(block)
            else:
                trace.write(block * (size // len(block)))
        folders[label] = folder
    return folders


def trace_reason_times(programs, work, baselines, prefix, runs):
    """The sensor's error document for a failed step, with a small and a
    large trace file: the same document, and the time for each."""
    folders = trace_folders(work)
    results = {}
    variants = [("now", False, None, runs)]
    if prefix:
        variants.append(("now", True, None, runs))
    for baseline in baselines:
        # An earlier reader may go through the whole file: a few runs only.
        variants.append((baseline.label, False, baseline.dirs, 3))
        if prefix:
            variants.append((baseline.label, True, baseline.dirs, 2))
    for who, wine, dirs, count in variants:
        env = environment(prefix) if wine else environment()
        outputs = set()
        for label, folder in folders.items():
            command = programs.sensor(TRACE_SYSTEM, wine, *(dirs or ()))
            code, out, err = run(command, folder, env)
            if code != 2 or "the collector is down" not in out:
                raise BenchError(f"trace case {label} ({who}): exit {code}, {out!r} {err!r}")
            outputs.add(out)
            json_file = os.path.join(work, f"hf.trace.{who}.{wine}.{label[0]}.json")
            subprocess.run(["hyperfine", "--shell=none", "--warmup", "1", "--runs", str(count),
                            "--export-json", json_file, "--style", "none", "--output", "pipe",
                            "-i", shlex.join(command)],
                           cwd=folder, env=env, capture_output=True, check=True, timeout=1800)
            with open(json_file) as f:
                results[(who, wine, label)] = json.load(f)["results"][0]["median"]
        if len(outputs) != 1:
            raise BenchError(f"the reason differs between the trace files ({who}): {outputs!r}")
    return results


def print_trace_table(results, baselines):
    print("\nThe reason of a failed step from a trace file of 1 KB and of 1 GB (median ms; the "
          "document is the same for both):\n")
    columns = [(who, wine) for who in ["now"] + [b.label for b in baselines]
               for wine in (False, True) if (who, wine, "1 KB") in results]
    print("| trace file | " + " | ".join(f"sensor {who}{' under Wine' if wine else ''}"
                                         for who, wine in columns) + " |")
    print("|---|" + "---:|" * len(columns))
    for label in TRACE_SIZES:
        print(f"| {label} | " + " | ".join(f"{results[(who, wine, label)] * 1000:.1f}"
                                           for who, wine in columns) + " |")


def multi_system_folder(work, count, rows, parameters="Item=Table_Spaces"):
    """A frontend folder with `count` profiles, all of the system with `rows`
    rows, and the global listing of the sensor BENCH that lists them all, with
    the sensor parameters given."""
    folder = os.path.join(work, f"multi-{count}")
    shutil.copytree(os.path.join(work, "Vindrel"), os.path.join(folder, "Vindrel"))
    with open(os.path.join(folder, "Vindrel", system_name(rows) + ".P00"), "rb") as f:
        profile = f.read()
    entries = [f"M{n:03}.P00" for n in range(1, count + 1)]
    for entry in entries:
        with open(os.path.join(folder, "Vindrel", entry), "wb") as f:
            f.write(profile)
    sensor = "BENCH".ljust(10)
    lines = [f"# GSNX: {sensor} {parameters},Sensor=\"SAP Quillmark\""]
    # A line is read 199 characters at a time: ten entries a line.
    for first in range(0, count, 10):
        lines.append(f"# GSNG: {sensor}  " + "".join(e + "#" for e in entries[first:first + 10]))
    with open(os.path.join(folder, "Vindrel", "SAP Tessarin.Gbl"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return folder


def multi_system_costs(programs, work, prefix, runs, rows, counts=(20, 200)):
    """Instructions and wall time per system of a run over the global
    listing, at each count."""
    results = {}
    for count in counts:
        folder = multi_system_folder(work, count, rows)
        variants = [(False, environment())] + ([(True, environment(prefix))] if prefix else [])
        for wine, env in variants:
            command = (WINE + [os.path.join(programs.windows_bin, "quillmark.exe")] if wine
                       else [os.path.join(programs.native_bin, "quillmark")])
            command += ["Vindrel\\GLOBAL", "bench"]
            code, out, err = run(command, folder, env)
            summary = f"NoSystems={count}, Processed={count}, Failed=0"
            if code != 0 or summary not in out or out.count("<Channel>M") != count:
                raise BenchError(f"multi-system run of {count}: exit {code}, {out[-300:]!r} {err!r}")
            json_file = os.path.join(work, f"hf.multi.{count}.{wine}.json")
            subprocess.run(["hyperfine", "--shell=none", "--warmup", "1", "--runs",
                            str(max(5, runs // 3)), "--export-json", json_file, "--style", "none",
                            "--output", "pipe", shlex.join(command)],
                           cwd=folder, env=env, capture_output=True, check=True, timeout=1800)
            with open(json_file) as f:
                results[("wall", wine, count)] = json.load(f)["results"][0]["median"] / count
            if not wine:
                results[("ir", False, count)] = instructions(
                    command, folder, env, os.path.join(work, f"cg.multi.{count}")) / count
    return results


def print_multi_system_table(results, rows, counts=(20, 200)):
    print(f"\nA multi-system run over the global listing, each system with {rows:,} rows, "
          "cost per system:\n")
    print("| systems | instructions per system | native ms per system | Wine ms per system |")
    print("|---:|---:|---:|---:|")
    for count in counts:
        wine = results.get(("wall", True, count))
        wine_text = f"{wine * 1000:.2f}" if wine else "-"
        print(f"| {count} | {results[('ir', False, count)]:,.0f} | "
              f"{results[('wall', False, count)] * 1000:.2f} | {wine_text} |")
    first, last = counts[0], counts[-1]
    line = (f"\n{last} over {first} systems, per system: instructions "
            f"{ratio(results[('ir', False, last)], results[('ir', False, first)])}, native time "
            f"{ratio(results[('wall', False, last)], results[('wall', False, first)])}")
    if ("wall", True, last) in results:
        line += (f", Wine time "
                 f"{ratio(results[('wall', True, last)], results[('wall', True, first)])}")
    print(line)


def multi_system_memory(programs, work, rows, counts=(600, 6000)):
    """Peak resident memory of a multi-system run over the global listing at each count,
    on the stand-in classic library and on the bridge (with the stand-in NW library), natively:
    what a run keeps per listed system shows as growth with the count."""
    bridge = bridge_folder(programs.native_bin, work)
    results = {}
    for count in counts:
        # No budget: thousands of systems take longer than the default 50 s, and what is
        # measured is what a run keeps per system, not how many it reaches in time.
        folder = multi_system_folder(work, count, rows, "Item=Table_Spaces,Budget=OFF")
        for way, bin_folder, env in (
                ("classic", programs.native_bin, environment()),
                ("bridge", bridge, bridge_environment(programs.sapsim, system_name(rows)))):
            command = [os.path.join(bin_folder, "quillmark"), "Vindrel\\GLOBAL", "bench"]
            code, out, err = run(command, folder, env)
            if code != 0 or f"NoSystems={count}, Processed={count}, Failed=0" not in out:
                raise BenchError(f"multi-system run of {count} on the {way} way: exit {code}, "
                                 f"{out[-300:]!r} {err!r}")
            results[(way, count)] = peak_rss_kb(command, folder, env, runs=3)
    return results


def print_multi_system_memory(results, counts=(600, 6000)):
    print("\nPeak resident memory of a multi-system run over the global listing, natively "
          "(median of 3):\n")
    print("| systems | classic way KiB | bridge way KiB | bridge/classic |")
    print("|---:|---:|---:|---:|")
    for count in counts:
        classic, bridge = results[("classic", count)], results[("bridge", count)]
        print(f"| {count:,} | {classic:,.0f} | {bridge:,.0f} | {ratio(bridge, classic)} |")


def ratio(a, b):
    return f"{a / b:.2f}" if b else "-"


def smoke(args, work):
    sapsim = Sapsim(args.native_bin, work, [10])
    try:
        programs = Programs(args.native_bin, None, work, sapsim)
        check_counts(programs, 10, False, environment())
        name = system_name(10)
        on_bridge = programs.sensor(name, native_bin=bridge_folder(args.native_bin, work))
        if run(on_bridge, work, bridge_environment(sapsim, name)) != \
                run(programs.sensor(name), work, environment()):
            raise BenchError("the sensor on the bridge prints otherwise than on the classic way")
    finally:
        sapsim.stop()
    print("bench smoke: the floor client and the sensor count the same 10 rows, and the sensor "
          "prints the same on the bridge")


def bench(args, work):
    row_counts = [int(r) for r in args.rows.split(",")]
    sapsim = Sapsim(args.native_bin, work, row_counts)
    prefix = None
    try:
        programs = Programs(args.native_bin, args.windows_bin, work, sapsim)
        baselines = [Baseline(folder) for folder in args.baseline]
        env = environment()
        for rows in row_counts:
            check_counts(programs, rows, False, env, baselines)
        if not args.no_wine:
            prefix = start_wine(work)
            for rows in row_counts:
                check_counts(programs, rows, True, environment(prefix), baselines)

        table = []
        for rows in row_counts:
            name = system_name(rows)
            sensor, floor = programs.sensor(name), programs.floor(name)
            row = {"rows": rows}
            row["ir_sensor"] = instructions(sensor, work, env, os.path.join(work, f"cg.q.{rows}"))
            row["ir_floor"] = instructions(floor, work, env, os.path.join(work, f"cg.f.{rows}"))
            native = [sensor, floor]
            wine = [programs.sensor(name, True), programs.floor(name, True)]
            for n, baseline in enumerate(baselines):
                before = programs.sensor(name, False, *baseline.dirs)
                native.append(before)
                wine.append(programs.sensor(name, True, *baseline.dirs))
                row[("ir", n)] = instructions(before, work, env,
                                              os.path.join(work, f"cg.b{n}.{rows}"))
                row[("rss", n)] = peak_rss_kb(before, work, env)
            row["ir_extended"] = instructions(sensor + [EXTENDED], work, env,
                                              os.path.join(work, f"cg.x.{rows}"))
            native.append(sensor + [EXTENDED])
            wine.append(programs.sensor(name, True) + [EXTENDED])
            medians = wall_medians(native, work, env, args.runs,
                                   os.path.join(work, f"hf.{rows}.json"))
            row["wall_sensor"], row["wall_floor"] = medians[:2]
            row["wall_extended"] = medians[-1]
            for n in range(len(baselines)):
                row[("wall", n)] = medians[2 + n]
            if prefix:
                # A run under Wine varies more (its server, its services):
                # twice the runs, in twice the rounds.
                medians = wall_medians(wine, work, environment(prefix), 2 * args.runs,
                                       os.path.join(work, f"hf.wine.{rows}.json"), rounds=10)
                row["wine_sensor"], row["wine_floor"] = medians[:2]
                row["wine_extended"] = medians[-1]
                for n in range(len(baselines)):
                    row[("wine", n)] = medians[2 + n]
            if prefix and rows == min(row_counts):
                null_medians = wall_medians(wine[:2], work, environment(prefix), args.runs,
                                            os.path.join(work, "hf.wine.null.json"), "null")
            row["rss_sensor"] = peak_rss_kb(sensor, work, env)
            row["rss_floor"] = peak_rss_kb(floor, work, env)
            table.append(row)
            print(f"measured {rows} rows", file=sys.stderr, flush=True)
        # Start-up alone: both programs end at once, given no arguments (the
        # sensor with its usage document); what differs is loading the
        # library and the sensor's own start.
        startup = {False: wall_medians(
            [[os.path.join(args.native_bin, "quillmark")],
             [os.path.join(args.native_bin, "floor_client")]], work, env, args.runs,
            os.path.join(work, "hf.startup.json"), failing=True)}
        if prefix:
            startup[True] = wall_medians(
                [WINE + [os.path.join(args.windows_bin, "quillmark.exe")],
                 WINE + [os.path.join(args.windows_bin, "floor_client.exe")]], work,
                environment(prefix), 2 * args.runs, os.path.join(work, "hf.startup.wine.json"),
                rounds=10, failing=True)
        before = os.path.abspath(args.bridge_baseline) if args.bridge_baseline else None
        bridge_results = bridge_costs(programs, work, row_counts, before)
        trace_results = trace_reason_times(programs, work, baselines, prefix, args.runs)
        multi_results = multi_system_costs(programs, work, prefix, args.runs, min(row_counts))
        memory_results = multi_system_memory(programs, work, min(row_counts))
    finally:
        if prefix:
            stop_wine(prefix)
        sapsim.stop()

    print("| rows | instructions sensor | floor | ratio | native median ms sensor | floor | ratio "
          "| Wine median ms sensor | floor | ratio | peak RSS KiB sensor | floor | ratio |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for row in table:
        wine = (f"{row['wine_sensor'] * 1000:.1f} | {row['wine_floor'] * 1000:.1f} | "
                f"{ratio(row['wine_sensor'], row['wine_floor'])}" if "wine_sensor" in row
                else "- | - | -")
        print(f"| {row['rows']:,} | {row['ir_sensor']:,} | {row['ir_floor']:,} | "
              f"{ratio(row['ir_sensor'], row['ir_floor'])} | "
              f"{row['wall_sensor'] * 1000:.2f} | {row['wall_floor'] * 1000:.2f} | "
              f"{ratio(row['wall_sensor'], row['wall_floor'])} | {wine} | "
              f"{row['rss_sensor']:,.0f} | {row['rss_floor']:,.0f} | "
              f"{ratio(row['rss_sensor'], row['rss_floor'])} |")
    print("\nStart-up alone (no arguments: each program ends at once), median ms:", end="")
    for wine, (sensor_ms, floor_ms) in startup.items():
        print(f" {'under Wine' if wine else 'natively'} sensor {sensor_ms * 1000:.1f}, floor "
              f"{floor_ms * 1000:.1f}, ratio {ratio(sensor_ms, floor_ms)};", end="")
    print()
    print_bridge_table(bridge_results)
    print_trace_table(trace_results, baselines)
    print_multi_system_table(multi_results, min(row_counts))
    print_multi_system_memory(memory_results)
    if prefix:
        print(f"\nUnder Wine with the output to /dev/null instead of a pipe, at "
              f"{min(row_counts):,} rows: sensor {null_medians[0] * 1000:.1f} ms, floor "
              f"{null_medians[1] * 1000:.1f} ms, ratio {ratio(*null_medians)}")
    print(f"\nThe sensor with {EXTENDED} and without it, measured in the same run:\n")
    print("| rows | instructions without | with | with/without | native ms without | with "
          "| with/without | Wine ms without | with | with/without |")
    print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for row in table:
        wine = (f"{row['wine_sensor'] * 1000:.1f} | {row['wine_extended'] * 1000:.1f} | "
                f"{ratio(row['wine_extended'], row['wine_sensor'])}" if "wine_extended" in row
                else "- | - | -")
        print(f"| {row['rows']:,} | {row['ir_sensor']:,} | {row['ir_extended']:,} | "
              f"{ratio(row['ir_extended'], row['ir_sensor'])} | "
              f"{row['wall_sensor'] * 1000:.2f} | {row['wall_extended'] * 1000:.2f} | "
              f"{ratio(row['wall_extended'], row['wall_sensor'])} | {wine} |")
    for n, baseline in enumerate(baselines):
        print(f"\nThe sensor of {baseline.label} (before) and now, measured in the same run:\n")
        print("| rows | instructions before | now | now/before | native ms before | now "
              "| now/before | Wine ms before | now | now/before | peak RSS KiB before | now |")
        print("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
        for row in table:
            wine = (f"{row[('wine', n)] * 1000:.1f} | {row['wine_sensor'] * 1000:.1f} | "
                    f"{ratio(row['wine_sensor'], row[('wine', n)])}" if ("wine", n) in row
                    else "- | - | -")
            print(f"| {row['rows']:,} | {row[('ir', n)]:,} | {row['ir_sensor']:,} | "
                  f"{ratio(row['ir_sensor'], row[('ir', n)])} | "
                  f"{row[('wall', n)] * 1000:.2f} | {row['wall_sensor'] * 1000:.2f} | "
                  f"{ratio(row['wall_sensor'], row[('wall', n)])} | {wine} | "
                  f"{row[('rss', n)]:,.0f} | {row['rss_sensor']:,.0f} |")
    if args.top:
        largest = max(row_counts)
        for who, tag in (("sensor", "q"), ("floor client", "f")):
            print(f"\nTop functions of the {who} at {largest:,} rows (callgrind, self):")
            for line in top_functions(os.path.join(work, f"cg.{tag}.{largest}"), args.top):
                print("    " + line.strip())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--native-bin", required=True)
    parser.add_argument("--windows-bin")
    parser.add_argument("--rows", default="10,1000,10000,50000")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--no-wine", action="store_true")
    parser.add_argument("--top", type=int, default=0)
    parser.add_argument("--smoke", action="store_true")
    parser.add_argument("--bridge-only", action="store_true")
    parser.add_argument("--bridge-baseline")
    parser.add_argument("--baseline", action="append", default=[],
                        help="a folder from bench/build_baseline.sh: its sensor is measured "
                        "beside the current one (may be given more than once)")
    args = parser.parse_args()
    args.native_bin = os.path.abspath(args.native_bin)
    if args.windows_bin:
        args.windows_bin = os.path.abspath(args.windows_bin)
    elif not args.smoke:
        args.no_wine = True
    work = tempfile.mkdtemp(prefix="quillmark-bench-")
    try:
        if args.smoke:
            smoke(args, work)
        elif args.bridge_only:
            bridge_only(args, work)
        else:
            bench(args, work)
    except BenchError as error:
        print(f"bench: {error}", file=sys.stderr)
        return 1
    except subprocess.CalledProcessError as error:
        print(f"bench: {error}\n{error.stderr}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
