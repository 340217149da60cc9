"""Terrain normals as numpy sums them, in float64, from the heights of a whole terrain.

  terrain_normals.py HEIGHTS SIZE_X SIZE_Y STEP SAMPLES X Y W H IMAGE
      HEIGHTS holds the float32 heights row by row; SAMPLES the engine's float32 (x, y, z)
      normal at every sample, the sum of the six triangles around it (a neighbour outside the
      terrain taking the sample's height); IMAGE the engine's RG8 normals of the window X, Y,
      W x H, the sums over the cells touching each sample, encoded as trunc((n + 1) / 2 * 255).
      Prints "ok", or what differs by more than 1e-5.
"""
import sys

import numpy as np

TOLERANCE = 1e-5


def unit(v):
    length = np.sqrt((v * v).sum(axis=-1, keepdims=True))
    return v / np.where(length > 0, length, 1)


def sample_normals(h, step):
    sy, sx = h.shape
    padded = np.pad(h, 1, constant_values=np.nan)

    def neighbour(dx, dy):
        n = padded[1 + dy:1 + dy + sy, 1 + dx:1 + dx + sx]
        return np.stack([np.full_like(h, dx * step), np.full_like(h, dy * step),
                         np.where(np.isnan(n), h, n) - h], axis=-1)

    fan = [neighbour(*o) for o in [(1, 0), (1, 1), (0, 1), (-1, 0), (-1, -1), (0, -1), (1, 0)]]
    return unit(sum(unit(np.cross(fan[i], fan[i + 1])) for i in range(6)))


def cell_sums(h, step):
    sy, sx = h.shape
    ys, xs = np.mgrid[0:sy, 0:sx].astype(np.float64) * step
    p = np.stack([xs, ys, h], axis=-1)
    p00, p10, p01, p11 = p[:-1, :-1], p[:-1, 1:], p[1:, :-1], p[1:, 1:]
    n1 = unit(np.cross(p10 - p00, p11 - p00))
    n2 = unit(np.cross(p11 - p00, p01 - p00))
    acc = np.zeros_like(p)
    acc[:-1, :-1] += n1 + n2
    acc[:-1, 1:] += n1
    acc[1:, 1:] += n1 + n2
    acc[1:, :-1] += n2
    return unit(acc)


def encode(v):
    return np.clip(np.trunc((v + 1) * 0.5 * 255), 0, 255)


def main(args):
    sx, sy, step = int(args[1]), int(args[2]), float(args[3])
    h = np.fromfile(args[0], dtype='<f4').reshape(sy, sx).astype(np.float64)
    ours = np.fromfile(args[4], dtype='<f4').reshape(sy, sx, 3)
    x, y, w, hh = (int(a) for a in args[5:9])
    image = np.fromfile(args[9], dtype=np.uint8).reshape(hh, w, 2)
    problems = []
    worst = np.abs(ours - sample_normals(h, step)).max()
    if worst > TOLERANCE:
        problems.append('sample normals differ by %g' % worst)
    sums = np.zeros((hh, w, 3))
    inside = cell_sums(h, step)[y:y + hh, x:x + w]
    sums[:inside.shape[0], :inside.shape[1]] = inside
    for c in range(2):
        low, high = encode(sums[..., c] - TOLERANCE), encode(sums[..., c] + TOLERANCE)
        bad = np.count_nonzero((image[..., c] < low) | (image[..., c] > high))
        if bad:
            problems.append('%d image values of channel %d differ' % (bad, c))
    print('\n'.join(problems) if problems else 'ok')


main(sys.argv[1:])
