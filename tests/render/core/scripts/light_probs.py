"""The environment that light probes give a point, for the probe weighting of forward surfaces.

Reads from standard input a line "P N", then P probes, one a line:
    transform[16] rx ry rz attenuation r g b coefficients[27]
(the world transform column-major, the colour times multiplier, nine rgb coefficients), listed
largest first with probes of one size next to each other, then N points "x y z". Writes per point
one line: the total weight, then the nine blended rgb environment vectors (27 values).

A probe's weight at a point is c^2 with c = clamp((1 - |q|^2) / a, 0, 1), q the point in the
probe's ellipsoid coordinates (offsets along its unit axes over its radii). Probes of one size
add their weights and weighted colours; each size then blends over the environment so far with
k = min(weight, 1): environment * (1 - k) + sum * (k / weight), when the weight exceeds 1e-6.
"""

import sys

import numpy as np


def read_probes(lines, count):
    probes = []
    for line in lines[:count]:
        v = np.array(line.split(), dtype=np.float64)
        transform = v[0:16].reshape(4, 4).T
        probes.append({
            "transform": transform,
            "radius": v[16:19],
            "attenuation": v[19],
            "color": v[20:23],
            "coefficients": v[23:50].reshape(9, 3),
        })
    return probes


def weight(probe, point):
    t = probe["transform"]
    axes = t[:3, :3] / np.linalg.norm(t[:3, :3], axis=0)
    q = (axes.T @ (point - t[:3, 3])) / probe["radius"]
    c = np.clip((1.0 - q @ q) / probe["attenuation"], 0.0, 1.0)
    return c * c


def environment(probes, point):
    env = np.zeros((9, 3))
    total = 0.0
    i = 0
    while i < len(probes):
        j = i
        while j < len(probes) and np.all(probes[j]["radius"] == probes[i]["radius"]):
            j += 1
        w = np.array([weight(p, point) for p in probes[i:j]])
        colored = [p["coefficients"] * p["color"] for p in probes[i:j]]
        group = w.sum()
        if group > 1e-6:
            k = min(group, 1.0)
            summed = sum(wi * ci for wi, ci in zip(w, colored))
            env = env * (1.0 - k) + summed * (k / group)
        total += group
        i = j
    return total, env


def main():
    lines = sys.stdin.read().splitlines()
    num_probes, num_points = (int(x) for x in lines[0].split())
    probes = read_probes(lines[1:], num_probes)
    out = []
    for line in lines[1 + num_probes:1 + num_probes + num_points]:
        total, env = environment(probes, np.array(line.split(), dtype=np.float64))
        out.append(" ".join(repr(float(x)) for x in [total, *env.ravel()]))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
