#!/usr/bin/python3
"""Reference checks of grass and billboard vertices, fed with what the engine produced.

grass_oracle.py grass FILE BIN: FILE holds "center cx cy cz", "area x0 x1 y0 y1",
"height lo hi" and "textures n"; BIN holds the 32-byte vertices of one cell of upright blades
taller than wide. The record layout is read with struct: four vertices per blade equal but for
the corners (0,0) (255,0) (255,255) (0,255), a zero tail, the packed up normal, a level facing
direction, a full height byte and texture indices below n. The blade roots (plus the centre)
must be uniform over the area and the heights uniform on [lo, hi) by Kolmogorov-Smirnov tests.

grass_oracle.py billboards FILE BIN: FILE lines "b x y z w h angle tw th tu tv", one per
billboard; BIN holds its 28-byte vertices. Positions, sizes, the angle in radians, the corners
and the texture bytes round(x * 255) clamped to [0, 255] must match.

Prints what failed and exits 1; silent on success.
"""
import struct
import sys

import numpy as np
from scipy import stats

GRASS = struct.Struct("<3ff3BB3BB6BH")
BILLBOARD = struct.Struct("<3f2ff4B")
P_MIN = 1e-3
errors = []


def fields(path):
    with open(path) as f:
        return [line.split() for line in f if line.strip()]


def pack_signed(x):
    return min(max(int((1.0 + x) * 0.5 * 255.0), 0), 255)


def grass(text, data):
    rows = {r[0]: [float(x) for x in r[1:]] for r in fields(text)}
    center = np.array(rows["center"])
    x0, x1, y0, y1 = rows["area"]
    lo, hi = rows["height"]
    textures = int(rows["textures"][0])
    if len(data) % (4 * GRASS.size):
        errors.append("size %d is not a whole number of blades" % len(data))
        return
    records = [GRASS.unpack_from(data, i) for i in range(0, len(data), GRASS.size)]
    roots, heights = [], []
    for b in range(0, len(records), 4):
        quad = records[b:b + 4]
        corners = [(r[12], r[13]) for r in quad]
        if corners != [(0, 0), (255, 0), (255, 255), (0, 255)]:
            errors.append("blade %d corners %s" % (b // 4, corners))
        if any(r[:12] + r[14:] != quad[0][:12] + quad[0][14:] for r in quad):
            errors.append("blade %d vertices differ beyond the corners" % (b // 4))
        r = quad[0]
        if r[18] != 0:
            errors.append("blade %d tail %d" % (b // 4, r[18]))
        if r[4:7] != (127, 127, 255):
            errors.append("blade %d normal %s" % (b // 4, r[4:7]))
        if r[10] != 127 or r[11] != 255:
            errors.append("blade %d direction z %d height %d" % (b // 4, r[10], r[11]))
        if r[14] > 3 or r[15] >= textures:
            errors.append("blade %d layer %d texture %d" % (b // 4, r[14], r[15]))
        roots.append(np.array(r[0:3]) + center)
        heights.append(r[3])
    roots = np.array(roots)
    for name, values, a, b in (("x", roots[:, 0], x0, x1), ("y", roots[:, 1], y0, y1),
                               ("height", np.array(heights), lo, hi)):
        p = stats.kstest(values, "uniform", args=(a, b - a)).pvalue
        if p < P_MIN:
            errors.append("%s not uniform on [%g, %g): p %g" % (name, a, b, p))


def tex_byte(x):
    """x * 255 in float, rounded half away from zero, clamped."""
    v = float(np.float32(x) * np.float32(255.0))
    return min(max(int(np.floor(v + 0.5)), 0), 255)


def billboards(text, data):
    rows = [[float(x) for x in r[1:]] for r in fields(text) if r[0] == "b"]
    if len(data) != 4 * BILLBOARD.size * len(rows):
        errors.append("size %d for %d billboards" % (len(data), len(rows)))
        return
    for i, (x, y, z, w, h, angle, tw, th, tu, tv) in enumerate(rows):
        f = np.float32
        u0, u1 = tex_byte(tu), tex_byte(f(tw) + f(tu))
        v0, v1 = tex_byte(tv), tex_byte(f(th) + f(tv))
        want = [(0, 255, u0, v0), (255, 255, u1, v0), (255, 0, u1, v1), (0, 0, u0, v1)]
        for c in range(4):
            r = BILLBOARD.unpack_from(data, (4 * i + c) * BILLBOARD.size)
            if not np.allclose(r[0:5], (x, y, z, w, h), rtol=1e-6):
                errors.append("billboard %d corner %d position or size %s" % (i, c, r[0:5]))
            if abs(r[5] - np.radians(angle)) > 1e-6 * max(1.0, abs(angle)):
                errors.append("billboard %d angle %g for %g degrees" % (i, r[5], angle))
            if r[6:10] != want[c]:
                errors.append("billboard %d corner %d bytes %s, want %s" % (i, c, r[6:10],
                                                                          want[c]))


def main():
    mode, text, binary = sys.argv[1:4]
    with open(binary, "rb") as f:
        data = f.read()
    {"grass": grass, "billboards": billboards}[mode](text, data)
    if errors:
        print("\n".join(errors[:20]))
        sys.exit(1)


main()
