#!/usr/bin/env python3
"""A loopback HTTP server for the network tests.

Listens on 127.0.0.1 only and answers a few fixed routes (the path is read the same way
whether the request line carries a relative path or, as to a proxy, a whole address):

  /ok          200 with a short text
  /binary      200 with 1024 bytes, zero bytes included
  /empty       200 with no body
  /notfound    404 with a page that looks like update information
  /error       500 with the same page
  /redirect    302 to /ok, with the same page as its own body
  /echo        200 with the request line and headers exactly as they arrived
  /hang        reads the request and never answers
  /truncated   200 announcing 100 bytes, then closing after 10
  /reset       reads the request and resets the connection (no answer at all)
  /slow        200 with a short, current update information, one byte every 50 ms
  /endless     200 without a length, then bytes as fast as they go, never ending
  /trickle     200 without a length, then one byte every 100 ms, never ending
  /huge        200 announcing 1 TiB, then bytes as fast as they go
  /files/NAME  the file NAME from --root, or 404

Every request is appended to --log (request line and headers, then an empty line). The
port it listens on is written to --port-file once it accepts connections.
"""
import argparse
import http.server
import io
import os
import socket
import socketserver
import struct
import sys
import threading
import time
import urllib.parse

UPDATE_LIKE_PAGE = b"[CurrentVersions]\r\nGrinpad=9.9.9.9\r\n[DownloadURL]\r\nGrinpad=http://127.0.0.1:1/x.exe\r\n"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "LoopbackTestServer"
    sys_version = ""

    def log_message(self, fmt, *args):
        pass

    def send_body(self, status, body, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        raw = "".join(line + "\r\n" for line in [self.requestline] + [k + ": " + v for k, v in self.headers.items()])
        with self.server.log_lock:
            with open(self.server.log_path, "a", encoding="utf-8", newline="") as log:
                log.write(raw.replace("\r\n", "\n") + "\n")
        path = urllib.parse.urlsplit(self.path).path
        if path == "/ok":
            self.send_body(200, b"body of /ok\n")
        elif path == "/binary":
            self.send_body(200, bytes(range(256)) * 4)
        elif path == "/empty":
            self.send_body(200, b"")
        elif path == "/notfound":
            self.send_body(404, UPDATE_LIKE_PAGE)
        elif path == "/error":
            self.send_body(500, UPDATE_LIKE_PAGE)
        elif path == "/redirect":
            self.send_body(302, UPDATE_LIKE_PAGE, [("Location", "/ok")])
        elif path == "/echo":
            self.send_body(200, raw.encode("latin-1", "replace"))
        elif path == "/hang":
            time.sleep(600)
        elif path == "/truncated":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"0123456789")
        elif path == "/reset":
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
            self.wfile = io.BytesIO()  # nothing more goes out
        elif path == "/slow":
            body = b"[CurrentVersions]\r\nGrinpad=1.0.0.115\r\n"
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.flush()
            for b in body:
                self.wfile.write(bytes([b]))
                self.wfile.flush()
                time.sleep(0.05)
        elif path in ("/endless", "/trickle", "/huge"):
            self.send_response(200)
            if path == "/huge":
                self.send_header("Content-Length", str(1 << 40))
            self.end_headers()
            chunk = b";" * (1 if path == "/trickle" else 65536)
            try:
                while True:  # until the client gives up
                    self.wfile.write(chunk)
                    self.wfile.flush()
                    if path == "/trickle":
                        time.sleep(0.1)
            except OSError:
                pass
        elif path.startswith("/files/") and self.server.root:
            name = path[len("/files/"):]
            full = os.path.join(self.server.root, name)
            if "/" in name or name in ("", ".", "..") or not os.path.isfile(full):
                self.send_body(404, b"no such file\n")
            else:
                with open(full, "rb") as f:
                    self.send_body(200, f.read())
        else:
            self.send_body(404, b"unknown route\n")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--root", default="")
    args = parser.parse_args()

    server = Server(("127.0.0.1", args.port), Handler)
    server.log_path = args.log
    server.log_lock = threading.Lock()
    server.root = args.root
    open(args.log, "a").close()
    tmp = args.port_file + ".part"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, args.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
