#!/usr/bin/env python3
"""An independent peer written from the wire format alone (struct, socket), on 127.0.0.1.

client PORT: searches, joins the host seven times, is refused the eighth time, chats to the host,
             and leaves in order.
host PORT:   answers one search, gives the joining client slot 3, chats, and shuts down.
Prints one line per check; exits 1 at the first failed check."""
import socket
import struct
import sys
import time

ADDR = "127.0.0.1"


def check(ok, what):
    print(("ok " if ok else "FAILED ") + what, flush=True)
    if not ok:
        sys.exit(1)


def recv_exact(s, n):
    data = b""
    while len(data) < n:
        part = s.recv(n - len(data))
        if not part:
            return data
        data += part
    return data


def record(address, kind, payload=b""):
    return struct.pack("<ii", address, kind) + payload + bytes(64 - len(payload))


def as_client(port):
    u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    u.settimeout(3)
    u.sendto(bytes(280) + struct.pack("<I", 0), (ADDR, port))
    answer, source = u.recvfrom(1000)
    check(len(answer) == 284, "discovery answer is 284 bytes")
    octets = struct.unpack("<4I", answer[:16])
    check(all(o <= 255 for o in octets), "answer octets")
    check(answer[16:272].split(b"\0")[0] != b"", "answer names the host")
    max_players, in_use, key = struct.unpack("<3I", answer[272:284])
    check((max_players, in_use, key) == (8, 1, 0), "answer max 8, in use 1, key 0")
    clients = []
    for slot in range(1, 8):
        s = socket.create_connection((ADDR, port), timeout=5)
        check(recv_exact(s, 4) == struct.pack("<i", slot), "slot answer %d" % slot)
        s.sendall(b"Client" + bytes(250))
        clients.append(s)
    eighth = socket.create_connection((ADDR, port), timeout=5)
    check(recv_exact(eighth, 4) == b"\xf6\xff\xff\xff", "eighth client gets F6 FF FF FF")
    check(recv_exact(eighth, 1) == b"", "then the close")
    first = clients[0]
    first.sendall(record(0, 1, b"from python") + record(0, 2))
    time.sleep(0.3)
    leaving = clients[1]
    leaving.sendall(record(-1000, 0))
    reply = recv_exact(leaving, 72)
    check(struct.unpack("<i", reply[:4])[0] == -1001, "goodbye answered with -1001")
    notice = recv_exact(first, 72)
    check(struct.unpack("<ii", notice[:8]) == (-1002, 2), "others told {-1002, 2}")
    for s in clients:
        s.close()


def as_host(port):
    u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    u.bind((ADDR, port))
    t = socket.socket()
    t.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    t.bind((ADDR, port))
    t.listen(8)
    print("ready", flush=True)
    u.settimeout(10)
    request, source = u.recvfrom(1000)
    check(len(request) == 284 and struct.unpack("<I", request[280:284])[0] == 0, "search request, key 0")
    u.sendto(struct.pack("<4I", 10, 9, 8, 7) + b"pyhost" + bytes(250) + struct.pack("<3I", 8, 1, 0), source)
    t.settimeout(10)
    c, _ = t.accept()
    c.settimeout(10)
    c.sendall(struct.pack("<i", 3))
    check(recv_exact(c, 256) == b"Client" + bytes(250), "name field: Client and 250 zeros")
    c.sendall(record(3, 1, b"from pyhost") + record(3, 2))
    c.sendall(record(-1003, 0))
    reply = recv_exact(c, 72)
    check(struct.unpack("<i", reply[:4])[0] == -1004, "shutdown answered with -1004")
    check(recv_exact(c, 1) == b"", "then the client closes")
    c.close()


if __name__ == "__main__":
    (as_client if sys.argv[1] == "client" else as_host)(int(sys.argv[2]))
