#!/usr/bin/python3
"""Oracles of the physical nodes, one line in, one line out.

"force ox oy oz ax ay az radius attenuation attractor rotator px py pz" prints the force field's
force at p: centre o, Z axis a (unnormalised), r = p - o, f = max(1 - |r| / radius, 0) to the
power attenuation; f * attractor along r and f * rotator along r x a; none at the centre or where
f is below 1e-6, no turning part where |r x a|^2 is 1e-6 or less.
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


def main():
    commands = {"force": force}
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        result = commands[words[0]]([float(w) for w in words[1:]])
        print(" ".join(repr(float(x)) for x in result))


if __name__ == "__main__":
    main()
