#!/usr/bin/python3
"""An HTTP/1.1 server on 127.0.0.1 that drops its first connections in the
middle of an answer, for the tests of transfer retries.

Usage: http_drop_server.py PORT DROPS [CUT]
The first DROPS connections that send a request get the first CUT bytes of
the answer's header block (half of it when CUT is not given; 0 closes before
a byte), and are then closed. Every later connection gets BODY (the same
text the tests build) for each request and stays open.
Each connection that sent a request is counted, and the count is printed
("connection N dropped SECONDS" or "connection N served") to stdout, so a
test can read how many attempts the client made and, by the seconds of a
monotonic clock, how far apart they came. Runs until it is terminated.
"""

import sys
import threading
import time

from loopback_listener import serve_in_threads

BODY = b"served after the drops\n"

lock = threading.Lock()
count = 0


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        piece = conn.recv(4096)
        if not piece:
            return None
        data += piece
        if len(data) > 65536:
            return None
    return data


def handle(conn, drops, cut):
    global count
    with conn:
        if read_request(conn) is None:
            return
        with lock:
            count += 1
            number = count
        head = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n" % len(BODY)
        if number <= drops:
            conn.sendall(head[: len(head) // 2 if cut is None else cut])
            print("connection %d dropped %.3f" % (number, time.monotonic()), flush=True)
            return
        print("connection %d served" % number, flush=True)
        while True:
            conn.sendall(head + BODY)
            if read_request(conn) is None:
                return


def main():
    port = int(sys.argv[1])
    drops = int(sys.argv[2])
    cut = int(sys.argv[3]) if len(sys.argv) > 3 else None
    serve_in_threads(port, handle, drops, cut)


if __name__ == "__main__":
    main()
