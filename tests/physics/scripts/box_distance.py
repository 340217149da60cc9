#!/usr/bin/python3
"""Exact distances of points and segments from boxes, in double precision.

Reads lines from standard input, each a box "cx cy cz  xx xy xz  yx yy yz  zx zy zz  hx hy hz"
(centre, unit x, y and z axes, half sizes) followed by either a point "px py pz" or a segment
"ax ay az bx by bz". Prints one line per input line:
- for a point: its signed distance from the box's surface (negative inside: minus the smallest
  gap to a face) and the unit direction from the box towards it (inside: out through the face of
  the smallest gap, on the side of the point's coordinate);
- for a segment: its distance from the box (0 when it enters it), from a golden-section search
  of the distance along it, which is convex.
"""

import sys

import numpy as np


def local(boxes, p):
    axes = boxes[:, 3:12].reshape(-1, 3, 3)
    return np.einsum("nij,nj->ni", axes, p - boxes[:, 0:3]), axes


def outside_distance(boxes, p):
    l, _ = local(boxes, p)
    q = np.maximum(np.abs(l) - boxes[:, 12:15], 0.0)
    return np.linalg.norm(q, axis=1)


def points(boxes, p):
    l, axes = local(boxes, p)
    h = boxes[:, 12:15]
    q = np.abs(l) - h
    outside = np.any(q > 0.0, axis=1)
    beyond = l - np.clip(l, -h, h)
    distance = np.where(outside, np.linalg.norm(beyond, axis=1), np.max(q, axis=1))
    k = np.argmax(q, axis=1)
    face = np.zeros_like(l)
    face[np.arange(len(l)), k] = np.sign(l[np.arange(len(l)), k])
    way = np.where(outside[:, None], beyond / np.maximum(distance, 1e-300)[:, None], face)
    return distance, np.einsum("nji,nj->ni", axes, way)


def segments(boxes, a, b):
    lo, hi = np.zeros(len(a)), np.ones(len(a))
    ratio = (np.sqrt(5.0) - 1.0) / 2.0
    for _ in range(120):
        m1 = hi - ratio * (hi - lo)
        m2 = lo + ratio * (hi - lo)
        f1 = outside_distance(boxes, a + (b - a) * m1[:, None])
        f2 = outside_distance(boxes, a + (b - a) * m2[:, None])
        left = f1 <= f2
        hi = np.where(left, m2, hi)
        lo = np.where(left, lo, m1)
    t = (lo + hi) / 2.0
    best = outside_distance(boxes, a + (b - a) * t[:, None])
    # The ends, where the minimum of a monotonic distance lies.
    return np.minimum(best, np.minimum(outside_distance(boxes, a), outside_distance(boxes, b)))


def main():
    rows = [[float(v) for v in line.split()] for line in sys.stdin if line.strip()]
    for width in (18, 21):
        chosen = [i for i, row in enumerate(rows) if len(row) == width]
        if not chosen:
            continue
        data = np.array([rows[i] for i in chosen])
        if width == 18:
            distance, way = points(data[:, 0:15], data[:, 15:18])
            text = ["%.17g %.17g %.17g %.17g" % (d, *w) for d, w in zip(distance, way)]
        else:
            distance = segments(data[:, 0:15], data[:, 15:18], data[:, 18:21])
            text = ["%.17g" % d for d in distance]
        for i, line in zip(chosen, text):
            rows[i] = line
    for row in rows:
        print(row)


main()
