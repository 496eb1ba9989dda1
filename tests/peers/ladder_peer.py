#!/usr/bin/env python3
"""A WGTour ladder server for tests, written from the wire formats of the ladder protocol.

It listens on TCP port 5678 of a loopback address and prints one line per event on standard
output, flushed at once, so that a test can follow the exchange:

    ready ADDRESS                  first line: where it listens
    connection                     a client connected
    login ACCOUNT wants_wgtour=W realm=A.B.C.D version=V
    reply TEXT                     the login reply sent (NEW also shows user and password)
    key N                          the session key sent
    unasked key N                  (--unasked-key) the key sent to a client that did not ask
    request NAME sequence=S word=W the player request answered
    request NAME held              (--hold-requests) a player request waits for "release"
    ok release                     the command "release" on standard input let one answer go
    closed                         the client closed the connection
    connection dropped             (--drop-every N) the Nth connection closed at once, unread
    violation: WHAT                the client broke the protocol (the connection is dropped)

The wire: 32-bit little-endian integers, fixed-size NUL-terminated zero-filled text fields.
Every exchange starts with the 72-byte init packet (command 1 login, 7 player request;
sequence; 64-byte auth). Login: a 140-byte packet (64-byte account, 64 reserved bytes,
wants_wgtour, realm address with the first octet most significant, client version 18), then a
3-byte reply: "ERR", "OLD", "NEW" (then 32-byte user name and 32-byte password), or any other
3 bytes (accepted). A client that asked for WGTour (wants_wgtour 1) then reads a 10-byte
decimal session key. Player request: the init packet with command 7, the session's sequence
(1 after login, one more after each answered request) and as auth the MD5 text (32 lowercase
hexadecimal digits) of the decimal text of the 32-bit sum session key + sequence + 7, the key
being 1 without a WGTour session; then a 64-byte name field (at most 62 characters); the
answer is the player's 32-bit information word.

Faults on demand (--fault at login, --request-fault at player requests): close (at once),
close-reply (after reading), noread (never reads), garbage (a wrong answer), stall (reads and
never answers), drip (the answer one byte a second, or every --drip-ms, so that the client's
receive goes on without running out of time: a ladder that holds the client in its receive for
a minute; at login the session key drips too).

usage: ladder_peer.py [--address A | --block A.B.C] [options]  (see --help)
"""
import argparse
import hashlib
import os
import select
import signal
import socket
import struct
import sys
import threading

PORT = 5678
INIT_SIZE = 72
LOGIN_SIZE = 140
NAME_SIZE = 64
FAULTS = ("close", "close-reply", "noread", "garbage", "stall", "drip")

print_lock = threading.Lock()
violations = []
released = threading.Semaphore(0)  # --hold-requests: one answer may go per "release"


def say(line):
    with print_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def violation(what):
    violations.append(what)
    say("violation: " + what)


class Closed(Exception):
    pass


def receive(conn, size):
    data = b""
    while len(data) < size:
        chunk = conn.recv(size - len(data))
        if not chunk:
            raise Closed()
        data += chunk
    return data


def text_field(field, name):
    """The text of a NUL-terminated zero-filled field, or None (a violation is reported)."""
    end = field.find(b"\0")
    if end < 0:
        violation("%s field has no terminator" % name)
        return None
    if any(field[end:]):
        violation("%s field is not zero-filled after its text" % name)
        return None
    return field[:end].decode("latin-1")


def dotted(address):
    return socket.inet_ntoa(struct.pack(">I", address))


def md5_text(key, sequence):
    number = (key + sequence + 7) & 0xFFFFFFFF
    return hashlib.md5(str(number).encode("ascii")).hexdigest()


def hold_until_closed(conn, read):
    """Keeps the connection open without answering until the client closes it; reads (and
    drops) what comes when read, else never reads a byte."""
    if read:
        while conn.recv(4096):
            pass
        raise Closed()
    watch = select.poll()
    watch.register(conn, select.POLLRDHUP | select.POLLHUP | select.POLLERR)
    while not watch.poll(1000):
        pass
    raise Closed()


def drip(conn, wire, interval_ms):
    """Sends wire one byte every interval_ms, a line so slow that the client's receive never
    runs out of time; stops when the client closes."""
    watch = select.poll()
    watch.register(conn, select.POLLRDHUP | select.POLLHUP | select.POLLERR)
    for byte in wire:
        if watch.poll(interval_ms):
            raise Closed()
        conn.sendall(bytes([byte]))


def answer(conn, wire, options):
    """The login's answer: at once, or dripped with --fault drip."""
    if options.fault == "drip":
        drip(conn, wire, options.drip_ms)
    else:
        conn.sendall(wire)


class Session:
    def __init__(self, options):
        self.options = options
        self.key = None          # the key sent, None without a WGTour session
        self.sequence = None     # the next player request's sequence, None before login

    def login(self, conn, init):
        command, sequence = struct.unpack_from("<II", init)
        if any(init[8:]):
            violation("login init packet carries a nonzero auth field")
        if sequence != 0:
            violation("login init packet has sequence %d, not 0" % sequence)
        packet = receive(conn, LOGIN_SIZE)
        account = text_field(packet[0:64], "account")
        if any(packet[64:128]):
            violation("reserved field is not empty")
        wants, realm, version = struct.unpack_from("<III", packet, 128)
        say("login %s wants_wgtour=%d realm=%s version=%d" % (account, wants, dotted(realm), version))
        if version != 18:
            violation("client version %d, not 18" % version)
        if wants not in (0, 1):
            violation("wants_wgtour is %d" % wants)
        fault = self.options.fault
        if fault == "close-reply":
            raise Closed("peer")
        if fault == "stall":
            hold_until_closed(conn, read=True)
        replies = self.options.replies
        reply = replies.pop(0) if len(replies) > 1 else replies[0]
        if fault == "garbage":
            conn.sendall(b"\x01\x02\x03\xff\x00garbage!")
            say("reply garbage")
            return
        if reply == "ok":
            reply = "OK!"
        wire = reply.encode("latin-1")[:3].ljust(3, b"\0")
        if reply == "NEW":
            user = self.options.new_user.encode("latin-1")
            password = self.options.new_password.encode("latin-1")
            pad = (lambda t: t[:32].ljust(32, b"\0")) if not self.options.new_unterminated else (lambda t: (t * 32)[:32])
            wire += pad(user) + pad(password)
            say("reply NEW %s %s" % (self.options.new_user, self.options.new_password))
        else:
            say("reply " + reply)
        answer(conn, wire, self.options)
        if reply in ("ERR", "OLD"):
            return
        if wants == 1 and not self.options.withhold_key:
            self.key = self.options.key
            answer(conn, b"%010d" % self.key, self.options)
            say("key %d" % self.key)
        elif wants == 0 and self.options.unasked_key:
            conn.sendall(b"%010d" % self.options.key)
            say("unasked key %d" % self.options.key)
        self.sequence = 1

    def request(self, conn, init):
        command, sequence = struct.unpack_from("<II", init)
        auth = init[8:]
        name_field = receive(conn, NAME_SIZE)
        if self.sequence is None:
            violation("player request before login")
            raise Closed("peer")
        name = text_field(name_field, "player name")
        if name is not None and len(name) > 62:
            violation("player name of %d characters" % len(name))
        if sequence != self.sequence:
            violation("player request with sequence %d, not %d" % (sequence, self.sequence))
        key = self.key if self.key is not None else 1
        expected = md5_text(key, sequence).encode("ascii") + b"\0" * 32
        if auth != expected:
            violation("player request auth %r, not the MD5 text %s" % (auth.rstrip(b"\0"), expected[:32].decode()))
        fault = self.options.request_fault
        if fault in ("close", "close-reply"):
            raise Closed("peer")
        if fault in ("stall", "noread"):
            hold_until_closed(conn, read=True)
        if fault == "garbage":
            conn.sendall(b"\xde\xad")
            say("request %s garbage" % name)
            raise Closed("peer")
        word = self.options.players.get(name, 0)
        if self.options.hold_requests:
            say("request %s held" % name)
            released.acquire()
        if fault == "drip":
            drip(conn, struct.pack("<I", word), self.options.drip_ms)
        else:
            conn.sendall(struct.pack("<I", word))
        say("request %s sequence=%d word=%d" % (name, sequence, word))
        self.sequence += 1


def serve(conn, options):
    say("connection")
    session = Session(options)
    try:
        if options.fault == "close":
            raise Closed("peer")
        if options.fault == "noread":
            hold_until_closed(conn, read=False)
        while True:
            init = receive(conn, INIT_SIZE)
            command = struct.unpack_from("<I", init)[0]
            if command == 1:
                session.login(conn, init)
            elif command == 7:
                session.request(conn, init)
            else:
                violation("unknown command %d" % command)
                raise Closed("peer")
    except Closed as closed:
        if not closed.args:
            say("closed")
    except OSError as error:
        say("closed (%s)" % error.strerror)
    finally:
        conn.close()


def read_commands():
    """--hold-requests: each line "release" on standard input lets one held answer go."""
    for line in sys.stdin:
        if line.split() == ["release"]:
            released.release()
            say("ok release")
        elif line.strip():
            say("unknown " + line.strip())


def end_with_parent():
    """A test that dies leaves no server behind: the peer ends when its parent is gone."""
    parent = os.getppid()

    def watch():
        while os.getppid() == parent:
            threading.Event().wait(0.5)
        os._exit(1 if violations else 0)
    threading.Thread(target=watch, daemon=True).start()


def listen(options):
    candidates = []
    if options.address:
        candidates = [options.address]
    else:
        block = options.block
        start = os.getpid() % 253
        candidates = ["%s.%d" % (block, 2 + (start + i) % 253) for i in range(253)]
    for address in candidates:
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            server.bind((address, PORT))
        except OSError:
            server.close()
            continue
        if options.full_backlog:
            # A queue of one, filled by a connection never taken: later connects get no
            # answer to their SYN and hang until the client gives up.
            server.listen(0)
            filler = socket.create_connection((address, PORT))
            return (server, filler), address
        server.listen(8)
        return server, address
    sys.exit("ladder_peer: no free address for port %d" % PORT)


def player_word(text):
    name, _, word = text.rpartition("=")
    if not name:
        raise argparse.ArgumentTypeError("NAME=WORD")
    return name, int(word, 0)


def main():
    parser = argparse.ArgumentParser(description="WGTour ladder server for tests (see the module text).")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--address", help="listen on this address")
    where.add_argument("--block", default="127.56.78", help="listen on a free address A.B.C.2-254 (default 127.56.78)")
    parser.add_argument("--reply", dest="replies", default="ok",
                        help="login replies: ok, ERR, OLD, NEW or any 3 bytes; a comma list answers one login each")
    parser.add_argument("--key", type=int, default=1234567, help="the session key granted (default 1234567)")
    parser.add_argument("--withhold-key", action="store_true", help="never send the session key, even when asked")
    parser.add_argument("--unasked-key", action="store_true",
                        help="send the session key also to a client that did not ask for WGTour")
    parser.add_argument("--new-user", default="newbie", help="user name of a NEW reply")
    parser.add_argument("--new-password", default="s3cret-pw", help="password of a NEW reply")
    parser.add_argument("--new-unterminated", action="store_true", help="NEW texts fill their 32 bytes without a NUL")
    parser.add_argument("--player", action="append", type=player_word, default=[], metavar="NAME=WORD",
                        help="the information word of a player (others get 0)")
    parser.add_argument("--fault", choices=FAULTS, help="misbehave at login")
    parser.add_argument("--request-fault", choices=FAULTS, help="misbehave at player requests")
    parser.add_argument("--drip-ms", type=int, default=1000, help="drip: milliseconds between two bytes (default 1000)")
    parser.add_argument("--full-backlog", action="store_true",
                        help="never accept: a connect to the server never completes")
    parser.add_argument("--drop-every", type=int, default=0, metavar="N",
                        help="close every Nth connection at once, before reading a byte (a ladder that drops some)")
    parser.add_argument("--hold-requests", action="store_true",
                        help='answer a player request only after a "release" command on standard input')
    options = parser.parse_args()
    options.replies = options.replies.split(",")
    options.players = dict(options.player)

    end_with_parent()
    if options.hold_requests:
        threading.Thread(target=read_commands, daemon=True).start()
    server, address = listen(options)
    signal.signal(signal.SIGTERM, lambda *_: os._exit(1 if violations else 0))
    say("ready " + address)
    if options.full_backlog:
        threading.Event().wait()
    accepted = 0
    while True:
        conn, _ = server.accept()
        accepted += 1
        if options.drop_every and accepted % options.drop_every == 0:
            say("connection dropped")
            conn.close()
            continue
        threading.Thread(target=serve, args=(conn, options), daemon=True).start()


if __name__ == "__main__":
    main()
