"""Random world light casters and the splits each one is drawn into, by brute force.

Reads from standard input: SEED COUNT, the light's whole projection[16] and modelview[16], the
number of splits N, then N lines of a split's projection[16] and modelview[16] (column-major).
Writes COUNT lines "x y z half max_split mask": a caster's box centre (float32 values) and half
size, the number of splits it may reach and the bit mask of the splits that list it.

Each split i is a rectangle in the plane of the light's left (x) and bottom (y) planes, from the
points of the split's own left, right, bottom and top planes. A caster of radius r = half * sqrt(3)
is listed in split i below max_split when its square of half size r meets the rectangle; after
such a split the walk stops when the square of half size 2r lies inside it. Twice COUNT casters
are drawn and those whose sides come within MARGIN of any rectangle edge are left out, so that
float rounding cannot decide.
"""

import sys

import numpy as np

MARGIN = 1e-2


def matrix(values):
    return np.array(values, dtype=np.float64).reshape(4, 4).T


def planes(projection, modelview):
    m = projection @ modelview
    result = []
    for axis in range(3):
        for sign in (1.0, -1.0):
            plane = m[3] + sign * m[axis]
            result.append(plane / np.linalg.norm(plane[:3]))
    return result


def value(plane, point):
    return float(np.dot(plane[:3], point) + plane[3])


def rectangles(axis_x, axis_y, splits):
    rects = []
    for projection, modelview in splits:
        p = planes(projection, modelview)
        points = [-q[3] * q[:3] for q in p[:4]]
        rects.append((value(axis_x, points[0]), value(axis_x, points[1]),
                      value(axis_y, points[2]), value(axis_y, points[3])))
    return rects


def near_edge(rects, x, y, r):
    near = np.zeros(x.shape, dtype=bool)
    for x0, x1, y0, y1 in rects:
        for k in (r, 2.0 * r):
            for side in (x + k - x0, x - k - x1, y + k - y0, y - k - y1,
                         x - k - x0, x + k - x1, y - k - y0, y + k - y1):
                near |= np.abs(side) < MARGIN
    return near


def assign(rects, x, y, r, max_split):
    mask = np.zeros(x.shape, dtype=np.int64)
    walking = np.ones(x.shape, dtype=bool)
    for i, (x0, x1, y0, y1) in enumerate(rects):
        listed = walking & (i < max_split) & (x + r >= x0) & (x - r <= x1) & (y + r >= y0) & (
            y - r <= y1)
        mask |= listed.astype(np.int64) << i
        held = (x - 2 * r >= x0) & (x + 2 * r <= x1) & (y - 2 * r >= y0) & (y + 2 * r <= y1)
        walking &= ~(listed & held)
    return mask


def main():
    numbers = sys.stdin.read().split()
    seed, count = int(numbers[0]), int(numbers[1])
    values = [float(v) for v in numbers[2:]]
    whole = planes(matrix(values[0:16]), matrix(values[16:32]))
    num = int(values[32])
    splits = [(matrix(values[33 + 32 * i:49 + 32 * i]), matrix(values[49 + 32 * i:65 + 32 * i]))
              for i in range(num)]
    axis_x, axis_y = whole[0], whole[2]
    rects = rectangles(axis_x, axis_y, splits)
    random = np.random.default_rng(seed)
    centres = np.float32(random.uniform([-150, -150, -5], [150, 150, 5], (2 * count, 3)))
    halves = np.float32(random.uniform(0.25, 12.0, 2 * count))
    max_splits = random.integers(0, 5, 2 * count)
    c = centres.astype(np.float64)
    r = halves.astype(np.float64) * np.sqrt(3.0)
    x = c @ axis_x[:3] + axis_x[3]
    y = c @ axis_y[:3] + axis_y[3]
    kept = np.flatnonzero(~near_edge(rects, x, y, r))[:count]
    masks = assign(rects, x[kept], y[kept], r[kept], max_splits[kept])
    for k, mask in zip(kept, masks):
        print("%.9g %.9g %.9g %.9g %d %d" % (c[k, 0], c[k, 1], c[k, 2], halves[k], max_splits[k],
                                           mask))


main()
