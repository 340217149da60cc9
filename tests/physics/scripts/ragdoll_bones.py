"""The bones a ragdoll builds from a skinned mesh, by numpy and scipy.

  ragdoll_bones.py   reads "bones N" and "vertex x y z b0 w0 b1 w1 ..." lines (a bind-pose
                     position and its bone weights); a vertex belongs to every bone whose weight
                     is above 1/n - 1e-6 of its n weights. Prints one line per bone: the number
                     of points; then, when it has points, the volume of scipy's ConvexHull, and
                     the capsule fit: the eigenvector of the hull's inertia (about its centroid,
                     from the tetrahedra joining its triangles to an inner point) along which the
                     points reach furthest, the largest distance of a point from the line along
                     it through the middle of the points' extents, the height (that extent less
                     twice the radius, at least 0) and the middle; zeros for points that span
                     no volume (flat, in a line or one point).
"""
import sys

import numpy as np
from scipy.spatial import ConvexHull


def inertia(points, hull):
    inner = points[hull.vertices].mean(axis=0)
    volume, first, second = 0.0, np.zeros(3), np.zeros((3, 3))
    for simplex in hull.simplices:
        corners = np.vstack([points[simplex], inner])
        v = abs(np.linalg.det(corners[:3] - corners[3])) / 6.0
        total = corners.sum(axis=0)
        volume += v
        first += v * total / 4.0
        second += v / 20.0 * (corners.T @ corners + np.outer(total, total))
    c = first / volume
    central = second / volume - np.outer(c, c)
    return np.trace(central) * np.eye(3) - central


def capsule(points, hull):
    axes = np.linalg.eigh(inertia(points, hull))[1]
    q = points @ axes
    lo, hi = q.min(axis=0), q.max(axis=0)
    middle, extent = (lo + hi) / 2.0, hi - lo
    k = int(np.argmax(extent))
    d = q - middle
    d[:, k] = 0.0
    radius = np.sqrt((d * d).sum(axis=1).max())
    height = max(extent[k] - 2.0 * radius, 0.0)
    return list(axes[:, k]) + [radius, height] + list(axes @ middle)


num, owned = 0, {}
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "bones":
        num = int(words[1])
        owned = {b: [] for b in range(num)}
        continue
    values = [float(v) for v in words[1:]]
    position, weights = values[:3], values[3:]
    n = len(weights) // 2
    for k in range(n):
        bone, weight = int(weights[2 * k]), weights[2 * k + 1]
        if 0 <= bone < num and weight > 1.0 / n - 1e-6:
            owned[bone].append(position)
for b in range(num):
    points = np.array(owned[b])
    row = [len(points)]
    if len(points) > 0 and np.linalg.matrix_rank(points - points.mean(axis=0), 1e-6) == 3:
        hull = ConvexHull(points)
        row += [hull.volume] + capsule(points, hull)
    elif len(points) > 0:
        row += [0.0] * 9
    print(" ".join("%.17g" % x for x in row))
