#!/usr/bin/env python3
"""Development game server speaking the client's frame format, for the tests and the demo.

A frame is a 16-bit big-endian length L (the bytes after it), a flag byte (0 plain, else
compressed) and the message; a message starts with its 16-bit big-endian id. A compressed frame
carries the id, four unused bytes and a zlib stream holding the rest of the message.

Each connection is served on its own thread. What the server does with a message:
  - id 0x7F00 (control): the rest is an ASCII command, below;
  - an id given with --reply ID=HEX: sends the message ID followed by those bytes;
  - any other id: echoes the message (compressed with --compress).

Control commands (several may be joined with ';'):
  send HEX            write the bytes as they are (any frame, broken ones included)
  drip HEX            the same, one byte per write
  zip ID HEX          a compressed frame of message ID with body HEX
  zipfill ID N BYTE   a compressed frame of message ID whose body is N copies of BYTE (hex)
  zipraw ID HEX       a compressed-flag frame whose stream bytes are HEX, unchecked
  pause MS            stop reading from the connection for MS milliseconds
  close               close the connection

Prints "PORT <n>" on its first line once it listens; binds 127.0.0.1 only. With --wire-log FILE
it appends the hex of every frame received (header included), one per line.
"""
import argparse
import socket
import struct
import sys
import threading
import time
import zlib

CONTROL_ID = 0x7F00


def frame(message, compressed=False):
    if compressed:
        body = message[:2] + b"\0\0\0\0" + zlib.compress(message[2:])
        return struct.pack(">HB", len(body) + 1, 1) + body
    return struct.pack(">HB", len(message) + 1, 0) + message


def zipped_frame(message_id, stream):
    body = struct.pack(">H", message_id) + b"\0\0\0\0" + stream
    return struct.pack(">HB", len(body) + 1, 1) + body


class Connection(threading.Thread):
    def __init__(self, server, sock):
        super().__init__(daemon=True)
        self.server = server
        self.sock = sock

    def read_exact(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    def run(self):
        try:
            while True:
                header = self.read_exact(3)
                if header is None:
                    return
                (length,) = struct.unpack(">H", header[:2])
                body = self.read_exact(length - 1) if length > 1 else b""
                if body is None:
                    return
                self.server.log_frame(header + body)
                if not self.handle(body):
                    return
        except OSError:
            return
        finally:
            self.sock.close()

    def handle(self, message):
        message_id = struct.unpack(">H", message[:2])[0] if len(message) >= 2 else -1
        if message_id == CONTROL_ID:
            return self.control(message[2:].decode("ascii", "replace"))
        reply = self.server.replies.get(message_id)
        if reply is not None:
            self.sock.sendall(frame(struct.pack(">H", message_id) + reply, self.server.compress))
        else:
            self.sock.sendall(frame(message, self.server.compress and len(message) >= 2))
        return True

    def control(self, text):
        for command in filter(None, (part.strip() for part in text.split(";"))):
            words = command.split()
            name, args = words[0], words[1:]
            if name == "send":
                self.sock.sendall(bytes.fromhex("".join(args)))
            elif name == "drip":
                for byte in bytes.fromhex("".join(args)):
                    self.sock.sendall(bytes([byte]))
                    time.sleep(0.002)
            elif name == "zip":
                message = struct.pack(">H", int(args[0], 0)) + bytes.fromhex("".join(args[1:]))
                self.sock.sendall(frame(message, True))
            elif name == "zipfill":
                message = struct.pack(">H", int(args[0], 0)) + bytes([int(args[2], 16)]) * int(args[1])
                self.sock.sendall(frame(message, True))
            elif name == "zipraw":
                self.sock.sendall(zipped_frame(int(args[0], 0), bytes.fromhex("".join(args[1:]))))
            elif name == "pause":
                time.sleep(int(args[0]) / 1000.0)
            elif name == "close":
                return False
            else:
                print("gameserver: unknown command %r" % command, file=sys.stderr, flush=True)
        return True


class Server:
    def __init__(self, args):
        self.compress = args.compress
        self.replies = {}
        for item in args.reply:
            key, _, value = item.partition("=")
            self.replies[int(key, 0)] = bytes.fromhex(value)
        self.wire_log = open(args.wire_log, "a") if args.wire_log else None
        self.lock = threading.Lock()

    def log_frame(self, data):
        if self.wire_log:
            with self.lock:
                self.wire_log.write(data.hex() + "\n")
                self.wire_log.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--compress", action="store_true", help="send echoes and replies compressed")
    parser.add_argument("--reply", action="append", default=[], metavar="ID=HEX", help="scripted reply")
    parser.add_argument("--wire-log", help="append every received frame, in hex, to this file")
    args = parser.parse_args()
    server = Server(args)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", args.port))
    listener.listen(64)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    try:
        while True:
            sock, _ = listener.accept()
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            Connection(server, sock).start()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
