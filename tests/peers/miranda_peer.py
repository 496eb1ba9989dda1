#!/usr/bin/env python3
"""The Miranda side of the IM bridge, written from its wire format alone, against the plugin in
starcraft-sim: a datagram is one NUL-terminated text over UDP on 127.0.0.1; the plugin listens on
port 2078 and the Miranda side on port 2077.

usage: miranda_peer.py QEMU SIM

Plays a game in starcraft-sim line by line through its standard input, checks that "/i Bob hello"
arrives on port 2077 as "Bob hello" and its NUL, and that datagrams sent to port 2078 show in the
game (cut to 80 characters and ".." during a game). Exit status 0 when all of it holds."""
import queue
import socket
import subprocess
import sys
import tempfile
import threading
import time

PLUGIN_PORT = 2078
MIRANDA_PORT = 2077


class Sim:
    """starcraft-sim fed one action at a time; its printed lines are collected as they come."""

    def __init__(self, qemu, sim, folder):
        self.process = subprocess.Popen([qemu, sim, "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.sync = 0
        self.act("dir " + folder)

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def act(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def frame(self, timeout=30):
        """One frame passes; returns the lines printed until the game has shown a marker after it."""
        self.sync += 1
        marker = "sync %d" % self.sync
        self.act("frames 1")
        self.act("print " + marker)
        printed = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=1)
            except queue.Empty:
                continue
            if line is None:
                raise RuntimeError("starcraft-sim ended early")
            if line.endswith(" " + marker):
                return printed
            printed.append(line)
        raise RuntimeError("starcraft-sim did not show " + marker)

    def finish(self):
        self.process.stdin.close()
        return self.process.wait(timeout=60)


def fail(message, printed=()):
    print("miranda_peer: " + message)
    for line in printed:
        print("  " + line)
    return 1


def main(qemu, sim_path):
    miranda = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        miranda.bind(("127.0.0.1", MIRANDA_PORT))
    except OSError as error:
        return fail("cannot listen on port %d: %s" % (MIRANDA_PORT, error))
    miranda.settimeout(20)
    with tempfile.TemporaryDirectory(prefix="velkor-miranda-") as folder:
        sim = Sim(qemu, sim_path, folder)
        try:
            for action in ("load", "start-game Alice", "player 1 Bob"):
                sim.act(action)
            sim.frame()

            # Without the Miranda side's window the plugin sends nothing.
            sim.act("type /i Bob not yet")
            printed = sim.frame()
            if not any(line.endswith(" Miranda plugin was not found.") for line in printed):
                return fail("no \"Miranda plugin was not found.\" without the IM2VK window", printed)

            sim.act("window-create IM2VK")
            sim.act("type /i Bob hello")
            try:
                data, _ = miranda.recvfrom(65536)
            except socket.timeout:
                return fail("nothing arrived on port %d" % MIRANDA_PORT)
            if data != b"Bob hello\0":
                return fail("port %d received %r, not b'Bob hello\\x00'" % (MIRANDA_PORT, data))

            # The Miranda side answers: a short line and one of 100 characters.
            long_text = "Bob: " + "x" * 95
            sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            sender.sendto(b"Bob: hi there\0", ("127.0.0.1", PLUGIN_PORT))
            sender.sendto(long_text.encode() + b"\0", ("127.0.0.1", PLUGIN_PORT))
            sender.close()
            wanted = ["Bob: hi there", long_text[:80] + ".."]
            shown = []
            deadline = time.monotonic() + 20
            while len(shown) < len(wanted) and time.monotonic() < deadline:
                for line in sim.frame():
                    words = line.split(" ", 2)
                    if len(words) == 3 and words[0] == "chat":
                        shown.append(words[2])
                time.sleep(0.05)
            if shown != wanted:
                return fail("the game showed %r, not %r" % (shown, wanted))
        finally:
            status = sim.finish()
        if status != 0:
            return fail("starcraft-sim exit status %d" % status)
    print("miranda_peer: ok")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
