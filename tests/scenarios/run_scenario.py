#!/usr/bin/env python3
"""Plays a scenario in starcraft-sim and compares what it printed with the expected lines.

usage: run_scenario.py QEMU SIM SCENARIO

The scenario file holds the actions and, in comment lines that start with "#> ", the output it
must produce, in order. "..." in a "#> " line matches any text; a "#>* " line matches any
number of printed lines (none too).
A line "#! exit N" expects the exit status N (default 0).
Lines the scenario prints that are not expected fail the test, except "launcher ..." lines and
"load ..." lines when the scenario expects none of that kind."""
import functools
import re
import subprocess
import sys


def expected_lines(path):
    """(pattern, repeated) pairs."""
    with open(path, encoding="utf-8") as f:
        lines = []
        for line in f:
            if line.startswith("#> "):
                lines.append((line[3:].rstrip("\n"), False))
            elif line.startswith("#>* "):
                lines.append((line[4:].rstrip("\n"), True))
        return lines


def expected_status(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#! exit "):
                return int(line.split()[2])
    return 0


def matches(expected, actual):
    pattern = ".*".join(re.escape(part) for part in expected.split("..."))
    return re.fullmatch(pattern, actual, re.DOTALL) is not None


def match_all(expected, actual):
    """True when the printed lines follow the expected patterns."""
    @functools.lru_cache(maxsize=None)
    def follows(e, a):
        if e == len(expected):
            return a == len(actual)
        pattern, repeated = expected[e]
        if repeated and follows(e + 1, a):
            return True
        if a == len(actual) or not matches(pattern, actual[a]):
            return False
        return follows(e if repeated else e + 1, a + 1)
    return follows(0, 0)


def main(qemu, sim, scenario):
    run = subprocess.run([qemu, sim, scenario], capture_output=True, text=True, timeout=120)
    actual = run.stdout.splitlines()
    expected = expected_lines(scenario)
    for kind in ("launcher ", "load "):
        if not any(e.startswith(kind) for e, _ in expected):
            actual = [a for a in actual if not a.startswith(kind)]
    ok = run.returncode == expected_status(scenario) and match_all(expected, actual)
    if not ok:
        print("exit status %d; stderr:\n%s" % (run.returncode, run.stderr))
        print("expected:")
        for pattern, repeated in expected:
            print(("  *  " if repeated else "     ") + pattern)
        print("printed:")
        for line in actual:
            print("     " + line)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
