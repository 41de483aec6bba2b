#!/usr/bin/env python3
"""A peer of the binary session protocol that a test drives by hand, on 127.0.0.1.

    SessionPeer.py connect PORT OUTPUT [SOURCE]
                                         connects to the port, from the loopback address SOURCE when given, and
                                         prints its own port once connected
    SessionPeer.py listen OUTPUT         listens on a free port, prints it, and takes one connection at a time

It writes every byte that it receives to OUTPUT, and reads commands, one a line, from stdin:

    send HEX [CHUNK]   sends the bytes, CHUNK bytes at a time with a pause between, so that they arrive split
    drop               closes the connection (a listening peer then takes the next)
    unlisten           a listening peer also stops listening

It ends when stdin closes.
"""
import socket
import sys
import threading
import time

lock = threading.Lock()
current = None


def record(output, data):
    with lock:
        output.write(data)
        output.flush()


def pump(connection, output):
    try:
        while True:
            data = connection.recv(65536)
            if not data:
                return
            record(output, data)
    except OSError:
        return


def serve(listener, output):
    global current
    while True:
        try:
            connection, _ = listener.accept()
        except OSError:
            return
        with lock:
            current = connection
        pump(connection, output)


def main():
    global current
    mode = sys.argv[1]
    output = open(sys.argv[3] if mode == "connect" else sys.argv[2], "wb")
    listener = None
    if mode == "connect":
        source = (sys.argv[4], 0) if len(sys.argv) > 4 else None
        current = socket.create_connection(("127.0.0.1", int(sys.argv[2])), source_address=source)
        print(current.getsockname()[1], flush=True)
        threading.Thread(target=pump, args=(current, output), daemon=True).start()
    else:
        listener = socket.socket()
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", 0))
        listener.listen(4)
        print(listener.getsockname()[1], flush=True)
        threading.Thread(target=serve, args=(listener, output), daemon=True).start()

    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        with lock:
            connection = current
        if words[0] == "send" and connection:
            data = bytes.fromhex(words[1])
            chunk = int(words[2]) if len(words) > 2 else len(data)
            try:
                for start in range(0, len(data), max(chunk, 1)):
                    connection.sendall(data[start:start + chunk])
                    if chunk < len(data):
                        time.sleep(0.02)
            except OSError:
                pass  # the other side closed the connection: the rest is lost, as it would be
        elif words[0] == "drop" and connection:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass  # already closed by the other side
            connection.close()
            with lock:
                current = None
        elif words[0] == "unlisten" and listener:
            listener.close()
            listener = None


if __name__ == "__main__":
    main()
