#!/usr/bin/env python3
"""Listeners on loopback addresses, all on one port, for the local-network search tests. It prints the port, then
serves until stdin closes.

    LANPeers.py KIND@ADDRESS ...

KIND is one of
    qmbin   answers every ping frame of the binary session protocol with a pong
    http    answers whatever arrives as an HTTP server refusing the request, then closes
    silent  takes the connection and never answers
"""
import socket
import struct
import sys
import threading

HEADER = struct.Struct("<4scIII")
PING, PONG = 256, 512


def frames(data):
    """The (kind, first id, second id) of each whole frame in data, and the bytes left after them."""
    found = []
    while True:
        starts = [i for i in (data.find(b"SMN3"), data.find(b"SMS3")) if i >= 0]
        if not starts:
            return found, data[-3:]
        data = data[min(starts):]
        if len(data) < HEADER.size:
            return found, data
        _, kind, length, first, second = HEADER.unpack_from(data)
        if len(data) < HEADER.size + length:
            return found, data
        found.append((kind, first, second))
        data = data[HEADER.size + length:]


def serve_qmbin(connection):
    pending = b""
    while True:
        chunk = connection.recv(4096)
        if not chunk:
            return
        found, pending = frames(pending + chunk)
        for kind, first, second in found:
            if kind == b"S" and second == PING:
                connection.sendall(HEADER.pack(b"SMS3", b"S", 0, first, PONG))


def serve_http(connection):
    if connection.recv(4096):
        connection.sendall(b"HTTP/1.0 400 Bad Request\r\nContent-Length: 0\r\n\r\n")


def serve_silent(connection):
    while connection.recv(4096):
        pass


def accept_all(listener, serve):
    while True:
        connection, _ = listener.accept()

        def run(connection=connection):
            with connection:
                try:
                    serve(connection)
                except OSError:
                    pass

        threading.Thread(target=run, daemon=True).start()


def main():
    port = 0
    for spec in sys.argv[1:]:
        kind, address = spec.split("@")
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind((address, port))
        listener.listen(16)
        port = listener.getsockname()[1]
        threading.Thread(target=accept_all, args=(listener, globals()["serve_" + kind]), daemon=True).start()
    print(port, flush=True)
    sys.stdin.read()


main()
