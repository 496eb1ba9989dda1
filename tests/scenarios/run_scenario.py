#!/usr/bin/env python3
"""Plays a scenario in starcraft-sim and compares what it printed with the expected lines.

usage: run_scenario.py QEMU SIM SCENARIO [VELKOR_RWT]

The scenario file holds the actions and, in comment lines that start with "#> ", the output it
must produce, in order. "..." in a "#> " line matches any text; a "#>* " line matches any
number of printed lines (none too).
A line "#! exit N" expects the exit status N (default 0).

The game folder is a fresh temporary folder. After the game, each "#$ velkor-rwt ARGS" line runs
velkor-rwt with {dir} in ARGS standing for that folder; what it prints must follow the "#< "
patterns and its exit status must be 0. "#$ xmllint ARGS" and "#$ rsvg-convert ARGS" lines run
those host programs the same way, to check a file velkor-rwt wrote: they must exit with 0.
Lines the scenario prints that are not expected fail the test, except "launcher ..." lines and
"load ..." lines when the scenario expects none of that kind."""
import functools
import os
import re
import shlex
import subprocess
import sys
import tempfile


def expected_lines(path, marker="#>"):
    """(pattern, repeated) pairs."""
    with open(path, encoding="utf-8") as f:
        lines = []
        for line in f:
            if line.startswith(marker + " "):
                lines.append((line[len(marker) + 1:].rstrip("\n"), False))
            elif line.startswith(marker + "* "):
                lines.append((line[len(marker) + 2:].rstrip("\n"), True))
        return lines


def tool_commands(path):
    with open(path, encoding="utf-8") as f:
        return [line[3:].rstrip("\n") for line in f if line.startswith("#$ ")]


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


def report(title, expected, actual):
    print(title)
    print("expected:")
    for pattern, repeated in expected:
        print(("  *  " if repeated else "     ") + pattern)
    print("printed:")
    for line in actual:
        print("     " + line)


CHECKERS = ("xmllint", "rsvg-convert")


def run_tools(qemu, rwt, scenario, folder):
    """Runs the scenario's velkor-rwt lines; True when their output follows the "#< " lines."""
    commands = tool_commands(scenario)
    if not commands:
        return True
    printed = []
    for command in commands:
        words = shlex.split(command.replace("{dir}", folder))
        if words[0] == "velkor-rwt" and rwt:
            run = subprocess.run([qemu, rwt] + words[1:], capture_output=True, text=True, timeout=120)
            printed += run.stdout.splitlines()
        elif words[0] in CHECKERS:
            run = subprocess.run(words, capture_output=True, text=True, timeout=120)
            if run.returncode != 0:
                print(run.stdout)
        else:
            print("cannot run: " + command)
            return False
        if run.returncode != 0:
            print("%s: exit status %d\n%s" % (command, run.returncode, run.stderr))
            return False
    expected = expected_lines(scenario, "#<")
    if not match_all(expected, printed):
        report("velkor-rwt", expected, printed)
        return False
    return True


def main(qemu, sim, scenario, rwt=None):
    with tempfile.TemporaryDirectory(prefix="velkor-scenario-") as folder:
        with open(scenario, encoding="utf-8") as f:
            actions = "dir " + folder + "\n" + f.read()
        run = subprocess.run([qemu, sim, "-"], input=actions, capture_output=True, text=True, timeout=120)
        tools_ok = run_tools(qemu, rwt, scenario, folder)
    actual = run.stdout.splitlines()
    expected = expected_lines(scenario)
    for kind in ("launcher ", "load "):
        if not any(e.startswith(kind) for e, _ in expected):
            actual = [a for a in actual if not a.startswith(kind)]
    ok = run.returncode == expected_status(scenario) and match_all(expected, actual)
    if not ok:
        report("exit status %d; stderr:\n%s" % (run.returncode, run.stderr), expected, actual)
    return 0 if ok and tools_ok else 1


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
