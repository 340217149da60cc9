#!/usr/bin/python3
"""Oracles of the physical nodes, one line in, one line out.

"force ox oy oz ax ay az radius attenuation attractor rotator px py pz" prints the force field's
force at p: centre o, Z axis a (unnormalised), r = p - o, f = max(1 - |r| / radius, 0) to the
power attenuation; f * attractor along r and f * rotator along r x a; none at the centre or where
f is below 1e-6, no turning part where |r x a|^2 is 1e-6 or less.
"weight hx hy hz tx ty tz qx qy qz" prints the wind's weight of a point q in the node's space of
a box of half sizes h and fade thresholds t: 0 outside, else the smallest (h - |q|) / t over the
axes whose t is above 1e-6, at most 1.
"drag ax ay az r00 r01 ... r22 ux uy uz k" prints the drag force of a shape of cross-sections a
turned by R (rows) in a relative velocity u with weight times damping k: R (k a * (R^T u)).
"""

import sys

import numpy as np


def force(values):
    o = np.array(values[0:3])
    a = np.array(values[3:6])
    radius, attenuation, attractor, rotator = values[6:10]
    p = np.array(values[10:13])
    r = p - o
    d = np.linalg.norm(r)
    if d < 1e-6:
        return [0.0, 0.0, 0.0]
    f = max(1.0 - d / radius, 0.0) ** attenuation
    if f < 1e-6:
        return [0.0, 0.0, 0.0]
    result = r / d * f * attractor
    w = np.cross(r, a)
    if np.dot(w, w) > 1e-6:
        result = result + w / np.linalg.norm(w) * f * rotator
    return list(result)


def weight(values):
    h = np.abs(np.array(values[0:3]))
    t = np.array(values[3:6])
    q = np.abs(np.array(values[6:9]))
    if np.any(q > h):
        return [0.0]
    w = 1.0
    for k in range(3):
        if t[k] > 1e-6:
            w = min(w, (h[k] - q[k]) / t[k])
    return [w]


def drag(values):
    a = np.array(values[0:3])
    r = np.array(values[3:12]).reshape(3, 3)
    u = np.array(values[12:15])
    k = values[15]
    return list(r @ (k * a * (r.T @ u)))


def main():
    commands = {"force": force, "weight": weight, "drag": drag}
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        result = commands[words[0]]([float(w) for w in words[1:]])
        print(" ".join(repr(float(x)) for x in result))


if __name__ == "__main__":
    main()
