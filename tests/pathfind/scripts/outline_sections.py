#!/usr/bin/python3
"""Checks obstacle outlines against the exact sections of the grown obstacles, with shapely.

Standard input: one case a line, "KIND SIZES RADIUS M N W FROM TO COUNT POINTS": the kind and
its own sizes ("box sx sy sz", "sphere r", "capsule r height"), the agent's radius, the node's
world transform as 16 column-major numbers, the cutting plane (unit normal N and W: N.x + W = 0),
the route piece FROM - TO and the ring's COUNT points (three numbers each). The grown obstacle
is a box of half sides s/2 + radius, a ball of radius r + radius, or the points within
r + radius of the axis segment from z = -height/2 to height/2, in the node's frame.

Prints per case five numbers:
- 1 when the ring, projected into the plane, is a polygon (made valid, widened by a hair for
  the rounding of floats) that contains the exact section: the box's section clipped from its
  edges, the ball's circle, the capsule's boundary found along 720 rays in the plane;
- the largest distance of a corner of the ring (all points but the first and last) from the
  grown obstacle's surface, over the grown obstacle's bounding radius;
- for a sphere, the distance of the ring's first point from the point 1.07 x 1.05 rho from the
  circle's centre towards TO; for the others, its distance from the segment FROM - TO;
- for the others, how much farther the first point lies from the ring's corner polygon than the
  nearest point of FROM - TO does (0 for a sphere);
- 1 when the projected ring is a valid (simple) polygon.
"""

import sys

import numpy as np
from shapely.geometry import MultiPoint, Polygon

SIZES = {"box": 3, "sphere": 1, "capsule": 2}
RAYS = 720


def closest_on_segment(p, a, b):
    d = b - a
    t = np.clip(np.dot(p - a, d) / max(np.dot(d, d), 1e-300), 0.0, 1.0)
    return a + t * d


def segment_distance(p0, p1, q0, q1):
    """The distance between two segments (clamped closest points, in double precision)."""
    d1, d2, r = p1 - p0, q1 - q0, p0 - q0
    a, e, f = np.dot(d1, d1), np.dot(d2, d2), np.dot(d2, r)
    if a <= 1e-300 and e <= 1e-300:
        return np.linalg.norm(r)
    if a <= 1e-300:
        s, t = 0.0, np.clip(f / e, 0.0, 1.0)
    else:
        c = np.dot(d1, r)
        if e <= 1e-300:
            s, t = np.clip(-c / a, 0.0, 1.0), 0.0
        else:
            b = np.dot(d1, d2)
            denom = a * e - b * b
            s = np.clip((b * f - c * e) / denom, 0.0, 1.0) if denom > 1e-300 else 0.0
            t = (b * s + f) / e
            if t < 0.0:
                s, t = np.clip(-c / a, 0.0, 1.0), 0.0
            elif t > 1.0:
                s, t = np.clip((b - c) / a, 0.0, 1.0), 1.0
    return np.linalg.norm(p0 + d1 * s - (q0 + d2 * t))


def boundary_distance(p0, p1, corners):
    m = len(corners)
    return min(segment_distance(p0, p1, corners[i], corners[(i + 1) % m]) for i in range(m))


class Grown:
    """The grown obstacle in world space: its surface distance and its section by a plane."""

    def __init__(self, kind, sizes, radius, matrix):
        self.kind, self.m = kind, matrix
        self.im = np.linalg.inv(matrix)
        if kind == "box":
            self.half = np.array(sizes) / 2.0 + radius
            self.bound = np.linalg.norm(self.half)
        elif kind == "sphere":
            self.r = sizes[0] + radius
            self.bound = self.r
        else:
            self.r, self.h = sizes[0] + radius, sizes[1] / 2.0
            self.bound = self.r + self.h

    def local(self, p):
        return (self.im @ np.append(p, 1.0))[:3]

    def world(self, p):
        return (self.m @ np.append(p, 1.0))[:3]

    def ends(self):
        return self.world(np.array([0.0, 0.0, self.h])), self.world(np.array([0.0, 0.0, -self.h]))

    def surface_distance(self, p):
        q = self.local(p)
        if self.kind == "box":
            outside = np.maximum(np.abs(q) - self.half, 0.0)
            return np.linalg.norm(outside) if outside.any() else np.min(self.half - np.abs(q))
        if self.kind == "sphere":
            return abs(np.linalg.norm(q) - self.r)
        axis = np.array([0.0, 0.0, np.clip(q[2], -self.h, self.h)])
        return abs(np.linalg.norm(q - axis) - self.r)

    def box_section(self, n, w):
        """The crossings of the plane with the box's edges (and corners on it), in world space."""
        corners = [self.world(np.array([sx, sy, sz]) * self.half)
                   for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)]
        side = [np.dot(n, c) + w for c in corners]
        points = [c for c, s in zip(corners, side) if s == 0.0]
        for i in range(8):
            for j in range(i + 1, 8):
                if bin(i ^ j).count("1") == 1 and side[i] * side[j] < 0.0:
                    points.append(corners[i] + (corners[j] - corners[i]) *
                                  (side[i] / (side[i] - side[j])))
        return points

    def exits(self, o, u):
        """How far the rays o + t u (unit rows of u, o inside) run inside the capsule: the
        farthest exit from the pieces they meet (the end balls and the cylinder between them)."""
        top, bottom = self.ends()
        best = np.zeros(len(u))
        for c in (top, bottom):
            m = o - c
            b, k = u @ m, np.dot(m, m) - self.r * self.r
            q = b * b - k
            best = np.where(q >= 0.0, np.maximum(best, -b + np.sqrt(np.maximum(q, 0.0))), best)
        axis = (top - bottom) / np.linalg.norm(top - bottom)
        m = o - (top + bottom) / 2.0
        along, mo = u @ axis, np.dot(m, axis)
        with np.errstate(divide="ignore", invalid="ignore"):
            t0, t1 = (-self.h - mo) / along, (self.h - mo) / along
        parallel = np.abs(along) <= 1e-300
        lo = np.where(parallel, np.where(abs(mo) <= self.h, -np.inf, np.inf), np.minimum(t0, t1))
        hi = np.where(parallel, np.where(abs(mo) <= self.h, np.inf, -np.inf), np.maximum(t0, t1))
        pu, pm = u - along[:, None] * axis, m - mo * axis
        a, b, k = np.sum(pu * pu, axis=1), pu @ pm, np.dot(pm, pm) - self.r * self.r
        q = b * b - a * k
        meets = (a > 1e-300) & (q >= 0.0)
        root = np.sqrt(np.maximum(q, 0.0))
        with np.errstate(divide="ignore", invalid="ignore"):
            lo = np.where(meets, np.maximum(lo, (-b - root) / a), np.where(k > 0.0, np.inf, lo))
            hi = np.where(meets, np.minimum(hi, (-b + root) / a), hi)
        return np.where(lo <= hi, np.maximum(best, hi), best)

    def section(self, n, w, basis):
        """Points of the section's boundary, in world space (empty when the plane misses)."""
        if self.kind == "box":
            return self.box_section(n, w)
        if self.kind == "sphere":
            c = self.world(np.zeros(3))
            side = np.dot(n, c) + w
            if side * side >= self.r * self.r:
                return []
            rho = np.sqrt(self.r * self.r - side * side)
            center = c - n * side
            angles = np.linspace(0.0, 2.0 * np.pi, RAYS, endpoint=False)
            return [center + rho * (np.cos(a) * basis[0] + np.sin(a) * basis[1]) for a in angles]
        top, bottom = self.ends()
        st, sb = np.dot(n, top) + w, np.dot(n, bottom) + w
        if st * sb < 0.0:
            o = top + (bottom - top) * (st / (st - sb))
        elif min(abs(st), abs(sb)) >= self.r:
            return []
        else:
            o = top - n * st if abs(st) < abs(sb) else bottom - n * sb
        angles = np.linspace(0.0, 2.0 * np.pi, RAYS, endpoint=False)
        u = np.outer(np.cos(angles), basis[0]) + np.outer(np.sin(angles), basis[1])
        return list(o + u * self.exits(o, u)[:, None])


def check(fields):
    kind = fields[0]
    k = SIZES[kind]
    values = [float(v) for v in fields[1:]]
    sizes, radius = values[:k], values[k]
    matrix = np.array(values[k + 1:k + 17]).reshape(4, 4).T
    n, w = np.array(values[k + 17:k + 20]), values[k + 20]
    origin, to = np.array(values[k + 21:k + 24]), np.array(values[k + 24:k + 27])
    count = int(values[k + 27])
    ring = np.array(values[k + 28:k + 28 + 3 * count]).reshape(count, 3)
    grown = Grown(kind, sizes, radius, matrix)

    e1 = np.cross(n, [1.0, 0.0, 0.0] if abs(n[0]) < 0.9 else [0.0, 1.0, 0.0])
    e1 /= np.linalg.norm(e1)
    basis = (e1, np.cross(n, e1))

    def flat(points):
        return (np.asarray(points) - to) @ np.array(basis).T

    outline = Polygon(flat(ring))
    hair = 1e-5 * (1.0 + np.max(np.abs(ring)))
    exact = grown.section(n, w, basis)
    contained = 1
    if len(exact) >= 3:
        # The ball's and the capsule's points run round the section in order; the box's few
        # crossings do not.
        section = MultiPoint(flat(exact)).convex_hull if kind == "box" else Polygon(flat(exact))
        contained = int(outline.buffer(0).buffer(hair).contains(section))
    corners = ring[1:-1]
    hug = max(grown.surface_distance(p) for p in corners) / grown.bound
    if kind == "sphere":
        center = grown.world(np.zeros(3))
        side = np.dot(n, center) + w
        rho = np.sqrt(max(grown.r * grown.r - side * side, 0.0))
        toward = (to - center) - n * np.dot(n, to - center)
        start = center - n * side + toward / np.linalg.norm(toward) * 1.07 * 1.05 * rho
        start_error, nearest_error = np.linalg.norm(ring[0] - start), 0.0
    else:
        start_error = np.linalg.norm(ring[0] - closest_on_segment(ring[0], origin, to))
        nearest_error = (boundary_distance(ring[0], ring[0], corners) -
                         boundary_distance(origin, to, corners))
    return contained, hug, start_error, nearest_error, int(outline.is_valid)


def main():
    for line in sys.stdin.read().strip().split("\n"):
        print("%d %.9g %.9g %.9g %d" % check(line.split()))


main()
