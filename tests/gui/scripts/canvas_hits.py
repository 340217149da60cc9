#!/usr/bin/python3
"""Which canvas items lie under points, by Shapely's geometry.

Reads blocks of lines, each ended by "end":
  C m0 .. m15                       the canvas transform, 16 numbers column by column
  T id order m0 .. m15 x y w h      a text: its transform, position and measured size
  L id order m0 .. m15 d n x0 y0 .. a line: its transform, the hit distance and its points
  P id order m0 .. m15 n x0 y0 ..   a polygon: its transform and its points
  Q x y                             a point in canvas coordinates
For every point of a block it prints one line: a character per item in the block's order
(1 hit, 0 missed, - too close to call: within 1e-3 of the item's edge, or of the line's hit
distance) and, after a blank, the id that wins (the greatest order of at least 0 among the
items hit, the greater id among equal orders; -1 for none), or - when an item too close to
call could change it. The point is brought into each item's space with numpy's inverse of the
canvas transform times the item's. A text is its box from its position, a line the poly-line
within the distance, a polygon the union of its fan triangles (0, i - 1, i).
"""
import sys

import numpy as np
from shapely.geometry import LineString, Point, Polygon, box
from shapely.ops import unary_union

MARGIN = 1e-3


def matrix(numbers):
    return np.array(numbers, dtype=float).reshape(4, 4).T


def fan(points):
    triangles = [Polygon([points[0], points[i - 1], points[i]]) for i in range(2, len(points))]
    return unary_union([t for t in triangles if t.area > 0.0])


class Item:
    def __init__(self, fields, canvas):
        self.kind, self.id, self.order = fields[0], int(fields[1]), int(fields[2])
        self.to_local = np.linalg.inv(canvas @ matrix(fields[3:19]))
        rest = [float(v) for v in fields[19:]]
        self.distance = None
        if self.kind == "T":
            x, y, w, h = rest
            self.shape = box(x, y, x + w, y + h) if w > 0 and h > 0 else None
        elif self.kind == "L":
            self.distance, count = rest[0], int(rest[1])
            points = list(zip(rest[2:2 + 2 * count:2], rest[3:3 + 2 * count:2]))
            self.shape = LineString(points) if count >= 2 else None
        else:
            count = int(rest[0])
            points = list(zip(rest[1:1 + 2 * count:2], rest[2:2 + 2 * count:2]))
            self.shape = fan(points) if count >= 3 else None

    def test(self, x, y):
        local = self.to_local @ np.array([x, y, 0.0, 1.0])
        point = Point(local[0], local[1])
        if self.shape is None or self.shape.is_empty:
            return "0"
        if self.kind == "L":
            gap = self.shape.distance(point) - self.distance
            return "-" if abs(gap) < MARGIN else ("1" if gap < 0 else "0")
        if self.shape.boundary.distance(point) < MARGIN:
            return "-"
        return "1" if self.shape.contains(point) else "0"


def winner(items, flags):
    best, result = 0, -1
    for item, flag in sorted(zip(items, flags), key=lambda pair: pair[0].id):
        if item.order < best:
            continue
        if flag == "-":
            return "-"
        if flag == "1":
            best, result = item.order, item.id
    return str(result)


canvas, items = np.identity(4), []
for line in sys.stdin:
    fields = line.split()
    if not fields:
        continue
    if fields[0] == "C":
        canvas = matrix(fields[1:17])
    elif fields[0] == "Q":
        x, y = float(fields[1]), float(fields[2])
        flags = [item.test(x, y) for item in items]
        print("".join(flags), winner(items, flags))
    elif fields[0] == "end":
        canvas, items = np.identity(4), []
    else:
        items.append(Item(fields, canvas))
