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
  terrain_oracle.py steps PREFIX SCALE...
      for the k-th SCALE, reads the heights PREFIXk.f32 given to a 257 x 257 terrain and its
      surface file PREFIXk.terrain0000; prints the number of stored samples (both parts) that
      are not the largest step whose float32 decoding (SCALE * value * 3.0518509e-05) is at
      most the height clipped to 0..SCALE (not a number as 0), and writes the decoded heights
      of the file to PREFIXk.decoded.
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


def decode(values, scale):
    return np.float32(scale) * (values & 0x7FFF).astype(np.float32) * np.float32(3.0518509e-05)


def steps(prefix, scales):
    for k, text in enumerate(scales):
        scale = np.float32(float(text))
        table = decode(np.arange(32768, dtype=np.uint16), scale)
        h = np.fromfile('%s%d.f32' % (prefix, k), dtype='<f4')
        h = np.clip(np.nan_to_num(h, nan=0.0, posinf=scale, neginf=0.0), 0, scale)
        want = (np.searchsorted(table, h, side='right') - 1).reshape(257, 257)
        record = np.fromfile('%s%d.terrain0000' % (prefix, k), dtype='<u2')
        samples = record[:66049].reshape(257, 257)
        wrong = np.count_nonzero(samples != want)
        wrong += np.count_nonzero(record[66049:].reshape(17, 17) != want[::16, ::16])
        print(wrong)
        decode(samples, scale).astype('<f4').tofile('%s%d.decoded' % (prefix, k))


if sys.argv[1] == 'steps':
    steps(sys.argv[2], sys.argv[3:])
elif sys.argv[1] == 'expect':
    expect(sys.argv[2], float(sys.argv[3]), sys.argv[4])
else:
    check(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
