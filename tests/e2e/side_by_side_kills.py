#!/usr/bin/env python3
"""A multi-system run killed at random moments while its systems are measured side by side.

The monitor ends a sensor that outlives its timeout by ending its one process, not the processes
the sensor started. Each kill here ends only the run's own process, at a random moment of a run
of 20 systems measured 8 at once (each answering its tablespace query after a delay, so that
systems are under way at every moment): within a few seconds none of the systems' processes may
be left, nothing may be left in the folder but the files the test wrote and what the sensor
keeps for good, and the run after the kills measures every system.

  side_by_side_kills.py --target native --bin build/native/bin [--kills N]
  side_by_side_kills.py --target wine [--wine-arch win32] --bin build/windows/bin \
      --native-bin build/native/bin
"""

import argparse
import os
import random
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_cases  # noqa: E402  (the harness's Wine prefix, sapsim and profile writing)

SYSTEMS = 20
CHANNEL = "\n<Result><Channel>{name}.P00</Channel>\n<Value>1</Value></Result>\n"
# What the sensor keeps in its folder for good: its lock files.
KEPT_BY_THE_SENSOR = {"Quillmark.Lck", "Quillmark.Ref.Lck"}
# How long the systems' processes may take to end after their run was killed.
ENDING_SECONDS = 5


def system_name(number):
    return f"K{number:02d}"


def scenario():
    return {"systems": [{
        "name": system_name(number), "port": 0,
        "logon": {"client": "001", "user": "MONITOR", "password": "secret"},
        "system_info": {"RFCDBSYS": "ORACLE", "RFCHOST": "host"},
        "tablespaces": [{"name": "PSAPON00", "status": "ONLINE"}],
        "faults": {"DB_ORA_CURRENT_SIZES": {"delay_ms": 1500}},
    } for number in range(SYSTEMS)]}


def expected_document():
    channels = "".join(CHANNEL.format(name=system_name(n)) for n in range(SYSTEMS))
    return (f"\n<Prtg>\n\n{channels}\n<Text>(***) Table_Spaces: NoSystems={SYSTEMS}, "
            f"Processed={SYSTEMS}, Failed=0</Text>\n\n</Prtg>\n\n")


def sensor_processes(env, marker):
    """The processes of the sensor started in the folder, oldest first: [(pid, start)]."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                command = f.read()
            with open(f"/proc/{entry}/environ", "rb") as f:
                environment = f.read()
            with open(f"/proc/{entry}/stat", "rb") as f:
                start = int(f.read().rsplit(b")", 1)[1].split()[19])
        except OSError:
            continue
        program = b"quillmark.exe" if env.target == "wine" else b"/quillmark\x00"
        if program in command and marker in environment:
            found.append((int(entry), start))
    return sorted(found, key=lambda process: process[1])


def describe(pid):
    """The process's command line, for a failure's message."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode("latin-1").strip()
    except OSError:
        return f"{pid} (ended)"


def windows_process(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            command = f.read()
    except OSError:
        return False
    return len(command) > 3 and command[1:3] == b":\\"


def kill_run(env, folder, run_env, marker, delay):
    """Starts a run, waits `delay` seconds and ends its own process alone. Whether systems were
    under way in processes of their own when it was ended."""
    process = subprocess.Popen(env.command("quillmark") + ["fe\\GLOBAL", "erpprod"],
                               cwd=folder, env=run_env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    if env.target == "wine":
        # The delay counts from the run's own start: under Wine, on a busy machine, the
        # program's process may come up a while after the loader that starts it.
        started = time.time()
        while not any(windows_process(pid) for pid, _ in sensor_processes(env, marker)):
            if time.time() - started > 30:
                break
            time.sleep(0.02)
    time.sleep(delay)
    under_way = len(sensor_processes(env, marker)) > 1
    if env.target == "native":
        os.kill(process.pid, signal.SIGKILL)
    else:
        # The run is the oldest Windows process of the program (its command line begins with
        # a drive, where the loader that started it shows a Unix path); the ones it started
        # are younger.
        running = [pid for pid, _ in sensor_processes(env, marker) if windows_process(pid)]
        if running:
            os.kill(running[0], signal.SIGKILL)
    try:
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    return under_way


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--target", choices=["native", "wine"], required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--native-bin")
    parser.add_argument("--wine-arch")
    parser.add_argument("--kills", type=int, default=10)
    parser.set_defaults(install=False)
    args = parser.parse_args()

    env = run_cases.Environment(args)
    sapsim = None
    problems = []
    left_behind = 0
    mid_run = 0
    try:
        folder = env.case_root("side by side kills")
        os.makedirs(folder)
        sapsim = run_cases.Sapsim(env, scenario(), folder)
        entries = [(system_name(n) + ".P00", system_name(n)) for n in range(SYSTEMS)]
        run_cases.write_global_listing(env, folder, sapsim, {
            "ERPPROD": (entries, "Item=Table_Spaces,Syslog")})
        written = set(os.listdir(folder)) | {"Quillmark.Trc", "Dev_Rfc.Trc"}
        run_env = env.wine_env() if env.target == "wine" else dict(os.environ)
        # Marks this test's processes among any others on the machine.
        marker = f"QUILLMARK_KILL_TEST={os.getpid()}".encode()
        run_env["QUILLMARK_KILL_TEST"] = str(os.getpid())
        chance = random.Random(31)
        longest = 3.0 if env.target == "native" else 4.0
        for kill in range(args.kills):
            delay = chance.uniform(0.05, longest)
            if kill_run(env, folder, run_env, marker, delay):
                mid_run += 1
            deadline = time.time() + ENDING_SECONDS
            while sensor_processes(env, marker) and time.time() < deadline:
                time.sleep(0.1)
            remaining = sensor_processes(env, marker)
            if remaining:
                left_behind += len(remaining)
                problems.append(f"kill {kill} after {delay:.2f} s: {len(remaining)} processes "
                                f"still running {ENDING_SECONDS} s later: "
                                f"{[describe(pid) for pid, _ in remaining]}")
                for pid, _ in remaining:
                    os.kill(pid, signal.SIGKILL)
            left = sorted(set(os.listdir(folder)) - written - KEPT_BY_THE_SENSOR)
            if left:
                problems.append(f"kill {kill} after {delay:.2f} s: left in the folder: {left}")
        results = run_cases.run_together(env, folder, run_env, [["fe\\GLOBAL", "erpprod"]],
                                         timeout=120)
        output, code, errors = results[0]
        if output != expected_document() or code != 0:
            problems.append(f"the run after the kills: exit {code}, {output[-400:]!r} "
                            f"{errors[-300:]!r}")
    finally:
        if sapsim is not None:
            sapsim.stop()
        env.close()
    name = args.target + (f" {args.wine_arch}" if args.wine_arch else "")
    print(f"{name}: {args.kills} runs of {SYSTEMS} systems side by side, each killed alone at a "
          f"random moment ({mid_run} while systems were under way): {left_behind} processes "
          f"left behind")
    if mid_run == 0:
        problems.append("no kill met a run with its systems under way")
    for problem in problems:
        print("FAIL " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
