#!/usr/bin/env python3
"""Plays a scenario in starcraft-sim and compares what it printed with the expected lines.

usage: run_scenario.py [--show] QEMU SIM SCENARIO [VELKOR_RWT]

The scenario file holds the actions and, in comment lines that start with "#> ", the output it
must produce, in order. "..." in a "#> " line matches any text; a "#>* " line matches any
number of printed lines (none too).
A line "#! exit N" expects the exit status N (default 0).

The game folder is a fresh temporary folder. After the game, each "#$ velkor-rwt ARGS" line runs
velkor-rwt with {dir} in ARGS standing for that folder; what it prints must follow the "#< "
patterns and its exit status must be 0. "#$ xmllint ARGS" and "#$ rsvg-convert ARGS" lines run
those host programs the same way, to check a file velkor-rwt wrote: they must exit with 0.
Lines the scenario prints that are not expected fail the test, except "launcher ...", "load ..."
and "say ..." lines when the scenario expects none of that kind.

--show tells the story as well (scripts/demo): the narration of "say" lines, the events beneath
them, the velkor-rwt runs with what they printed, and what each peer saw.

A line "#peer NAME SCRIPT ARGS..." starts the server tests/peers/SCRIPT with ARGS before the
game and stops it after; "{NAME}" in the scenario's actions stands for the address it reports
on its first line ("ready ADDRESS"; a server that prints only "ready" listens where its
arguments say) and "{NAME.pid}" for its process id (for the stand-in's "signal" action). Its
standard input stays open while it runs. What it prints after that line must follow the
"#NAME> " patterns (none: it prints nothing).
A line "#! file-lacks NAME TEXT" expects the file NAME of the game folder to exist after the
game and not to contain TEXT."""
import os
import re
import shlex
import subprocess
import sys
import tempfile
import threading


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
    """True when the printed lines follow the expected patterns (a table, not recursion: a
    scenario may print thousands of lines)."""
    # follows[e][a]: expected[e:] matches actual[a:]
    follows = [[False] * (len(actual) + 1) for _ in range(len(expected) + 1)]
    follows[len(expected)][len(actual)] = True
    for e in range(len(expected) - 1, -1, -1):
        pattern, repeated = expected[e]
        for a in range(len(actual), -1, -1):
            here = a < len(actual) and matches(pattern, actual[a])
            if repeated:
                follows[e][a] = follows[e + 1][a] or (here and follows[e][a + 1])
            else:
                follows[e][a] = here and follows[e + 1][a + 1]
    return follows[0][0]


def report(title, expected, actual):
    print(title)
    print("expected:")
    for pattern, repeated in expected:
        print(("  *  " if repeated else "     ") + pattern)
    print("printed:")
    for line in actual:
        print("     " + line)


CHECKERS = ("xmllint", "rsvg-convert")


def show_story(printed, folder):
    """The game's output as a story: narration plain, headings apart, events indented."""
    for line in printed:
        line = line.replace(folder, "<game folder>")
        if line.startswith("say == "):
            print("\n" + line[len("say == "):])
            print("-" * len(line[len("say == "):]))
        elif line.startswith("say "):
            print(line[len("say "):])
        else:
            print("    " + line)


def run_tools(qemu, rwt, scenario, folder, show=False):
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
            if show:
                print("\n$ " + command.replace("{dir}", "<game folder>"))
                for line in run.stdout.splitlines():
                    print("    " + line.replace(folder, "<game folder>"))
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


class Peer:
    """A server of tests/peers/ that runs while the game runs."""

    def __init__(self, name, script, args):
        self.name = name
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peers", script)
        self.process = subprocess.Popen([sys.executable, path] + args, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        ready = self.process.stdout.readline().split()
        if len(ready) not in (1, 2) or ready[0] != "ready":
            self.process.kill()
            raise RuntimeError("peer %s did not start: %r" % (name, ready))
        self.address = ready[1] if len(ready) == 2 else ""
        self.lines = []
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            self.lines.append(line.rstrip("\n"))

    def stop(self):
        self.process.stdin.close()
        self.process.terminate()
        self.process.wait(timeout=30)
        self.reader.join(timeout=30)
        return self.lines


def peer_lines(path):
    with open(path, encoding="utf-8") as f:
        return [shlex.split(line[len("#peer "):]) for line in f if line.startswith("#peer ")]


def files_lacking(path):
    with open(path, encoding="utf-8") as f:
        return [line.split(None, 3)[2:] for line in f if line.startswith("#! file-lacks ")]


def main(qemu, sim, scenario, rwt=None, show=False):
    peers = [Peer(words[0], words[1], words[2:]) for words in peer_lines(scenario)]
    try:
        with tempfile.TemporaryDirectory(prefix="velkor-scenario-") as folder:
            with open(scenario, encoding="utf-8") as f:
                actions = "dir " + folder + "\n" + f.read()
            for peer in peers:
                actions = actions.replace("{%s}" % peer.name, peer.address)
                actions = actions.replace("{%s.pid}" % peer.name, str(peer.process.pid))
            run = subprocess.run([qemu, sim, "-"], input=actions, capture_output=True, text=True, timeout=170)
            if show:
                show_story(run.stdout.splitlines(), folder)
            tools_ok = run_tools(qemu, rwt, scenario, folder, show)
            files_ok = True
            for name, text in files_lacking(scenario):
                file = os.path.join(folder, name)
                if not os.path.exists(file) or text.rstrip("\n") in open(file, encoding="latin-1").read():
                    print("%s: missing, or it holds %r" % (name, text.rstrip("\n")))
                    files_ok = False
    finally:
        printed = {peer.name: peer.stop() for peer in peers}
    actual = run.stdout.splitlines()
    expected = expected_lines(scenario)
    for kind in ("launcher ", "load ", "say "):
        if not any(e.startswith(kind) for e, _ in expected):
            actual = [a for a in actual if not a.startswith(kind)]
    ok = run.returncode == expected_status(scenario) and match_all(expected, actual)
    if not ok:
        report("exit status %d; stderr:\n%s" % (run.returncode, run.stderr), expected, actual)
    for name, lines in printed.items():
        if show and lines:
            print("\nWhat the %s server saw:" % name)
            for line in lines:
                print("    " + line)
        patterns = expected_lines(scenario, "#" + name + ">")
        if not match_all(patterns, lines):
            report("peer " + name, patterns, lines)
            ok = False
    return 0 if ok and tools_ok and files_ok else 1


if __name__ == "__main__":
    arguments = sys.argv[1:]
    show = arguments[:1] == ["--show"]
    if show:
        arguments = arguments[1:]
    sys.exit(main(*arguments[:4], show=show))
