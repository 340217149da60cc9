#!/usr/bin/python3
"""Reference checks of the particle simulation, fed with what the engine produced.

particles_oracle.py motion FILE: lines "damping D", "gravity gx gy gz", "step dt n", then
pairs of "start px py pz vx vy vz" and "end px py pz vx vy vz", one per particle. The closed form of the damped recurrence
v' = (v + g dt) k, p' = p + v' dt with k = exp(-D dt), after n steps, must match the end state
within 1e-5.

particles_oracle.py spawn FILE: lines "life mean spread", then "p life vx vy vz" per particle.
Lives must be uniform on [mean - spread, mean + spread); directions must follow the normalised
uniform cube vector (compared with numpy's own samples).
"""
import sys

import numpy as np
from scipy import stats


def read(path):
    with open(path) as f:
        return [line.split() for line in f if line.strip()]


def motion(rows):
    fields = {r[0]: [float(x) for x in r[1:]] for r in rows}
    damping = fields["damping"][0]
    g = np.array(fields["gravity"])
    dt, n = fields["step"][0], int(fields["step"][1])
    starts = [np.array([float(x) for x in r[1:]]) for r in rows if r[0] == "start"]
    ends = [np.array([float(x) for x in r[1:]]) for r in rows if r[0] == "end"]
    k = np.exp(-damping * dt)
    i = np.arange(1, n + 1)
    if k == 1.0:
        kn = np.ones_like(i, dtype=float)
        geo = i.astype(float)
    else:
        kn = k ** i
        geo = k * (1 - kn) / (1 - k)
    failed = 0
    for start, want in zip(starts, ends):
        p0, v0 = start[:3], start[3:]
        # v_i = k^i v0 + g dt (k + ... + k^i); p_n = p0 + dt (v_1 + ... + v_n)
        vs = kn[:, None] * v0 + (dt * geo)[:, None] * g
        got = np.concatenate([p0 + dt * vs.sum(axis=0), vs[-1]])
        err = np.abs(got - want).max()
        if err > 1e-5:
            print("motion: closed form", got, "engine", want, "error", err)
            failed = 1
    return failed


def spawn(rows):
    mean, spread = float(rows[0][1]), float(rows[0][2])
    data = np.array([[float(x) for x in r[1:]] for r in rows[1:]])
    lives, v = data[:, 0], data[:, 1:4]
    failed = 0
    p = stats.kstest(lives, stats.uniform(loc=mean - spread, scale=2 * spread).cdf).pvalue
    if p < 1e-3:
        print("lives are not uniform, p =", p)
        failed = 1
    d = v / np.linalg.norm(v, axis=1)[:, None]
    rng = np.random.default_rng(1)
    r = rng.uniform(-1.0, 1.0, size=(200000, 3))
    r /= np.linalg.norm(r, axis=1)[:, None]
    for axis in range(3):
        p = stats.ks_2samp(d[:, axis], r[:, axis]).pvalue
        if p < 1e-3:
            print("direction component", axis, "differs, p =", p)
            failed = 1
    if not failed:
        print("spawn ok")
    return failed


if __name__ == "__main__":
    sys.exit({"motion": motion, "spawn": spawn}[sys.argv[1]](read(sys.argv[2])))
