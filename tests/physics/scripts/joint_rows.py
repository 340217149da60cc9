"""Joint rows in numpy, from the rigid parts' inverse masses, world inverse inertias and arms.

  joint_rows.py responses   per line "im0 I0(9, row-major) arm0(3) im1 I1(9) arm1(3)": the eight
                            responses of the two ends, each nine numbers row-major, in the order
                            linear, angular, left cross, right cross of end 0, then of end 1
  joint_rows.py block       per line the same 26 numbers, then six axes (3 numbers each, three
                            linear then three angular) and the six right-hand side values: the
                            impulses x of K x = rhs, K the block of relative velocity changes
"""
import sys

import numpy as np


def skew(v):
    return np.array([[0.0, -v[2], v[1]], [v[2], 0.0, -v[0]], [-v[1], v[0], 0.0]])


def ends(values):
    im0, i0, arm0 = values[0], np.reshape(values[1:10], (3, 3)), np.array(values[10:13])
    im1, i1, arm1 = values[13], np.reshape(values[14:23], (3, 3)), np.array(values[23:26])
    return (im0, i0, arm0), (im1, i1, arm1)


def responses(im, inertia, arm):
    s = skew(arm)
    return (im * np.eye(3) - s @ inertia @ s, inertia, s @ inertia, inertia @ s)


def block(values):
    (a, b) = ends(values)
    ra, rb = responses(*a), responses(*b)
    linear, angular = ra[0] + rb[0], ra[1] + rb[1]
    left, right = ra[2] + rb[2], ra[3] + rb[3]
    axes = np.reshape(values[26:44], (6, 3))
    rhs = np.array(values[44:50])
    k = np.zeros((6, 6))
    for j in range(6):
        # The change of the relative velocities (minus) per unit impulse along axis j.
        if j < 3:
            dv, dw = linear @ axes[j], right @ axes[j]
        else:
            dv, dw = -left @ axes[j], angular @ axes[j]
        for i in range(6):
            k[i, j] = axes[i] @ (dv if i < 3 else dw)
    return np.linalg.solve(k, rhs)


def main():
    mode = sys.argv[1]
    for line in sys.stdin:
        values = [float(v) for v in line.split()]
        if not values:
            continue
        if mode == "responses":
            a, b = ends(values)
            out = [m for end in (a, b) for m in responses(*end)]
            print(" ".join("%.12g" % v for m in out for v in m.flatten()))
        else:
            print(" ".join("%.12g" % v for v in block(values)))


main()
