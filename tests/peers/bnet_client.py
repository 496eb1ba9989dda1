#!/usr/bin/env python3
"""Another program's connection to Battle.net's port, for tests of realm detection.

It listens on TCP port 6112 of a free address of a loopback block, prints "ready ADDRESS" (the
server's address), connects to it from a local address of its own choosing (with --on-signal
only once it receives SIGUSR1), prints "connected" and keeps both ends open until it is
stopped or its parent ends. With --name it carries that process name (a second game:
"StarCraft.exe").

usage: bnet_client.py [--block A.B.C] [--local ADDRESS] [--port PORT] [--on-signal] [--name NAME]
"""
import argparse
import os
import signal
import socket
import sys
import threading


def main():
    parser = argparse.ArgumentParser(description="a connection of another program to Battle.net's port")
    parser.add_argument("--block", default="127.59.1", help="listen on a free address A.B.C.2-254")
    parser.add_argument("--local", default="127.0.0.1", help="the connecting end's local address")
    parser.add_argument("--port", type=int, default=6112)
    parser.add_argument("--on-signal", action="store_true", help="connect when SIGUSR1 comes")
    parser.add_argument("--name", help="the process name that process lists show")
    options = parser.parse_args()
    if options.name:
        with open("/proc/self/comm", "w") as comm:
            comm.write(options.name[:15])
    start = os.getpid() % 253
    for i in range(253):
        address = "%s.%d" % (options.block, 2 + (start + i) % 253)
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            server.bind((address, options.port))
            break
        except OSError:
            server.close()
    else:
        sys.exit("bnet_client: no free address")
    server.listen(1)
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    go = threading.Event()
    signal.signal(signal.SIGUSR1, lambda *_: go.set())
    sys.stdout.write("ready %s\n" % address)
    sys.stdout.flush()
    if options.on_signal:
        while not go.wait(0.5):
            pass
    client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    client.bind((options.local, 0))
    client.connect((address, options.port))
    accepted, _ = server.accept()
    sys.stdout.write("connected\n")
    sys.stdout.flush()
    parent = os.getppid()
    while os.getppid() == parent:  # ends with the test that started it
        threading.Event().wait(0.5)


if __name__ == "__main__":
    main()
