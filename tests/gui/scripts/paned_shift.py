#!/usr/bin/python3
"""The paned containers' arithmetic, in Python's unbounded integers.

Reads lines "extra value offset" from stdin and prints per line "shift drag": the pixels the
first child gains beyond half the extra room at that value (the ends of the range give all of
it to one side), and the value a drag offset pixels from its anchor gives (clamped to the
range; 0 when there is no extra room, where dragging changes nothing).
"""
import sys

LIMIT = 32767


def tdiv(a, b):
    """Integer division truncating toward zero, as C does."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def shift(value, extra):
    if value == LIMIT:
        return tdiv(extra, 2)
    if value == -LIMIT:
        return -tdiv(extra, 2)
    return tdiv(value * extra, 65535)


def drag(offset, extra):
    if extra == 0:
        return 0
    return max(-LIMIT, min(LIMIT, tdiv(offset * 65535, extra)))


for line in sys.stdin:
    if line.strip():
        extra, value, offset = map(int, line.split())
        print(shift(value, extra), drag(offset, extra))
