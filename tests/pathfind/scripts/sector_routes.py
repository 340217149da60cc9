#!/usr/bin/python3
"""Which routes exist over a grid of floor sectors, and how short they can be, with networkx
and shapely.

Standard input: a first line "RADIUS HEIGHT"; then one line per sector "S i j cx cy sx sy sz
usable": its grid cell, the centre of its floor, its sizes and 1 when the route may use it (mask,
danger and exclusion passed); then one line per pair "P x0 y0 x1 y1 measure": the start and
goal on the floor, and 1 when the shortest way is wanted.

Sectors of neighbouring cells (sharing a side) are linked. A route enters a sector only when
the agent fits both sectors (twice the radius within every size) and the next one is at least
the agent's height tall. Prints per pair "REACHABLE LENGTH": 1 when the goal's sector can be
reached from the start's over usable sectors (each point lies in the sector of its own cell),
and the shortest way from start to goal within the union of the floors a route may enter, shrunk
by the radius (a visibility graph over the union's inward corners, Dijkstra), or -1 when not
measured (a measured pair lies in enterable sectors).
"""

import sys

import networkx as nx
from shapely.geometry import LineString, Point, box
from shapely.geometry.polygon import orient
from shapely.ops import unary_union
from shapely.prepared import prep


def read():
    lines = [line.split() for line in sys.stdin if line.strip()]
    radius, height = float(lines[0][0]), float(lines[0][1])
    sectors, pairs = {}, []
    for fields in lines[1:]:
        if fields[0] == "S":
            i, j = int(fields[1]), int(fields[2])
            values = [float(v) for v in fields[3:8]]
            sectors[(i, j)] = (values, fields[8] == "1")
        else:
            pairs.append([float(v) for v in fields[1:6]])
    return radius, height, sectors, pairs


def graph(radius, height, sectors):
    g = nx.DiGraph()
    d = 2.0 * radius
    for cell, (v, usable) in sectors.items():
        if usable:
            g.add_node(cell)
    for (i, j), (v, usable) in sectors.items():
        if not usable or d > min(v[2], v[3], v[4]):
            continue
        for n in ((i + 1, j), (i - 1, j), (i, j + 1), (i, j - 1)):
            if n not in sectors or not sectors[n][1]:
                continue
            w = sectors[n][0]
            if d <= min(w[2], w[3], w[4]) and height <= w[4]:
                g.add_edge((i, j), n)
    return g


def cell_of(x, y):
    return (int(round(x)), int(round(y)))


def reflex_corners(area):
    """The corners where the floor turns inwards: only they bend shortest ways."""
    corners = []
    for polygon in getattr(area, "geoms", [area]):
        polygon = orient(polygon, 1.0)
        for ring in [polygon.exterior] + list(polygon.interiors):
            points = ring.coords[:-1]
            for k, (x, y) in enumerate(points):
                px, py = points[k - 1]
                nx_, ny = points[(k + 1) % len(points)]
                if (x - px) * (ny - y) - (y - py) * (nx_ - x) < 0:
                    corners.append((x, y))
    return corners


class Floor:
    """The union of the enterable floors shrunk by the radius, and its corners' visibility."""

    def __init__(self, radius, rects):
        # A hair more than the radius closes the points where only corners of diagonal floors
        # meet: no route passes there.
        self.area = unary_union(rects).buffer(-radius - 1e-5, join_style=2)
        self.inside = prep(self.area.buffer(1e-6, join_style=2))
        self.corners = reflex_corners(self.area)
        self.graph = nx.Graph()
        for a in range(len(self.corners)):
            for b in range(a + 1, len(self.corners)):
                self.link(self.graph, a, b, self.corners[a], self.corners[b])

    def link(self, g, a, b, p, q):
        if self.inside.contains(LineString([p, q])):
            g.add_edge(a, b, weight=Point(p).distance(Point(q)))

    def shortest(self, p, q):
        if self.inside.contains(LineString([p, q])):
            return Point(p).distance(Point(q))
        g = self.graph.copy()
        for name, point in (("s", p), ("t", q)):
            for k, corner in enumerate(self.corners):
                self.link(g, name, k, point, corner)
        try:
            return nx.dijkstra_path_length(g, "s", "t")
        except (nx.NetworkXNoPath, nx.NodeNotFound):
            return -1.0


def enterable(radius, height, sectors):
    """The usable floors that a route may enter."""
    rects = []
    for v, usable in sectors.values():
        if usable and 2.0 * radius <= min(v[2], v[3], v[4]) and height <= v[4]:
            rects.append(box(v[0] - v[2] / 2, v[1] - v[3] / 2, v[0] + v[2] / 2,
                             v[1] + v[3] / 2))
    return rects


def main():
    radius, height, sectors, pairs = read()
    g = graph(radius, height, sectors)
    floor = Floor(radius, enterable(radius, height, sectors)) if any(p[4] for p in pairs) else None
    for x0, y0, x1, y1, measure in pairs:
        a, b = cell_of(x0, y0), cell_of(x1, y1)
        reachable = a in g and b in g and nx.has_path(g, a, b)
        length = floor.shortest((x0, y0), (x1, y1)) if reachable and measure else -1.0
        print(int(reachable), length)


main()
