#!/usr/bin/python3
"""A rigid body's mass properties, free fall, prediction and velocity transform, by numpy and
scipy, for the rigid body tests. The first argument names the evaluation; each input line is one
case and gives one output line.

mass: "n" then per shape "kind a b c mass" (kinds and sizes as mass_properties.py), the rotation
  of its place in the body (9, row by row) and its translation (3). Prints the total mass, the
  centre of mass (3) and the inertia tensor about it (9, row by row), in double precision: each
  shape's closed-form tensor about its centre turned into the body's axes, summed about the body's
  origin by the parallel-axis theorem and moved to the centre of mass; then every principal
  moment below a quarter of the largest raised to it and the diagonal rescaled to its old trace.
fall: "ifps steps mass gravity (3) damping_physics damping_body velocity (3) centre (3)". The
  semi-implicit step in float32: v += force (ifps / m); v *= exp(-ifps (d + d')); c += v ifps.
  Prints the centre after every step (3 per step), then the last velocity (3).
predict: "orientation (x y z w) angular (3) linear (3) centre (3) centre_of_mass (3) t
  radius (3)". Prints the orientation t ahead by the first-order step q + 0.5 (w t, 0) q
  (Hamilton product), normalised (4); the point at radius from the centre t ahead (3); and the
  body's origin t ahead for that orientation (3), the centre of mass turned by scipy.
velocity: "ifps old orientation (x y z w) old position (3) new orientation (4) new position (3)
  centre_of_mass (3)". Prints the velocities that carry the old placement to the new one in ifps:
  the centre's displacement over ifps (3) and scipy's rotation vector of new * old^-1 over ifps
  (3), in world axes.
"""

import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mass_properties  # noqa: E402

F = np.float32
PRIMITIVES = [
    lambda a, b, c, m: mass_properties.sphere(a, m),
    lambda a, b, c, m: mass_properties.capsule(a, b, m),
    lambda a, b, c, m: mass_properties.cylinder(a, b, m),
    lambda a, b, c, m: mass_properties.box(a, b, c, m),
]


def parallel(m, d):
    return m * (np.dot(d, d) * np.eye(3) - np.outer(d, d))


def mass(x):
    n = int(x[0])
    total, moment, origin = 0.0, np.zeros(3), np.zeros((3, 3))
    for i in range(n):
        s = x[1 + 17 * i:18 + 17 * i]
        kind, a, b, c, m = int(s[0]), s[1], s[2], s[3], s[4]
        R, d = np.array(s[5:14]).reshape(3, 3), np.array(s[14:17])
        diagonal = PRIMITIVES[kind](a, b, c, m)[2]
        origin += R @ np.diag(diagonal) @ R.T + parallel(m, d)
        total += m
        moment += m * d
    center = moment / total if total > 0 else np.zeros(3)
    inertia = origin - parallel(total, center)
    trace = np.trace(inertia)
    if trace > 0:
        diagonal = np.maximum(np.diag(inertia), 0.25 * np.max(np.diag(inertia)))
        np.fill_diagonal(inertia, diagonal * trace / np.sum(diagonal))
    return [total] + list(center) + list(inertia.flatten())


def fall(x):
    ifps, steps, m = F(x[0]), int(x[1]), F(x[2])
    gravity = np.array(x[3:6], F)
    damping = F(x[6]) + F(x[7])
    v, c = np.array(x[8:11], F), np.array(x[11:14], F)
    force = gravity * m
    imass = F(1) / m
    factor = F(np.exp(np.float64(-ifps * damping)))
    out = []
    for _ in range(steps):
        v = v + force * (ifps * imass)
        v = v * factor
        c = c + v * ifps
        out += list(c)
    return out + list(v)


def hamilton(a, b):
    (ax, ay, az, aw), (bx, by, bz, bw) = a, b
    return np.array([aw * bx + ax * bw + ay * bz - az * by,
                     aw * by - ax * bz + ay * bw + az * bx,
                     aw * bz + ax * by - ay * bx + az * bw,
                     aw * bw - ax * bx - ay * by - az * bz])


def predict(x):
    from scipy.spatial.transform import Rotation
    q, w, v, c, com, t, r = (np.array(x[0:4]), np.array(x[4:7]), np.array(x[7:10]),
                             np.array(x[10:13]), np.array(x[13:16]), x[16], np.array(x[17:20]))
    p = q + 0.5 * hamilton(np.append(w * t, 0.0), q)
    p /= np.linalg.norm(p)
    point = c + r + t * (v + np.cross(w, r))
    origin = c + t * v - Rotation.from_quat(p).apply(com)
    return list(p) + list(point) + list(origin)


def velocity(x):
    from scipy.spatial.transform import Rotation
    ifps = x[0]
    old, new = Rotation.from_quat(x[1:5]), Rotation.from_quat(x[8:12])
    com = np.array(x[15:18])
    old_center = np.array(x[5:8]) + old.apply(com)
    new_center = np.array(x[12:15]) + new.apply(com)
    return list((new_center - old_center) / ifps) + list((new * old.inv()).as_rotvec() / ifps)


def main():
    evaluate = {"mass": mass, "fall": fall, "predict": predict, "velocity": velocity}[sys.argv[1]]
    for line in sys.stdin:
        values = evaluate([float(t) for t in line.split()])
        print(" ".join("%.17g" % float(v) for v in values))


main()
