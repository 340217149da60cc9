#!/usr/bin/python3
"""Exact signed distances of points from solid cylinders, in double precision.

Reads lines "cx cy cz  ax ay az  r hh  px py pz" (centre, unit axis, radius, half height, point)
from standard input and prints per line the signed distance of the point from the cylinder's
surface (negative inside: minus the smaller of the gaps to the nearer cap and to the side) and
the unit direction from the cylinder towards the point (inside: out through the cap or the side
of the smaller gap, the cap on a tie; on the axis the side has no direction and 0 0 0 is given).
"""

import sys

import numpy as np


def main():
    data = np.array([[float(v) for v in line.split()] for line in sys.stdin if line.strip()])
    c, a, r, hh, p = data[:, 0:3], data[:, 3:6], data[:, 6], data[:, 7], data[:, 8:11]
    d = p - c
    z = np.sum(d * a, axis=1)
    w = d - z[:, None] * a
    rho = np.linalg.norm(w, axis=1)
    radial = np.where(rho[:, None] > 0.0, w / np.maximum(rho, 1e-300)[:, None], 0.0)
    cap = np.sign(np.where(z == 0.0, 1.0, z))[:, None] * a
    over_z, over_r = np.abs(z) - hh, rho - r
    inside = (over_z <= 0.0) & (over_r <= 0.0)
    rim = (over_z > 0.0) & (over_r > 0.0)
    rim_distance = np.hypot(over_z, over_r)
    rim_way = (over_r[:, None] * radial + over_z[:, None] * cap) / np.maximum(rim_distance,
                                                                                1e-300)[:, None]
    distance = np.where(inside, np.maximum(over_z, over_r),
                        np.where(rim, rim_distance, np.maximum(over_z, over_r)))
    side_wins = np.where(inside, over_r > over_z, over_r > 0.0)
    way = np.where(rim[:, None], rim_way, np.where(side_wins[:, None], radial, cap))
    for value, direction in zip(distance, way):
        print("%.17g %.17g %.17g %.17g" % (value, *direction))


main()
