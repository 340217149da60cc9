#!/usr/bin/python3
"""One contact prepared and solved once by sequential impulses, in float32 with numpy.

Each input line is one record: the bias factor and the tolerance; time, depth, friction,
restitution factor (1 + e); point (3), normal (3); the five carried values (normal, tangent 1,
tangent 2 and position impulses, largest impulse); then one or two bodies, each: flags, inverse
mass, inverse world inertia (9, row by row), centre (3), velocity (3), angular velocity (3),
pseudo-velocity (3), angular pseudo-velocity (3); a body count first (1 or 2).

Prints per record: tangent 1 and 2, the three effective masses, the bias, whether a solve runs
(0 none, 1 one body, 2 two bodies); after one solve pass the point velocity, the five carried
values, and per body its four velocities.
"""

import sys

import numpy as np

F = np.float32
FROZEN, LINEAR, ANGULAR = 1, 2, 4


def inv_len(s):
    return F(1e9) if s < F(1e-18) else F(1.0) / np.sqrt(F(s))


def basis(n):
    if abs(n[2]) > F(0.7):
        s = n[1] * n[1] + n[2] * n[2]
        k = inv_len(s)
        t1 = np.array([0, -n[2] * k, n[1] * k], F)
        t2 = np.array([s * k, -n[0] * t1[2], n[0] * t1[1]], F)
    else:
        s = n[0] * n[0] + n[1] * n[1]
        k = inv_len(s)
        t1 = np.array([-n[1] * k, n[0] * k, 0], F)
        t2 = np.array([-n[2] * t1[1], n[2] * t1[0], s * k], F)
    return t1, t2


class Body:
    def __init__(self, v):
        self.flags = int(v[0])
        self.m = F(v[1])
        self.I = np.array(v[2:11], F).reshape(3, 3)
        self.c, self.v, self.w, self.vb, self.wb = (np.array(v[11 + 3 * i:14 + 3 * i], F)
                                                     for i in range(5))


def main():
    for line in sys.stdin:
        x = [float(t) for t in line.split()]
        factor, tol, time, depth, friction, rest = (F(t) for t in x[:6])
        point, n = np.array(x[6:9], F), np.array(x[9:12], F)
        ni, i1, i2, pi, imp = (F(t) for t in x[12:17])
        count = int(x[17])
        bodies = [Body(x[18 + 26 * k:44 + 26 * k]) for k in range(count)]
        t1, t2 = basis(n)
        dirs = [n, t1, t2]
        bias = factor * max(F(0), depth - tol)
        r = [point - (b.c + b.v * time) for b in bodies]
        ang = [[(b.I @ np.cross(rk, d)).astype(F) if b.flags & ANGULAR else np.zeros(3, F)
                for d in dirs] for b, rk in zip(bodies, r)]
        inverse = [F(0)] * 3
        frozen = all(b.flags & FROZEN for b in bodies)
        solve = 0
        if not frozen:
            for b in bodies:
                if b.flags & LINEAR:
                    inverse = [v + b.m for v in inverse]
            for b, rk, a in zip(bodies, r, ang):
                if b.flags & ANGULAR:
                    inverse = [v + F(np.dot(np.cross(a[k], rk), dirs[k]))
                               for k, v in enumerate(inverse)]
            if any(b.m != 0 for b in bodies):
                solve = count
        masses = [F(1) / v if abs(v) > 0 else F(0) for v in inverse]
        a = ni * rest
        P = n * a + t1 * i1 + t2 * i2
        sign = [F(1), F(-1)]
        for k, b in enumerate(bodies):
            b.v = b.v + sign[k] * b.m * P
            b.w = b.w + sign[k] * (ang[k][0] * a + ang[k][1] * i1 + ang[k][2] * i2)
        out = list(t1) + list(t2) + masses + [bias, solve]
        if solve:
            rr = [point - (b.c + b.v * time) for b in bodies]
            u = sum(sign[k] * (b.v + np.cross(b.w, rr[k])) for k, b in enumerate(bodies))
            w = sum(sign[k] * (b.vb + np.cross(b.wb, rr[k])) for k, b in enumerate(bodies))

            def apply(attr_l, attr_a, p, resp):
                for k, b in enumerate(bodies):
                    setattr(b, attr_l, getattr(b, attr_l) + sign[k] * b.m * p)
                    setattr(b, attr_a, getattr(b, attr_a) + sign[k] * resp[k])

            lam = -F(np.dot(u, n)) * masses[0]
            if abs(lam) > F(1e-6):
                new = max(F(0), ni + lam)
                imp = max(imp, abs(lam))
                d = new - ni
                ni = new
                apply("v", "w", n * d, [ang[k][0] * d for k in range(count)])
            u1, u2 = F(np.dot(u, t1)), F(np.dot(u, t2))
            l1, l2 = -u1 * masses[1], -u2 * masses[2]
            if abs(l1) > F(1e-6) or abs(l2) > F(1e-6):
                limit = friction * ni * inv_len(u1 * u1 + u2 * u2)
                L1, L2 = limit * abs(u1), limit * abs(u2)
                o1, o2 = np.clip(i1, -L1, L1), np.clip(i2, -L2, L2)
                i1, i2 = np.clip(o1 + l1, -L1, L1), np.clip(o2 + l2, -L2, L2)
                d1, d2 = i1 - o1, i2 - o2
                apply("v", "w", t1 * d1 + t2 * d2,
                      [ang[k][1] * d1 + ang[k][2] * d2 for k in range(count)])
            lp = (bias - F(np.dot(w, n))) * masses[0]
            if abs(lp) > F(1e-6):
                new = max(F(0), pi + lp)
                d = new - pi
                pi = new
                apply("vb", "wb", n * d, [ang[k][0] * d for k in range(count)])
            out += list(u)
        else:
            out += [0, 0, 0]
        out += [ni, i1, i2, pi, imp]
        for b in bodies:
            out += list(b.v) + list(b.w) + list(b.vb) + list(b.wb)
        print(" ".join("%.9g" % float(v) for v in out))


main()
