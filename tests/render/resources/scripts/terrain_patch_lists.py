"""Checks the terrain's stitched patch lists with shapely and numpy.

Input file: 3125 offsets and 3125 counts (int32), then the table (uint16), little-endian.
Every list must cover the 16 x 16 square exactly once (the union's area and the sum of the
areas both 256, nothing outside the square) with counter-clockwise triangles, and the vertices
on each edge must be those of the finer of the patch's level and that neighbour's.
Prints "ok" and the total triangle count, or the first faults found.
"""
import multiprocessing
import sys

import numpy as np
from shapely.geometry import Polygon, box
from shapely.ops import unary_union

data = open(sys.argv[1], "rb").read()
offsets = np.frombuffer(data, "<i4", 3125, 0)
counts = np.frombuffer(data, "<i4", 3125, 3125 * 4)
table = np.frombuffer(data, "<u2", offset=3125 * 8)
square = box(0, 0, 16, 16)


def check(code):
    """The faults of one code's list."""
    faults = []
    tris = table[offsets[code]:offsets[code] + counts[code]].astype(np.int64).reshape(-1, 3)
    x, y = tris % 17, tris // 17
    twice = (x[:, 1] - x[:, 0]) * (y[:, 2] - y[:, 0]) - (x[:, 2] - x[:, 0]) * (y[:, 1] - y[:, 0])
    union = unary_union([Polygon(zip(x[i], y[i])) for i in range(len(tris))])
    if (twice <= 0).any():
        faults.append(f"{code}: clockwise or empty triangle")
    if twice.sum() != 512 or abs(union.area - 256) > 1e-9 or union.symmetric_difference(square).area > 1e-9:
        faults.append(f"{code}: covers {twice.sum() / 2}, union {union.area}")
    levels = [code // 5 ** k % 5 for k in range(5)]
    used = set(zip(x.ravel().tolist(), y.ravel().tolist()))
    edges = {1: lambda v: v[0] == 0, 2: lambda v: v[0] == 16, 3: lambda v: v[1] == 0, 4: lambda v: v[1] == 16}
    for side, on_edge in edges.items():
        along = 1 if side <= 2 else 0
        found = sorted(v[along] for v in used if on_edge(v))
        expected = list(range(0, 17, 1 << min(levels[0], levels[side])))
        if found != expected:
            faults.append(f"{code}: side {side} has {found}")
    return faults


def expectation(code):
    """What a code's check depends on: its list and the finer level along each side."""
    levels = [code // 5 ** k % 5 for k in range(5)]
    sides = tuple(min(levels[0], levels[side]) for side in range(1, 5))
    return table[offsets[code]:offsets[code] + counts[code]].tobytes(), sides


if __name__ == "__main__":
    # A neighbour coarser than the patch leaves its side as the patch's own level, so most codes
    # share their list and expected edges with another: each such pair is checked once.
    first = {}
    for code in range(3125):
        first.setdefault(expectation(code), code)
    with multiprocessing.Pool(3) as pool:
        faults = [f for found in pool.map(check, sorted(first.values()), chunksize=16) for f in found]
    print("\n".join(faults[:20]) if faults else f"ok {len(table) // 3}")
