#!/usr/bin/env python3
"""Ten sensors at once in one working folder, each with refused and good profiles.

Each sensor measures a line of its own of the global listing: two profiles with a wrong password
(their systems lock the user after three refused logons in a row, as SAP systems do) and one
good profile. Started together, round after round, every sensor must print the same document
each time, every refusal must be kept in Quillmark.Ref (none lost to another sensor writing at
the same moment), a refused profile must reach its system once in all the rounds and its user
must never be locked, while the good profiles are measured every round. Then runs killed at
random moments while they keep refusals: after each kill the file must still read as a whole
file of refusals, and a run after the kills measures as before.

  refused_logons.py --target native --bin build/native/bin [--rounds N] [--kills N]
  refused_logons.py --target wine --bin build/windows/bin --native-bin build/native/bin
"""

import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_cases  # noqa: E402  (the harness's Wine prefix, sapsim and profile writing)

SENSORS = 10
REFUSED_PER_SENSOR = ("A", "B")
FILE_HEAD = "Quillmark refused logons 1"
ENTRY = re.compile(r"^[0-9a-f]{16}\t\d{4}-\d\d-\d\d \d\d:\d\d\t[^\t\x00-\x1f]*\t([^\x00-\x1f]+)$")


def sensor_name(number):
    return f"SENS{number:02d}"


def refused_names(number):
    return [f"R{number:02d}{letter}" for letter in REFUSED_PER_SENSOR]


def good_name(number):
    return f"G{number:02d}"


def all_systems():
    for number in range(SENSORS):
        yield from refused_names(number)
        yield good_name(number)


def scenario(lock_after):
    systems = []
    for name in all_systems():
        logon = {"client": "001", "user": "MONITOR", "password": "secret"}
        if lock_after:
            logon["lock_after"] = lock_after
        systems.append({
            "name": name, "port": 0, "logon": logon,
            "system_info": {"RFCDBSYS": "ORACLE", "RFCHOST": "host"},
            "tablespaces": [{"name": "PSAPON00", "status": "ONLINE"},
                            {"name": "PSAPOFF00", "status": "OFFLINE"}],
        })
    return {"systems": systems}


def profile_bytes(env, sapsim, name, password, note=""):
    text = run_cases.profile_text([
        ("Extcompany", "ACME"), ("Destination", name), ("Client", "001"), ("User", "monitor"),
        ("Password", env.scramble(password)), ("Language", "E"), ("Mode", "R/3"),
        ("Hostname", "127.0.0.1"), ("Sysnr", "00"), ("Gwhost", "127.0.0.1"),
        ("Gwservice", sapsim.ports[name])])
    # A line that is no key's: the profile reads the same, its bytes differ.
    return (text + note).encode("latin-1")


def write_refused_profiles(env, folder, sapsim, note=""):
    for number in range(SENSORS):
        for name in refused_names(number):
            with open(os.path.join(folder, "fe", name + ".P00"), "wb") as f:
                f.write(profile_bytes(env, sapsim, name, "wrong-pass", note))


def write_folder(env, folder, sapsim):
    profiles = os.path.join(folder, "fe")
    os.makedirs(profiles)
    open(os.path.join(profiles, "Vindrel.exe"), "wb").close()
    listing = ""
    for number in range(SENSORS):
        entries = "".join(name + ".P00#" for name in refused_names(number) + [good_name(number)])
        listing += f"# GSNG: {sensor_name(number):<10}  {entries}\n"
        listing += f"# GSNX: {sensor_name(number):<10} Item=Table_Spaces,Sensor=\"SAP Quillmark\"\n"
    with open(os.path.join(profiles, "SAP Tessarin.Gbl"), "wb") as f:
        f.write(listing.encode("latin-1"))
    for number in range(SENSORS):
        with open(os.path.join(profiles, good_name(number) + ".P00"), "wb") as f:
            f.write(profile_bytes(env, sapsim, good_name(number), "secret"))
    write_refused_profiles(env, folder, sapsim)


def expected_document(number):
    return (f"\n<Prtg>\n\n\n<Result><Channel>{good_name(number)}.P00</Channel>\n<Value>2</Value>"
            f"</Result>\n\n<Text>(***) Table_Spaces: NoSystems=3, Processed=1, Failed=2</Text>\n\n"
            f"</Prtg>\n\n")


def commands():
    return [["fe\\GLOBAL", sensor_name(number).lower()] for number in range(SENSORS)]


def kept_paths(folder):
    """The profile paths Quillmark.Ref keeps, or a text saying why it is no such file."""
    path = os.path.join(folder, "Quillmark.Ref")
    if not os.path.exists(path):
        return []
    with open(path, "rb") as f:
        text = f.read().decode("latin-1")
    if not text.endswith("\n"):
        return f"Quillmark.Ref does not end with a line end: {text[-200:]!r}"
    lines = text.replace("\r\n", "\n").split("\n")[:-1]
    if not lines or lines[0] != FILE_HEAD:
        return f"Quillmark.Ref has no head: {text[:200]!r}"
    paths = []
    for line in lines[1:]:
        match = ENTRY.match(line)
        if not match:
            return f"Quillmark.Ref holds a line that is no entry: {line!r}"
        paths.append(match.group(1))
    return paths


def profile_of(path):
    return re.split(r"[\\/]", path)[-1][:-4]


def run_rounds(env, folder, sapsim, rounds, problems):
    run_env = env.wine_env() if env.target == "wine" else dict(os.environ)
    for round_number in range(1, rounds + 1):
        results = run_cases.run_together(env, folder, run_env, commands(), timeout=60)
        for number, (output, code, errors) in enumerate(results):
            if output != expected_document(number) or code != 0:
                problems.append(f"round {round_number}, {sensor_name(number)}: exit {code}, "
                                f"{output!r} {errors[-300:]!r}")
        kept = kept_paths(folder)
        if isinstance(kept, str):
            problems.append(f"round {round_number}: {kept}")
            continue
        wanted = sorted(name for n in range(SENSORS) for name in refused_names(n))
        if sorted(profile_of(path) for path in kept) != wanted:
            problems.append(f"round {round_number}: Quillmark.Ref keeps "
                            f"{sorted(profile_of(p) for p in kept)}, not {wanted}")
    log = sapsim.log()
    for number in range(SENSORS):
        for name in refused_names(number):
            logons = log.count(f"{name} logon ")
            if logons != 1:
                problems.append(f"{name}: the refused profile reached its system {logons} times "
                                f"in {rounds} rounds, not once")
        logons = log.count(f"{good_name(number)} logon ")
        if logons != rounds:
            problems.append(f"{good_name(number)}: measured {logons} times in {rounds} rounds")
    if " locked" in log:
        problems.append("a user was locked: " + "; ".join(
            line for line in log.splitlines() if " locked" in line))


def kill_rounds(env, folder, sapsim, kills, problems):
    """Sensors killed at random moments while each keeps two refusals: the file stays whole."""
    run_env = env.wine_env() if env.target == "wine" else dict(os.environ)
    chance = random.Random(32)
    killed_running = 0
    for kill in range(kills):
        # New bytes: the refused profiles are tried, and refused, again.
        write_refused_profiles(env, folder, sapsim, f"* try {kill}\n")
        processes = [subprocess.Popen(env.command("quillmark") + arguments, cwd=folder,
                                      env=run_env, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                      start_new_session=True)
                     for arguments in commands()]
        # A run takes a few milliseconds natively: the kills land before, in and after the
        # runs' file work.
        time.sleep(chance.uniform(0.0, 0.02 if env.target == "native" else 0.5))
        for process in processes:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            if process.wait() == -signal.SIGKILL:
                killed_running += 1
        kept = kept_paths(folder)
        if isinstance(kept, str):
            problems.append(f"after kill {kill}: {kept}")
    if killed_running == 0:
        problems.append(f"none of the {kills * SENSORS} runs was killed while it ran")
    results = run_cases.run_together(env, folder, run_env, commands(), timeout=60)
    for number, (output, code, errors) in enumerate(results):
        if output != expected_document(number) or code != 0:
            problems.append(f"after {kills} kills, {sensor_name(number)}: exit {code}, "
                            f"{output!r} {errors[-300:]!r}")
    return killed_running


def prepared_folder(env, name, lock_after):
    folder = env.case_root(name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    sapsim = run_cases.Sapsim(env, scenario(lock_after), folder)
    write_folder(env, folder, sapsim)
    return folder, sapsim


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--target", choices=["native", "wine"], required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--native-bin")
    parser.add_argument("--wine-arch")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--kills", type=int, default=10)
    parser.set_defaults(install=False)
    args = parser.parse_args()

    env = run_cases.Environment(args)
    problems = []
    sapsims = []
    killed = 0
    try:
        folder, sapsim = prepared_folder(env, "refused logons", 3)
        sapsims.append(sapsim)
        run_rounds(env, folder, sapsim, args.rounds, problems)
        if args.kills:
            # Systems that never lock: every kill's refusals are real ones.
            folder, sapsim = prepared_folder(env, "refused logons killed", 0)
            sapsims.append(sapsim)
            killed = kill_rounds(env, folder, sapsim, args.kills, problems)
    finally:
        for sapsim in sapsims:
            sapsim.stop()
        env.close()
    name = args.target + (f" {args.wine_arch}" if args.wine_arch else "")
    print(f"{name}: {SENSORS} sensors at once in one folder, {args.rounds} rounds, each with "
          f"{len(REFUSED_PER_SENSOR)} refused and 1 good profile; {args.kills} rounds killed, "
          f"{killed} of {args.kills * SENSORS} runs while they ran")
    for problem in problems:
        print("FAIL " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
