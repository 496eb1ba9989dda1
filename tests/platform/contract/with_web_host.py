#!/usr/bin/env python3
"""Runs a test program beside the tests' web host: PHP's built-in server with the replay page
of tests/peers on a loopback address of its own, named to the program in VELKOR_CONTRACT_WEB
("ADDRESS:PORT"); VELKOR_CONTRACT_WEB_STORE names the page's folder, whose file "plan" asks the
page to misbehave.

    with_web_host.py PROGRAM [ARGS...]     (PROGRAM may be an emulator followed by the program)
"""
import os
import socket
import subprocess
import sys
import tempfile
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


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    address, port = free_endpoint()
    with tempfile.TemporaryDirectory(prefix="velkor-web-") as store:
        env = dict(os.environ, VELKOR_PEER_STORE=store)
        server = subprocess.Popen(["php", "-S", "%s:%d" % (address, port), "-t", PEERS], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        try:
            if not wait_accepting(address, port, server):
                print("with_web_host: the PHP server did not start on %s:%d" % (address, port), file=sys.stderr)
                return 1
            env = dict(os.environ, VELKOR_CONTRACT_WEB="%s:%d" % (address, port), VELKOR_CONTRACT_WEB_STORE=store)
            return subprocess.call(sys.argv[1:], env=env, stdin=subprocess.DEVNULL)
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    sys.exit(main())
