#!/usr/bin/python3
"""Monte-Carlo inertia of a solid capsule along z about its centre.

Reads "radius length mass" from standard input. Draws 10^6 points uniformly in the capsule's
bounding box (fixed seed), keeps those inside (within the radius of the axis segment between
z = -length/2 and +length/2) and prints the diagonal of the inertia tensor, each the mass times
the mean squared distance from the axis.
"""

import sys

import numpy as np


def main():
    r, h, mass = (float(v) for v in sys.stdin.read().split())
    rng = np.random.default_rng(20240517)
    half = h / 2.0 + r
    p = rng.uniform([-r, -r, -half], [r, r, half], size=(1000000, 3))
    z = np.clip(p[:, 2], -h / 2.0, h / 2.0)
    inside = p[:, 0] ** 2 + p[:, 1] ** 2 + (p[:, 2] - z) ** 2 < r * r
    q = p[inside]
    x2, y2, z2 = q[:, 0] ** 2, q[:, 1] ** 2, q[:, 2] ** 2
    print("%.17g %.17g %.17g" % (mass * np.mean(y2 + z2), mass * np.mean(x2 + z2),
                                 mass * np.mean(x2 + y2)))


main()
