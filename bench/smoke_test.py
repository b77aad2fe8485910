#!/usr/bin/env python3
"""What smoke.py passes and fails, on stand-in programs (ctest: Bench.SmokeJudge)."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

SMOKE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "smoke.py")
RATIO = ("MonthPage/1                           1.989 [ 1.989,  1.989]"
         "  ours     0.459 ms  ref     0.231 ms  (1 reps)")


def judge(script, *options, seconds=20):
    """smoke.py's exit code and output for a Python stand-in program."""
    run = subprocess.run([sys.executable, SMOKE, "--seconds", str(seconds), *options, "--",
                          sys.executable, "-c", script],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
    return run.returncode, run.stdout


def prints(*lines, code=0):
    return f"import sys\nprint({chr(10).join(lines)!r})\nsys.exit({code})"


class SmokeJudge(unittest.TestCase):
    def test_verdicts(self):
        cases = [
            ("a ratio line", prints(RATIO), [], 0),
            ("a named figure", prints("Execute 5 ns 1 items_per_second=20.3k/s"),
             ["--figure", "items_per_second=[0-9.]+k?/s"], 0),
            ("a non-zero exit", prints(RATIO, code=1), [], 1),
            ("a run that gave up", prints("NoteItems/manual_time ERROR OCCURRED: 'bare statements'",
                                          RATIO), [], 1),
            ("SQLite set up unlike the app",
             prints("bench: SQLite started before the app set it up: ...", RATIO), [], 1),
            ("the bench's own broken line", prints("SOME CHECKS FAILED", RATIO),
             ["--fail", "SOME CHECKS FAILED"], 1),
            ("no figure", prints("ratio = ours / reference, median over repetitions"), [], 1),
            ("a ratio of nothing", prints(RATIO.replace("1.989 [ 1.989,  1.989]",
                                                        "  nan [   nan,    nan]")), [], 1),
            ("fewer figures than runs", prints(RATIO), ["--count", "2"], 1),
        ]
        for name, script, options, expected in cases:
            with self.subTest(name):
                code, output = judge(script, *options)
                self.assertEqual(code, expected, output)

    def test_a_hang_is_stopped_and_fails(self):
        started = time.monotonic()
        code, output = judge("import time\nprint('working', flush=True)\ntime.sleep(60)", seconds=2)
        self.assertEqual(code, 1, output)
        self.assertIn("still running after 2 s", output)
        self.assertLess(time.monotonic() - started, 30)

    def test_what_the_program_started_ends_with_it(self):
        with tempfile.TemporaryDirectory() as folder:
            pid_file = os.path.join(folder, "pid")
            script = (
                "import subprocess, sys\n"
                "p = subprocess.Popen(['sleep', '60'], stdout=subprocess.DEVNULL)\n"
                f"open({pid_file!r}, 'w').write(str(p.pid))\n"
                f"print({RATIO!r})\n")
            code, output = judge(script)
            self.assertEqual(code, 0, output)
            with open(pid_file) as f:
                pid = int(f.read())
            for _ in range(50):
                if not alive(pid):
                    break
                time.sleep(0.1)
            self.assertFalse(alive(pid), "the program's child outlived the smoke run")


def alive(pid):
    """Running, not merely a zombie waiting to be reaped."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


if __name__ == "__main__":
    unittest.main()
