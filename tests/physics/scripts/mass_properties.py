#!/usr/bin/python3
"""Closed-form mass properties of the four primitive shapes, in double precision.

Reads lines "kind a b c mass" from standard input: kind 0 sphere (radius a), 1 capsule (radius a,
straight length b), 2 cylinder (radius a, length b), 3 box (sides a, b, c). Prints one line per
shape: the projected areas along x, y and z, the volume, and the diagonal of the inertia tensor
about the centre for the mass. The capsule's caps are two half balls whose inertia is moved to
the centre by the parallel axis theorem from their own centroids (3r/8 from the flat face).
"""

import sys

import numpy as np


def sphere(r, mass):
    area = np.pi * r * r
    volume = 4.0 / 3.0 * np.pi * r ** 3
    inertia = 0.4 * mass * r * r
    return [area] * 3, volume, [inertia] * 3


def capsule(r, h, mass):
    cap, side = np.pi * r * r, np.pi * r * r + 2.0 * r * h
    ball, tube = 4.0 / 3.0 * np.pi * r ** 3, np.pi * r * r * h
    volume = ball + tube
    m_ball = mass * ball / volume if volume > 0 else 0.0
    m_tube = mass - m_ball if volume > 0 else 0.0
    # Each half ball about its own centroid, then about the capsule's centre.
    half = m_ball / 2.0
    c = 3.0 * r / 8.0
    own = half * (0.4 * r * r - c * c)
    across = 2.0 * (own + half * (h / 2.0 + c) ** 2) + m_tube * (h * h / 12.0 + r * r / 4.0)
    along = m_tube * r * r / 2.0 + m_ball * 0.4 * r * r
    return [side, side, cap], volume, [across, across, along]


def cylinder(r, h, mass):
    side = 2.0 * r * h
    across = mass * (r * r / 4.0 + h * h / 12.0)
    return [side, side, np.pi * r * r], np.pi * r * r * h, [across, across, mass * r * r / 2.0]


def box(x, y, z, mass):
    inertia = [mass / 12.0 * (y * y + z * z), mass / 12.0 * (x * x + z * z),
               mass / 12.0 * (x * x + y * y)]
    return [y * z, z * x, x * y], x * y * z, inertia


def main():
    for line in sys.stdin:
        kind, a, b, c, mass = line.split()
        a, b, c, mass = float(a), float(b), float(c), float(mass)
        if kind == "0":
            area, volume, inertia = sphere(a, mass)
        elif kind == "1":
            area, volume, inertia = capsule(a, b, mass)
        elif kind == "2":
            area, volume, inertia = cylinder(a, b, mass)
        else:
            area, volume, inertia = box(a, b, c, mass)
        print(" ".join("%.17g" % v for v in area + [volume] + inertia))


if __name__ == "__main__":
    main()
