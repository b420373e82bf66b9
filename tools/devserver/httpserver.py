#!/usr/bin/env python3
"""Development HTTP server for the tests and the demo; binds 127.0.0.1 only.

Routes:
  GET  /hello          200 "hello"
  GET  /echo?TEXT      200 with TEXT as the body
  POST /echo           200 with the request body as the body
  any  /status/CODE    CODE with the body "status CODE"
  GET  /stall          answers only after --stall seconds (for time-outs); HEAD /stall too
With --root DIR, other GET paths serve the files below DIR; everything else is 404.
Downloads of root files with a fault chosen by the path (GET and HEAD; HEAD gives the full length):
  /nolength/FILE       the file without a Content-Length (HEAD too)
  /cut/FILE            the full Content-Length, then half the bytes and the connection closes
  /stallbody/FILE      the full Content-Length and half the bytes, then --stall seconds of silence
  /wrong/FILE          the right length, but the first byte flipped
With --patches DIR:
  GET  /patches/list   JSON {"patches": [{"name", "md5", "size", "url"}]} of the files in DIR
  GET, HEAD /patches/FILE   the file
Prints "PORT <n>" on its first line once it listens.
"""
import argparse
import functools
import hashlib
import http.server
import json
import os
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    stall_seconds = 30.0
    root = None
    patches = None

    def log_message(self, format, *args):
        sys.stderr.write("httpserver: " + (format % args) + "\n")

    def answer(self, code, body):
        self.send_response(code)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def route(self, body):
        path, _, query = self.path.partition("?")
        if path == "/hello":
            self.answer(200, b"hello")
        elif path == "/echo":
            self.answer(200, body if self.command == "POST" else query.encode())
        elif path.startswith("/status/") and path[8:].isdigit():
            code = int(path[8:])
            self.answer(code, b"status %d" % code)
        elif path == "/stall":
            time.sleep(self.stall_seconds)
            self.answer(200, b"late")
        else:
            return False
        return True

    def do_GET(self):
        if not self.route(b"") and not self.download_route(head=False) and not self.serve_file():
            self.answer(404, b"not found")

    def do_HEAD(self):
        if self.download_route(head=True):
            return
        if not self.root:
            self.answer(404, b"")
        else:
            super().do_HEAD()

    @staticmethod
    def read_below(folder, relative):
        """The bytes of a plain file below folder, or None (also for names that would leave it)."""
        if not folder or not relative:
            return None
        base = os.path.realpath(folder)
        path = os.path.realpath(os.path.join(base, relative))
        if not path.startswith(base + os.sep) or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def send_download(self, body, head, length=True, sent=None):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if not head:
            self.wfile.write(body if sent is None else body[:sent])
            self.wfile.flush()

    def download_route(self, head):
        path = self.path.partition("?")[0]
        if head and path == "/stall":
            time.sleep(self.stall_seconds)
            self.send_download(b"late", head)
            return True
        if self.patches and path == "/patches/list":
            entries = []
            for name in sorted(os.listdir(self.patches)):
                data = self.read_below(self.patches, name)
                if data is not None:
                    entries.append({"name": name, "md5": hashlib.md5(data).hexdigest(), "size": len(data),
                                    "url": "/patches/" + name})
            body = json.dumps({"patches": entries}).encode()
            self.send_download(body, head)
            return True
        if self.patches and path.startswith("/patches/"):
            data = self.read_below(self.patches, path[len("/patches/"):])
            if data is None:
                return False
            self.send_download(data, head)
            return True
        for prefix in ("/nolength/", "/cut/", "/stallbody/", "/wrong/"):
            if not path.startswith(prefix):
                continue
            data = self.read_below(self.root, path[len(prefix):])
            if data is None:
                return False
            if prefix == "/nolength/":
                self.send_download(data, head, length=False)
            elif prefix == "/cut/":
                self.send_download(data, head, sent=len(data) // 2)
                self.close_connection = True
            elif prefix == "/stallbody/":
                self.send_download(data, head, sent=len(data) // 2)
                if not head:
                    time.sleep(self.stall_seconds)
                self.close_connection = True
            else:
                wrong = bytes([data[0] ^ 0xFF]) + data[1:] if data else b"x"
                self.send_download(wrong, head)
            return True
        return False

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        if not self.route(body):
            self.answer(404, b"not found")

    def serve_file(self):
        if not self.root:
            return False
        super().do_GET()
        return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
    parser.add_argument("--stall", type=float, default=30.0, help="seconds /stall waits")
    parser.add_argument("--root", help="serve the files below this folder")
    parser.add_argument("--patches", help="serve this folder's files and their digest list below /patches/")
    args = parser.parse_args()
    Handler.stall_seconds = args.stall
    Handler.root = args.root
    Handler.patches = args.patches
    handler = functools.partial(Handler, directory=args.root) if args.root else Handler
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    server.daemon_threads = True
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
