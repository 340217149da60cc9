#!/usr/bin/python3
"""Mass properties of the convex hulls of point clouds, in double precision.

Reads one cloud per line: "n x0 y0 z0 x1 y1 z1 ...". Prints one line per cloud: the volume of
scipy's ConvexHull; the centroid and the inertia per unit mass about the origin (nine entries,
row by row) from numpy over the tetrahedra that join the hull's triangles to an inner point; and
shapely's areas of the cloud projected along x (onto y, z), along y (onto z, x) and along z (onto
x, y).
"""

import sys

import numpy as np
from scipy.spatial import ConvexHull
from shapely.geometry import MultiPoint


def tetrahedra(points, hull):
    inner = points[hull.vertices].mean(axis=0)
    volume = 0.0
    first = np.zeros(3)
    second = np.zeros((3, 3))
    for simplex in hull.simplices:
        corners = np.vstack([points[simplex], inner])
        v = abs(np.linalg.det(corners[:3] - corners[3])) / 6.0
        total = corners.sum(axis=0)
        # The second moment of a tetrahedron about the origin: V / 20 (sum p p^T + s s^T).
        moment = v / 20.0 * (corners.T @ corners + np.outer(total, total))
        volume += v
        first += v * total / 4.0
        second += moment
    return volume, first / volume, second / volume


def main():
    for line in sys.stdin:
        values = [float(x) for x in line.split()]
        n = int(values[0])
        points = np.array(values[1:1 + 3 * n]).reshape(n, 3)
        hull = ConvexHull(points)
        volume, centroid, second = tetrahedra(points, hull)
        inertia = np.trace(second) * np.eye(3) - second
        areas = [MultiPoint([tuple(p[[a, b]]) for p in points]).convex_hull.area
                 for a, b in ((1, 2), (2, 0), (0, 1))]
        row = [hull.volume] + list(centroid) + list(inertia.flatten()) + areas
        print(" ".join("%.17g" % x for x in row))


main()
