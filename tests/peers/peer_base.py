"""What the test servers of this folder share: a listening TCP server on one loopback address,
driven by commands on standard input and reporting events on standard output, one a line.

Every command is answered with "ok COMMAND" once it has taken effect, so that a test knows
the server's state before it goes on. Commands every server knows:
  down   stop listening and reset every connection (new connections are refused)
  up     listen again
  drop   reset every connection and keep listening
  noread stop reading every connection, present and future (the client's sends pile up)
  quit   end
Events every server prints: "ready" (started), "connected", "closed" (the client closed).
The signals SIGUSR1 and SIGUSR2 act as the commands "down" and "up" (for a scenario, which
cannot write to a server's standard input); they are answered "ok down" and "ok up" too.
"""

import os
import selectors
import signal
import socket
import struct
import sys


class PeerServer:
    def __init__(self, address, port, listening=True, receive_buffer=0):
        self.address = address
        self.port = port
        self.receive_buffer = receive_buffer  # SO_RCVBUF of every connection; 0: the system's
        self.reading = True
        self.selector = selectors.DefaultSelector()
        self.listener = None
        self.clients = {}  # socket -> per-connection state of the protocol
        self.stdin_buffer = b""
        self.running = True
        self.selector.register(sys.stdin.fileno(), selectors.EVENT_READ, "control")
        # Signals arrive as bytes on a socket pair, so that the loop sees them at once.
        self.signal_in, signal_out = socket.socketpair()
        self.signal_out = signal_out
        self.signal_in.setblocking(False)
        signal_out.setblocking(False)
        signal.set_wakeup_fd(signal_out.fileno())
        for number in (signal.SIGUSR1, signal.SIGUSR2):
            signal.signal(number, lambda *_: None)
        self.selector.register(self.signal_in, selectors.EVENT_READ, "signal")
        if listening:
            self.listen()

    # ---- what a protocol adds ---------------------------------------------------------------
    def new_client(self, client):
        """The state of a new connection."""
        return {"buffer": bytearray()}

    def received(self, client, state):
        """Consumes what state["buffer"] holds."""

    def command(self, words):
        """A protocol's own command; False when unknown."""
        return False

    # ---- output -----------------------------------------------------------------------------
    @staticmethod
    def event(text):
        sys.stdout.write(text + "\n")
        sys.stdout.flush()

    # ---- connections ------------------------------------------------------------------------
    def listen(self):
        if self.listener is not None:
            return
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        if self.receive_buffer:
            # Set before listening, so that the window the client is offered is small too.
            listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, self.receive_buffer)
        listener.bind((self.address, self.port))
        listener.listen(8)
        listener.setblocking(False)
        self.listener = listener
        self.selector.register(listener, selectors.EVENT_READ, "accept")

    def stop_listening(self):
        if self.listener is None:
            return
        self.selector.unregister(self.listener)
        self.listener.close()
        self.listener = None

    def reset(self, client):
        """Closes the connection with a reset, so that the client's next transfer fails."""
        if self.reading:
            self.selector.unregister(client)
        del self.clients[client]
        client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        client.close()

    def reset_all(self):
        for client in list(self.clients):
            self.reset(client)

    def send(self, client, data):
        try:
            client.sendall(data)
        except OSError:
            pass

    def stop_reading(self):
        if not self.reading:
            return
        self.reading = False
        for client in self.clients:
            self.selector.unregister(client)

    def down(self):
        """Stops listening and resets every connection (new connections are refused)."""
        self.stop_listening()
        self.reset_all()

    # ---- the loop ---------------------------------------------------------------------------
    def control(self):
        data = os.read(sys.stdin.fileno(), 4096)
        if not data:
            self.running = False
            return
        self.stdin_buffer += data
        while b"\n" in self.stdin_buffer:
            line, self.stdin_buffer = self.stdin_buffer.split(b"\n", 1)
            line = line.decode().strip()
            words = line.split()
            if not words:
                continue
            if words[0] == "quit":
                self.running = False
                return
            if words[0] == "down":
                self.down()
            elif words[0] == "up":
                self.listen()
            elif words[0] == "drop":
                self.reset_all()
            elif words[0] == "noread":
                self.stop_reading()
            elif not self.command(words):
                self.event("unknown " + line)
                continue
            self.event("ok " + line)

    def signalled(self):
        try:
            numbers = self.signal_in.recv(64)
        except BlockingIOError:
            return
        for number in numbers:
            if number == signal.SIGUSR1:
                self.down()
                self.event("ok down")
            elif number == signal.SIGUSR2:
                self.listen()
                self.event("ok up")

    def accept(self):
        try:
            client, _ = self.listener.accept()
        except OSError:
            return
        client.setblocking(True)
        self.clients[client] = self.new_client(client)
        if self.reading:
            self.selector.register(client, selectors.EVENT_READ, "client")
        self.event("connected")

    def readable(self, client):
        try:
            data = client.recv(4096)
        except OSError:
            data = b""
        state = self.clients[client]
        if not data:
            if state["buffer"]:
                self.event("partial " + bytes(state["buffer"]).hex())
            self.selector.unregister(client)
            del self.clients[client]
            client.close()
            self.event("closed")
            return
        state["buffer"] += data
        self.received(client, state)

    def run(self):
        self.event("ready")
        while self.running:
            for key, _ in self.selector.select():
                if key.data == "control":
                    self.control()
                elif key.data == "signal":
                    self.signalled()
                elif key.data == "accept":
                    self.accept()
                elif key.fileobj in self.clients:
                    self.readable(key.fileobj)
                if not self.running:
                    break
        self.reset_all()
        self.stop_listening()
