#!/usr/bin/python3
"""Oracles of the particle bodies, one line in, one line out.

"euler ifps gx gy gz steps x y z vx vy vz" prints the position and velocity after the steps of a
free particle in float32, each step: v += g * ifps; old = p; p = old + v * ifps;
v = (p - old) * (1 / ifps).
"rigid n x0 y0 z0 vx0 vy0 vz0 ..." prints the largest residual of numpy's lstsq fit of the
velocities by one rigid motion v = a + w x p.
"heron n t x y z ... i j k ..." prints the masses of n particles that each triangle's area (by
Heron's formula from its side lengths) gives its three corners, scaled to add up to 1.
"groups n x y z ..." prints for each point the smallest index of its group: the points joined
by chains of pairs closer than 1e-6 in every coordinate, found by scipy's cKDTree.
"catenary span length" prints the sag of a chain of that length hanging between two points of
that horizontal span, from scipy's fsolve of 2 a sinh(span / 2a) = length.
"""

import sys

import numpy as np
from scipy.optimize import fsolve
from scipy.spatial import cKDTree


def euler(values):
    f = np.float32
    ifps = f(values[0])
    g = np.array(values[1:4], dtype=f)
    steps = int(values[4])
    p = np.array(values[5:8], dtype=f)
    v = np.array(values[8:11], dtype=f)
    k = f(1) / ifps
    for _ in range(steps):
        v = v + g * ifps
        old = p
        p = old + v * ifps
        v = (p - old) * k
    return list(p) + list(v)


def rigid(values):
    n = int(values[0])
    data = np.array(values[1:1 + 6 * n], dtype=np.float64).reshape(n, 6)
    rows, rhs = [], []
    for p, v in zip(data[:, :3], data[:, 3:]):
        # w x p = -[p]x w
        cross = np.array([[0, p[2], -p[1]], [-p[2], 0, p[0]], [p[1], -p[0], 0]])
        rows.append(np.hstack([np.eye(3), cross]))
        rhs.append(v)
    a = np.vstack(rows)
    b = np.concatenate(rhs)
    x = np.linalg.lstsq(a, b, rcond=None)[0]
    return [float(np.max(np.abs(a @ x - b)))]


def heron(values):
    n, t = int(values[0]), int(values[1])
    p = np.array(values[2:2 + 3 * n], dtype=np.float64).reshape(n, 3)
    tris = np.array(values[2 + 3 * n:2 + 3 * n + 3 * t], dtype=int).reshape(t, 3)
    masses = np.zeros(n)
    for i, j, k in tris:
        a = np.linalg.norm(p[j] - p[i])
        b = np.linalg.norm(p[k] - p[j])
        c = np.linalg.norm(p[i] - p[k])
        s = (a + b + c) / 2
        area = np.sqrt(max(s * (s - a) * (s - b) * (s - c), 0.0))
        masses[[i, j, k]] += area
    return list(masses / masses.sum())


def groups(values):
    n = int(values[0])
    p = np.array(values[1:1 + 3 * n], dtype=np.float64).reshape(n, 3)
    parent = list(range(n))

    def find(i):
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i

    for i, j in cKDTree(p).query_pairs(1e-6, p=np.inf):
        a, b = find(i), find(j)
        parent[max(a, b)] = min(a, b)
    return [find(i) for i in range(n)]


def catenary(values):
    span, length = values
    a = fsolve(lambda a: 2 * a * np.sinh(span / (2 * a)) - length, span)[0]
    return [a * (np.cosh(span / (2 * a)) - 1)]


def main():
    commands = {"euler": euler, "rigid": rigid, "catenary": catenary, "heron": heron,
                "groups": groups}
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        result = commands[words[0]]([float(w) for w in words[1:]])
        print(" ".join(repr(float(x)) for x in result))


if __name__ == "__main__":
    main()
