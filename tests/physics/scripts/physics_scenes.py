#!/usr/bin/python3
"""Closed forms of simple scenes of the physics step, for the step tests. The first argument
names the scene; each input line is one case and gives one output line.

bounce: "v g dt e": the vertical speed one step after a ball coming down at v meets a floor with
  the pair's restitution e. In the step of the impact the solver stops it, storing the impulse
  m (v + g dt); the next step's warm start gives that back times 1 + e, gravity takes g dt and
  the solver takes back the whole stored impulse, so it leaves at e v - (1 - e) g dt.
slope: "angle mu g": whether a box stays on a slope of that angle (degrees) with the pair's
  friction mu (0 while tan(angle) <= mu, else 1), and its acceleration along the slope,
  g (sin - mu cos) when it slides, else 0.
column: "n m g dt": the normal impulse a floor gives a resting column of n boxes of mass m in a
  step, n m g dt.
"""

import sys

import numpy as np


def bounce(v, g, dt, e):
    return [e * v - (1.0 - e) * g * dt]


def slope(angle, mu, g):
    a = np.radians(angle)
    if np.tan(a) <= mu:
        return [0, 0]
    return [1, g * (np.sin(a) - mu * np.cos(a))]


def column(n, m, g, dt):
    return [n * m * g * dt]


def main():
    evaluate = {"bounce": bounce, "slope": slope, "column": column}[sys.argv[1]]
    for line in sys.stdin:
        print(" ".join("%.17g" % v for v in evaluate(*(float(t) for t in line.split()))))


main()
