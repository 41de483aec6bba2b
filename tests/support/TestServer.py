#!/usr/bin/env python3
"""An HTTP server on 127.0.0.1 for the network tests. It prints its port, then serves until stdin closes.

    TestServer.py FOLDER          files under FOLDER are served from /files/
    TestServer.py FOLDER --tls CERTIFICATE KEY
                                  the same over TLS
    TestServer.py --socks VERDICT a SOCKS 4 proxy that grants ("grant") or refuses ("deny") each connection, and
                                  answers a granted one itself with the destination that it was asked for
"""
import os
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.parse
from xml.sax.saxutils import escape
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT = sys.argv[1] if len(sys.argv) > 1 else "."
STORED = {}


def hexed(data):
    return data.hex() if isinstance(data, bytes) else data.encode("latin-1").hex()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def reply(self, body, status=200, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def route(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else b""
        handler = getattr(self, "serve_" + url.path.strip("/").split("/")[0], None)
        if handler is None:
            return self.reply(b"no such page", 404)
        handler(url, query, body)
        # With "reset", any page ends with a reset in place of a close, once the client has had time to read it.
        self.resets = query.get("reset") == "1"
        if self.resets:
            time.sleep(0.3)

    do_GET = do_POST = route

    def finish(self):
        super().finish()
        if getattr(self, "resets", False):
            # Closing with a zero linger time, and with no close of the sending side first, sends the reset.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()

    def serve_files(self, url, query, body):
        path = os.path.join(ROOT, url.path[len("/files/"):])
        with open(path, "rb") as f:
            data = f.read()
        start = 0
        asked = self.headers.get("Range", "")
        if query.get("moved") == "1" and asked:
            # A ranged request is sent on to the same file elsewhere.
            rest = urllib.parse.urlencode({k: v for k, v in query.items() if k != "moved"})
            return self.reply(b"", 302, [("Location", url.path + "?" + rest)])
        if query.get("range") == "1" and asked.startswith("bytes="):
            start = int(asked[len("bytes="):].split("-")[0])
            self.send_response(206)
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))
        else:
            self.send_response(200)
        if query.get("nolength") != "1":
            self.send_header("Content-Length", str(len(data) - start))
        self.send_header("Last-Modified", "Mon, 28 Dec 2026 10:00:00 GMT")
        self.end_headers()
        chunk = int(query.get("chunk", "65536"))
        pause = float(query.get("pause", "0"))
        # With "cut", the connection ends after that many bytes of the file, short of the length announced.
        end = min(len(data), int(query.get("cut", len(data))))
        try:
            for offset in range(start, end, chunk):
                self.wfile.write(data[offset:min(offset + chunk, end)])
                self.wfile.flush()
                time.sleep(pause)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def serve_echo(self, url, query, body):
        kind = self.headers.get("Content-Type", "")
        lines = ["method " + self.command, "path " + hexed(urllib.parse.unquote_to_bytes(url.path + ("?" + url.query if url.query else "")))]
        if kind.startswith("application/x-www-form-urlencoded"):
            for name, value in urllib.parse.parse_qsl(body.decode("latin-1"), keep_blank_values=True, encoding="latin-1"):
                lines.append("field %s %s" % (hexed(name), hexed(value)))
        elif kind.startswith("text/xml"):
            lines.append("xml " + hexed(body))
        elif kind.startswith("multipart/form-data"):
            boundary = kind.split("boundary=")[1].encode()
            for part in body.split(b"--" + boundary)[1:-1]:
                head, _, content = part[2:].partition(b"\r\n\r\n")
                name = head.split(b'filename="')[1].split(b'"')[0]
                lines.append("file %s %s" % (hexed(name), hexed(content[:-2])))
        for name in ("Cookie", "Referer"):
            if self.headers.get(name) is not None:
                lines.append("%s %s" % (name.lower(), hexed(self.headers[name])))
        self.reply(("\n".join(lines) + "\n").encode())

    def serve_cookie(self, url, query, body):
        self.reply(b"set", 200, [("Set-Cookie", query["set"] + "; Path=/")])

    def serve_redirect(self, url, query, body):
        self.reply(b"", 302, [("Location", query["to"])])

    def serve_loop(self, url, query, body):
        self.reply(b"", 302, [("Location", "/loop")])

    def serve_raw(self, url, query, body):
        """Exactly the bytes given, header and all, and then the end of the connection."""
        self.wfile.write(bytes.fromhex(query.get("hex", "")))

    def serve_rawfile(self, url, query, body):
        """The bytes of a file under FOLDER, header and all, and then the end of the connection."""
        with open(os.path.join(ROOT, url.path[len("/rawfile/"):]), "rb") as f:
            data = f.read()
        try:
            self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def serve_short(self, url, query, body):
        self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n0123456789")

    def serve_silent(self, url, query, body):
        time.sleep(float(query.get("for", "30")))

    def serve_endless(self, url, query, body):
        try:
            self.wfile.write(b"HTTP/1.0 200 OK\r\n")
            for _ in range(20000):
                self.wfile.write(b"X-Filler: " + b"a" * 100 + b"\r\n")
        except (BrokenPipeError, ConnectionResetError):
            pass

    def serve_fast(self, url, query, body):
        """A body of 256 bytes again and again, as fast as the connection takes it: "total" bytes, else as many as
        "length" announces, else without end."""
        self.send_response(200)
        if "length" in query:
            self.send_header("Content-Length", query["length"])
        self.end_headers()
        block = bytes(range(256)) * 4096
        left = int(query.get("total", query.get("length", -1)))
        left = None if left < 0 else left
        try:
            while left is None or left > 0:
                piece = block if left is None else block[:min(left, len(block))]
                self.wfile.write(piece)
                if left is not None:
                    left -= len(piece)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def serve_drip(self, url, query, body):
        """A long body, one byte every "every" seconds."""
        self.send_response(200)
        self.send_header("Content-Length", "1000000")
        self.end_headers()
        try:
            while True:
                self.wfile.write(b"x")
                time.sleep(float(query.get("every", "1")))
        except (BrokenPipeError, ConnectionResetError):
            pass

    def serve_login(self, url, query, body):
        form = dict(urllib.parse.parse_qsl(body.decode("latin-1"), keep_blank_values=True, encoding="latin-1"))
        if form.get("LOGIN") in ("player", "poster") and form.get("PWD") == "a&b=c":
            port = self.server.server_address[1]
            method = ' m="post"' if form["LOGIN"] == "poster" else ""
            document = ('<Config><N><SS n="Arena" u="127.0.0.1:7000" s="Default"/>'
                        '<ES u="http://127.0.0.1:%d/env" s="sid=secret-session-text"%s/></N>'
                        '<U><L idu="42"/><A idu="43"/></U></Config>' % (port, method))
        else:
            document = '<Config><U><L idu="INVALID"/></U></Config>'
        self.reply(urllib.parse.quote(document).encode())

    def serve_stored(self, url, query, body):
        """Keeps what is posted under the path, a form's QMContent or an upload's file, and gives it back."""
        if self.command == "POST":
            kind = self.headers.get("Content-Type", "")
            if kind.startswith("multipart/form-data"):
                part = body.split(b"--" + kind.split("boundary=")[1].encode())[1]
                STORED[url.path] = part.partition(b"\r\n\r\n")[2][:-2]
            else:
                form = dict(urllib.parse.parse_qsl(body.decode("latin-1"), keep_blank_values=True, encoding="latin-1"))
                STORED[url.path] = form.get("QMContent", "").encode("latin-1")
            return self.reply(b"OK")
        self.reply(STORED.get(url.path, b'<none/>'))


    def serve_env(self, url, query, body):
        """An environment server: it keeps one environment, as XML or as form fields, and answers loads with it."""
        form = urllib.parse.parse_qsl(body.decode("latin-1"), keep_blank_values=True, encoding="latin-1")
        fields = dict(form)
        if "stm" in fields:
            STORED["env"] = fields["stm"]
        elif "SAVE_ENVNAME" in fields:
            variables = "".join('<V t="2" n="%s">%s</V>' % (escape(name, {'"': "&quot;"}), escape(value))
                                for name, value in form if name not in ("SAVE_ENVNAME", "SAVE_PLAYER"))
            STORED["env"] = '<VE i="%s" n="%s">%s</VE>' % (fields["SAVE_PLAYER"], fields["SAVE_ENVNAME"], variables)
        elif "ENVNAME" in fields:
            return self.reply(urllib.parse.quote("<Env>" + STORED.get("env", "") + "</Env>").encode())
        self.reply(b"OK")


def serve_socks(verdict):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)

    def serve(connection):
        with connection:
            request = b""
            while len(request) < 9:
                request += connection.recv(9 - len(request))
            port = int.from_bytes(request[2:4], "big")
            destination = "%s:%d" % (socket.inet_ntoa(request[4:8]), port)
            connection.sendall(bytes([0, 0x5A if verdict == "grant" else 0x5B]) + request[2:8])
            if verdict != "grant":
                return
            received = b""
            while b"\r\n\r\n" not in received:
                received += connection.recv(4096)
            body = destination.encode()
            connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body))

    def accept():
        while True:
            connection, _ = listener.accept()
            threading.Thread(target=serve, args=(connection,), daemon=True).start()

    threading.Thread(target=accept, daemon=True).start()
    sys.stdin.read()


def main():
    if sys.argv[1:2] == ["--socks"]:
        return serve_socks(sys.argv[2])
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if sys.argv[2:3] == ["--tls"]:
        # Python closes a TLS connection without the closing alert, as many servers do.
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()


if __name__ == "__main__":
    main()
