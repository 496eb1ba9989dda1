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
on its first line ("ready ADDRESS"; "ready" alone: its first argument) and "{NAME.pid}" for
its process id (for the stand-in's "signal" action). Its standard input stays open while it
runs. What it prints after that line must follow the "#NAME> " patterns (none: it prints
nothing).
A scenario with the directive "stand-in-only REASON" passes on Wine when StarCraft.exe prints
only "skip stand-in only: REASON" (and the line is printed).
On Wine (QEMU is scripts/wine) the lines are read with Windows' texts where Wine's system
messages differ (WINE_MESSAGES).
A line "#! im-ports alone" runs the scenario with no other scenario on this machine holding
the IM bridge's ports (IM_PORTS_LOCK): its peer takes port 2077, its game port 2078.
A line "#! file-lacks NAME TEXT" expects the file NAME of the game folder to exist after the
game and not to contain TEXT.

A line "#web NAME" starts the web host's replay page (tests/peers/replayChunk.php under PHP's
built-in server) on a loopback address and port of its own, with its store in a temporary
folder; "{NAME}" in the actions stands for "ADDRESS:PORT". A line
"#! upload NAME GAMEID REPLAY" expects after the game exactly one replay in that store, sent
as the game GAMEID ("nonzero": any number but 0) in chunks 0, 1, ... of 5000 bytes (the last
one shorter), closed by one final post the page accepted, and byte-identical to the file
REPLAY of the game folder; "#! upload NAME none" expects no post at all. "{NAME.replay}" in a
"#$ " line stands for the stored replay."""
import contextlib
import fcntl
import json
import os
import re
import select
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time


def directives(lines, prefix):
    """The rest of each line of the scenario that starts with prefix."""
    return [line[len(prefix):] for line in lines if line.startswith(prefix)]


def expected_lines(lines, marker="#>"):
    """(pattern, repeated) pairs."""
    expected = []
    for line in lines:
        if line.startswith(marker + " "):
            expected.append((line[len(marker) + 1:], False))
        elif line.startswith(marker + "* "):
            expected.append((line[len(marker) + 2:], True))
    return expected


def expected_status(lines):
    statuses = directives(lines, "#! exit ")
    return int(statuses[0].split()[0]) if statuses else 0


def match_all(expected, actual):
    """True when the printed lines follow the expected patterns (a table, not recursion: a
    scenario may print thousands of lines)."""
    patterns = [re.compile(".*".join(re.escape(part) for part in pattern.split("...")), re.DOTALL)
                for pattern, _ in expected]
    # follows[e][a]: expected[e:] matches actual[a:]
    follows = [[False] * (len(actual) + 1) for _ in range(len(expected) + 1)]
    follows[len(expected)][len(actual)] = True
    for e in range(len(expected) - 1, -1, -1):
        repeated = expected[e][1]
        for a in range(len(actual), -1, -1):
            here = a < len(actual) and patterns[e].fullmatch(actual[a]) is not None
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

# Wine's system messages (FormatMessage) that are not Windows' for the same error, as the plugin
# prints them, and what Windows prints there: a Wine run's lines are read with Windows' texts.
WINE_MESSAGES = (
    ("error 'Success.'", "error 'The operation completed successfully.'"),
    ("error 'Connection reset by peer.'", "error 'An existing connection was forcibly closed by the remote host.'"),
    # Wine has no text for WSAETIMEDOUT (10060).
    ("error code 10060,", "error 'A connection attempt failed because the connected party did not properly respond "
     "after a period of time, or established connection failed because connected host has failed to respond.',"),
)


def with_windows_messages(line):
    for wine, windows in WINE_MESSAGES:
        line = line.replace(wine, windows)
    return line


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


def run_tools(qemu, rwt, lines, folder, names, show=False):
    """Runs the scenario's velkor-rwt lines; True when their output follows the "#< " lines.
    names: more "{NAME}" substitutions for the commands."""
    commands = directives(lines, "#$ ")
    if not commands:
        return True
    printed = []
    for command in commands:
        for name, value in dict(names, dir=folder).items():
            command = command.replace("{%s}" % name, value)
        words = shlex.split(command)
        if words[0] == "velkor-rwt" and rwt:
            run = subprocess.run([qemu, rwt] + words[1:], capture_output=True, text=True, timeout=120)
            printed += run.stdout.splitlines()
            if show:
                def shown(text):
                    for name, value in names.items():
                        text = text.replace(os.path.dirname(value), "<%s's store>" % name.split(".")[0])
                    return text.replace(folder, "<game folder>")
                print("\n$ " + shown(command))
                for line in run.stdout.splitlines():
                    print("    " + shown(line))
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
    expected = expected_lines(lines, "#<")
    if not match_all(expected, printed):
        report("velkor-rwt", expected, printed)
        return False
    return True


class Peer:
    """A server of tests/peers/ that runs while the game runs."""

    def __init__(self, name, script, args):
        self.name = name
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peers", script)
        # A pipe for standard input: the servers of peer_base take commands there.
        self.process = subprocess.Popen([sys.executable, path] + args, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        ready = self.process.stdout.readline().split()
        # "ready ADDRESS", or "ready" from a server told its address (the first argument)
        if ready == ["ready"] and args:
            ready.append(args[0])
        if len(ready) != 2 or ready[0] != "ready":
            self.process.kill()
            raise RuntimeError("peer %s did not start: %r" % (name, ready))
        self.address = ready[1]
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


class WebHost:
    """The web host's replay page under PHP's built-in server, while the game runs."""

    def __init__(self, name):
        self.name = name
        self.store = tempfile.mkdtemp(prefix="velkor-web-")
        php = shutil.which("php")
        if php is None:
            raise RuntimeError("web host %s: no php" % name)
        peers = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "peers")
        env = dict(os.environ, VELKOR_PEER_STORE=self.store)
        self.log = open(os.path.join(self.store, "php.log"), "wb")
        for _ in range(8):  # a random address of 127/8: tests of other builds run beside
            host = "127.%d.%d.%d" % (random_byte(1, 250), random_byte(0, 255), random_byte(2, 251))
            port = free_port(host)
            if port == 0:
                continue
            self.process = subprocess.Popen(
                [php, "-n", "-d", "display_errors=stderr", "-d", "log_errors=0", "-S", "%s:%d" % (host, port),
                 "-t", peers], env=env, stdout=self.log, stderr=self.log)
            if accepts(host, port, self.process):
                self.address = "%s:%d" % (host, port)
                return
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.store, ignore_errors=True)
        raise RuntimeError("web host %s did not start" % name)

    def replays(self):
        folder = os.path.join(self.store, "replays")
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def requests(self):
        path = os.path.join(self.store, "requests.log")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.log.close()

    def remove(self):
        shutil.rmtree(self.store, ignore_errors=True)


def random_byte(low, high):
    return low + int.from_bytes(os.urandom(1), "little") % (high - low + 1)


def free_port(host):
    with socket.socket() as s:
        try:
            s.bind((host, 0))
        except OSError:
            return 0
        return s.getsockname()[1]


def accepts(host, port, process):
    for _ in range(1500):  # up to 15 s on a loaded machine
        if process.poll() is not None:
            return False
        try:
            with socket.create_connection((host, port), timeout=1):
                return True
        except OSError:
            time.sleep(0.01)
    return False


CHUNK = 5000


def check_upload(web, game_id, replay, folder):
    """Problems of the upload to the web host: the stored replay, its chunks and final post."""
    if game_id == "none":
        requests = web.requests()
        return ["%s: %d posts, expected none" % (web.name, len(requests))] if requests else []
    stored = web.replays()
    if len(stored) != 1:
        return ["%s holds %d replays (%s), not one" % (web.name, len(stored), " ".join(stored))]
    number = stored[0][:-len(".rep")]
    problems = []
    if (game_id == "nonzero" and number == "0") or (game_id != "nonzero" and number != game_id):
        problems.append("%s: game number %s, expected %s" % (web.name, number, game_id))
    with open(os.path.join(web.store, "replays", stored[0]), "rb") as f:
        sent = f.read()
    local = os.path.join(folder, *replay.split("\\"))
    if not os.path.exists(local):
        return problems + ["%s: no such replay in the game folder" % replay]
    with open(local, "rb") as f:
        saved = f.read()
    if sent != saved:
        problems.append("%s: the stored replay (%d bytes) differs from %s (%d bytes)" % (web.name, len(sent), replay, len(saved)))
    requests = web.requests()
    chunks = [r for r in requests if r["action"] == "postreplay"]
    finals = [r for r in requests if r["action"] == "finishreplay"]
    count = (len(saved) + CHUNK - 1) // CHUNK
    wanted = [(str(i), min(CHUNK, len(saved) - i * CHUNK)) for i in range(count)]
    got = [(r["chunkno"], r["size"]) for r in chunks]
    if got != wanted:
        problems.append("%s: chunks (number, size) %s, expected %s" % (web.name, got, wanted))
    if any(r["gameid"] != number for r in requests):
        problems.append("%s: posts of other games: %s" % (web.name, [r["gameid"] for r in requests]))
    if len(finals) != 1 or requests[-1] is not finals[0] or finals[0]["answer"] != "1":
        problems.append("%s: the final post is not the last one, or was refused: %s" % (web.name, finals))
    return problems


SIGNALS = {"usr1": signal.SIGUSR1, "usr2": signal.SIGUSR2}


# How long the game's output may stay open once the program that started it ended.
OUTPUT_GRACE_S = 10


def end_strays(folder):
    """Ends the processes that run from the game folder; their names, for a note."""
    ended = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode("utf-8", "replace")
            if folder in command:
                os.kill(int(pid), signal.SIGKILL)
                ended.append(command.strip())
        except (OSError, ValueError):
            pass
    return ended


def play(qemu, sim, actions, peer_pids, folder):
    """Runs the game with the actions on its standard input; what it printed and its status.
    A Windows program cannot signal a Linux process: StarCraft.exe asks for its "signal" action
    with a line "signal PID usr1|usr2" on its standard error, which is carried out here for a
    peer of the scenario.
    Under qemu-user a Wine process may stay after its Windows side ended (its last thread waits
    on a lock of the C library's exit that a thread Wine ended held, docs/wine.md), keeping the
    output open: once the program ended, its output is read for OUTPUT_GRACE_S more at most, and
    what still runs from the game folder is ended."""
    game = subprocess.Popen([qemu, sim, "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    printed, errors = [], []
    ended = threading.Event()

    def read(stream, take):
        pending = b""
        quiet_since = None
        while True:
            ready, _, _ = select.select([stream], [], [], 0.2)
            if ready:
                data = os.read(stream.fileno(), 65536)
                if not data:
                    break
                pending += data
                *lines, pending = pending.split(b"\n")
                for line in lines:  # Windows programs end their lines with CR LF
                    take(line.rstrip(b"\r").decode("utf-8", "replace") + "\n")
            elif ended.is_set():
                quiet_since = quiet_since or time.monotonic()
                if time.monotonic() - quiet_since >= OUTPUT_GRACE_S:
                    break
        if pending:
            take(pending.decode("utf-8", "replace"))

    def take_error(line):
        request = re.fullmatch(r"signal (\d+) (usr1|usr2)\n", line)
        if request and int(request.group(1)) in peer_pids:
            os.kill(int(request.group(1)), SIGNALS[request.group(2)])
        else:
            errors.append(line)

    readers = [threading.Thread(target=read, args=(game.stdout, printed.append)),
               threading.Thread(target=read, args=(game.stderr, take_error))]
    for reader in readers:
        reader.start()
    try:
        game.stdin.write(actions.encode())
        game.stdin.close()
    except BrokenPipeError:
        pass
    try:
        game.wait(timeout=170)
    finally:
        if game.poll() is None:
            game.kill()
        ended.set()
        for reader in readers:
            reader.join()
        for stray in end_strays(folder):
            errors.append("ended a process that outlived the game: %s\n" % stray)
    return subprocess.CompletedProcess(game.args, game.returncode, "".join(printed), "".join(errors))


# The IM bridge's UDP ports on 127.0.0.1 are fixed (2078, which the plugin binds at start-up, and
# 2077): a game of any build on this machine may hold 2078. Every scenario shares them through
# this lock; one with "#! im-ports alone" holds them alone. A scenario waiting to hold them alone
# takes the turn first, so that the shared holders that come after it wait for it.
IM_PORTS_LOCK = "/tmp/velkor-im-ports.lock"


@contextlib.contextmanager
def im_ports(alone):
    with open(IM_PORTS_LOCK + ".turn", "a") as turn, open(IM_PORTS_LOCK, "a") as ports:
        fcntl.flock(turn, fcntl.LOCK_EX)
        fcntl.flock(ports, fcntl.LOCK_EX if alone else fcntl.LOCK_SH)
        fcntl.flock(turn, fcntl.LOCK_UN)
        try:
            yield
        finally:
            fcntl.flock(ports, fcntl.LOCK_UN)


def main(qemu, sim, scenario, rwt=None, show=False):
    with open(scenario, encoding="utf-8") as f:
        text = f.read()
    with im_ports("im-ports alone" in (rest.strip() for rest in directives(text.splitlines(), "#! "))):
        return play_scenario(qemu, sim, text, rwt, show)


def play_scenario(qemu, sim, text, rwt, show):
    lines = text.splitlines()
    peers = [Peer(words[0], words[1], words[2:]) for words in map(shlex.split, directives(lines, "#peer "))]
    webs = []
    try:
        webs += [WebHost(rest.split()[0]) for rest in directives(lines, "#web ")]
        with tempfile.TemporaryDirectory(prefix="velkor-scenario-") as folder:
            actions = "dir " + folder + "\n" + text
            for server in peers + webs:
                actions = actions.replace("{%s}" % server.name, server.address)
            for peer in peers:
                actions = actions.replace("{%s.pid}" % peer.name, str(peer.process.pid))
            run = play(qemu, sim, actions, [peer.process.pid for peer in peers], folder)
            for web in webs:
                web.stop()
            if show:
                show_story(run.stdout.splitlines(), folder)
            stored = {web.name + ".replay": os.path.join(web.store, "replays", (web.replays() or ["none"])[0])
                      for web in webs}
            tools_ok = run_tools(qemu, rwt, lines, folder, stored, show)
            files_ok = True
            # "#! upload NAME GAMEID REPLAY" (or "NAME none")
            for name, game_id, replay in ((rest.split(None, 2) + [""])[:3] for rest in directives(lines, "#! upload ")):
                web = next((w for w in webs if w.name == name), None)
                problems = ["no web host " + name] if web is None else check_upload(web, game_id, replay, folder)
                if show and web is not None:
                    print("\nWhat the web page (%s) received:" % name)
                    for r in web.requests():
                        print("    %s game %s%s: %s bytes, answered %s" % (
                            r["action"], r["gameid"], "" if r["action"] != "postreplay" else " chunk " + r["chunkno"],
                            max(r["size"] or 0, 0), r["answer"] or "nothing"))
                for problem in problems:
                    print(problem)
                files_ok = files_ok and not problems
            for name, lacked in (rest.split(None, 1) for rest in directives(lines, "#! file-lacks ")):
                file = os.path.join(folder, name)
                if not os.path.exists(file) or lacked in open(file, encoding="latin-1").read():
                    print("%s: missing, or it holds %r" % (name, lacked))
                    files_ok = False
    finally:
        printed = {peer.name: peer.stop() for peer in peers}
        for web in webs:
            if web.process.poll() is None:
                web.stop()
            web.remove()
    actual = run.stdout.splitlines()
    if os.path.basename(qemu) == "wine":
        actual = [with_windows_messages(line) for line in actual]
    expected = expected_lines(lines)
    skipped = ["skip stand-in only: " + reason for reason in directives(lines, "stand-in-only ")]
    if skipped and actual == skipped[:1] and run.returncode == 0 and not any(e == skipped[0] for e, _ in expected):
        print(skipped[0])  # a Windows run of a scenario that only the x86 stand-in plays
        return 0
    for kind in ("launcher ", "load ", "say "):
        if not any(e.startswith(kind) for e, _ in expected):
            actual = [a for a in actual if not a.startswith(kind)]
    ok = run.returncode == expected_status(lines) and match_all(expected, actual)
    if not ok:
        report("exit status %d; stderr:\n%s" % (run.returncode, run.stderr), expected, actual)
    for name, seen in printed.items():
        if show and seen:
            print("\nWhat the %s server saw:" % name)
            for line in seen:
                print("    " + line)
        patterns = expected_lines(lines, "#" + name + ">")
        if not match_all(patterns, seen):
            report("peer " + name, patterns, seen)
            ok = False
    return 0 if ok and tools_ok and files_ok else 1


if __name__ == "__main__":
    arguments = sys.argv[1:]
    show = arguments[:1] == ["--show"]
    if show:
        arguments = arguments[1:]
    sys.exit(main(*arguments[:4], show=show))
