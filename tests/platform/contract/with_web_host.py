#!/usr/bin/env python3
"""Runs a test program beside the tests' web host: PHP's built-in server with the replay page
of tests/peers on a loopback address of its own, named to the program in VELKOR_CONTRACT_WEB
("ADDRESS:PORT"); VELKOR_CONTRACT_WEB_STORE names the page's folder, whose file "plan" asks the
page to misbehave. Beside it VELKOR_CONTRACT_SLOW_HEADERS names a host on the same address that
reads a request and then sends its answer's headers a byte every 100 ms for 30 s.

    with_web_host.py PROGRAM [ARGS...]     (PROGRAM may be an emulator followed by the program)
"""
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

PEERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "peers")


def free_endpoint():
    address = "127.0.%d.%d" % (70 + os.getpid() % 50, 2 + os.getpid() % 250)
    with socket.socket() as probe:
        probe.bind((address, 0))
        return address, probe.getsockname()[1]


def wait_accepting(address, port, server):
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and server.poll() is None:
        try:
            socket.create_connection((address, port), timeout=0.5).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False


def trickle_headers(connection):
    # A byte every 100 ms keeps every wait of the client short and its post going for 30 s.
    with connection:
        try:
            connection.settimeout(5)
            connection.recv(65536)
            head = b"HTTP/1.1 200 OK\r\nX-Slow: " + b"a" * 400
            for byte in head[:300]:
                connection.sendall(bytes([byte]))
                time.sleep(0.1)
        except OSError:
            pass


def serve_slow_headers(listener):
    while True:
        try:
            connection, _ = listener.accept()
        except OSError:
            return
        threading.Thread(target=trickle_headers, args=(connection,), daemon=True).start()


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    address, port = free_endpoint()
    with tempfile.TemporaryDirectory(prefix="velkor-web-") as store:
        env = dict(os.environ, VELKOR_PEER_STORE=store)
        server = subprocess.Popen(["php", "-S", "%s:%d" % (address, port), "-t", PEERS], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        slow = socket.socket()
        try:
            if not wait_accepting(address, port, server):
                print("with_web_host: the PHP server did not start on %s:%d" % (address, port), file=sys.stderr)
                return 1
            slow.bind((address, 0))
            slow.listen(8)
            threading.Thread(target=serve_slow_headers, args=(slow,), daemon=True).start()
            env = dict(os.environ, VELKOR_CONTRACT_WEB="%s:%d" % (address, port), VELKOR_CONTRACT_WEB_STORE=store,
                       VELKOR_CONTRACT_SLOW_HEADERS="%s:%d" % (address, slow.getsockname()[1]))
            return subprocess.call(sys.argv[1:], env=env, stdin=subprocess.DEVNULL)
        finally:
            slow.close()
            server.terminate()
            server.wait()


if __name__ == "__main__":
    sys.exit(main())
