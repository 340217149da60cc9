"""Checks terrain vertex buffers with numpy.

Arguments: mode ("patch" or "surface"), the buffer file (16-bit x, y, h, 1, m1..m4 per vertex,
little-endian), and for "patch" the surface's heights (float32, 257 x 257), the height scale,
the flatness threshold and the 256 minimum levels (uint8).

Every grid of 17 x 17 vertices must hold its positions, w = 1, and for each level L = 1..4 the
height of the level-L mesh, whose cells split along the diagonal from lower-left to upper-right,
linearly interpolated: the buffer's m_L lies between that value less L / 2 (each halving rounds
down by at most one half) and the value itself. A patch buffer's h must be the heights times
65535 / scale rounded to float32, truncated and clamped, and its minimum levels must follow
from the buffer's morph heights and the threshold. Prints "ok" or the faults.
"""
import sys

import numpy as np

mode, path = sys.argv[1], sys.argv[2]
v = np.fromfile(path, "<u2").reshape(-1, 17, 17, 8).astype(np.int64)
faults = []
i, j = np.mgrid[0:17, 0:17]
for g in range(v.shape[0]):
    ox, oy = (g % 16 * 16, g // 16 * 16) if mode == "patch" else (0, 0)
    if (v[g, :, :, 0] != j + ox).any() or (v[g, :, :, 1] != i + oy).any() or (v[g, :, :, 3] != 1).any():
        faults.append(f"grid {g}: positions")
    h = v[g, :, :, 2].astype(np.float64)
    for level in range(1, 5):
        b = 1 << level
        x0 = np.minimum(j // b * b, 16 - b)
        y0 = np.minimum(i // b * b, 16 - b)
        fx, fy = (j - x0) / b, (i - y0) / b
        h00, h10 = h[y0, x0], h[y0, x0 + b]
        h01, h11 = h[y0 + b, x0], h[y0 + b, x0 + b]
        lower = h00 + fx * (h10 - h00) + fy * (h11 - h10)
        upper = h00 + fy * (h01 - h00) + fx * (h11 - h01)
        exact = np.where(fx >= fy, lower, upper)
        d = v[g, :, :, 3 + level] - exact
        if (d > 1e-9).any() or (d < -level / 2 - 1e-9).any():
            faults.append(f"grid {g} level {level}: off by {d.min()}..{d.max()}")
if mode == "patch":
    heights = np.fromfile(sys.argv[3], "<f4").reshape(257, 257)
    q = np.float32(65535) / np.float32(float(sys.argv[4]))
    expected = np.clip(np.trunc(heights * q), 0, 65535)
    for g in range(256):
        px, py = g % 16 * 16, g // 16 * 16
        if (v[g, :, :, 2] != expected[py:py + 17, px:px + 17]).any():
            faults.append(f"patch {g}: heights")
    threshold = int(sys.argv[5])
    minimum = np.fromfile(sys.argv[6], "u1")
    for g in range(256):
        m = [v[g, :, :, 2]] + [v[g, :, :, 3 + k] for k in range(1, 5)]
        e = [np.abs(m[k - 1] - m[k])[::1 << (k - 1), ::1 << (k - 1)].max() for k in range(1, 5)]
        if sum(x <= threshold for x in e) != minimum[g]:
            faults.append(f"patch {g}: minimum level {minimum[g]} for {e}")
print("\n".join(faults[:20]) if faults else "ok")
