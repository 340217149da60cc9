#!/usr/bin/python3
"""Where segments first enter a ball or a capsule, from the roots of their quadratics.

Standard input: a first line "ball cx cy cz r" or "capsule ax ay az bx by bz r" (the capsule's
axis segment from a to b), then one line "x0 y0 z0 x1 y1 z1" per segment. Prints per segment the
parameter t in [0, 1] at which p0 + t (p1 - p0) first enters the shape, or -1 when it does not
(segments that start inside are not asked). The capsule is the union of its two end balls and
the side of the cylinder between them, so its entry is the earliest entry into any of them.
"""

import sys

import numpy as np


def ball_entry(p0, d, centre, r):
    m = p0 - centre
    a = np.sum(d * d, axis=1)
    b = np.sum(d * m, axis=1)
    c = np.sum(m * m, axis=1) - r * r
    q = b * b - a * c
    t = np.where(q >= 0.0, (-b - np.sqrt(np.maximum(q, 0.0))) / a, np.inf)
    return np.where((t >= 0.0) & (t <= 1.0), t, np.inf)


def side_entry(p0, d, e0, e1, r):
    length = np.linalg.norm(e1 - e0)
    axis = (e1 - e0) / length
    centre = (e0 + e1) / 2.0
    m = p0 - centre
    md, dd = m @ axis, d @ axis
    a = np.sum(d * d, axis=1) - dd * dd
    b = np.sum(d * m, axis=1) - dd * md
    c = np.sum(m * m, axis=1) - md * md - r * r
    q = b * b - a * c
    ok = (q >= 0.0) & (a > 0.0)
    t = np.where(ok, (-b - np.sqrt(np.maximum(q, 0.0))) / np.where(a > 0.0, a, 1.0), np.inf)
    o = md + dd * t
    return np.where((t >= 0.0) & (t <= 1.0) & (np.abs(o) <= length / 2.0), t, np.inf)


def main():
    lines = sys.stdin.read().strip().split("\n")
    head = lines[0].split()
    values = np.array([float(v) for v in head[1:]])
    segments = np.array([[float(v) for v in line.split()] for line in lines[1:]])
    p0, d = segments[:, 0:3], segments[:, 3:6] - segments[:, 0:3]
    if head[0] == "ball":
        t = ball_entry(p0, d, values[0:3], values[3])
    else:
        e0, e1, r = values[0:3], values[3:6], values[6]
        t = np.minimum(np.minimum(ball_entry(p0, d, e0, r), ball_entry(p0, d, e1, r)),
                       side_entry(p0, d, e0, e1, r))
    for value in t:
        print("%.17g" % (value if np.isfinite(value) else -1.0))


main()
