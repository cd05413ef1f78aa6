#!/usr/bin/env python3
"""The contract test of the NW RFC interface against the tree's sapnwrfc, on every build.

Starts sapsim with tests/nwrfc/contract_scenario.json and runs nwrfc_contract, natively and, for
each Windows bin folder given, under Wine in a prefix of its own (64-bit, and 32-bit with
WINEARCH=win32), each time in a fresh working folder. The library reaches sapsim's port through
QUILLMARK_NWRFC_PORT_BASE (system number 00); the port of system number REFUSED is held bound and
never listened on, so a connect to it is refused whatever else runs on the machine. Every run
must print exactly tests/nwrfc/contract_expected.txt (CR LF under Wine) and exit 0.

Usage: nwrfc_contract_test.py --native-bin DIR [--windows-bin DIR] [--windows32-bin DIR]
"""

import argparse
import concurrent.futures
import os
import shutil
import socket
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "e2e"))
from run_cases import WINE_FIXED_LAYOUT  # noqa: E402  (Wine started as the harness starts it)

SCENARIO = os.path.join(HERE, "nwrfc", "contract_scenario.json")
EXPECTED = os.path.join(HERE, "nwrfc", "contract_expected.txt")
LOGON = ["127.0.0.1", "00", "001", "MONITOR", "secret"]
TIMEOUT = 120


def start_sapsim(native_bin, log_path):
    process = subprocess.Popen([os.path.join(native_bin, "sapsim"), "--scenario", SCENARIO,
                                "--log", log_path], stdout=subprocess.PIPE, text=True)
    line = process.stdout.readline().split()
    if len(line) != 3 or line[0] != "listening":
        process.kill()
        raise SystemExit(f"sapsim did not start: {line!r}")
    return process, int(line[2].rsplit(":", 1)[1])


def hold_refused_port(base):
    """A system number whose port is bound here and not listened on, and its socket."""
    for number in range(1, 100):
        held = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            held.bind(("127.0.0.1", base + number))
            return f"{number:02d}", held
        except OSError:
            held.close()
    raise SystemExit("no free port above sapsim's")


def compare(name, result, expected, line_end):
    want = expected.replace("\n", line_end)
    got = result.stdout.decode("utf-8", "replace")
    if result.returncode == 0 and got == want:
        print(f"{name}: contract holds, output as expected")
        return True
    print(f"{name}: exit {result.returncode}")
    print(got)
    if result.stderr:
        print(result.stderr.decode("utf-8", "replace"))
    if got != want:
        got_lines, want_lines = got.split(line_end), want.split(line_end)
        for number, (a, b) in enumerate(zip(got_lines, want_lines), 1):
            if a != b:
                print(f"{name}: line {number} is {a!r}, expected {b!r}")
                break
        else:
            print(f"{name}: {len(got_lines)} lines, expected {len(want_lines)}")
    return False


def run_native(native_bin, env, arguments, root, expected):
    work = os.path.join(root, "native")
    os.makedirs(work)
    result = subprocess.run([os.path.join(native_bin, "nwrfc_contract")] + arguments, cwd=work,
                            env=env, capture_output=True, timeout=TIMEOUT)
    return compare("native", result, expected, "\n")


def run_wine(name, windows_bin, arch, env, arguments, root, expected):
    prefix = os.path.join(root, name + "-prefix")
    wine_env = dict(env, WINEPREFIX=prefix, WINEDEBUG="-all")
    wine_env.pop("DISPLAY", None)
    if arch:
        wine_env["WINEARCH"] = arch
    try:
        subprocess.run(WINE_FIXED_LAYOUT + ["wineboot", "-i"], env=wine_env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        program_folder = os.path.join(prefix, "drive_c", "contract")
        work = os.path.join(prefix, "drive_c", "work")
        os.makedirs(program_folder)
        os.makedirs(work)
        for file_name in ("nwrfc_contract.exe", "sapnwrfc.dll"):
            shutil.copy(os.path.join(windows_bin, file_name), program_folder)
        result = subprocess.run(WINE_FIXED_LAYOUT + ["wine", "C:\\contract\\nwrfc_contract.exe"] +
                                arguments, cwd=work, env=wine_env, capture_output=True,
                                timeout=TIMEOUT)
        return compare(name, result, expected, "\r\n")
    finally:
        subprocess.run(["wineserver", "-k"], env=wine_env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--native-bin", required=True)
    parser.add_argument("--windows-bin")
    parser.add_argument("--windows32-bin")
    options = parser.parse_args()
    for name in ("native_bin", "windows_bin", "windows32_bin"):
        if getattr(options, name):
            setattr(options, name, os.path.abspath(getattr(options, name)))
    with open(EXPECTED, encoding="utf-8") as f:
        expected = f.read()
    root = tempfile.mkdtemp(prefix="quillmark-nwrfc-")
    sapsim, port = start_sapsim(options.native_bin, os.path.join(root, "sapsim.log"))
    refused_sysnr, held = hold_refused_port(port)
    env = dict(os.environ, QUILLMARK_NWRFC_PORT_BASE=str(port))
    arguments = LOGON + [refused_sysnr]
    try:
        # The two Wine prefixes start side by side: starting one takes most of a run's time.
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            runs = []
            if options.windows_bin:
                runs.append(pool.submit(run_wine, "wine64", options.windows_bin, None, env,
                                        arguments, root, expected))
            if options.windows32_bin:
                runs.append(pool.submit(run_wine, "wine32", options.windows32_bin, "win32", env,
                                        arguments, root, expected))
            good = run_native(options.native_bin, env, arguments, root, expected)
            for run in runs:
                good &= run.result()
    finally:
        held.close()
        sapsim.terminate()
        sapsim.wait(timeout=10)
    if good:
        shutil.rmtree(root, ignore_errors=True)
    else:
        print(f"kept {root}")
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main())
