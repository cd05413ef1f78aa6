#!/usr/bin/env python3
"""Says in one line what a reader of the sensor's output would show.

Reads one run's standard output on standard input. READER is "monitor" (it reads the
XML document, as the monitor's EXE/XML sensor does), "Halcyone" or "Brennik" (they
read the line forms). The exit code is given as the second argument.

Usage: monitor_view.py READER EXIT_CODE < output
"""

import re
import sys
import xml.etree.ElementTree as ElementTree

ERROR_DOCUMENT = re.compile(r"^<Prtg>\n<Error>1</Error>\n<Text>(.*)</Text>\n</Prtg>\n\Z", re.S)


def channels(pairs):
    return ", ".join(f"{name} = {value}" for name, value in pairs) or "no channel"


def monitor_view(output):
    try:
        root = ElementTree.fromstring(output.strip())
    except ElementTree.ParseError as error:
        return f"error state: the output is no XML document it can read ({error})"
    if root.tag != "Prtg":
        return "error state: the document is no <Prtg> document"
    if (root.findtext("Error") or "0").strip() == "1":
        return f"error state, message: {root.findtext('Text')}"
    pairs = [(r.findtext("Channel"), r.findtext("Value")) for r in root.findall("Result")]
    return f"{channels(pairs)}; message: {root.findtext('Text')}"


def halcyone_view(output):
    message = re.search(r"^# (.*)$", output, re.M)
    names = dict(re.findall(r"^Message\.(.*?): (.*) \(.*\)$", output, re.M))
    values = re.findall(r"^Statistic\.(.*?): (.*)$", output, re.M)
    pairs = [(names.get(key, key), value) for key, value in values]
    return f"{channels(pairs)}; message: {message.group(1) if message else '(none)'}"


def brennik_view(output):
    message = re.search(r"^# (.*)$", output, re.M)
    pairs = re.findall(r"^> (.*): (.*) .*$", output, re.M)
    if not message and not pairs:
        value = output.strip()
        return f"the value {value}" if value else "no value"
    return f"{channels(pairs)}; message: {message.group(1) if message else '(none)'}"


def main():
    reader, exit_code = sys.argv[1], int(sys.argv[2])
    output = sys.stdin.buffer.read().decode("latin-1").replace("\r\n", "\n")
    error = ERROR_DOCUMENT.search(output)
    if exit_code == 1 and output.startswith("RFC error\n"):
        view = "error state: no document, the RFC library's error report"
    elif error and reader != "monitor":
        view = f"error, message: {error.group(1)} (the error document is XML in every form)"
    elif reader == "monitor":
        view = monitor_view(output)
    elif reader == "Halcyone":
        view = halcyone_view(output)
    else:
        view = brennik_view(output)
    print(f"=> {'the monitor' if reader == 'monitor' else reader} shows: {view}")


if __name__ == "__main__":
    main()
