#!/usr/bin/python3
"""Monte-Carlo volume and centroid of the part of a sphere or a box on the positive side of planes.

Standard input: a first line "sphere cx cy cz r" or "box cx cy cz hx hy hz" followed by nine
numbers, the box's x, y and z axes (unit columns of its rotation); then one line "nx ny nz d"
per plane (n.p + d > 0 is the positive side). Draws 2 * 10^6 points uniformly inside the shape
(fixed seed) and prints per plane "volume cx cy cz": the whole volume times the fraction of the
points on the positive side, and their mean (zeros when none is).
"""

import sys

import numpy as np

SAMPLES = 2000000


def sample_sphere(rng, centre, r):
    points = np.empty((0, 3))
    while len(points) < SAMPLES:
        p = rng.uniform(-r, r, size=(SAMPLES, 3))
        points = np.vstack([points, p[np.sum(p * p, axis=1) < r * r]])
    return centre + points[:SAMPLES], 4.0 / 3.0 * np.pi * r ** 3


def sample_box(rng, centre, half, axes):
    local = rng.uniform(-half, half, size=(SAMPLES, 3))
    return centre + local @ axes.T, 8.0 * np.prod(half)


def main():
    lines = sys.stdin.read().strip().split("\n")
    head = lines[0].split()
    values = np.array([float(v) for v in head[1:]])
    rng = np.random.default_rng(7)
    if head[0] == "sphere":
        points, volume = sample_sphere(rng, values[0:3], values[3])
    else:
        axes = values[6:15].reshape(3, 3).T
        points, volume = sample_box(rng, values[0:3], values[3:6], axes)
    for line in lines[1:]:
        plane = np.array([float(v) for v in line.split()])
        above = (points @ plane[0:3] + plane[3] > 0.0).astype(np.float64)
        count = above.sum()
        centre = above @ points / count if count else np.zeros(3)
        print("%.17g %.17g %.17g %.17g" % (volume * count / SAMPLES, *centre))


main()
