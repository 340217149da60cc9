#!/usr/bin/python3
"""The byte layouts of the script stream classes against Python's struct and zlib.

Random values of every typed writer go into one script run through velorin_script, which
1. writes them with the typed writers to a File, and the same to a Buffer that it copies to a
   file with writeStream and packs into another with compress;
2. writes them as tagged values (writeVariable) to a File;
3. reads the bytes that Python packed with the typed readers, from a File and from a Buffer, and
   writes every value it read back out, and does the same with the tagged values.
Every file must hold exactly the bytes struct packs for the values; the packed one must be the
two little-endian sizes and a zlib stream of them.

usage: stream_oracle.py --runner PATH [--seed N] [--count N]
"""

import argparse
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def flt(x):
    """A float value that reads back as exactly this float (a bare literal is a double)."""
    return "float(%.9g)" % x


def dbl(x):
    return 'double("%.17g")' % x


def numbers(values, form):
    return " ".join(form % v for v in values)


class Value:
    """One value: its writer and reader names, script literal, struct layout and tag code."""

    def __init__(self, kind, literal, layout, values, code=None):
        self.kind = kind
        self.literal = literal
        self.layout = layout
        self.values = values
        self.code = code

    def packed(self):
        return struct.pack("<" + self.layout, *self.values)

    def tagged(self):
        return bytes([self.code]) + self.packed()


def string_value(text):
    data = text.encode() + b"\0"
    return Value("String", '"%s"' % text, "i%ds" % len(data), [len(data), data], 13)


def mat44_value(v):
    """The 12 floats of the affine part; the script's matrix has the last row 0, 0, 0, 1."""
    columns = []
    for c in range(4):
        columns += v[3 * c:3 * c + 3] + [1.0 if c == 3 else 0.0]
    return Value("Mat44", 'mat4("%s")' % numbers(columns, "%.9g"), "12f", v)


def dmat4_value(v):
    text = []
    for c in range(4):
        text += ["%.17g" % x for x in v[3 * c:3 * c + 3]] + ["1" if c == 3 else "0"]
    return Value("DMat4", 'dmat4("%s")' % " ".join(text), "12d", v, 11)


def vector(kind, code, v, form):
    literal = "%s(%s)" % (kind.lower(), ", ".join(form(x) for x in v))
    return Value(kind, literal, "%d%s" % (len(v), "f" if form is flt else "i"), v, code)


def random_value(rng, kind):
    def floats(n):
        out = []
        while len(out) < n:
            x = f32(rng.uniform(-1000, 1000))
            if abs(x) > 1e-3:
                out.append(x)
        return out

    # Quarters: the script's number parser reads these exactly, so the test is about the layout
    # alone (it is not correctly rounded on every 17-digit text).
    def doubles(n):
        return [rng.randint(-2**40, 2**40) / 4 for _ in range(n)]

    def ints(n):
        return [rng.randint(-2**31, 2**31 - 1) for _ in range(n)]

    if kind == "Char":
        c = rng.randint(-128, 127)
        return Value(kind, str(c), "b", [c])
    if kind == "Short":
        h = rng.randint(-32768, 32767)
        return Value(kind, str(h), "h", [h])
    if kind == "Int":
        i = ints(1)[0]
        return Value(kind, str(i), "i", [i], 0)
    if kind == "Long":
        q = rng.randint(-2**63, 2**63 - 1)
        return Value(kind, 'long("%d")' % q, "q", [q], 1)
    if kind == "Float":
        x = floats(1)[0]
        return Value(kind, flt(x), "f", [x], 2)
    if kind == "Double":
        d = doubles(1)[0]
        return Value(kind, dbl(d), "d", [d], 3)
    if kind in ("Vec3", "Vec4"):
        return vector(kind, 4 if kind == "Vec3" else 5, floats(int(kind[-1])), flt)
    if kind == "Quat":
        v = floats(4)
        return Value(kind, 'quat("%s")' % numbers(v, "%.9g"), "4f", v, 12)
    if kind in ("DVec3", "DVec4"):
        v = doubles(int(kind[-1]))
        literal = "%s(%s)" % (kind.lower(), ", ".join(map(dbl, v)))
        return Value(kind, literal, "%dd" % len(v), v, 6 if kind == "DVec3" else 7)
    if kind in ("IVec3", "IVec4"):
        return vector(kind, 8 if kind == "IVec3" else 9, ints(int(kind[-1])), str)
    if kind == "Mat4":
        v = floats(16)
        return Value(kind, 'mat4("%s")' % numbers(v, "%.9g"), "16f", v, 10)
    if kind == "Mat44":
        return mat44_value(floats(12))
    if kind == "DMat4":
        return dmat4_value(doubles(12))
    return string_value("".join(rng.choice("abc xyz019") for _ in range(rng.randint(0, 40))))


KINDS = ["Char", "Short", "Int", "Long", "Float", "Double", "Vec3", "Vec4", "DVec3", "DVec4",
         "IVec3", "IVec4", "Mat4", "Mat44", "DMat4", "Quat", "String"]


def random_values(rng, count):
    """Every kind once, then count values of random kinds."""
    kinds = KINDS + [rng.choice(KINDS) for _ in range(count)]
    return [random_value(rng, kind) for kind in kinds]


def script(values, folder):
    def path(name):
        return '"%s"' % os.path.join(folder, name)

    lines = ["int main() {"]
    lines.append('    int f = new("File", %s, "wb");' % path("typed.bin"))
    lines.append('    int t = new("File", %s, "wb");' % path("tagged.bin"))
    lines.append('    int b = new("Buffer");')
    for v in values:
        lines.append('    f.call("write%s", %s);' % (v.kind, v.literal))
        lines.append('    b.call("write%s", %s);' % (v.kind, v.literal))
        if v.code is not None:
            lines.append('    t.call("writeVariable", %s);' % v.literal)
    lines.append('    int raw = new("File", %s, "wb");' % path("buffer.bin"))
    lines.append('    b.call("seekSet", 0);')
    lines.append('    raw.call("writeStream", b, b.call("getSize"));')
    lines.append('    int z = new("File", %s, "wb");' % path("packed.bin"))
    lines.append('    b.call("compress", z);')
    # Python's bytes read back from a File and from a Buffer, each value written out again.
    lines.append('    int r = new("File", %s, "rb");' % path("python.bin"))
    lines.append('    int echo = new("File", %s, "wb");' % path("echo.bin"))
    lines.append('    int rb = new("Buffer");')
    lines.append('    rb.call("writeStream", new("File", %s, "rb"), 1000000);' % path("python.bin"))
    lines.append('    rb.call("seekSet", 0);')
    lines.append('    int echo_buffer = new("File", %s, "wb");' % path("echo_buffer.bin"))
    for v in values:
        lines.append('    echo.call("write%s", r.call("read%s"));' % (v.kind, v.kind))
        lines.append('    echo_buffer.call("write%s", rb.call("read%s"));' % (v.kind, v.kind))
    lines.append('    int rt = new("File", %s, "rb");' % path("python_tagged.bin"))
    lines.append('    int echo_tagged = new("File", %s, "wb");' % path("echo_tagged.bin"))
    for v in values:
        if v.code is not None:
            lines.append('    echo_tagged.call("writeVariable", rt.call("readVariable"));')
    for name in ["f", "t", "raw", "z", "echo", "echo_buffer", "echo_tagged"]:
        lines.append('    %s.call("close");' % name)
    lines.append("    return 0;")
    lines.append("}")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runner", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--count", type=int, default=200)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    values = random_values(rng, args.count)
    typed = b"".join(v.packed() for v in values)
    tagged = b"".join(v.tagged() for v in values if v.code is not None)

    with tempfile.TemporaryDirectory(dir=os.environ.get("TEST_TMPDIR")) as folder:
        with open(os.path.join(folder, "python.bin"), "wb") as out:
            out.write(typed)
        with open(os.path.join(folder, "python_tagged.bin"), "wb") as out:
            out.write(tagged)
        program = os.path.join(folder, "streams.cpp")
        with open(program, "w") as out:
            out.write(script(values, folder))
        run = subprocess.run([args.runner, program], capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            print("runner failed:", run.stdout, run.stderr)
            return 1

        def read(name):
            with open(os.path.join(folder, name), "rb") as f:
                return f.read()

        failures = 0
        for name, expected in [("typed.bin", typed), ("buffer.bin", typed), ("echo.bin", typed),
                               ("echo_buffer.bin", typed), ("tagged.bin", tagged),
                               ("echo_tagged.bin", tagged)]:
            got = read(name)
            if got != expected:
                failures += 1
                at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b),
                          min(len(got), len(expected)))
                print("%s: %d bytes, expected %d; first difference at byte %d"
                      % (name, len(got), len(expected), at))
        packed = read("packed.bin")
        size, compressed = struct.unpack_from("<ii", packed)
        if size != len(typed) or compressed != len(packed) - 8 or \
                zlib.decompress(packed[8:]) != typed:
            failures += 1
            print("packed.bin: sizes %d %d of %d bytes do not hold the values"
                  % (size, compressed, len(packed)))
    print("%d values, %d passed, %d failed" % (len(values), 7 - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
