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
  /asks-proxy-auth  407 with "Proxy-Authenticate: Basic", as a proxy asking for credentials
  /hang        reads the request and never answers
  /truncated   200 announcing 100 bytes, then closing after 10
  /reset       reads the request and resets the connection (no answer at all)
  /slow        200 with a short, current update information, one byte every 50 ms
  /endless     200 without a length, then bytes as fast as they go, never ending
  /trickle     200 without a length, then one byte every 100 ms, never ending
  /huge        200 announcing 1 TiB, then bytes as fast as they go
  /drip-headers  200, then a header line one byte every 250 ms for 45 s before a short,
               current update information
  /drip-chunk  200 with a chunked body whose first chunk-size line comes one byte every
               250 ms for 45 s (leading zeros) before that information
  /files/NAME  the file NAME from --root, or 404

With --tls-cert and --tls-key it also listens for https (its port in --tls-port-file), where
/drip-headers and /drip-chunk drip as above (each byte a TLS record of its own), and
  /drip-tls    200 announcing a short, current update information at once, whose body then
               goes out as a TLS record one byte every 250 ms (about 50 s)
and any other path is answered as the route written in --tls-route-file (when that file
exists), else with 404: a program whose update address is fixed meets the route chosen.

Every request is appended to --log (request line and headers, then an empty line). The
port it listens on is written to --port-file once it accepts connections.
"""
import argparse
import http.server
import io
import os
import socket
import socketserver
import ssl
import struct
import sys
import threading
import time
import urllib.parse

UPDATE_LIKE_PAGE = b"[CurrentVersions]\r\nGrinpad=9.9.9.9\r\n[DownloadURL]\r\nGrinpad=http://127.0.0.1:1/x.exe\r\n"
# What the dripping routes deliver in the end: "up to date" for the test builds, after a comment
# long enough that its TLS record, dripped, takes as long as the other drips.
CURRENT_INFO = b"; " + b"-" * 150 + b"\r\n[CurrentVersions]\r\nGrinpad=1.0.0.115\r\n"
DRIP_SECONDS = 0.25
DRIP_FOR = 45.0


# The routes that drip at the HTTP level: what goes out at once, the byte that is then sent
# every DRIP_SECONDS for DRIP_FOR seconds, and what ends the answer.
DRIPS = {
    "/drip-headers": (b"HTTP/1.0 200 OK\r\nX-Drip: ", b"a",
                      b"\r\nContent-Length: %d\r\n\r\n" % len(CURRENT_INFO) + CURRENT_INFO),
    "/drip-chunk": (b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n", b"0",
                    b"%x\r\n" % len(CURRENT_INFO) + CURRENT_INFO + b"\r\n0\r\n\r\n"),
}


def drip(route, write):
    """Answers a dripping route through write(bytes); each byte is in time for a receive
    time-out of more than DRIP_SECONDS, which so never runs out."""
    head, byte, tail = DRIPS[route]
    write(head)
    end = time.monotonic() + DRIP_FOR
    while time.monotonic() < end:
        write(byte)
        time.sleep(DRIP_SECONDS)
    write(tail)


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
        elif path == "/asks-proxy-auth":
            self.send_body(407, b"credentials, please\n",
                           [("Proxy-Authenticate", 'Basic realm="server behind the proxy"')])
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
        elif path in DRIPS:
            try:
                drip(path, self.dribble)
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

    def dribble(self, byte):
        self.wfile.write(byte)
        self.wfile.flush()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class TlsDripServer:
    """https whose records can be sent a byte at a time: the TLS layer writes into memory,
    and what it wrote goes to the socket as the route wants it."""

    def __init__(self, cert, key, log_path, log_lock, route_file, port=0):
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(cert, key)
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.log_path = log_path
        self.log_lock = log_lock
        self.route_file = route_file

    def serve_forever(self):
        while True:
            conn, _ = self.listener.accept()
            threading.Thread(target=self.handle, args=(conn,), daemon=True).start()

    def handle(self, conn):
        incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        tls = self.context.wrap_bio(incoming, outgoing, server_side=True)

        def send(dripping=False):
            data = outgoing.read()
            if not dripping:
                conn.sendall(data)
                return
            for b in data:
                conn.sendall(bytes([b]))
                time.sleep(DRIP_SECONDS)

        def receive():
            data = conn.recv(65536)
            if not data:
                raise OSError("closed")
            incoming.write(data)

        try:
            while True:
                try:
                    tls.do_handshake()
                    break
                except ssl.SSLWantReadError:
                    send()
                    receive()
            send()
            request = b""
            while b"\r\n\r\n" not in request:
                try:
                    request += tls.read(65536)
                except ssl.SSLWantReadError:
                    send()
                    receive()
            head = request.split(b"\r\n\r\n", 1)[0].decode("latin-1")
            with self.log_lock:
                with open(self.log_path, "a", encoding="utf-8", newline="") as log:
                    log.write(head.replace("\r\n", "\n") + "\n\n")
            path = urllib.parse.urlsplit(head.split("\r\n", 1)[0].split(" ")[1]).path if " " in head else ""
            if path not in DRIPS and path != "/drip-tls" and self.route_file:
                try:
                    with open(self.route_file, encoding="utf-8") as f:
                        path = f.read().strip()
                except OSError:
                    pass

            def record(data):
                tls.write(data)
                send()

            if path in DRIPS:
                drip(path, record)
            elif path == "/drip-tls":
                record(b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n" % len(CURRENT_INFO))
                tls.write(CURRENT_INFO)
                send(dripping=True)
            else:
                record(b"HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")
            tls.unwrap()
        except (OSError, ssl.SSLError):
            pass
        finally:
            conn.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--root", default="")
    parser.add_argument("--tls-cert", default="")
    parser.add_argument("--tls-key", default="")
    parser.add_argument("--tls-port-file", default="")
    parser.add_argument("--tls-route-file", default="")
    parser.add_argument("--tls-port", type=int, default=0)
    args = parser.parse_args()

    server = Server(("127.0.0.1", args.port), Handler)
    server.log_path = args.log
    server.log_lock = threading.Lock()
    server.root = args.root
    open(args.log, "a").close()
    if args.tls_cert:
        tls = TlsDripServer(args.tls_cert, args.tls_key, args.log, server.log_lock, args.tls_route_file,
                            args.tls_port)
        threading.Thread(target=tls.serve_forever, daemon=True).start()
        with open(args.tls_port_file + ".part", "w") as f:
            f.write(str(tls.port))
        os.replace(args.tls_port_file + ".part", args.tls_port_file)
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
