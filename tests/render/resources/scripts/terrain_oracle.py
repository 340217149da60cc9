"""The terrain's image heights and surface files as numpy sees them, computed in float32 as
the engine's formulas say.

  terrain_oracle.py expect PNG SCALE OUT
      reads the 16-bit grey PNG with Pillow and writes OUT.f32, the height of every sample
      (r * 1.5259022e-05 * SCALE), and OUT.u16, its 15-bit stored value
      (trunc(height * 32767 / SCALE), clamped).
  terrain_oracle.py check NAME OUT SIZE_X SIZE_Y
      decodes every surface file NAME%04x and prints the number of stored samples (both
      parts of each record) that differ from OUT.u16 in the low 15 bits, and the number of
      hole bits set.
"""
import sys

import numpy as np
from PIL import Image

RECORD = 132676 // 2


def expect(png, scale, out):
    r = np.array(Image.open(png)).astype(np.float32)
    h = r * np.float32(1.5259022e-05) * np.float32(scale)
    q = np.clip(np.trunc(h * np.float32(32767) / np.float32(scale)), 0, 32767)
    h.astype('<f4').tofile(out + '.f32')
    q.astype('<u2').tofile(out + '.u16')


def check(name, out, size_x, size_y):
    q = np.fromfile(out + '.u16', dtype='<u2').reshape(size_y, size_x)
    sx, sy = (size_x - 1) // 256, (size_y - 1) // 256
    files_x = (sx + 7) // 8
    wrong = holes = 0
    for row in range(sy):
        for col in range(sx):
            n = (row >> 3) * files_x + (col >> 3)
            records = np.fromfile('%s%04x' % (name, n), dtype='<u2')
            k = (row & 7) * min(sx, 8) + (col & 7)
            record = records[k * RECORD:(k + 1) * RECORD]
            samples = record[:66049].reshape(257, 257)
            want = q[row * 256:row * 256 + 257, col * 256:col * 256 + 257]
            wrong += int(np.count_nonzero((samples & 0x7FFF) != want))
            wrong += int(np.count_nonzero((record[66049:].reshape(17, 17) & 0x7FFF)
                                          != want[::16, ::16]))
            holes += int(np.count_nonzero(samples & 0x8000))
    print(wrong, holes)


if sys.argv[1] == 'expect':
    expect(sys.argv[2], float(sys.argv[3]), sys.argv[4])
else:
    check(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
