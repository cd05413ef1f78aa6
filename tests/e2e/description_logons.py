#!/usr/bin/env python3
"""Multi-system runs over connection description files, several at once in one working folder.

Every system of the listing logs on through its own SapRfc.<destination> (its profile names a
host that does not exist): the sensor copies it to SapRfc.ini and the library reads it there. All
runs use the one SapRfc.ini of the folder; a run whose library reads another run's copy finds no
entry for its destination, and that system is lost (a failed logon, no channel). Rounds of 2, 5
and 10 runs started at the same moment, each listing 20 such systems, then the same rounds while
another program holds SapRfc.ini open for reading (as a virus scanner does). Every run must print
its whole document with all 20 channels (none lost) and exit 0, and nothing may be left beside
SapRfc.ini but the folder's lock file. Then runs killed at random moments: nothing may be left
behind, and a run after them still measures every system. Last, a run in a folder of its own
whose first system takes the connection and never answers the logon, holding the folder's lock
for the whole answer timeout: every other system still gets its logon (a run measures its systems
side by side, all of them waiting for that lock). The table of lost systems is printed.

  description_logons.py --target native --bin build/native/bin [--sizes 2,5,10] [--rounds N]
  description_logons.py --target wine [--wine-arch win32] --bin build/windows/bin \
      --native-bin build/native/bin
"""

import argparse
import os
import random
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_cases  # noqa: E402  (the harness's Wine prefix, sapsim and profile writing)

SYSTEMS = 20
SUMMARY = re.compile(r"<Text>\(\*\*\*\) Table_Spaces: NoSystems=(\d+), Processed=(\d+), "
                     r"Failed=(\d+)</Text>")
CHANNEL = "\n<Result><Channel>{name}.P00</Channel>\n<Value>1</Value></Result>\n"
# What a round may leave in the folder besides what the test wrote: SapRfc.ini itself and the
# lock file that stays there for good.
LEFT_BY_THE_SENSOR = {"SapRfc.ini", "Quillmark.Lck"}


def system_name(number):
    return f"D{number:02d}"


def scenario(hanging=()):
    return {"systems": [{
        "name": system_name(number), "port": 0,
        "logon": ({"hang": True} if number in hanging else
                  {"client": "001", "user": "MONITOR", "password": "secret"}),
        "system_info": {"RFCDBSYS": "ORACLE", "RFCHOST": "host"},
        "tablespaces": [{"name": "PSAPON00", "status": "ONLINE"}],
    } for number in range(SYSTEMS)]}


def expected_document(hanging=()):
    channels = "".join(CHANNEL.format(name=system_name(n)) for n in range(SYSTEMS)
                       if n not in hanging)
    measured = SYSTEMS - len(hanging)
    return (f"\n<Prtg>\n\n{channels}\n<Text>(***) Table_Spaces: NoSystems={SYSTEMS}, "
            f"Processed={measured}, Failed={len(hanging)}</Text>\n\n</Prtg>\n\n")


def write_folder(env, folder, sapsim):
    profiles = os.path.join(folder, "fe")
    os.makedirs(profiles)
    open(os.path.join(profiles, "Vindrel.exe"), "wb").close()
    names = []
    for number in range(SYSTEMS):
        name = system_name(number)
        names.append(name + ".P00")
        # The profile's host does not exist: only the description reaches the system.
        text = run_cases.profile_text([
            ("Extcompany", "ACME"), ("Destination", name), ("Client", "001"),
            ("User", "monitor"), ("Password", env.scramble("secret")), ("Language", "E"),
            ("Mode", "R/3"), ("Hostname", "sap-not-used"), ("Sysnr", "00"),
            ("Gwhost", "sap-not-used"), ("Gwservice", "11")])
        with open(os.path.join(profiles, name + ".P00"), "wb") as f:
            f.write(text.encode("latin-1"))
        description = (f"DEST={name}\r\nTYPE=A\r\nASHOST=127.0.0.1\r\nSYSNR=00\r\n"
                       f"GWHOST=127.0.0.1\r\nGWSERV={sapsim.ports[name]}\r\n")
        with open(os.path.join(folder, "SapRfc." + name), "wb") as f:
            f.write(description.encode("latin-1"))
    lines = "".join("# GSNG: ERPPROD     " + "#".join(names[i:i + 10]) + "#\n"
                    for i in range(0, SYSTEMS, 10))
    with open(os.path.join(profiles, "SAP Tessarin.Gbl"), "wb") as f:
        f.write((lines + '# GSNX: ERPPROD    Item=Table_Spaces,Sensor="SAP Quillmark"\n')
                .encode("latin-1"))
    # The file a holder keeps open is there from the start.
    with open(os.path.join(folder, "SapRfc.ini"), "wb") as f:
        f.write(b"DEST=OLD\r\n")


def start_holder(env, folder, run_env):
    """A program of the target's own that holds SapRfc.ini open for reading until told to end."""
    if env.target == "wine":
        command = run_cases.WINE_FIXED_LAYOUT + ["wine", os.path.join(env.bin, "file_holder.exe")]
    else:
        command = [os.path.join(env.bin, "file_holder")]
    holder = subprocess.Popen(command + ["SapRfc.ini"], cwd=folder, env=run_env,
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    line = holder.stdout.readline()
    if line.strip() != b"held":
        holder.kill()
        raise run_cases.CaseFailure(f"the holder did not hold SapRfc.ini: {line!r} "
                                    f"{holder.stderr.read()!r}")
    return holder


def run_round(env, folder, sensors, hold):
    run_env = env.wine_env() if env.target == "wine" else dict(os.environ)
    holder = start_holder(env, folder, run_env) if hold else None
    try:
        return run_cases.run_together(env, folder, run_env,
                                      [["fe\\GLOBAL", "erpprod"]] * sensors, timeout=120)
    finally:
        if holder is not None:
            holder.stdin.close()
            holder.wait(timeout=30)


def kill_round(env, folder, kills, problems):
    """Runs killed at random moments, some while holding the folder's lock: afterwards nothing is
    left in the folder and a run that follows measures every system (a killed holder's lock went
    with it)."""
    run_env = env.wine_env() if env.target == "wine" else dict(os.environ)
    chance = random.Random(23)
    for _ in range(kills):
        # A group of its own: under Wine the program runs below the starting script, and the
        # whole group is killed, as the monitor kills the process at its timeout.
        process = subprocess.Popen(env.command("quillmark") + ["fe\\GLOBAL", "erpprod"],
                                   cwd=folder, env=run_env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        time.sleep(chance.uniform(0.0, 0.4 if env.target == "native" else 1.5))
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
    output, code, errors = run_round(env, folder, 1, False)[0]
    if output != expected_document() or code != 0:
        problems.append(f"after {kills} killed runs: exit {code}, {output[-400:]!r} {errors[-300:]!r}")


def hanging_round(env, problems):
    """One run whose first system never answers its logon while it holds the folder's lock."""
    folder = env.case_root("description logons, one hanging")
    os.makedirs(folder)
    sapsim = run_cases.Sapsim(env, scenario(hanging=(0,)), folder)
    try:
        write_folder(env, folder, sapsim)
        started = time.time()
        output, code, errors = run_round(env, folder, 1, False)[0]
        took = time.time() - started
    finally:
        sapsim.stop()
    if output != expected_document(hanging=(0,)) or code != 0:
        problems.append(f"one hanging system: exit {code}, {output[-400:]!r} {errors[-300:]!r}")
    return lost_in(output) - 1, took


def lost_in(output):
    match = SUMMARY.search(output)
    if not match:
        return SYSTEMS
    return int(match.group(3)) + SYSTEMS - int(match.group(1))


def files_left(folder, written):
    return sorted(set(os.listdir(folder)) - written - LEFT_BY_THE_SENSOR)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--target", choices=["native", "wine"], required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--native-bin")
    parser.add_argument("--wine-arch")
    parser.add_argument("--sizes", default="2,5,10")
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--kills", type=int, default=10)
    parser.set_defaults(install=False)
    args = parser.parse_args()
    sizes = [int(size) for size in args.sizes.split(",")]

    env = run_cases.Environment(args)
    sapsim = None
    problems = []
    table = []
    expected = expected_document()
    hanging_lost = hanging_took = None
    try:
        folder = env.case_root("description logons")
        os.makedirs(folder)
        sapsim = run_cases.Sapsim(env, scenario(), folder)
        write_folder(env, folder, sapsim)
        written = set(os.listdir(folder))
        for hold in (False, True):
            for sensors in sizes:
                lost = 0
                for round_number in range(1, args.rounds + 1):
                    where = f"{sensors} at once{', SapRfc.ini held' if hold else ''}, " \
                            f"round {round_number}"
                    for number, (output, code, errors) in enumerate(
                            run_round(env, folder, sensors, hold)):
                        lost += lost_in(output)
                        if output != expected or code != 0:
                            problems.append(f"{where}, run {number}: exit {code}, "
                                            f"{output[-400:]!r} {errors[-300:]!r}")
                    left = files_left(folder, written)
                    if left:
                        problems.append(f"{where}: left in the folder: {left}")
                table.append((sensors, hold, lost, sensors * SYSTEMS * args.rounds))
        if args.kills:
            kill_round(env, folder, args.kills, problems)
        left = files_left(folder, written)
        if left:
            problems.append(f"after {args.kills} killed runs: left in the folder: {left}")
        sapsim.stop()
        sapsim = None
        hanging_lost, hanging_took = hanging_round(env, problems)
    finally:
        if sapsim is not None:
            sapsim.stop()
        env.close()
    name = args.target + (f" {args.wine_arch}" if args.wine_arch else "")
    print(f"{name}: multi-system runs of {SYSTEMS} systems over description files, "
          f"{args.rounds} round(s) each")
    print("| runs at once | SapRfc.ini held open | systems lost |")
    for sensors, hold, lost, total in table:
        print(f"| {sensors} | {'yes' if hold else 'no'} | {lost} of {total} |")
    if hanging_took is not None:
        print(f"one system hanging at its logon: {hanging_lost} of {SYSTEMS - 1} others lost, "
              f"{hanging_took:.1f} s")
    for problem in problems:
        print("FAIL " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
