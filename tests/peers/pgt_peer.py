#!/usr/bin/env python3
"""A PGT server for tests: decodes every packet it receives, acknowledges the handshake, and
on command answers with a server message, stays silent or drops the connection.

Usage: pgt_peer.py ADDRESS [--port N] [--access-word WORD] [--receive-buffer BYTES]

A connection begins with one byte ("2") from the client; then both sides send packets of 63
bytes: 63, 0, the type, 20 bytes A, a 20-byte mask M, 20 bytes B. The 20-byte payload is
spread by the mask: each payload bit sits in A where the mask bit is set, in B where it is
clear, and every other bit of A and B is zero.

The handshake as this server runs it: the client sends its version (type 0); the server
answers with a type 0 packet. The client sends the access word with its terminator (type 2);
the server acknowledges with a type 0 packet when the word is the expected one, and otherwise
answers with the server message "Access denied" (type 125, a NUL-terminated text). The client
then sends its name (type 1) and a check packet "Im here" (type 5) every pass; they get no
answer.

Commands besides those of peer_base (each kept until changed):
  after-version ack|silent|message HEX   the answer to a version packet
  after-word ack|silent|other|flood|late MS|message HEX
                                         the answer to an access word (other: a type 7 packet
                                         before the acknowledgement; flood: type 7 packets
                                         every 20 ms until the connection ends (a minute
                                         at most), never the acknowledgement; late: the
                                         acknowledgement after MS milliseconds)
  say HEX                                a server message to every client now
Events besides those of peer_base:
  hello HEX                       the first byte of a connection
  packet TYPE PAYLOAD_HEX VERDICT one packet with its decoded 20-byte payload; VERDICT is "ok",
                                  "bad-header" (bytes 0 and 1 not 63 and 0) or "bad-layout"
                                  (a bit outside the half the mask gives it)
"""

import argparse
import random
import threading
import time

from peer_base import PeerServer

PACKET_SIZE = 63
PAYLOAD_SIZE = 20
VERSION, NAME, ACCESS_WORD, CHECK, SERVER_MESSAGE = 0, 1, 2, 5, 125


def encode(packet_type, payload, mask=None):
    payload = payload[:PAYLOAD_SIZE].ljust(PAYLOAD_SIZE, b"\0")
    if mask is None:
        mask = bytes(random.randrange(256) for _ in range(PAYLOAD_SIZE))
    selected = bytes(p & m for p, m in zip(payload, mask))
    rest = bytes(p & ~m & 0xFF for p, m in zip(payload, mask))
    return bytes([PACKET_SIZE, 0, packet_type]) + selected + mask + rest


def decode(packet):
    """The type, the payload and the verdict of a 63-byte packet."""
    selected, mask, rest = packet[3:23], packet[23:43], packet[43:63]
    payload = bytes((s & m) | (r & ~m & 0xFF) for s, m, r in zip(selected, mask, rest))
    if packet[0] != PACKET_SIZE or packet[1] != 0:
        verdict = "bad-header"
    elif any(s & ~m & 0xFF for s, m in zip(selected, mask)) or any(r & m for r, m in zip(rest, mask)):
        verdict = "bad-layout"
    else:
        verdict = "ok"
    return packet[2], payload, verdict


class PgtServer(PeerServer):
    def __init__(self, address, port, access_word, receive_buffer):
        self.access_word = access_word
        self.after_version = ["ack"]
        self.after_word = ["ack"]
        super().__init__(address, port, receive_buffer=receive_buffer)

    def new_client(self, client):
        return {"buffer": bytearray(), "hello": False}

    def command(self, words):
        if words[0] == "after-version" and len(words) >= 2:
            self.after_version = words[1:]
        elif words[0] == "after-word" and len(words) >= 2:
            self.after_word = words[1:]
        elif words[0] == "say" and len(words) == 2:
            for client in list(self.clients):
                self.send(client, encode(SERVER_MESSAGE, bytes.fromhex(words[1])))
        else:
            return False
        return True

    def answer(self, client, mode):
        """Answers a handshake packet as mode says."""
        if mode[0] == "message":
            self.send(client, encode(SERVER_MESSAGE, bytes.fromhex(mode[1]) if len(mode) > 1 else b""))
        elif mode[0] == "other":
            self.send(client, encode(7, b"not yet"))
            self.send(client, encode(VERSION, b"welcome"))
        elif mode[0] == "late":
            timer = threading.Timer(int(mode[1]) / 1000, self.send, (client, encode(VERSION, b"welcome")))
            timer.daemon = True
            timer.start()
        elif mode[0] == "flood":
            threading.Thread(target=self.flood, args=(client,), daemon=True).start()
        elif mode[0] == "ack":
            self.send(client, encode(VERSION, b"welcome"))

    @staticmethod
    def flood(client):
        """Packets that are not the acknowledgement, until the connection ends (a minute at most)."""
        try:
            for _ in range(3000):
                client.sendall(encode(7, b"not yet"))
                time.sleep(0.02)
        except OSError:
            pass

    def received(self, client, state):
        buffer = state["buffer"]
        if not state["hello"] and buffer:
            self.event("hello %02x" % buffer[0])
            del buffer[:1]
            state["hello"] = True
        while len(buffer) >= PACKET_SIZE:
            packet = bytes(buffer[:PACKET_SIZE])
            del buffer[:PACKET_SIZE]
            packet_type, payload, verdict = decode(packet)
            self.event("packet %d %s %s" % (packet_type, payload.hex(), verdict))
            if packet_type == VERSION:
                self.answer(client, self.after_version)
            elif packet_type == ACCESS_WORD:
                expected = (self.access_word.encode() + b"\0").ljust(PAYLOAD_SIZE, b"\0")
                if payload == expected:
                    self.answer(client, self.after_word)
                else:
                    self.answer(client, ["message", b"Access denied".hex()])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("address")
    parser.add_argument("--port", type=int, default=6112)
    parser.add_argument("--access-word", default="tazm")
    parser.add_argument("--receive-buffer", type=int, default=0, help="SO_RCVBUF of each connection")
    args = parser.parse_args()
    PgtServer(args.address, args.port, args.access_word, args.receive_buffer).run()


if __name__ == "__main__":
    main()
