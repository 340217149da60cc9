#!/usr/bin/python3
"""How far planned paths keep from the sections of obstacles, with shapely.

Standard input: one case a line, "RADIUS NOBSTACLES OBSTACLES NPOINTS POINTS": the agent's
radius, then per obstacle its section in the floor plane as "4 x0 y0 x1 y1 x2 y2 x3 y3" (a
box's rectangle) or "0 cx cy r" (a circle), then the path's points as "x y".

Prints per case the smallest distance between the path and any section, less the radius (a
path that keeps the radius prints a number at least about 0), or 1e9 without obstacles.
"""

import sys

from shapely.geometry import LineString, Point, Polygon


def main():
    for line in sys.stdin:
        values = [float(v) for v in line.split()]
        if not values:
            continue
        radius = values[0]
        count = int(values[1])
        at = 2
        sections = []
        for _ in range(count):
            kind = int(values[at])
            if kind == 4:
                corners = [(values[at + 1 + 2 * i], values[at + 2 + 2 * i]) for i in range(4)]
                sections.append(Polygon(corners))
                at += 9
            else:
                sections.append(Point(values[at + 1], values[at + 2]).buffer(values[at + 3], 256))
                at += 4
        num = int(values[at])
        points = [(values[at + 1 + 2 * i], values[at + 2 + 2 * i]) for i in range(num)]
        path = LineString(points) if len(points) > 1 else Point(points[0])
        gap = min((path.distance(s) for s in sections), default=1e9 + radius)
        print(gap - radius)


main()
