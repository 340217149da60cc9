"""The closest point of a rail's path to world points, by brute force in numpy.

  rail_closest.py   reads "frame t x y z" lines (the path's frames in the body's space, their
                    times non-decreasing), one "transform" line of 16 floats (the body's
                    transform, column after column) and "point x y z" lines; the path is sampled
                    at 10^4 times spread evenly over its time range, positions interpolated
                    linearly between frames, and carried into world space. Prints per point the
                    time of the closest sample and its world position.
"""
import sys

import numpy as np

frames, points, transform = [], [], None
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    values = [float(v) for v in words[1:]]
    if words[0] == "frame":
        frames.append(values)
    elif words[0] == "transform":
        transform = np.array(values).reshape(4, 4).T
    elif words[0] == "point":
        points.append(values)
frames = np.array(frames)
times = np.linspace(frames[0, 0], frames[-1, 0], 10000)
local = np.stack([np.interp(times, frames[:, 0], frames[:, k]) for k in (1, 2, 3)], axis=1)
world = (transform @ np.hstack([local, np.ones((len(times), 1))]).T).T[:, :3]
for p in np.array(points):
    best = np.argmin(np.linalg.norm(world - p, axis=1))
    print("%.9f %.9f %.9f %.9f" % (times[best], *world[best]))
