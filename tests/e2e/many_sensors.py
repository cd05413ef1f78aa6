#!/usr/bin/env python3
"""Twenty sensors at once in one working folder, as a monitor starts them.

The library writes one trace file, Dev_Rfc.Trc, in the working folder for every sensor started
there. Half the sensors fail (GET_CPU_ALL fails with a reason of each system's own), half
succeed; all of them start at the same moment, round after round. Every run must end with its
own document and exit code. A failing run's reason is the last block in the shared file, which
may be the block of another run that failed at the same moment: such runs are counted and shown,
as what an administrator has to live with. A failing run that finds no reason at all lost its
block to a successful run that deleted the file while it still needed it: that may never happen.
The blocks missing from the file after a round are counted too: a successful run may delete
blocks of runs that failed more than ten seconds before it began (they have read their reasons),
never younger ones, so in a round that starts all its sensors within ten seconds none go.

  many_sensors.py --target native --bin build/native/bin [--rounds N]
  many_sensors.py --target wine --bin build/windows/bin --native-bin build/native/bin
"""

import argparse
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_cases  # noqa: E402  (the harness's Wine prefix, sapsim and profile writing)

SENSORS = 20
RESULT = ("\n<Prtg>\n\n<Text>({name}) Oracle-States: TableSpaces=2, Online=1, Offline=1</Text>\n\n"
          "<Result><Channel>Table_Spaces</Channel>\n<Value>2</Value></Result>\n\n"
          "<Result><Channel>TblSpc_Online</Channel>\n<Value>1</Value></Result>\n\n"
          "<Result><Channel>TblSpc_Offline</Channel>\n<Value>1</Value></Result>\n\n</Prtg>\n")
FAILED = re.compile(r"^<Prtg>\n<Error>1</Error>\n<Text>Error 1014: RFC-Failure raised ! - "
                    r"(.*)</Text>\n</Prtg>\n$", re.S)


def system_name(number):
    return f"S{number:02d}"


def fails(number):
    return number % 2 == 1


def reason_of(number):
    # All reasons are as long as each other: a block that lands over another one covers it whole.
    return f"CPU collector of {system_name(number)} is down"


def scenario():
    systems = []
    for number in range(SENSORS):
        system = {
            "name": system_name(number), "port": 0,
            "logon": {"client": "001", "user": "MONITOR", "password": "secret"},
            "system_info": {"RFCDBSYS": "ORACLE", "RFCHOST": "host"},
            "tablespaces": [{"name": "PSAPON00", "status": "ONLINE"},
                            {"name": "PSAPOFF00", "status": "OFFLINE"}],
        }
        if fails(number):
            system["faults"] = {"GET_CPU_ALL": {"failure": reason_of(number)}}
        systems.append(system)
    return {"systems": systems}


def write_folder(env, folder, sapsim):
    profiles = os.path.join(folder, "fe")
    os.makedirs(profiles)
    open(os.path.join(profiles, "Vindrel.exe"), "wb").close()
    for number in range(SENSORS):
        name = system_name(number)
        text = run_cases.profile_text([
            ("Extcompany", "ACME"), ("Destination", name), ("Client", "001"),
            ("User", "monitor"), ("Password", env.scramble("secret")), ("Language", "E"),
            ("Mode", "R/3"), ("Hostname", "127.0.0.1"), ("Sysnr", "00"),
            ("Gwhost", "127.0.0.1"), ("Gwservice", sapsim.ports[name])])
        with open(os.path.join(profiles, name + ".P00"), "wb") as f:
            f.write(text.encode("latin-1"))


def run_round(env, folder):
    """Starts every sensor, then waits for each; returns their outputs and exit codes."""
    run_env = env.wine_env() if env.target == "wine" else dict(os.environ)
    return run_cases.run_together(env, folder, run_env,
                                  [["fe\\" + system_name(number)] for number in range(SENSORS)],
                                  timeout=60)


def trace_file(folder):
    return os.path.join(folder, "Dev_Rfc.Trc")


def blocks_in_trace_file(folder):
    try:
        with open(trace_file(folder), "rb") as f:
            return sum(1 for line in f if line.startswith(b"**** ERROR "))
    except FileNotFoundError:
        return 0


def judge(results, counts, problems, round_number):
    for number, (output, code, errors) in enumerate(results):
        name = system_name(number)
        where = f"round {round_number}, {name}"
        if not fails(number):
            if output != RESULT.format(name=name) or code != 0:
                problems.append(f"{where}: exit {code}, {output!r} {errors[-300:]!r}")
            continue
        match = FAILED.match(output)
        if code != 2 or not match:
            problems.append(f"{where}: exit {code}, {output!r} {errors[-300:]!r}")
            continue
        reason = match.group(1)
        if reason == reason_of(number):
            counts["own"] += 1
        elif reason in [reason_of(n) for n in range(SENSORS) if fails(n)]:
            counts["other"] += 1
        else:
            counts["none"] += 1
            problems.append(f"{where}: its block was gone when it read the trace file: {reason!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--target", choices=["native", "wine"], required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--native-bin")
    parser.add_argument("--rounds", type=int, default=5)
    # The harness's environment: a 64-bit prefix, the programs where the build left them.
    parser.set_defaults(wine_arch=None, install=False)
    args = parser.parse_args()

    env = run_cases.Environment(args)
    sapsim = None
    counts = {"own": 0, "other": 0, "none": 0, "deleted": 0}
    problems = []
    try:
        folder = env.case_root("many sensors")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        sapsim = run_cases.Sapsim(env, scenario(), folder)
        write_folder(env, folder, sapsim)
        for round_number in range(1, args.rounds + 1):
            # Each round starts without the file, so that what it holds after the round is
            # what the round's failing runs wrote and no successful run took away.
            if os.path.exists(trace_file(folder)):
                os.remove(trace_file(folder))
            judge(run_round(env, folder), counts, problems, round_number)
            counts["deleted"] += sum(1 for n in range(SENSORS) if fails(n)) - \
                blocks_in_trace_file(folder)
    finally:
        if sapsim is not None:
            sapsim.stop()
        env.close()
    failing = counts["own"] + counts["other"] + counts["none"]
    print(f"{args.target}: {args.rounds} rounds of {SENSORS} sensors in one folder, "
          f"{failing} failing runs: {counts['own']} with their own reason, {counts['other']} "
          f"with another run's reason, {counts['none']} whose block a deletion took before "
          f"they read it; {counts['deleted']} blocks of failed runs deleted by a successful run")
    for problem in problems:
        print("FAIL " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
