#!/usr/bin/env python3
"""Measures the multi-system run, whose systems are each measured in a process of their own.

Two tables:

  - instructions per listed system (callgrind, every process of the run counted: the run and
    each system's own process) at 20 and 200 healthy systems, natively, beside the sensor of
    earlier commits (--baseline DIR: the folder bench/build_baseline.sh leaves, or a bin folder;
    may be repeated) when given;
  - the wall time of 50 systems of which 20 are cut off from the probe (a port that never takes
    the connection: each costs the connect timeout, 5 s by default), one after the other
    (",PARALLEL=1") beside side by side (the default, 8 at once), natively and under Wine, with
    the time budget off so that the run one after the other ends too.

Usage:
  multi_system_bench.py --native-bin build/native/bin [--windows-bin build/windows/bin]
                        [--baseline DIR] [--smoke]
"""

import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import run_cases  # noqa: E402  (sapsim, profiles and the Wine prefix of the tests)

HEALTHY = "P01"
CUT_OFF = "X01"


def scenario():
    return {"systems": [
        {"name": HEALTHY, "port": 0,
         "logon": {"client": "001", "user": "MONITOR", "password": "secret"},
         "system_info": {"RFCDBSYS": "ORACLE", "RFCHOST": "host"},
         "generate_tablespaces": {"ONLINE": 8, "OFFLINE": 2}},
        {"name": CUT_OFF, "port": 0, "unreachable": True, "logon": {"hang": True}},
    ]}


def loader_share(path):
    """The instructions of one profile spent in the dynamic loader (binding the libraries'
    symbols at each start: no code of the sensor's)."""
    listing = subprocess.run(["callgrind_annotate", "--threshold=100", path],
                             capture_output=True, text=True).stdout
    spent = 0
    for line in listing.splitlines():
        # The loader's lines name its object, or, for code inlined from its headers, a file of
        # its source tree ("./elf/...").
        match = re.match(r"\s*([\d,]+)\s+\([^)]*\)\s+(\S+)", line)
        if match and ("/ld-linux" in line or match.group(2).startswith("./elf/")):
            spent += int(match.group(1).replace(",", ""))
    return spent


def instructions(program, folder, sensor):
    """Instructions of the whole run, every process it started counted, and of them those of
    the dynamic loader."""
    out = tempfile.mkdtemp(prefix="qm-callgrind-")
    subprocess.run(["valgrind", "--tool=callgrind", "--trace-children=yes",
                    f"--callgrind-out-file={out}/callgrind.out.%p", program, "fe\\GLOBAL",
                    sensor], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=False, timeout=600)
    total = 0
    loader = 0
    processes = 0
    for path in glob.glob(os.path.join(out, "callgrind.out.*")):
        with open(path) as f:
            for line in f:
                match = re.match(r"(?:summary|totals):\s+(\d+)", line)
                if match:
                    total += int(match.group(1))
                    processes += 1
                    break
        loader += loader_share(path)
    return total, loader, processes


def timed(command, folder, run_env):
    started = time.time()
    result = subprocess.run(command, cwd=folder, env=run_env, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, timeout=900)
    return time.time() - started, result.stdout.decode("latin-1")


def summary_of(output):
    match = re.search(r"NoSystems=\d+, Processed=\d+, Failed=\d+", output)
    return match.group(0) if match else "no summary"


def instruction_table(args, problems):
    env = run_cases.Environment(argparse.Namespace(target="native", bin=args.native_bin,
                                                   native_bin=args.native_bin, wine_arch=None,
                                                   install=False))
    sizes = [3] if args.smoke else [20, 200]
    sensors = {f"HEALTHY{n}": ([(f"H{i:03d}.P00", HEALTHY) for i in range(n)],
                               "Item=Table_Spaces") for n in sizes}
    folder = env.case_root("instructions")
    os.makedirs(folder)
    sapsim = run_cases.Sapsim(env, scenario(), folder)
    rows = []
    try:
        run_cases.write_global_listing(env, folder, sapsim, sensors)
        programs = [("this tree", os.path.abspath(os.path.join(args.native_bin, "quillmark")))]
        for baseline in args.baseline:
            # The folder bench/build_baseline.sh leaves, or a bin folder itself.
            built = os.path.join(baseline, "native", "bin", "quillmark")
            program = built if os.path.exists(built) else os.path.join(baseline, "quillmark")
            programs.append((baseline.rstrip("/"), os.path.abspath(program)))
        for n in sizes:
            row = [n]
            for _, program in programs:
                total, loader, processes = instructions(program, folder, f"HEALTHY{n}")
                if total == 0:
                    problems.append(f"{program}: callgrind measured nothing at {n} systems")
                row.append((total, loader, processes))
            rows.append(row)
    finally:
        sapsim.stop()
        env.close()
    print("Instructions per listed system (callgrind, every process of the run counted; "
          "'own': without the dynamic loader's share, which every process start pays)")
    heads = " | ".join(f"{name}: per system / own (processes)" for name, _ in programs)
    ratios = " this tree / first baseline, own |" if len(programs) > 1 else ""
    print(f"| systems | {heads} |{ratios}")
    for row in rows:
        n = row[0]
        cells = " | ".join(f"{total / n:,.0f} / {(total - loader) / n:,.0f} ({processes})"
                           for total, loader, processes in row[1:])
        ratio = ""
        if len(row) > 2 and row[2][0] and row[2][0] > row[2][1]:
            ratio = (f" {row[1][0] / row[2][0]:.2f}, "
                     f"{(row[1][0] - row[1][1]) / (row[2][0] - row[2][1]):.2f} |")
        print(f"| {n} | {cells} |{ratio}")
    print()


def wall_table(args, problems):
    targets = [("native", args.native_bin, None)]
    if args.windows_bin and not args.smoke:
        targets.append(("wine", args.windows_bin, None))
    healthy, cut_off = (3, 2) if args.smoke else (30, 20)
    entries = []
    for i in range(healthy + cut_off):
        # Spread through the listing: two of every five are cut off.
        if i % 5 in (1, 3) and sum(1 for _, s in entries if s == CUT_OFF) < cut_off:
            entries.append((f"C{i:02d}.P00", CUT_OFF))
        else:
            entries.append((f"A{i:02d}.P00", HEALTHY))
    print(f"Wall time of {healthy + cut_off} systems, {cut_off} of them cut off (the connect "
          f"timeout each), budget off")
    print("| build | one after the other | side by side | ratio |")
    for target, bin_folder, arch in targets:
        env = run_cases.Environment(argparse.Namespace(target=target, bin=bin_folder,
                                                       native_bin=args.native_bin,
                                                       wine_arch=arch, install=False))
        folder = env.case_root("wall time")
        os.makedirs(folder)
        sapsim = run_cases.Sapsim(env, scenario(), folder)
        try:
            run_cases.write_global_listing(env, folder, sapsim, {
                "ONEBYONE": (entries, "Item=Table_Spaces,Budget=OFF,Parallel=1"),
                "SIDEBYSIDE": (entries, "Item=Table_Spaces,Budget=OFF")})
            run_env = env.wine_env() if target == "wine" else dict(os.environ)
            if target == "wine":
                env.wake_wine()
            times = []
            for sensor in ("ONEBYONE", "SIDEBYSIDE"):
                took, output = timed(env.command("quillmark") + ["fe\\GLOBAL", sensor], folder,
                                     run_env)
                wanted = f"NoSystems={healthy + cut_off}, Processed={healthy}, Failed={cut_off}"
                if summary_of(output) != wanted:
                    problems.append(f"{target} {sensor}: {summary_of(output)}, not {wanted}")
                times.append(took)
        finally:
            sapsim.stop()
            env.close()
        print(f"| {target} | {times[0]:.1f} s | {times[1]:.1f} s | {times[0] / times[1]:.1f} |")
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--native-bin", required=True)
    parser.add_argument("--windows-bin")
    parser.add_argument("--baseline", action="append", default=[],
                        help="a folder with an earlier commit's quillmark (may be repeated)")
    parser.add_argument("--smoke", action="store_true", help="small sizes, native only")
    args = parser.parse_args()
    problems = []
    instruction_table(args, problems)
    wall_table(args, problems)
    for problem in problems:
        print("FAIL " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
