#!/usr/bin/env python3
"""One small run of a benchmark as a ctest case (bench/CMakeLists.txt).

    smoke.py [--figure REGEX] [--count N] [--fail REGEX]... [--seconds S] -- PROGRAM ARGS...

Fails when the program exits non-zero, prints a line a broken run prints
(Google Benchmark's mark of a run that gave up, or a --fail pattern), prints
fewer than N lines matching --figure, or is still running after S seconds.
--figure defaults to PairedTiming's summary line: a ratio with its range.
Its figures are not judged: a smoke run on a busy machine says nothing of
speed.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import threading

# "median [min, max]  ours .. ms  ref .. ms  (n reps)" with real numbers,
# so a side that measured nothing (nan, inf) does not count.
RATIO_LINE = (r"\s[0-9]+\.[0-9]{3} \[ *[0-9]+\.[0-9]{3}, +[0-9]+\.[0-9]{3}\]"
              r"  ours +[0-9]+\.[0-9]+ ms  ref +[0-9]+\.[0-9]+ ms  \([0-9]+ reps\)$")

# What any benchmark prints when a run cannot stand: the library's mark of
# SkipWithError, and SQLite set up unlike the app (BenchDatabase.h).
ALWAYS_FAIL = [r"ERROR OCCURRED", r"SQLite started before the app set it up"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--figure", default=RATIO_LINE)
    parser.add_argument("--count", type=int, default=1)
    parser.add_argument("--fail", action="append", default=[])
    parser.add_argument("--seconds", type=float, default=110)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no program to run")

    figure = re.compile(args.figure)
    fails = [re.compile(p) for p in ALWAYS_FAIL + args.fail]

    # A session of its own, so the processes it starts (the app, the server)
    # end with it however it ends.
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                             start_new_session=True)

    def stop(*_):
        try:
            os.killpg(child.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def stopped_by_ctest(signum, _frame):
        stop()
        sys.exit(128 + signum)

    signal.signal(signal.SIGTERM, stopped_by_ctest)
    signal.signal(signal.SIGINT, stopped_by_ctest)
    expired = threading.Event()

    def expire():
        expired.set()
        stop()

    timer = threading.Timer(args.seconds, expire)
    timer.daemon = True
    timer.start()

    figures = 0
    broken = []

    def read():
        nonlocal figures
        for raw in child.stdout:
            sys.stdout.buffer.write(raw)
            sys.stdout.buffer.flush()
            line = raw.decode("utf-8", "replace")
            if figure.search(line):
                figures += 1
            if any(f.search(line) for f in fails):
                broken.append(line.rstrip())

    # Read aside: what the program left running may hold the pipe open.
    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    code = child.wait()
    timer.cancel()
    stop()  # whatever it left running
    reader.join(10)

    problems = []
    if expired.is_set():
        problems.append(f"still running after {args.seconds:g} s")
    elif code != 0:
        problems.append(f"exit code {code}")
    problems += [f"printed: {line}" for line in broken]
    if figures < args.count:
        problems.append(f"{figures} figure lines of {args.count} (/{args.figure}/)")
    if problems:
        print("\nsmoke run FAILED:\n  " + "\n  ".join(problems))
        return 1
    print(f"\nsmoke run passed: {figures} figure lines")
    return 0


if __name__ == "__main__":
    sys.exit(main())
