#!/usr/bin/env python3
"""Runs the fuzz targets of the fuzz tree and reports each run.

    run_fuzz.py --bin build/fuzz/bin --seconds 180 --work build/fuzz/run [--fresh] [TARGET ...]

Each target fuzz_<name> in --bin is run for --seconds, at most --parallel at a
time, each one process. Its corpus is <work>/corpus/<name> (kept between runs,
so it grows, unless --fresh empties the work folder first) followed by the seeds in tests/fuzz/<name>/, which libFuzzer
replays first: the inputs of mended findings lie among them, so every run is
also a regression run. Flags in tests/fuzz/<name>.options (one a line) and a
dictionary tests/fuzz/<name>.dict are passed when present. A finding is kept
in <work>/findings/<name>/ with libFuzzer's report in <work>/logs/<name>.log.

Prints one line per target (seconds, executions, findings) and exits 1 when
any target found something or could not run.
"""
import argparse
import concurrent.futures
import os
import pathlib
import re
import shutil
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent


def targets_in(bin_dir):
    return sorted(p.name[len("fuzz_"):] for p in bin_dir.glob("fuzz_*") if os.access(p, os.X_OK))


def run_target(name, args):
    work = pathlib.Path(args.work)
    corpus = work / "corpus" / name
    findings = work / "findings" / name
    logs = work / "logs"
    for folder in (corpus, findings, logs):
        folder.mkdir(parents=True, exist_ok=True)
    seeds = HERE / name
    command = [
        str(pathlib.Path(args.bin) / f"fuzz_{name}"),
        f"-max_total_time={args.seconds}",
        "-print_final_stats=1",
        "-timeout=10",
        "-rss_limit_mb=2048",
        f"-artifact_prefix={findings}/",
    ]
    options = HERE / f"{name}.options"
    if options.exists():
        command += [line.strip() for line in options.read_text().splitlines() if line.strip()]
    dictionary = HERE / f"{name}.dict"
    if dictionary.exists():
        command.append(f"-dict={dictionary}")
    command.append(str(corpus))
    if seeds.is_dir():
        command.append(str(seeds))
    before = set(findings.iterdir())
    started = time.monotonic()
    log = logs / f"{name}.log"
    with open(log, "w") as out:
        result = subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, cwd=work)
    seconds = time.monotonic() - started
    text = log.read_text(errors="replace")
    executions = re.findall(r"stat::number_of_executed_units:\s*(\d+)", text)
    new = sorted(str(p) for p in set(findings.iterdir()) - before)
    return {
        "name": name,
        "seconds": seconds,
        "executions": int(executions[-1]) if executions else None,
        "findings": new,
        "exit": result.returncode,
        "log": str(log),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="bin folder of the fuzz tree")
    parser.add_argument("--seconds", type=int, default=180, help="how long each target runs")
    parser.add_argument("--parallel", type=int, default=4, help="targets running at once")
    parser.add_argument("--work", required=True, help="folder for corpora, findings and logs")
    parser.add_argument("--fresh", action="store_true",
                        help="empty the work folder first: start from the seeds alone")
    parser.add_argument("targets", nargs="*", help="target names (default: all in --bin)")
    args = parser.parse_args()

    available = targets_in(pathlib.Path(args.bin))
    names = args.targets or available
    unknown = [name for name in names if name not in available]
    if unknown or not names:
        print(f"run_fuzz: no such fuzz target in {args.bin}: {' '.join(unknown) or '(none)'}"
              " (the fuzz tree is built by make fuzzers)")
        return 1
    if args.fresh:
        shutil.rmtree(args.work, ignore_errors=True)
    pathlib.Path(args.work).mkdir(parents=True, exist_ok=True)
    args.work = str(pathlib.Path(args.work).resolve())
    args.bin = str(pathlib.Path(args.bin).resolve())

    failed = False
    print(f"{'target':<16} {'seconds':>8} {'executions':>12}  findings")
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.parallel)) as pool:
        for run in pool.map(lambda name: run_target(name, args), names):
            executions = run["executions"] if run["executions"] is not None else "-"
            found = len(run["findings"])
            ok = found == 0 and run["exit"] == 0
            failed |= not ok
            status = str(found) if ok else f"{found} (exit {run['exit']}, see {run['log']})"
            print(f"{run['name']:<16} {run['seconds']:>8.0f} {executions:>12}  {status}")
            for finding in run["findings"]:
                print(f"    {finding}")
            sys.stdout.flush()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
