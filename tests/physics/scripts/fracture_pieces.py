#!/usr/bin/python3
"""Checks of fracture pieces, one line in, one line out.

"hull n x0 y0 z0 ..." prints the volume of scipy's ConvexHull of the points.
"mesh n x0 y0 z0 ..." (n triangles, three corners each) prints whether the triangles close a
surface (their area vectors sum to zero within 1e-5 of their total area) and the volume numpy's
divergence sum gives (the sum of det(a, b, c) / 6).
"polygon n x0 y0 ..." prints shapely's area of the outline.
"nearest s n sx0 sy0 sz0 ... x0 y0 z0 ..." (s seeds, n points) prints the seed every point is
nearest to within 1e-5 of the nearest distance, or -1 when no seed is nearest to all of them.
"""

import sys

import numpy as np
from scipy.spatial import ConvexHull
from shapely.geometry import Polygon


def mesh(values):
    corners = np.array(values, dtype=float).reshape(-1, 3, 3)
    # A closed surface, T-junctions and all, has area vectors that cancel.
    areas = np.cross(corners[:, 1] - corners[:, 0], corners[:, 2] - corners[:, 0]) / 2.0
    total = np.linalg.norm(areas, axis=1).sum()
    closed = np.linalg.norm(areas.sum(axis=0)) <= 1e-5 * max(total, 1e-30)
    volume = sum(np.linalg.det(tri) for tri in corners) / 6.0
    return f"{int(closed)} {volume:.9g}"


def nearest(num_seeds, values):
    seeds = np.array(values[: 3 * num_seeds]).reshape(-1, 3)
    points = np.array(values[3 * num_seeds :]).reshape(-1, 3)
    distances = np.linalg.norm(points[:, None, :] - seeds[None, :, :], axis=2)
    ok = distances <= distances.min(axis=1, keepdims=True) + 1e-5
    common = np.flatnonzero(ok.all(axis=0))
    return str(common[0]) if len(common) else "-1"


for line in sys.stdin:
    words = line.split()
    kind, numbers = words[0], [float(w) for w in words[1:]]
    if kind == "hull":
        print(f"{ConvexHull(np.array(numbers[1:]).reshape(-1, 3)).volume:.9g}")
    elif kind == "mesh":
        print(mesh(numbers[1:]))
    elif kind == "polygon":
        print(f"{Polygon(np.array(numbers[1:]).reshape(-1, 2)).area:.9g}")
    elif kind == "nearest":
        print(nearest(int(numbers[0]), numbers[2:]))
