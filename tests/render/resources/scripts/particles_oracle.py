#!/usr/bin/python3
"""Reference checks of the particle simulation, fed with what the engine produced.

particles_oracle.py motion FILE: lines "damping D", "gravity gx gy gz", "step dt n", then
pairs of "start px py pz vx vy vz" and "end px py pz vx vy vz", one per particle. The closed form of the damped recurrence
v' = (v + g dt) k, p' = p + v' dt with k = exp(-D dt), after n steps, must match the end state
within 1e-5.

particles_oracle.py forces FILE: lines "step dt im kl ka kg gx gy gz", then the terms in the
order they act, "force px py pz ax ay az iradius attenuation attractor rotator scale" and "wind"
with the inverse transform's first three rows (12 values), the half size, the velocity and the
coefficient, then "in" and "out" lines, one pair per particle: position, velocity, angle, angular
velocity, radius, growth, life, as C hexadecimal floats. Each particle is advanced here in
float32, operation by operation; every out value must have the same bits (NaN matching NaN).

particles_oracle.py spawn FILE: lines "life mean spread", then "p life vx vy vz" per particle.
Lives must be uniform on [mean - spread, mean + spread); directions must follow the normalised
uniform cube vector (compared with numpy's own samples).

particles_oracle.py vertices FILE BIN: lines "quad row life life_scale", one per quad; BIN holds
four 16-byte vertices per quad (3 little-endian floats, u, v bytes, 16-bit age). Every corner
must carry its texture row's (u, v) and the age 65535 - round(life * life_scale).

particles_oracle.py state FILE BIN: BIN is a saved particle state, parsed here field by field
from the record's table; it must be consumed exactly. FILE lines "name v1 v2 ..." name fields
of the parse whose values must match (floats within 1e-6 relative).
"""
import struct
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


F32 = np.float32
EPS = F32(1e-6)
ONE = F32(1)


def push(p, v, f):
    """One force point or field: the push along the offset, then the turn around the axis."""
    at, axis, iradius, attenuation, attractor, rotator, scale = f[0:3], f[3:6], *f[6:]
    d = [p[i] - at[i] for i in range(3)]
    dist = np.sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])
    if dist < EPS:
        return v
    falloff = ONE - dist * iradius
    falloff = F32(0) if falloff < 0 else falloff
    a = scale * (falloff if attenuation == ONE else np.power(falloff, attenuation))
    if a < EPS:
        return v
    k = a * attractor / dist
    v = [v[i] + d[i] * k for i in range(3)]
    c = [d[1] * axis[2] - d[2] * axis[1], d[2] * axis[0] - d[0] * axis[2],
         d[0] * axis[1] - d[1] * axis[0]]
    c2 = c[0] * c[0] + c[1] * c[1] + c[2] * c[2]
    if c2 > EPS:
        n, r = ONE / np.sqrt(c2), a * rotator
        v = [v[i] + (c[i] * n) * r for i in range(3)]
    return v


def blow(p, v, w, radius, im):
    """One wind box: inside it the velocity is pulled towards the wind's."""
    rows, size, velocity, coefficient = [w[4 * r:4 * r + 4] for r in range(3)], w[12:15], \
        w[15:18], w[18]
    local = [((m[0] * p[0] + m[1] * p[1]) + m[2] * p[2]) + m[3] for m in rows]
    if any(abs(local[i]) > size[i] for i in range(3)):
        return v
    k = im * F32(3.1415927) * radius * radius * coefficient
    k = ONE if ONE < k else k
    return [v[i] + (velocity[i] - v[i]) * k for i in range(3)]


def forces(rows):
    def values(r):
        return [F32(float.fromhex(x)) for x in r[1:]]
    dt, im, kl, ka, kg, *g = next(values(r) for r in rows if r[0] == "step")
    g = [g[i] * kl * dt for i in range(3)]
    terms = [(r[0], values(r)) for r in rows if r[0] in ("force", "wind")]
    ins = [values(r) for r in rows if r[0] == "in"]
    outs = [values(r) for r in rows if r[0] == "out"]
    failed = 0
    for num, (q, want) in enumerate(zip(ins, outs)):
        p, v, (angle, spin, radius, growth, life) = q[0:3], q[3:6], q[6:]
        with np.errstate(all="ignore"):
            for kind, term in terms:
                v = push(p, v, term) if kind == "force" else blow(p, v, term, radius, im)
            v = [v[i] * kl + g[i] for i in range(3)]
            p = [p[i] + v[i] * dt for i in range(3)]
            spin, growth = spin * ka, growth * kg
            got = p + v + [angle + spin * dt, spin, radius + growth * dt, growth, life - dt]
        for i, (a, b) in enumerate(zip(got, want)):
            same = (np.isnan(a) and np.isnan(b)) or F32(a).view(np.uint32) == b.view(np.uint32)
            if not same:
                print("particle", num, "value", i, "is", b, "float32 arithmetic gives", a)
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


# Rows 0 to 11 of the corner table; rows 12 to 27 are the 4 x 4 atlas cells.
CORNERS = [
    [(0, 255), (255, 255), (255, 0), (0, 0)],
    [(0, 0), (0, 255), (255, 255), (255, 0)],
    [(255, 0), (0, 0), (0, 255), (255, 255)],
    [(255, 255), (255, 0), (0, 0), (0, 255)],
    [(0, 255), (0, 0), (255, 0), (255, 255)],
    [(0, 0), (255, 0), (255, 255), (0, 255)],
    [(255, 0), (255, 255), (0, 255), (0, 0)],
    [(255, 255), (0, 255), (0, 0), (255, 0)],
    [(0, 255), (255, 255), (255, 0), (0, 0)],
    [(255, 255), (0, 255), (0, 0), (255, 0)],
    [(0, 255), (255, 255), (255, 0), (0, 0)],
    [(0, 0), (255, 0), (255, 255), (0, 255)],
]
for cell in range(16):
    u, v = 64 * (cell // 4), 64 * (cell % 4)
    CORNERS.append([(u, v + 63), (u + 63, v + 63), (u + 63, v), (u, v)])


def vertices(rows, data):
    quads = [r for r in rows if r[0] == "quad"]
    if len(data) != 64 * len(quads):
        print("vertex bytes", len(data), "for", len(quads), "quads")
        return 1
    failed = 0
    for q, (_, row, life, scale) in enumerate(quads):
        left = float(np.float32(life) * np.float32(scale))
        age = 65535 - int(np.floor(left + 0.5))
        for k in range(4):
            x, y, z, u, v, got = struct.unpack_from("<3fBBH", data, 64 * q + 16 * k)
            if (u, v) != CORNERS[int(row)][k] or got != age:
                print("quad", q, "corner", k, "has", (u, v, got), "want", CORNERS[int(row)][k], age)
                failed = 1
    return failed


class Record:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, fmt):
        values = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += struct.calcsize("<" + fmt)
        return list(values)


def parse_state(data):
    r = Record(data)
    f = {}
    f["seed"] = r.take("I")
    f["updates"] = r.take("i")
    f["timers"] = r.take("4f")
    f["settings"] = r.take("9B")
    f["spawn"] = r.take("3f")
    f["physics"] = r.take("7f")
    f["emitter"] = r.take("5B")
    f["sequence_limit"] = r.take("2i")
    f["vectors"] = r.take("12f")
    f["transforms"] = r.take("32f")
    f["distributions"] = r.take("18f")
    f["gravity"] = r.take("3f")
    for name, fmt in (("force", "B16f4f"), ("deflector", "BB16f3f2f"), ("particle", "15fB")):
        count = r.take("i")[0]
        f[name + "s"] = [count]
        for i in range(count):
            f["%s%d" % (name, i)] = r.take(fmt)
    f["bounds"] = r.take("10f")
    if r.at != len(data):
        raise ValueError("%d bytes left after the record" % (len(data) - r.at))
    return f


def state(rows, data):
    try:
        fields = parse_state(data)
    except (struct.error, ValueError) as e:
        print("state record:", e)
        return 1
    failed = 0
    for row in rows:
        got = fields.get(row[0])
        want = [float(x) for x in row[1:]]
        if got is None or len(got) != len(want) or not np.allclose(got, want, rtol=1e-6, atol=0):
            print("field", row[0], "is", got, "want", want)
            failed = 1
    return failed


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode in ("vertices", "state"):
        with open(sys.argv[3], "rb") as f:
            binary = f.read()
        sys.exit({"vertices": vertices, "state": state}[mode](read(sys.argv[2]), binary))
    sys.exit({"motion": motion, "spawn": spawn, "forces": forces}[mode](read(sys.argv[2])))
