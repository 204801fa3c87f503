#!/usr/bin/python3
"""A small site on 127.0.0.1 whose answers come at a pace the test sets, so
a test can force which of two downloads ends first.

Usage: http_paced_site_server.py PORT SITE.json
SITE.json: {"pages": {"/path": "content", ...},
            "gzip": true or false,
            "delays": {"/path": ["before" or "middle", milliseconds], ...}}
Every page is text/html. With "gzip" a client that accepts gzip gets the
body compressed. A delay "before" holds the whole answer back; "middle"
sends the header and half of the body, then waits, then sends the rest.
Unknown paths get a 404. One request per connection. Runs until it is
terminated.
"""

import gzip
import json
import socket
import sys
import time

from loopback_listener import serve_in_threads

# How long a request header may take to arrive.
READ_LIMIT = 30


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data and len(data) < 65536:
        chunk = conn.recv(4096)
        if not chunk:
            return None
        data += chunk
    lines = data.split(b"\r\n\r\n", 1)[0].decode("latin-1").split("\r\n")
    method, path, _ = lines[0].split(" ", 2)
    fields = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        fields[name.strip().lower()] = value.strip()
    return method, path, fields


def serve(conn, site):
    try:
        conn.settimeout(READ_LIMIT)
        request = read_request(conn)
        if request is None:
            return
        method, path, fields = request
        pages = site["pages"]
        if path not in pages:
            body = b"missing"
            conn.sendall(("HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n"
                          "Content-Length: %d\r\nConnection: close\r\n\r\n" % len(body)).encode() + body)
            return
        body = pages[path].encode()
        coding = ""
        if site.get("gzip") and "gzip" in fields.get("accept-encoding", ""):
            body = gzip.compress(body)
            coding = "Content-Encoding: gzip\r\n"
        head = ("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n%sContent-Length: %d\r\n"
                "Connection: close\r\n\r\n" % (coding, len(body))).encode()
        if method == "HEAD":
            body = b""
        where, ms = site.get("delays", {}).get(path, ["", 0])
        if where == "before":
            time.sleep(ms / 1000.0)
            conn.sendall(head + body)
        elif where == "middle":
            half = len(body) // 2
            conn.sendall(head + body[:half])
            time.sleep(ms / 1000.0)
            conn.sendall(body[half:])
        else:
            conn.sendall(head + body)
    except OSError:
        pass
    finally:
        try:
            conn.shutdown(socket.SHUT_WR)
        except OSError:
            pass
        conn.close()


def main():
    port = int(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as file:
        site = json.load(file)
    serve_in_threads(port, serve, site)


if __name__ == "__main__":
    main()
