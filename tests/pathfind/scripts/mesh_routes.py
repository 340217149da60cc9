#!/usr/bin/python3
"""Which routes exist over a floor of triangles in the plane, how short they can be, and whether a
route stays on the floor, with shapely and networkx.

Standard input: lines "T x0 y0 x1 y1 x2 y2" (the floor's triangles), then one line per pair
"P sx sy gx gy n x1 y1 ... xn yn": the start, the goal and the n points of the route found
between them (n = 0 when none was).

Prints per pair "REACHABLE SHORTEST COVERED": 1 when the goal's triangle can be reached from the
start's over triangles that share an edge; the length of the shortest way from start to goal in
the union of the triangles, or -1 when unreachable (Dijkstra over the visibility graph of the
union's reflex corners and the two points); and 1 when the route's polyline lies in the union
(widened by 1e-5 for rounding), 0 when it leaves it, -1 without a route.
"""

import sys

import networkx as nx
import numpy as np
from shapely import vectorized
from shapely.geometry import LineString, MultiPolygon, Point, Polygon, box
from shapely.geometry.polygon import orient
from shapely.ops import unary_union
from shapely.prepared import prep


def read():
    triangles, pairs = [], []
    for line in sys.stdin:
        fields = line.split()
        if not fields:
            continue
        values = [float(v) for v in fields[1:]]
        if fields[0] == "T":
            triangles.append(np.array(values).reshape(3, 2))
        else:
            n = int(values[4])
            pairs.append((values[0:2], values[2:4], np.array(values[5:5 + 2 * n]).reshape(n, 2)))
    return np.array(triangles), pairs


def triangle_graph(triangles):
    """Triangles joined where they share an edge (corners compared exactly)."""
    graph = nx.Graph()
    graph.add_nodes_from(range(len(triangles)))
    edges = {}
    for t, corners in enumerate(triangles):
        keys = [tuple(c) for c in corners]
        for k in range(3):
            edge = tuple(sorted((keys[k], keys[(k + 1) % 3])))
            for other in edges.get(edge, []):
                graph.add_edge(t, other)
            edges.setdefault(edge, []).append(t)
    return graph


def locate(triangles, point):
    """A triangle holding the point (barycentric signs, edges included), or -1."""
    a, b, c = triangles[:, 0], triangles[:, 1], triangles[:, 2]
    p = np.asarray(point)

    def side(u, v):
        return (v[:, 0] - u[:, 0]) * (p[1] - u[:, 1]) - (v[:, 1] - u[:, 1]) * (p[0] - u[:, 0])

    s0, s1, s2 = side(a, b), side(b, c), side(c, a)
    eps = 1e-9
    inside = ((s0 >= -eps) & (s1 >= -eps) & (s2 >= -eps)) | \
        ((s0 <= eps) & (s1 <= eps) & (s2 <= eps))
    found = np.nonzero(inside)[0]
    return int(found[0]) if len(found) else -1


def reflex_corners(polygon):
    """The corners of every ring where the region turns back on itself, with their two ring
    neighbours (the region lies to the left of each oriented ring)."""
    polygon = orient(polygon, 1.0)
    corners = []
    for ring in [polygon.exterior] + list(polygon.interiors):
        xy = np.array(ring.coords)[:-1]
        prev, nxt = np.roll(xy, 1, axis=0), np.roll(xy, -1, axis=0)
        turn = (xy[:, 0] - prev[:, 0]) * (nxt[:, 1] - xy[:, 1]) - \
            (xy[:, 1] - prev[:, 1]) * (nxt[:, 0] - xy[:, 0])
        for i in np.nonzero(turn < 0.0)[0]:
            corners.append((xy[i], prev[i], nxt[i]))
    return corners


def tangent(at, before, after, towards):
    """The line from a corner towards a point keeps the corner's two ring neighbours on one side:
    only then can a shortest way bend round the corner along that line."""
    d = towards - at
    s0 = d[..., 0] * (before[..., 1] - at[..., 1]) - d[..., 1] * (before[..., 0] - at[..., 0])
    s1 = d[..., 0] * (after[..., 1] - at[..., 1]) - d[..., 1] * (after[..., 0] - at[..., 0])
    return s0 * s1 >= -1e-12


class Floor:
    """Whether segments lie in the union of the triangles. shapely decides each segment piece by
    piece against the union cut into square tiles (a long segment meets a few small pieces of
    it instead of the whole, which shapely would relate edge by edge); points along a segment
    that leave the union refute it first, in bulk."""

    TILE = 4.0

    def __init__(self, union):
        self.wide = prep(union.buffer(1e-6, join_style=2))
        minx, miny, maxx, maxy = union.bounds
        self.x0, self.y0 = np.floor(minx), np.floor(miny)
        self.tiles = {}
        for i in range(int(np.ceil((maxx - self.x0) / self.TILE)) + 1):
            for j in range(int(np.ceil((maxy - self.y0) / self.TILE)) + 1):
                x, y = self.x0 + i * self.TILE, self.y0 + j * self.TILE
                piece = union.intersection(box(x, y, x + self.TILE, y + self.TILE))
                if not piece.is_empty and piece.area > 0.0:
                    self.tiles[(i, j)] = prep(piece.buffer(1e-9, join_style=2))

    def covers_segment(self, p, q):
        d = q - p
        cuts = [0.0, 1.0]
        for axis, origin in ((0, self.x0), (1, self.y0)):
            if d[axis] != 0.0:
                lo, hi = sorted((p[axis], q[axis]))
                first = np.ceil((lo - origin) / self.TILE)
                for k in np.arange(first, np.floor((hi - origin) / self.TILE) + 1):
                    cuts.append((origin + k * self.TILE - p[axis]) / d[axis])
        cuts = sorted(t for t in cuts if 0.0 <= t <= 1.0)
        for t0, t1 in zip(cuts, cuts[1:]):
            if t1 - t0 <= 1e-12:
                continue
            a, b = p + t0 * d, p + t1 * d
            m = 0.5 * (a + b)
            tile = self.tiles.get((int(np.floor((m[0] - self.x0) / self.TILE)),
                                   int(np.floor((m[1] - self.y0) / self.TILE))))
            if tile is None or not tile.covers(LineString([tuple(a), tuple(b)])):
                return False
        return True

    def sees(self, p, q):
        """Which of the segments p[k] .. q[k] lie in the union."""
        p, q = np.atleast_2d(p).astype(float), np.atleast_2d(q).astype(float)
        keep = np.ones(len(p), dtype=bool)
        for f in (0.5, 0.25, 0.75, 0.125, 0.375, 0.625, 0.875):
            k = np.nonzero(keep)[0]
            if len(k) == 0:
                break
            x = p[k] + f * (q[k] - p[k])
            keep[k] = vectorized.contains(self.wide, x[:, 0], x[:, 1])
        for k in np.nonzero(keep)[0]:
            keep[k] = self.covers_segment(p[k], q[k])
        return keep


class Region:
    """One connected piece of the floor and the visibility graph of its reflex corners."""

    def __init__(self, polygon, floor):
        self.polygon = polygon
        self.inside = prep(polygon.buffer(1e-9, join_style=2))
        self.sees = floor.sees
        corners = reflex_corners(polygon)
        self.at = np.array([c[0] for c in corners]).reshape(-1, 2)
        self.before = np.array([c[1] for c in corners]).reshape(-1, 2)
        self.after = np.array([c[2] for c in corners]).reshape(-1, 2)
        self.graph = nx.Graph()
        self.graph.add_nodes_from(range(len(corners)))
        n = len(corners)
        if n < 2:
            return
        i, j = np.triu_indices(n, 1)
        keep = tangent(self.at[i], self.before[i], self.after[i], self.at[j]) & \
            tangent(self.at[j], self.before[j], self.after[j], self.at[i])
        i, j = i[keep], j[keep]
        seen = self.sees(self.at[i], self.at[j])
        for u, v in zip(i[seen], j[seen]):
            self.graph.add_edge(int(u), int(v),
                                weight=float(np.linalg.norm(self.at[u] - self.at[v])))

    def shortest(self, start, goal):
        start, goal = np.asarray(start, dtype=float), np.asarray(goal, dtype=float)
        if self.sees(start, goal)[0]:
            return float(np.linalg.norm(goal - start))
        graph = self.graph
        for name, point in (("s", start), ("g", goal)):
            graph.add_node(name)
            if len(self.at) == 0:
                continue
            near = np.nonzero(tangent(self.at, self.before, self.after, point))[0]
            seen = near[self.sees(np.repeat(point[None, :], len(near), axis=0), self.at[near])]
            for k in seen:
                graph.add_edge(name, int(k), weight=float(np.linalg.norm(point - self.at[k])))
        try:
            return nx.dijkstra_path_length(graph, "s", "g")
        except nx.NetworkXNoPath:
            return -1.0
        finally:
            graph.remove_nodes_from(["s", "g"])


def main():
    triangles, pairs = read()
    graph = triangle_graph(triangles)
    piece = {}
    for number, component in enumerate(nx.connected_components(graph)):
        for t in component:
            piece[t] = number
    floor = unary_union([Polygon(t) for t in triangles])
    parts = list(floor.geoms) if isinstance(floor, MultiPolygon) else [floor]
    tiles = Floor(floor)
    regions = [Region(part, tiles) for part in parts]
    covered = prep(floor.buffer(1e-5, 1))
    for start, goal, route in pairs:
        ts, tg = locate(triangles, start), locate(triangles, goal)
        reachable = ts >= 0 and tg >= 0 and piece[ts] == piece[tg]
        shortest = -1.0
        if reachable:
            region = next(r for r in regions if r.inside.covers(Point(start)))
            shortest = region.shortest(start, goal)
        if len(route) == 0:
            on_floor = -1
        elif len(route) == 1:
            on_floor = int(covered.covers(Point(route[0])))
        else:
            on_floor = int(covered.covers(LineString([tuple(p) for p in route])))
        print(int(reachable), shortest, on_floor)


main()
