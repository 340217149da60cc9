#!/usr/bin/python3
"""The render's built-in textures, recomputed in numpy from their definitions.

Usage: builtin_textures.py KIND [ARGUMENTS]; prints the texels as integers separated by
spaces, channels innermost:
  alpha_fade                  64 x 64 R8, rows top to bottom
  environment C0 ... C8       32 x 32 RGBA8 cube, face, row, column; 27 numbers, the red,
                              green and blue of the nine scaled coefficients
  light_noise                 16 x 16 x 16 RGBA8, slice, row, column
  vcube arrays|atlas          128 x 128 cube, face, row, column: RGBA16 or RG16
  lut B C S G [ramp]          32 x 32 x 32 RGBA8, blue, green, red; brightness, contrast,
                              saturation and gamma; with "ramp", the corrected colour looks up
                              a 3 x 3 x 3 table whose texels hold 0, 127 and 255 along each
                              channel's own axis, sampled trilinearly and rounded
  power                       for each "x p" line on standard input, x ** p
Floating-point values are computed in double precision; the engine works in single precision,
so bytes derived from them may differ by one.
"""

import sys

import numpy as np


class Generator:
    """The engine's 31-bit linear congruential generator and its integer draws."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0x7FFFFFFF
        return self.state

    def integer(self, low, high):
        span = high - low
        if span <= 1:
            return low
        if span > 32767:
            limit = 2147483647 // span * span
            value = self.next()
            while value > limit:
                value = self.next()
        else:
            limit = 32767 // span * span
            value = self.next() >> 16
            while value > limit:
                value = self.next() >> 16
        return low + value % span


def alpha_fade():
    image = np.zeros((64, 64), dtype=np.int64)
    generator = Generator(0)
    buckets = [0] * 64
    for a in range(8):
        for b in range(8):
            for y in range(0, 64, 8):
                for x in range(0, 64, 8):
                    value = generator.integer(0, 255)
                    while buckets[value // 4] > 64:
                        value = generator.integer(0, 255)
                    buckets[value // 4] += 1
                    image[y + a, x + b] = value
    return image


def rotation(axis, degrees):
    c, s = np.cos(np.radians(degrees)), np.sin(np.radians(degrees))
    i, j = [(1, 2), (2, 0), (0, 1)][axis]
    m = np.eye(3)
    m[i, i], m[i, j], m[j, i], m[j, j] = c, -s, s, c
    return m


# The view rotations of the cube faces +x, -x, +y, -y, +z, -z.
CUBE_FACES = [
    rotation(1, 90) @ rotation(0, 180),
    rotation(1, -90) @ rotation(0, 180),
    rotation(0, -90),
    rotation(0, 90),
    rotation(0, 180),
    rotation(2, 180),
]


def environment(coefficients):
    c = np.array(coefficients, dtype=np.float64).reshape(9, 3)
    centres = (np.arange(32) + 0.5) * 2.0 / 32.0 - 1.0
    x = np.tile(centres, (32, 1))
    y = -np.tile(centres[:, None], (1, 32))
    faces = []
    for m in CUBE_FACES:
        d = np.einsum("ij,jrc->irc", m, np.stack([x, y, -np.ones_like(x)]))
        dx, dy, dz = d / np.linalg.norm(d, axis=0)
        basis = [np.ones_like(dx), dy, dz, dx, -dx * dy, -dy * dz, dx * dz,
                 3.0 * dz * dz - 1.0, dx * dx - dy * dy]
        colour = sum(b[..., None] * c[k] for k, b in enumerate(basis))
        rgb = np.floor(np.clip(colour, 0.0, 1.0) * 255.0).astype(np.int64)
        faces.append(np.concatenate([rgb, np.full((32, 32, 1), 255)], axis=2))
    return np.stack(faces)


def light_noise():
    image = np.zeros((16, 16, 16, 4), dtype=np.int64)
    generator = Generator(13)

    def disc(t):
        return int(np.clip(np.floor((t + 1.0) * 127.5), 0, 255))

    for z in range(16):
        e = z % 2
        angle_0, angle_1 = (2 * e + 0.5) / 4.0, (2 * e + 1.5) / 4.0
        for x in range(16):
            for y in range(16):
                r0, r1 = generator.integer(0, 8), generator.integer(0, 8)
                r2, r3, r4, r5 = (generator.integer(-512, 512) for _ in range(4))
                u = (r0 + 0.5) / 8.0 + r2 / 8192.0
                v = (r1 + 0.5) / 8.0 + r4 / 8192.0
                a0 = 2.0 * np.pi * (angle_0 + r3 / 4096.0)
                a1 = 2.0 * np.pi * (angle_1 + r5 / 4096.0)
                image[z, y, x] = [disc(np.cos(a0) * np.sqrt(u)), disc(np.sin(a0) * np.sqrt(u)),
                                  disc(np.cos(a1) * np.sqrt(v)), disc(np.sin(a1) * np.sqrt(v))]
    return image


def vcube(layout):
    x = np.tile(np.arange(128), (128, 1))
    y = np.tile(np.arange(128)[:, None], (1, 128))
    faces = []
    for face in range(6):
        if layout == "arrays":
            faces.append(np.stack([x * 65535 // 127, y * 65535 // 127,
                                   np.full_like(x, face), np.zeros_like(x)], axis=2))
            continue
        column, row = (1, 1, 2, 0, 0, 2)[face], (0, 1, 1, 1, 0, 0)[face]
        u = (x / 127.0 * (119.0 / 127.0) + column + 4.0 / 127.0) * 65535.0 / 3.0
        v = (y / 127.0 * (119.0 / 127.0) + row + 4.0 / 127.0) * 65535.0 / 2.0
        faces.append(np.stack([np.floor(u), np.floor(v)], axis=2).astype(np.int64))
    return np.stack(faces)


def lut(brightness, contrast, saturation, gamma, table=None):
    b, c, g = brightness * 0.85, contrast * 0.85, 1.0 / gamma
    power = c + 1.0 if c < 0.0 else 1.0 / (1.0 - c)

    def curve(t):
        e = t * (1.0 + b) if b < 0.0 else t + b * (1.0 - t)
        low = 0.5 * np.power(2.0 * np.clip(e, 0.0, 0.5), power)
        high = 1.0 - 0.5 * np.power(2.0 * np.clip(1.0 - e, 0.0, 0.5), power)
        return np.where(e < 0.0, 0.0, np.where(e < 0.5, low, np.where(1.0 - e < 0.0, 1.0, high)))

    ramp = np.arange(32) / 31.0
    blue, green, red = np.meshgrid(ramp, ramp, ramp, indexing="ij")
    channels = [red, green, blue]
    if not (abs(b) < 1e-6 and abs(c) < 1e-6):
        channels = [curve(t) for t in channels]
    luminance = 0.3 * channels[0] + 0.59 * channels[1] + 0.11 * channels[2]
    out = [np.maximum(luminance + (t - luminance) * saturation, 0.0) for t in channels]
    if not abs(g - 1.0) < 1e-6:
        out = [np.power(t, g) for t in out]
    if table == "ramp":
        rgb = [np.rint(np.interp(2.0 * np.clip(t, 0.0, 1.0), [0, 1, 2], [0, 127, 255]))
               .astype(np.int64) for t in out]
    else:
        rgb = [np.clip(np.floor(t * 255.0), 0, 255).astype(np.int64) for t in out]
    return np.stack(rgb + [np.full_like(rgb[0], 255)], axis=3)


def power():
    for line in sys.stdin:
        x, p = (float(v) for v in line.split())
        print(repr(float(np.power(x, p))))


def main():
    kind, arguments = sys.argv[1], sys.argv[2:]
    if kind == "power":
        power()
        return
    if kind == "alpha_fade":
        image = alpha_fade()
    elif kind == "environment":
        image = environment([float(v) for v in arguments])
    elif kind == "light_noise":
        image = light_noise()
    elif kind == "vcube":
        image = vcube(arguments[0])
    elif kind == "lut":
        image = lut(*(float(v) for v in arguments[:4]), *arguments[4:])
    else:
        sys.exit("unknown kind " + kind)
    sys.stdout.write(" ".join(str(v) for v in image.ravel().tolist()))
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
