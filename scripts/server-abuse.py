#!/usr/bin/env python3
"""Hostile clients against a velunor-server on loopback, for the figures in the README.

  scripts/server-abuse.py slowloris PORT   # 64 connections drip a byte a second for 12 s while
                                           # another client logs in and lists; its latencies
  scripts/server-abuse.py headers PORT     # 100 MB of headers in one request
  scripts/server-abuse.py chunked PORT MB  # a chunked body of MB megabytes

Only 127.0.0.1 is ever contacted; every run is bounded in connections and time.
"""
import socket
import sys
import threading
import time

HOST = "127.0.0.1"
LOGIN = "/games/mirrowen/api/login.php"
LIST = "/games/mirrowen/api/get_all_players.php"


def connect(port, timeout=30):
    s = socket.create_connection((HOST, port), timeout=timeout)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def status_of(s):
    data = b""
    try:
        while b"\r\n" not in data:
            chunk = s.recv(4096)
            if not chunk:
                break
            data += chunk
    except OSError as e:
        return "error: %s" % e
    return data.split(b"\r\n", 1)[0].decode(errors="replace") or "closed without a reply"


def request(port, method, path, body=b""):
    start = time.monotonic()
    try:
        s = connect(port, timeout=15)
        head = "%s %s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" % (method, path)
        if body:
            head += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: %d\r\n" % len(body)
        s.sendall(head.encode() + b"\r\n" + body)
        line = status_of(s)
        s.close()
    except OSError as e:
        line = "error: %s" % e
    return time.monotonic() - start, line


def slowloris(port):
    drips = []
    for _ in range(64):
        s = connect(port)
        s.sendall(b"POST " + LOGIN.encode() + b" HTTP/1.1\r\nHost: x\r\n")
        drips.append(s)
    stop = threading.Event()

    def drip():
        while not stop.is_set():
            for s in drips:
                try:
                    s.send(b"X")
                except OSError:
                    pass
            stop.wait(1.0)

    t = threading.Thread(target=drip)
    t.start()
    times = []
    end = time.monotonic() + 12
    i = 0
    while time.monotonic() < end:
        form = ("method=login&social_id=abuse%d&name=Dara" % i).encode()
        for took, line in (request(port, "POST", LOGIN, form), request(port, "GET", LIST)):
            times.append(took)
            print("%6.3f s  %s" % (took, line))
        i += 1
        time.sleep(0.5)
    stop.set()
    t.join()
    print("slowest %.3f s, median %.3f s over %d requests" %
          (max(times), sorted(times)[len(times) // 2], len(times)))


def headers(port):
    s = connect(port, timeout=120)
    s.sendall(b"GET " + LIST.encode() + b" HTTP/1.1\r\nHost: x\r\n")
    line = b"X-Flood: " + b"h" * 990 + b"\r\n"
    sent = 0
    try:
        while sent < 100 * 1024 * 1024:
            s.sendall(line * 1024)
            sent += len(line) * 1024
        s.sendall(b"\r\n")
    except OSError as e:
        print("the server stopped reading after %d MB: %s" % (sent >> 20, e))
    print("sent %d MB of headers: %s" % (sent >> 20, status_of(s)))


def chunked(port, megabytes):
    s = connect(port, timeout=120)
    s.sendall(b"POST " + LOGIN.encode() +
              b" HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
              b"Transfer-Encoding: chunked\r\n\r\n")
    piece = b"100000\r\n" + b"a" * 0x100000 + b"\r\n"
    sent = 0
    try:
        for _ in range(megabytes):
            s.sendall(piece)
            sent += 1
        s.sendall(b"0\r\n\r\n")
    except OSError as e:
        print("the server stopped reading after %d MB: %s" % (sent, e))
    print("sent %d MB in chunks: %s" % (sent, status_of(s)))


if __name__ == "__main__":
    what, port = sys.argv[1], int(sys.argv[2])
    if what == "slowloris":
        slowloris(port)
    elif what == "headers":
        headers(port)
    elif what == "chunked":
        chunked(port, int(sys.argv[3]))
    else:
        sys.exit(__doc__)
