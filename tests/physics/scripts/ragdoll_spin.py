"""The common spin of point masses, by numpy's least squares.

  ragdoll_spin.py   reads "center x y z" (the point the spin is taken about) and "mass m x y z
                    vx vy vz" lines (each body's mass, world center and velocity); solves
                    sum m [r]x [r]x^T w = sum m r x v for w by lstsq (the least-norm solution
                    when the tensor is singular, rcond 1e-6) and prints w.
"""
import sys

import numpy as np

center, bodies = None, []
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    values = [float(v) for v in words[1:]]
    if words[0] == "center":
        center = np.array(values)
    elif words[0] == "mass":
        bodies.append(values)
tensor = np.zeros((3, 3))
moment = np.zeros(3)
for m, x, y, z, vx, vy, vz in bodies:
    r = np.array([x, y, z]) - center
    s = np.array([[0.0, -r[2], r[1]], [r[2], 0.0, -r[0]], [-r[1], r[0], 0.0]])
    tensor += m * s @ s.T
    moment += m * np.cross(r, [vx, vy, vz])
w = np.linalg.lstsq(tensor, moment, rcond=1e-6)[0]
print(" ".join(repr(float(v)) for v in w))
