#!/usr/bin/env python3
"""The Miranda side of the IM bridge, written from its wire format alone: a datagram is one
NUL-terminated text over UDP on 127.0.0.1; the plugin listens on port 2078 and the Miranda side
on port 2077. A server for a scenario's "#peer" line (tests/scenarios/run_scenario.py).

usage: miranda_peer.py [--flood N]

Listens on 127.0.0.1 port 2077 and prints "ready 127.0.0.1:2077", then "received BYTES" (Python's
repr of the bytes) for every datagram that arrives. When one is "Bob hello" and its NUL, the
contact answers at once: "Bob: hi there" and a line of 100 characters ("Bob: " and 95 "x"),
each with its NUL, go to port 2078, and it prints "answered".
--flood N: each message is answered with N more lines besides ("Bob: flood 1" ...), as fast as
the socket takes them: a contact that floods the game.
Ends when its standard input closes."""
import selectors
import socket
import sys

PLUGIN_PORT = 2078
MIRANDA_PORT = 2077
QUESTION = b"Bob hello\0"
ANSWERS = (b"Bob: hi there\0", b"Bob: " + b"x" * 95 + b"\0")


def main(flood):
    miranda = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        miranda.bind(("127.0.0.1", MIRANDA_PORT))
    except OSError as error:
        print("cannot listen on port %d: %s" % (MIRANDA_PORT, error), flush=True)
        return 1
    print("ready 127.0.0.1:%d" % MIRANDA_PORT, flush=True)
    selector = selectors.DefaultSelector()
    selector.register(miranda, selectors.EVENT_READ, "datagram")
    selector.register(sys.stdin, selectors.EVENT_READ, "control")
    while True:
        for key, _ in selector.select():
            if key.data == "control":
                if not sys.stdin.readline():
                    return 0
                continue
            data, _ = miranda.recvfrom(65536)
            print("received %r" % data, flush=True)
            if data == QUESTION:
                for answer in ANSWERS:
                    miranda.sendto(answer, ("127.0.0.1", PLUGIN_PORT))
                for n in range(1, flood + 1):
                    miranda.sendto(b"Bob: flood %d\0" % n, ("127.0.0.1", PLUGIN_PORT))
                print("answered" + (" with a flood of %d" % flood if flood else ""), flush=True)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--flood" and sys.argv[2].isdigit():
        sys.exit(main(int(sys.argv[2])))
    if len(sys.argv) != 1:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(0))
