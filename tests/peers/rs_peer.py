#!/usr/bin/env python3
"""An RS presence server for tests: records every nick packet it receives and checks it.

Usage: rs_peer.py ADDRESS [--port N] [--down] [--receive-buffer BYTES]

The nick packet is 40 bytes: the name (32 bytes, NUL-terminated, the rest zero), then two
unsigned 32-bit little-endian words: the time in seconds since 1970 and the check value, which
is the time minus the sum of the name's bytes taken as signed 8-bit values (modulo 2^32).

Events besides those of peer_base:
  nick NAME_HEX TIME CHECK VERDICT   one packet; VERDICT is "ok", or "bad-check" (wrong check
                                     value), "bad-name" (no terminator or bytes after it), or
                                     "bad-time" (more than 120 s from this machine's clock)
  partial HEX                        the client closed inside a packet
"""

import argparse
import struct
import time

from peer_base import PeerServer

PACKET_SIZE = 40
TIME_TOLERANCE = 120


def signed(byte):
    return byte - 256 if byte > 127 else byte


def verdict(name_field, timestamp, check):
    if b"\0" not in name_field:
        return "bad-name"
    name, rest = name_field.split(b"\0", 1)
    if any(rest):
        return "bad-name"
    if (timestamp - sum(signed(b) for b in name)) % 2**32 != check:
        return "bad-check"
    if abs(timestamp - time.time()) > TIME_TOLERANCE:
        return "bad-time"
    return "ok"


class RsServer(PeerServer):
    def received(self, client, state):
        buffer = state["buffer"]
        while len(buffer) >= PACKET_SIZE:
            packet = bytes(buffer[:PACKET_SIZE])
            del buffer[:PACKET_SIZE]
            name_field = packet[:32]
            timestamp, check = struct.unpack("<II", packet[32:])
            name = name_field.split(b"\0", 1)[0]
            self.event("nick %s %d %d %s" % (name.hex() or "-", timestamp, check,
                                              verdict(name_field, timestamp, check)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("address")
    parser.add_argument("--port", type=int, default=5678)
    parser.add_argument("--down", action="store_true", help="start without listening")
    parser.add_argument("--receive-buffer", type=int, default=0, help="SO_RCVBUF of each connection")
    args = parser.parse_args()
    RsServer(args.address, args.port, listening=not args.down, receive_buffer=args.receive_buffer).run()


if __name__ == "__main__":
    main()
