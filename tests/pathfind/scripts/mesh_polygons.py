#!/usr/bin/python3
"""Whether the convex polygons of a navigation mesh tile its triangles, with shapely and numpy.

Standard input: floors one after the other, each as lines "T x0 y0 z0 x1 y1 z1 x2 y2 z2" (a
triangle of the mesh) and "P n x0 y0 z0 ... " (a polygon's vertices in loop order), ended by a
line "E".

Prints per floor "POLYGONS BAD_SIZE NOT_CONVEX NOT_FLAT AREA_ERROR OVERLAP": the number of
polygons; how many have more than 8 or fewer than 3 vertices; how many, seen from above, are
not simple, convex and counter-clockwise; how many have a vertex farther than 0.01 from the
plane that fits their vertices best; the area of the symmetric difference between the union of
the polygons and the union of the triangles over the triangles' area; and the area by which the
polygons' areas add up to more than their union, over the triangles' area (0 when the polygons
do not overlap).
"""

import sys

import numpy as np
from shapely.geometry import Polygon
from shapely.ops import unary_union


def convex(points):
    """Simple, counter-clockwise and convex, allowing straight runs along a side."""
    ring = Polygon(points)
    if not ring.is_valid or ring.area <= 0.0:
        return False
    xy = np.array(points)
    after = np.roll(xy, -1, axis=0)
    edges = after - xy
    following = np.roll(edges, -1, axis=0)
    turns = edges[:, 0] * following[:, 1] - edges[:, 1] * following[:, 0]
    signed = 0.5 * np.sum(xy[:, 0] * after[:, 1] - after[:, 0] * xy[:, 1])
    straight = -1e-9 * np.max(np.abs(edges)) ** 2
    return signed > 0.0 and np.all(turns >= straight) and \
        abs(ring.convex_hull.area - ring.area) <= 1e-9 * ring.area + 1e-12


def flatness(points3):
    """The largest distance of the vertices from the plane that fits them best."""
    p = np.array(points3)
    centre = p.mean(axis=0)
    normal = np.linalg.svd(p - centre)[2][2]
    return float(np.max(np.abs((p - centre) @ normal)))


def check(triangles, polygons):
    bad_size = sum(1 for p in polygons if not 3 <= len(p) <= 8)
    shapes = [Polygon([(x, y) for x, y, _ in p]) for p in polygons]
    not_convex = sum(1 for p in polygons if not convex([(x, y) for x, y, _ in p]))
    not_flat = sum(1 for p in polygons if flatness(p) > 0.01 + 1e-5)
    floor = unary_union([Polygon([(x, y) for x, y, _ in t]) for t in triangles])
    union = unary_union(shapes)
    area = floor.area
    error = union.symmetric_difference(floor).area / area
    overlap = (sum(s.area for s in shapes) - union.area) / area
    print(len(polygons), bad_size, not_convex, not_flat, error, overlap)


def main():
    triangles, polygons = [], []
    for line in sys.stdin:
        fields = line.split()
        if not fields:
            continue
        if fields[0] == "T":
            v = [float(x) for x in fields[1:10]]
            triangles.append([v[0:3], v[3:6], v[6:9]])
        elif fields[0] == "P":
            n = int(fields[1])
            v = [float(x) for x in fields[2:2 + 3 * n]]
            polygons.append([v[3 * i:3 * i + 3] for i in range(n)])
        else:
            check(triangles, polygons)
            triangles, polygons = [], []


main()
