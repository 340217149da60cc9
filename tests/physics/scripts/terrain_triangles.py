#!/usr/bin/python3
"""The triangles of a terrain's height window under a box, rebuilt from the samples.

Standard input, whitespace-separated: "step size_x size_y", the box "min_x min_y min_z max_x
max_y max_z", a rectangle of samples "x y width height" that holds every sample of the window,
then its heights row by row and its hole flags row by row.

The window spans the columns ceil(min_x / step) - 2 up to ceil(max_x / step) + 2 (exclusive),
clamped to [0, size_x], and the rows likewise; it is empty unless some height lies above min_z
and some below max_z. Every cell whose lower-left sample is no hole gives the triangles
(A, B, D), numbered row * 32768 + column, and (D, C, A), numbered by the 32-bit complement, with
A = (i, j), B = (i, j + 1), C = (i + 1, j), D = (i + 1, j + 1) and sample (i, j) at
(step * column, step * row, height). An edge (opposite each corner in turn) is active, 1, when
the window has no neighbouring triangle across it or when that triangle's far corner lies more
than 0.01 step below the plane; -1 marks a corner within 1e-4 of that threshold, either way.

Prints per triangle, by number: "number" as an unsigned value, the three corners, the plane
(unit normal, offset) and the three edge flags.
"""

import math
import sys

import numpy as np


def plane(a, b, c):
    n = np.cross(b - a, c - a)
    n /= np.linalg.norm(n)
    return n, -np.dot(n, a)


def main():
    values = sys.stdin.read().split()
    step = float(values[0])
    size = [int(values[1]), int(values[2])]
    lo = np.array([float(v) for v in values[3:6]])
    hi = np.array([float(v) for v in values[6:9]])
    rx, ry, rw, rh = (int(v) for v in values[9:13])
    numbers = np.array([float(v) for v in values[13:]])
    heights = numbers[: rw * rh].reshape(rh, rw)
    holes = numbers[rw * rh: 2 * rw * rh].reshape(rh, rw)

    def edge(value, margin, axis):
        return int(min(max(math.ceil(value / step) + margin, 0), size[axis]))

    x0, x1 = edge(lo[0], -2, 0), edge(hi[0], 2, 0)
    y0, y1 = edge(lo[1], -2, 1), edge(hi[1], 2, 1)
    assert rx <= x0 and x1 <= rx + rw and ry <= y0 and y1 <= ry + rh, "window outside the samples"
    h = heights[y0 - ry: y1 - ry, x0 - rx: x1 - rx]
    hole = holes[y0 - ry: y1 - ry, x0 - rx: x1 - rx]
    if not (np.any(h > lo[2]) and np.any(h < hi[2])):
        return
    rows, columns = h.shape

    def point(i, j):
        return np.array([step * (x0 + j), step * (y0 + i), h[i, j]])

    def flag(n, d, exists, i, j):
        if not exists:
            return 1
        gap = np.dot(n, point(i, j)) + d + 0.01 * step
        return -1 if abs(gap) < 1e-4 else int(gap < 0)

    triangles = []
    for i in range(rows - 1):
        for j in range(columns - 1):
            if hole[i, j]:
                continue
            a, b, c, d = point(i, j), point(i, j + 1), point(i + 1, j), point(i + 1, j + 1)
            number = ((y0 + i) * 32768 + x0 + j) & 0xffffffff
            n, o = plane(a, b, d)
            flags = [flag(n, o, j < columns - 2, i + 1, j + 2), flag(n, o, True, i + 1, j),
                     flag(n, o, i > 0, i - 1, j)]
            triangles.append((number, [a, b, d], n, o, flags))
            n, o = plane(d, c, a)
            flags = [flag(n, o, j > 0, i, j - 1), flag(n, o, True, i, j + 1),
                     flag(n, o, i < rows - 2, i + 2, j + 1)]
            triangles.append((~number & 0xffffffff, [d, c, a], n, o, flags))
    for number, corners, n, o, flags in sorted(triangles, key=lambda t: t[0]):
        fields = [str(number)] + ["%.9g" % v for corner in corners for v in corner]
        fields += ["%.9g" % v for v in n] + ["%.9g" % o] + [str(f) for f in flags]
        print(" ".join(fields))


main()
