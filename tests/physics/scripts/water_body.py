#!/usr/bin/python3
"""Oracles of the water body, one line in, numbers out.

"step sx sy steps ifps g liquidity absorption step_x step_y volume" followed by the heights,
grounds, flows along x and y and usage of the sx * sy nodes (row by row) prints the heights and
both flows after the steps of the shallow-water scheme, evaluated in float64 with numpy: swap
with the previous arrays, semi-Lagrangian advection of the columns and flows, continuity, the
level held at volume, absorption at column 1 and row 1, the height gradient. Bilinear samples
hold the point to the grid and the corner to the last cell.
"fit t0 x0 t1 x1 ..." prints the slope of numpy's least-squares line through the points.
"""

import sys

import numpy as np


def sample(a, x, y):
    sy, sx = a.shape
    x = min(max(x, 0.0), sx - 1.0) if x == x else 0.0
    y = min(max(y, 0.0), sy - 1.0) if y == y else 0.0
    c = min(int(x), sx - 2)
    r = min(int(y), sy - 2)
    fx, fy = x - c, y - r
    top = a[r, c] + (a[r, c + 1] - a[r, c]) * fx
    bottom = a[r + 1, c] + (a[r + 1, c + 1] - a[r + 1, c]) * fx
    return top + (bottom - top) * fy


def step(values):
    sx, sy, steps = int(values[0]), int(values[1]), int(values[2])
    ifps, g, liquidity, absorption, step_x, step_y, volume = values[3:10]
    n = sx * sy
    arrays = [np.array(values[10 + k * n:10 + (k + 1) * n]).reshape(sy, sx) for k in range(5)]
    h, ground, u, v, used = arrays
    used = used > 0.5
    col = h - ground
    prev = [col.copy(), h.copy(), u.copy(), v.copy()]
    cur = [col, h, u, v]
    cx, cy = ifps / step_x, ifps / step_y
    inner = np.zeros_like(used)
    inner[1:sy - 1, 1:sx - 1] = True
    inner &= used
    cells = [(i, j) for i in range(sy) for j in range(sx) if inner[i, j]]
    for _ in range(steps):
        cur, prev = prev, cur
        col, h, u, v = cur
        pc, ph, pu, pv = prev
        for i, j in cells:
            x = j - cx * (pu[i, j] + pu[i, j - 1]) / 2
            y = i - cy * (pv[i, j] + pv[i - 1, j]) / 2
            col[i, j] = max(sample(pc, x, y), 1e-6)
            u[i, j] = sample(pu, j - cx * pu[i, j], y)
            v[i, j] = sample(pv, x, i - cy * pv[i, j])
        for i, j in cells:
            col[i, j] *= 1 + cx * (u[i, j - 1] - u[i, j]) + cy * (v[i - 1, j] - v[i, j])
            h[i, j] = ground[i, j] + col[i, j]
        if cells:
            shift = volume - np.mean([h[i, j] for i, j in cells])
            for i, j in cells:
                col[i, j] += shift
                h[i, j] += shift
        if absorption:
            col[:, 1] = h[:, 1] = 0
            col[1, :] = h[1, :] = 0
        p, q = liquidity * cx * g, liquidity * cy * g
        for i, j in cells:
            if j <= sx - 3:
                u[i, j] -= p * (h[i, j + 1] - h[i, j])
            if i <= sy - 3:
                v[i, j] -= q * (h[i + 1, j] - h[i, j])
        if absorption:
            for i in range(sy):
                if used[i, sx - 2]:
                    u[i, sx - 2] -= p * (h[i, sx - 1] - h[i, sx - 2])
            for j in range(sx):
                if used[sy - 2, j]:
                    v[sy - 2, j] -= q * (h[sy - 1, j] - h[sy - 2, j])
    return list(cur[1].ravel()) + list(cur[2].ravel()) + list(cur[3].ravel())


def fit(values):
    t = np.array(values[0::2])
    x = np.array(values[1::2])
    slope, _ = np.polyfit(t, x, 1)
    return [slope]


def main():
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        values = [float(w) for w in words[1:]]
        out = {"step": step, "fit": fit}[words[0]](values)
        print(" ".join(repr(float(x)) for x in out))


if __name__ == "__main__":
    main()
