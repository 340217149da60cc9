#!/usr/bin/python3
"""The network peer of the script Socket tests, on 127.0.0.1 only.

Every mode checks the bytes the script sent against struct, answers with bytes of its own and
prints one line "ok" (or what differed) before it exits with 0 (or 1). Every wait is bounded
by a timeout, and the peer answers even when the bytes differ, so a script waiting for the
answer never hangs on it.

  server  listens on an ephemeral port and prints it, accepts one connection, expects
          int 42, double 0.25 and the string "ping", answers int 1234567, long -5 and "pong\\n"
  client  reads a port from standard input, connects, sends int 77 and float 2.5, expects
          the int 78 back
  udp     binds an ephemeral port and prints it, expects one datagram of int 7 and float 1.5,
          answers with one datagram of the ints 99 and 100 to its sender
  large   binds an ephemeral port and prints it, expects one datagram of int 1, answers with
          one datagram of 3000 bytes, byte i being i % 256
"""

import socket
import struct
import sys

TIMEOUT = 10
HOST = "127.0.0.1"


def receive(connection, size):
    data = b""
    while len(data) < size:
        piece = connection.recv(size - len(data))
        if not piece:
            break
        data += piece
    return data


def report(got, expected):
    print("ok" if got == expected else "got %r, expected %r" % (got, expected), flush=True)
    return 0 if got == expected else 1


def server():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as listener:
        listener.settimeout(TIMEOUT)
        listener.bind((HOST, 0))
        listener.listen(1)
        print(listener.getsockname()[1], flush=True)
        connection, _ = listener.accept()
        with connection:
            connection.settimeout(TIMEOUT)
            expected = struct.pack("<id", 42, 0.25) + struct.pack("<i5s", 5, b"ping\0")
            got = receive(connection, len(expected))
            connection.sendall(struct.pack("<iq", 1234567, -5) + b"pong\n")
            return report(got, expected)


def client():
    port = int(sys.stdin.readline())
    with socket.create_connection((HOST, port), timeout=TIMEOUT) as connection:
        connection.sendall(struct.pack("<if", 77, 2.5))
        return report(receive(connection, 4), struct.pack("<i", 78))


def datagrams(expected, answer):
    """Takes one datagram, answers its sender with another and reports on the first."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as peer:
        peer.settimeout(TIMEOUT)
        peer.bind((HOST, 0))
        print(peer.getsockname()[1], flush=True)
        got, sender = peer.recvfrom(4096)
        peer.sendto(answer, sender)
        return report(got, expected)


def udp():
    return datagrams(struct.pack("<if", 7, 1.5), struct.pack("<ii", 99, 100))


def large():
    return datagrams(struct.pack("<i", 1), bytes(i % 256 for i in range(3000)))


if __name__ == "__main__":
    modes = {"server": server, "client": client, "udp": udp, "large": large}
    sys.exit(modes[sys.argv[1]]())
