#!/usr/bin/python3
"""The shortest way of an agent round one box obstacle on an open floor, from networkx over the
visibility graph around the obstacle (python3-networkx).

    box_detour.py RADIUS CX CY SX SY X0 Y0 X1 Y1

The obstacle is the box of centre (CX, CY) and size (SX, SY), widened by the agent's RADIUS;
the agent goes from (X0, Y0) to (X1, Y1) on an open floor. The graph's nodes are the two ends
and the widened box's corners, its edges every segment between two of them that does not pass
through the box's inside, weighted by length. Prints the length of the shortest path.
"""
import itertools
import math
import sys

import networkx


def crosses_inside(p, q, lo, hi):
    """Whether the segment p-q runs through the open box lo-hi (slab clipping)."""
    t0, t1 = 0.0, 1.0
    for axis in range(2):
        d = q[axis] - p[axis]
        if abs(d) < 1e-12:
            if not lo[axis] < p[axis] < hi[axis]:
                return False
            continue
        a, b = (lo[axis] - p[axis]) / d, (hi[axis] - p[axis]) / d
        t0, t1 = max(t0, min(a, b)), min(t1, max(a, b))
    return t1 - t0 > 1e-9


def main():
    radius, cx, cy, sx, sy, x0, y0, x1, y1 = map(float, sys.argv[1:10])
    lo = (cx - sx / 2 - radius, cy - sy / 2 - radius)
    hi = (cx + sx / 2 + radius, cy + sy / 2 + radius)
    # The corners a hair outside the box, so that a way along an edge is not inside.
    e = 1e-6
    nodes = [(x0, y0), (x1, y1)] + [(x, y) for x in (lo[0] - e, hi[0] + e)
                                    for y in (lo[1] - e, hi[1] + e)]
    graph = networkx.Graph()
    for p, q in itertools.combinations(nodes, 2):
        if not crosses_inside(p, q, lo, hi):
            graph.add_edge(p, q, weight=math.dist(p, q))
    print("%.6f" % networkx.shortest_path_length(graph, nodes[0], nodes[1], weight="weight"))


if __name__ == "__main__":
    main()
