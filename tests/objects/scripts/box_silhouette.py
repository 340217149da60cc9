"""The screen area a box covers, as the union of its six projected faces.

Reads "size W H" once, then per scene a line "scene" and eight lines "x y": the box's corners
in pixel units (corner k = x + 2y + 4z, each 0 at the minimum and 1 at the maximum). Writes one
line per scene with one character per pixel, rows from the bottom: "1" where the pixel's centre
lies inside the silhouette, "0" where it lies outside, "?" within EDGE of its outline, where a
rasteriser's rounding decides.
"""

import sys

import numpy
from shapely.geometry import MultiPoint
from shapely.ops import unary_union
from shapely import vectorized

EDGE = 0.02
FACES = ((3, 1, 5, 7), (0, 2, 6, 4), (2, 3, 7, 6), (1, 0, 4, 5), (4, 6, 7, 5), (2, 0, 1, 3))


def silhouette(corners, width, height):
    faces = [MultiPoint([corners[k] for k in face]).convex_hull for face in FACES]
    shape = unary_union(faces)
    xs, ys = numpy.meshgrid(numpy.arange(width) + 0.5, numpy.arange(height) + 0.5)
    inner = vectorized.contains(shape.buffer(-EDGE), xs, ys)
    outer = vectorized.contains(shape.buffer(EDGE), xs, ys)
    picture = numpy.where(inner, "1", numpy.where(outer, "?", "0"))
    return "".join(picture.ravel())


def main():
    lines = sys.stdin.read().split("\n")
    _, width, height = lines[0].split()
    width, height = int(width), int(height)
    out = []
    i = 1
    while i < len(lines) and lines[i] == "scene":
        corners = [tuple(map(float, lines[i + 1 + k].split())) for k in range(8)]
        out.append(silhouette(corners, width, height))
        i += 9
    print("\n".join(out))


main()
