#!/usr/bin/python3
"""The shuffled order of a physics solver pass, from a model of the engine's generator.

The generator is a 31-bit linear congruential one: state = (state * 1664525 + 1013904223)
mod 2^32 with the top bit cleared, seeded with frame * 413711 + salt (mod 2^32); a draw in
[0, n) for n up to 32767 takes the upper 15 bits (state >> 16), rejecting values above
32767 // n * n, else the whole state, rejecting values above 2147483647 // n * n; the value is
then taken modulo n. The order starts as 0 .. n-1 and takes (n - 1) // 2 + 1 swaps of two
draws a, b.

Reads lines "frame n salt"; prints per line the checksum sum((i + 1) * order[i]) mod 2^32 and
the first three entries (-1 where the order is shorter).
"""

import sys

import numpy as np


class Generator:
    def __init__(self, seed):
        self.state = seed & 0xffffffff

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0x7fffffff
        return self.state

    def get_int(self, n):
        if n <= 1:
            return 0
        if n > 32767:
            limit = 2147483647 // n * n
            value = self.next()
            while value > limit:
                value = self.next()
        else:
            limit = 32767 // n * n
            value = self.next() >> 16
            while value > limit:
                value = self.next() >> 16
        return value % n


def main():
    for line in sys.stdin:
        frame, n, salt = (int(t) for t in line.split())
        random = Generator(frame * 413711 + salt)
        order = np.arange(n, dtype=np.int64)
        if n > 0:
            for _ in range((n - 1) // 2 + 1):
                a = random.get_int(n)
                b = random.get_int(n)
                order[a], order[b] = order[b], order[a]
        checksum = int(np.sum((np.arange(n, dtype=np.int64) + 1) * order) % 4294967296)
        first = [int(v) for v in order[:3]] + [-1] * (3 - min(n, 3))
        print(checksum, *first)


main()
