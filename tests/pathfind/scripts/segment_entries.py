#!/usr/bin/python3
"""Where segments first enter an obstacle grown by an agent's radius, in closed form.

Standard input: a first line "box sx sy sz", "sphere r" or "capsule r height" (the obstacle's
own sizes, in its frame: the box spans -s/2 .. s/2, the capsule's axis runs along z from
-height/2 to height/2), then one line "x0 y0 z0 x1 y1 z1 radius" per segment. Prints per
segment the parameter t in [0, 1] at which p0 + t (p1 - p0) first enters the shape grown by the
radius (a box with half sides s/2 + radius, a ball or capsule of radius r + radius), 0 when p0
lies inside it, or -1 when the segment does not reach it.
"""

import sys

import numpy as np

MISS = np.inf


def box_entry(p0, d, half):
    """Slab clipping: the latest entry over the three slabs, if before the earliest exit."""
    with np.errstate(divide="ignore", invalid="ignore"):
        t0 = (-half - p0) / d
        t1 = (half - p0) / d
    inside = np.abs(p0) <= half
    # A direction without that component never leaves or enters the slab.
    t0 = np.where(d == 0.0, np.where(inside, -np.inf, np.inf), t0)
    t1 = np.where(d == 0.0, np.where(inside, np.inf, -np.inf), t1)
    enter = np.max(np.minimum(t0, t1), axis=1)
    leave = np.min(np.maximum(t0, t1), axis=1)
    enter = np.maximum(enter, 0.0)
    return np.where((enter <= leave) & (enter <= 1.0), enter, MISS)


def quadratic_entry(a, b, c):
    """The first t in [0, 1] with a t^2 + 2 b t + c <= 0 (a > 0), 0 when c <= 0."""
    q = b * b - a * c
    with np.errstate(divide="ignore", invalid="ignore"):
        t = np.where((q >= 0.0) & (a > 0.0), (-b - np.sqrt(np.maximum(q, 0.0))) / a, MISS)
    t = np.where(c <= 0.0, 0.0, t)
    return np.where((t >= 0.0) & (t <= 1.0), t, MISS)


def ball_entry(p0, d, center, r):
    m = p0 - center
    return quadratic_entry(np.sum(d * d, axis=1), np.sum(d * m, axis=1),
                           np.sum(m * m, axis=1) - r * r)


def side_entry(p0, d, r, half):
    """The side of the cylinder of radius r about z between -half and half."""
    a = d[:, 0] ** 2 + d[:, 1] ** 2
    b = p0[:, 0] * d[:, 0] + p0[:, 1] * d[:, 1]
    c = p0[:, 0] ** 2 + p0[:, 1] ** 2 - r * r
    t = quadratic_entry(a, b, c)
    z = p0[:, 2] + np.where(np.isfinite(t), t, 0.0) * d[:, 2]
    return np.where(np.abs(z) <= half, t, MISS)


def main():
    lines = sys.stdin.read().strip().split("\n")
    head = lines[0].split()
    sizes = np.array([float(v) for v in head[1:]])
    rows = np.array([[float(v) for v in line.split()] for line in lines[1:]])
    p0, d, radius = rows[:, 0:3], rows[:, 3:6] - rows[:, 0:3], rows[:, 6]
    if head[0] == "box":
        t = box_entry(p0, d, sizes / 2.0 + radius[:, None])
    elif head[0] == "sphere":
        t = ball_entry(p0, d, np.zeros(3), sizes[0] + radius)
    else:
        r, half = sizes[0] + radius, sizes[1] / 2.0
        t = np.minimum(side_entry(p0, d, r, half),
                       np.minimum(ball_entry(p0, d, np.array([0.0, 0.0, half]), r),
                                  ball_entry(p0, d, np.array([0.0, 0.0, -half]), r)))
    for value in t:
        print("%.17g" % (value if np.isfinite(value) else -1.0))


main()
