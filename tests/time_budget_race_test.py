#!/usr/bin/env python3
"""The time budget ends a multi-system run wherever it is: 400 quick systems and a budget of 1 s,
so that the budget runs out while channels are being measured and printed. Whatever moment it
hits, standard output must be one well-formed document with one opening piece, every channel
whole and none twice, NoSystems=400, Processed + Failed = 400 and Processed the number of
channels (a system is counted as processed in the step that prints its channel), exit code 0. Usage: time_budget_race_test.py --bin NATIVE_BIN [--windows-bin WINDOWS_BIN] [--runs N]"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))
from run_cases import WINE_FIXED_LAYOUT  # noqa: E402  (Wine started as the harness starts it)

SYSTEMS = 400


def profile(password, port):
    fields = [("Extcompany", "ACME"), ("Destination", "P01"), ("Client", "001"),
              ("User", "monitor"), ("Password", password), ("Language", "E"), ("Mode", "R/3"),
              ("Hostname", "127.0.0.1"), ("Sysnr", "00"), ("Gwhost", "127.0.0.1"),
              ("Gwservice", port)]
    return "".join(f"{name.ljust(11, '.')}: {value}\n" for name, value in fields)


def fixture(folder, native_bin):
    scenario = {"systems": [{
        "name": "P01", "port": 0,
        "logon": {"client": "001", "user": "MONITOR", "password": "secret"},
        "system_info": {"RFCDBSYS": "ORACLE"},
        "tablespaces": [{"name": "PSAPON00", "status": "ONLINE"}],
        # The budget runs out in the middle of the listing however fast the machine: the run
        # measures at most 8 systems at a time, so 400 take at least 50 x 60 ms, three times
        # the budget.
        "faults": {"DB_ORA_CURRENT_SIZES": {"delay_ms": 60}}}]}
    with open(os.path.join(folder, "scenario.json"), "w") as f:
        json.dump(scenario, f)
    sapsim = subprocess.Popen([os.path.join(native_bin, "sapsim"), "--scenario",
                               os.path.join(folder, "scenario.json")], stdout=subprocess.PIPE)
    port = re.match(r"listening P01 127\.0\.0\.1:(\d+)", sapsim.stdout.readline().decode()).group(1)
    password = subprocess.run([os.path.join(native_bin, "quillmark-profile"), "scramble"],
                              input=b"secret\n", capture_output=True, check=True)
    text = profile(password.stdout.decode().strip(), port)
    fe = os.path.join(folder, "fe")
    os.mkdir(fe)
    open(os.path.join(fe, "Vindrel.exe"), "w").close()
    names = [f"S{i:03d}.P00" for i in range(SYSTEMS)]
    for name in names:
        with open(os.path.join(fe, name), "w") as f:
            f.write(text)
    lines = "".join("# GSNG: ERPPROD     " + "#".join(names[i:i + 10]) + "#\n"
                    for i in range(0, SYSTEMS, 10))
    with open(os.path.join(fe, "SAP Tessarin.Gbl"), "w") as f:
        f.write(lines + '# GSNX: ERPPROD    Item=Table_Spaces,Budget=1,Sensor="SAP Quillmark"\n')
    return sapsim


def fault_of(returncode, output):
    if returncode != 0:
        return f"exit code {returncode}"
    lint = subprocess.run(["xmllint", "--noout", "-"], input=output, capture_output=True)
    if lint.returncode != 0:
        return "xmllint: " + lint.stderr.decode(errors="replace")
    if output.count(b"<Prtg>") != 1 or not output.startswith(b"\n<Prtg>\n\n"):
        return "not one opening piece"
    channels = re.findall(rb"\n<Result><Channel>(S\d{3}\.P00)</Channel>\n<Value>1</Value></Result>\n",
                          output)
    if len(channels) != output.count(b"<Result>") or len(set(channels)) != len(channels):
        return "a channel cut or printed twice"
    summary = re.search(rb"NoSystems=(\d+), Processed=(\d+), Failed=(\d+)</Text>\n\n</Prtg>\n\n$",
                        output)
    if summary is None:
        return "no summary at the end"
    listed, processed, failed = map(int, summary.groups())
    if listed != SYSTEMS or processed + failed != SYSTEMS:
        return f"counts {listed}, {processed}, {failed}"
    # A system is counted as processed in the step that prints its channel.
    if processed != len(channels) or processed == SYSTEMS:
        return f"{processed} processed for {len(channels)} channels"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--windows-bin")
    parser.add_argument("--runs", type=int, default=6)
    args = parser.parse_args()
    args.bin = os.path.abspath(args.bin)
    if args.windows_bin:
        args.windows_bin = os.path.abspath(args.windows_bin)
    folder = tempfile.mkdtemp(prefix="quillmark-budget-")
    sapsim = fixture(folder, args.bin)
    commands = [("native", [os.path.join(args.bin, "quillmark")], dict(os.environ))]
    if args.windows_bin:
        wine_env = dict(os.environ, WINEPREFIX=os.path.join(folder, "prefix"), WINEDEBUG="-all")
        wine_env.pop("DISPLAY", None)
        subprocess.run(WINE_FIXED_LAYOUT + ["wineboot", "-i"], env=wine_env, capture_output=True, timeout=300)
        commands.append(("wine", WINE_FIXED_LAYOUT + ["wine", os.path.join(args.windows_bin, "quillmark.exe")],
                         wine_env))
    faults = 0
    try:
        for target, command, env in commands:
            for run in range(args.runs):
                result = subprocess.run(command + ["fe\\GLOBAL", "erpprod"], cwd=folder, env=env,
                                        capture_output=True, timeout=60)
                output = result.stdout.replace(b"\r\n", b"\n") if target == "wine" else result.stdout
                fault = fault_of(result.returncode, output)
                print(f"{'FAIL' if fault else 'ok  '} {target} run {run + 1}: "
                      f"{output.count(b'<Result>')} channels{': ' + fault if fault else ''}")
                faults += fault is not None
    finally:
        sapsim.terminate()
        sapsim.wait()
        if args.windows_bin:
            subprocess.run(["wineserver", "-k"], env=commands[-1][2], capture_output=True)
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
