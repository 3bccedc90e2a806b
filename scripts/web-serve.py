#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1 and, when a backend port is given, passes every request
that is not one of the page's files on to lexorra-server there, so the game's backend is the
page's own origin. The realtime socket's upgrade (/v1/ws) is tunnelled to the server's socket
listener (SOCKET_PORT, by default BACKEND_PORT itself: the server serves both on one port).
Usage: web-serve.py DIR PORT [BACKEND_PORT [SOCKET_PORT]]"""
import http.client
import http.server
import os
import socket
import sys
import threading

root, port = os.path.abspath(sys.argv[1]), int(sys.argv[2])
backend = int(sys.argv[3]) if len(sys.argv) > 3 else None
socket_port = int(sys.argv[4]) if len(sys.argv) > 4 else backend
HOP = {"connection", "keep-alive", "transfer-encoding", "upgrade", "proxy-connection", "te", "trailer"}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm", ".data": "application/octet-stream"}

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=root, **kwargs)

    def is_page_file(self):
        path = self.path.split("?", 1)[0]
        return path == "/" or os.path.isfile(os.path.join(root, path.lstrip("/")))

    def proxy(self):
        if backend is None or self.is_page_file() and self.command in ("GET", "HEAD"):
            return False
        if self.path.split("?", 1)[0] == "/v1/ws" and self.headers.get("Upgrade", "").lower() == "websocket":
            self.tunnel()
            return True
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else None
        headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP and k.lower() != "host"}
        try:
            conn = http.client.HTTPConnection("127.0.0.1", backend, timeout=30)
            conn.request(self.command, self.path, body=body, headers=headers)
            reply = conn.getresponse()
            data = reply.read()
        except OSError as e:
            self.send_error(502, f"lexorra-server on port {backend}: {e}")
            return True
        self.send_response(reply.status, reply.reason)
        for k, v in reply.getheaders():
            if k.lower() not in HOP and k.lower() != "content-length":
                self.send_header(k, v)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)
        conn.close()
        return True

    def tunnel(self):
        """Passes the upgrade request on as it came and then copies bytes both ways until one side ends."""
        try:
            up = socket.create_connection(("127.0.0.1", socket_port), timeout=10)
        except OSError as e:
            self.send_error(502, f"lexorra-server's socket on port {socket_port}: {e}")
            return
        up.settimeout(None)
        head = f"{self.command} {self.path} HTTP/1.1\r\n" + "".join(f"{k}: {v}\r\n" for k, v in self.headers.items())
        up.sendall((head + "\r\n").encode("latin-1"))
        self.close_connection = True

        def pump(src, dst):
            try:
                while data := src.recv(65536):
                    dst.sendall(data)
            except OSError:
                pass
            try:
                dst.shutdown(socket.SHUT_WR)
            except OSError:
                pass

        back = threading.Thread(target=pump, args=(up, self.connection), daemon=True)
        back.start()
        pump(self.connection, up)
        back.join()
        up.close()

    def do_GET(self):
        if not self.proxy():
            super().do_GET()

    def do_HEAD(self):
        if not self.proxy():
            super().do_HEAD()

    def do_POST(self):
        if not self.proxy():
            self.send_error(405)

    do_PUT = do_DELETE = do_PATCH = do_POST

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler).serve_forever()
