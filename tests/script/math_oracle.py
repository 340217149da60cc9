#!/usr/bin/python3
"""The script math functions against NumPy: random arguments go into one script run through
velorin_script, which prints every result with nine significant digits; NumPy computes the
same results (in single precision where the script computes in float) and both must agree
within the precision of the type.

Float arguments are written with nine significant digits, so the script reads the same float;
double arguments go through double("...") with seventeen digits, so it reads the same double.

usage: math_oracle.py --runner PATH [--seed N]
"""

import argparse
import math
import os
import subprocess
import sys
import tempfile

import numpy as np

F = np.float32


def flt(x):
    return "%.9g" % float(F(x))


def dbl(x):
    return 'double("%.17g")' % x


def vec(values, single=True):
    name = {3: "vec3", 4: "vec4"}[len(values)]
    if single:
        return "%s(%s)" % (name, ", ".join(flt(v) for v in values))
    return 'd%s("%s")' % (name, " ".join("%.17g" % v for v in values))


def mat(m):
    """A mat4 from a 4x4 array through the column-major string form."""
    return 'mat4("%s")' % " ".join("%.9g" % float(F(v)) for v in m.T.flatten())


def columns(m):
    return [float(v) for v in np.asarray(m).T.flatten()]


class Cases:
    def __init__(self, rng):
        self.rng = rng
        self.items = []

    def add(self, expression, expected, rtol, atol):
        self.items.append((expression, [float(v) for v in np.atleast_1d(expected)], rtol, atol))

    def floats(self, lo, hi, n=3):
        return [float(F(v)) for v in self.rng.uniform(lo, hi, n)]


FUNCTIONS = {  # name: (numpy function, argument range)
    "sin": (np.sin, (-1.5, 1.5)), "cos": (np.cos, (-1.5, 1.5)), "tan": (np.tan, (-1.2, 1.2)),
    "asin": (np.arcsin, (-0.99, 0.99)), "acos": (np.arccos, (-0.99, 0.99)),
    "atan": (np.arctan, (-20, 20)), "exp": (np.exp, (-8, 8)), "log": (np.log, (0.01, 100)),
    "log10": (np.log10, (0.01, 100)), "sqrt": (np.sqrt, (0, 100)),
    "rsqrt": (lambda x: 1 / np.sqrt(x), (0.01, 100)), "rcp": (lambda x: 1 / x, (0.5, 10)),
    "ceil": (np.ceil, (-10, 10)), "floor": (np.floor, (-10, 10)),
    "frac": (lambda x: x - np.floor(x), (-10, 10)),
    "sign": (lambda x: np.where(x >= 0, 1.0, -1.0), (-10, 10)),
}


def component_cases(cases):
    for name, (function, (lo, hi)) in FUNCTIONS.items():
        x = cases.floats(lo, hi, 4)
        xs = np.array(x, dtype=F)
        cases.add("%s(%s)" % (name, flt(x[0])), function(xs[:1]).astype(F), 2e-6, 1e-7)
        cases.add("%s(%s)" % (name, vec(x)), function(xs), 2e-6, 1e-7)
        cases.add("%s(%s)" % (name, vec(x[:3])), function(xs[:3]), 2e-6, 1e-7)
        xd = np.array(x)
        cases.add("%s(%s)" % (name, dbl(x[1])), function(xd[1:2]), 1e-14, 1e-15)
        cases.add("%s(%s)" % (name, vec(x[:3], False)), function(xd[:3]), 1e-14, 1e-15)


def dispatch_cases(cases):
    a, b = cases.floats(-3, 3, 4), cases.floats(-3, 3, 4)
    fa, fb = np.array(a, dtype=F), np.array(b, dtype=F)
    cases.add("atan2(%s, %s)" % (flt(a[0]), flt(b[0])), np.arctan2(fa[0], fb[0]), 2e-6, 1e-7)
    cases.add("atan2(%s, %s)" % (vec(a), vec(b)), np.arctan2(fa, fb), 2e-6, 1e-7)
    cases.add("atan2(%s, %s)" % (vec(a[:3], False), vec(b[:3], False)),
              np.arctan2(np.array(a[:3]), np.array(b[:3])), 1e-14, 1e-15)
    base, power = np.abs(fa) + F(0.5), fb
    cases.add("pow(%s, %s)" % (flt(base[0]), flt(power[0])), base[0] ** power[0], 4e-6, 1e-7)
    cases.add("pow(%s, %s)" % (vec(base), vec(power)), base ** power, 4e-6, 1e-7)
    cases.add("pow(%s, %s)" % (vec(base[:3]), flt(power[0])), base[:3] ** power[0], 4e-6, 1e-7)
    cases.add("pow(%s, %s)" % (dbl(float(base[1])), dbl(float(power[1]))),
              float(base[1]) ** float(power[1]), 1e-14, 1e-15)
    k = cases.floats(0, 1, 1)[0]
    cases.add("lerp(%s, %s, %s)" % (vec(a), vec(b), flt(k)), fa + (fb - fa) * F(k), 2e-6, 1e-6)
    cases.add("lerp(%s, %s, %s)" % (flt(a[0]), flt(b[0]), flt(k)),
              fa[0] + (fb[0] - fa[0]) * F(k), 2e-6, 1e-6)
    cases.add("lerp(%s, %s, %s)" % (vec(a[:3], False), vec(b[:3], False), dbl(k)),
              np.array(a[:3]) + (np.array(b[:3]) - np.array(a[:3])) * k, 1e-14, 1e-15)
    cases.add("clamp(%s, %s, %s)" % (vec(a), vec([-1] * 4), vec([1] * 4)), np.clip(fa, -1, 1), 0, 0)
    # The engine's string reading of a double may be one unit in the last place off.
    cases.add("abs(%s)" % vec(a[:3], False), np.abs(np.array(a[:3])), 1e-15, 0)
    cases.add("min(%s, %s)" % (vec(a), vec(b)), np.minimum(fa, fb), 0, 0)
    cases.add("max(%s, %s)" % (vec(a[:3], False), vec(b[:3], False)),
              np.maximum(np.array(a[:3]), np.array(b[:3])), 1e-15, 0)


def geometry_cases(cases):
    a, b = cases.floats(-3, 3, 4), cases.floats(-3, 3, 4)
    fa, fb = np.array(a, dtype=F), np.array(b, dtype=F)
    da, db = np.array(a), np.array(b)
    cases.add("length(%s)" % vec(a), np.linalg.norm(fa), 2e-6, 1e-7)
    cases.add("length(%s)" % vec(a[:3], False), np.linalg.norm(da[:3]), 1e-14, 1e-15)
    cases.add("length2(%s)" % vec(a[:3]), np.dot(fa[:3], fa[:3]), 2e-6, 1e-7)
    cases.add("normalize(%s)" % vec(a), fa / np.linalg.norm(fa), 2e-6, 1e-7)
    cases.add("normalize(%s)" % vec(a[:3], False), da[:3] / np.linalg.norm(da[:3]), 1e-14, 1e-15)
    cases.add("dot(%s, %s)" % (vec(a), vec(b)), np.dot(fa, fb), 2e-6, 2e-6)
    cases.add("dot(%s, %s)" % (vec(a[:3], False), vec(b, False)), np.dot(da[:3], db[:3]) + db[3],
              1e-14, 1e-14)
    cases.add("dot3(%s, %s)" % (vec(a), vec(b[:3])), np.dot(fa[:3], fb[:3]), 2e-6, 2e-6)
    cases.add("cross(%s, %s)" % (vec(a[:3]), vec(b[:3])), np.cross(fa[:3], fb[:3]), 2e-6, 2e-6)
    cases.add("cross(%s, %s)" % (vec(a[:3], False), vec(b[:3], False)),
              np.cross(da[:3], db[:3]), 1e-14, 1e-14)
    n = fb[:3] / np.linalg.norm(fb[:3])
    cases.add("reflect(%s, %s)" % (vec(a[:3]), vec(n)), fa[:3] - 2 * np.dot(fa[:3], n) * n,
              2e-6, 2e-6)


def rotation_matrix(axis, degrees):
    x, y, z = np.asarray(axis) / np.linalg.norm(axis)
    t = math.radians(degrees)
    c, s = math.cos(t), math.sin(t)
    m = np.eye(4)
    m[:3, :3] = [[c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s],
                 [y * x * (1 - c) + z * s, c + y * y * (1 - c), y * z * (1 - c) - x * s],
                 [z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)]]
    return m


def quat_matrix(q):
    x, y, z, w = q
    m = np.eye(4)
    m[:3, :3] = [[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                 [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                 [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]]
    return m


def matrix_cases(cases):
    rng = cases.rng
    general = np.eye(4) + 0.3 * rng.uniform(-1, 1, (4, 4))
    general = general.astype(F).astype(float)
    cases.add("transpose(%s)" % mat(general), columns(general.T), 0, 0)
    cases.add("inverse(%s)" % mat(general), columns(np.linalg.inv(general)), 1e-5, 1e-5)
    axis, angle = cases.floats(-1, 1, 3), cases.floats(-180, 180, 1)[0]
    rotation = rotation_matrix(axis, angle)
    cases.add("rotate(%s, %s)" % (vec(axis), flt(angle)), columns(rotation), 1e-5, 1e-6)
    cases.add("rotate(%s, %s)" % (", ".join(flt(v) for v in axis), flt(angle)),
              columns(rotation), 1e-5, 1e-6)
    cases.add("mat4(%s, %s)" % (vec(axis), flt(angle)), columns(rotation), 1e-5, 1e-6)
    for name, axis_of in (("rotateX", (1, 0, 0)), ("rotateY", (0, 1, 0)), ("rotateZ", (0, 0, 1))):
        cases.add("%s(%s)" % (name, flt(angle)), columns(rotation_matrix(axis_of, angle)),
                  1e-5, 1e-6)
    position = cases.floats(-5, 5, 3)
    affine = rotation.copy()
    affine[:3, 3] = position
    affine = affine.astype(F).astype(float)
    cases.add("inverse4(%s)" % mat(affine), columns(np.linalg.inv(affine)), 1e-5, 1e-5)
    cases.add("transpose3(%s)" % mat(affine),
              columns(np.block([[affine[:3, :3].T, affine[:3, 3:]], [affine[3:, :]]])), 0, 0)
    cases.add("inverse(dmat4(%s))" % mat(affine), columns(np.linalg.inv(affine)), 1e-5, 1e-5)
    s = cases.floats(0.5, 3, 3)
    cases.add("scale(%s)" % vec(s), columns(np.diag(s + [1])), 0, 0)
    l, r, b, t, n, f = -1.5, 2.0, -1.0, 1.25, 0.5, 100.0
    ortho = np.array([[2 / (r - l), 0, 0, -(r + l) / (r - l)], [0, 2 / (t - b), 0, -(t + b) / (t - b)],
                      [0, 0, -2 / (f - n), -(f + n) / (f - n)], [0, 0, 0, 1]])
    frustum = np.array([[2 * n / (r - l), 0, (r + l) / (r - l), 0],
                        [0, 2 * n / (t - b), (t + b) / (t - b), 0],
                        [0, 0, -(f + n) / (f - n), -2 * f * n / (f - n)], [0, 0, -1, 0]])
    arguments = ", ".join(flt(v) for v in (l, r, b, t, n, f))
    cases.add("ortho(%s)" % arguments, columns(ortho), 1e-6, 1e-7)
    cases.add("frustum(%s)" % arguments, columns(frustum), 1e-6, 1e-7)
    fov, aspect = 60.0, 1.5
    h = math.tan(math.radians(fov / 2))
    perspective = np.array([[1 / (aspect * h), 0, 0, 0], [0, 1 / h, 0, 0],
                            [0, 0, -(f + n) / (f - n), -2 * f * n / (f - n)], [0, 0, -1, 0]])
    cases.add("perspective(%s, %s, %s, %s)" % (flt(fov), flt(aspect), flt(n), flt(f)),
              columns(perspective), 1e-6, 1e-7)


def quat_cases(cases):
    axis, angle = cases.floats(-1, 1, 3), cases.floats(-180, 180, 1)[0]
    unit = np.array(axis) / np.linalg.norm(axis)
    half = math.radians(angle) / 2
    q = np.append(unit * math.sin(half), math.cos(half))
    cases.add("quat(%s, %s)" % (vec(axis), flt(angle)), q, 1e-5, 1e-6)
    cases.add("quat(%s, %s)" % (", ".join(flt(v) for v in axis), flt(angle)), q, 1e-5, 1e-6)
    text = 'quat("%s")' % " ".join("%.9g" % v for v in q)
    cases.add("mat4(%s)" % text, columns(quat_matrix(q)), 1e-5, 1e-6)
    cases.add("rotation(%s)" % text, columns(quat_matrix(q)), 1e-5, 1e-6)
    raw = np.array(cases.floats(-2, 2, 4))
    cases.add('normalize(quat("%s"))' % " ".join("%.9g" % v for v in raw),
              raw / np.linalg.norm(raw), 2e-6, 1e-7)
    # slerp between two rotations less than 180 degrees apart: the shorter arc.
    other = np.append(unit * math.sin(half + 0.8), math.cos(half + 0.8))
    k = 0.3
    expected = np.append(unit * math.sin(half + 0.8 * k), math.cos(half + 0.8 * k))
    cases.add('lerp(%s, quat("%s"), %s)' % (text, " ".join("%.9g" % v for v in other), flt(k)),
              expected, 1e-5, 1e-6)


def bezier_cases(cases):
    times = [0.0, 0.25, 0.75, 1.0]
    values = cases.floats(-2, 2, 4)
    for x in cases.floats(0.05, 0.95, 3):
        # Solve the abscissa polynomial for t, then evaluate the ordinate at t.
        p = times
        coefficients = [-p[0] + 3 * p[1] - 3 * p[2] + p[3], 3 * p[0] - 6 * p[1] + 3 * p[2],
                        -3 * p[0] + 3 * p[1], p[0] - x]
        roots = [r.real for r in np.roots(coefficients) if abs(r.imag) < 1e-9 and -1e-9 <= r.real <= 1 + 1e-9]
        t = roots[0]
        y = values
        expected = ((1 - t) ** 3 * y[0] + 3 * (1 - t) ** 2 * t * y[1] + 3 * (1 - t) * t * t * y[2]
                    + t ** 3 * y[3])
        cases.add("bezier(%s, %s, %s)" % (vec(times), vec(values), flt(x)), expected, 1e-3, 1e-4)


def script_text(items):
    lines = ["int main() {", "    float r;"]
    for expression, expected, _, _ in items:
        lines.append("    r = %s;" % expression)
        if len(expected) == 1:
            lines.append('    printf("%.17g\\n", r);')
        else:
            fields = " ".join(["%.17g"] * len(expected))
            values = ", ".join("r[%d]" % i for i in range(len(expected)))
            lines.append('    printf("%s\\n", %s);' % (fields, values))
    lines += ["    return 0;", "}"]
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner", required=True)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    cases = Cases(np.random.default_rng(args.seed))
    for make in (component_cases, dispatch_cases, geometry_cases, matrix_cases, quat_cases,
                 bezier_cases):
        make(cases)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "math.cpp")
        with open(path, "w") as f:
            f.write(script_text(cases.items))
        run = subprocess.run([args.runner, path], capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        print("velorin_script failed:\n" + run.stderr)
        return 1
    lines = run.stdout.splitlines()
    failures = 0
    for (expression, expected, rtol, atol), line in zip(cases.items, lines):
        got = [float(v) for v in line.split()]
        if len(got) != len(expected) or not np.allclose(got, expected, rtol=rtol, atol=atol):
            print("%s\n  script: %s\n  numpy:  %s" % (expression, got, expected))
            failures += 1
    if len(lines) != len(cases.items) + 1:
        print("expected %d result lines, got %d" % (len(cases.items) + 1, len(lines)))
        failures += 1
    print("%d cases, %d failures" % (len(cases.items), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
