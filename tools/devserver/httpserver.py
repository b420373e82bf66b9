#!/usr/bin/env python3
"""Development HTTP server for the tests and the demo; binds 127.0.0.1 only.

Routes:
  GET  /hello          200 "hello"
  GET  /echo?TEXT      200 with TEXT as the body
  POST /echo           200 with the request body as the body
  any  /status/CODE    CODE with the body "status CODE"
  GET  /stall          answers only after --stall seconds (for time-outs)
With --root DIR, other GET paths serve the files below DIR; everything else is 404.
Prints "PORT <n>" on its first line once it listens.
"""
import argparse
import functools
import http.server
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    stall_seconds = 30.0
    root = None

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
        if not self.route(b"") and not self.serve_file():
            self.answer(404, b"not found")

    def do_HEAD(self):
        if not self.root:
            self.answer(404, b"")
        else:
            super().do_HEAD()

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
    args = parser.parse_args()
    Handler.stall_seconds = args.stall
    Handler.root = args.root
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
