"""Oracles of the render settings tests, written from the definitions with numpy and struct.

state FILE KINDS      parses a render state record by struct: KINDS has one letter per setting
                      in order (f float, b byte, i int, 3 and 4 vectors, s string, c the 36
                      coefficient floats) and prints one value per line.
halves FILE           writes the float of every half pattern (numpy float16, 65536 in place of
                      an infinity, NaN patterns left out as 0) as 65536 little-endian floats.
cube NAME SIZE FILE   writes an analytic RGBA8 cube (faces +x -x +y -y +z -z, rows top down)
                      and prints its nine coefficients, r g b per line.
"""

import struct
import sys

import numpy as np


def parse_state(path, kinds):
    data = open(path, 'rb').read()
    at = 0
    values = []
    for kind in kinds:
        if kind in 'f34c':
            n = {'f': 1, '3': 3, '4': 4, 'c': 36}[kind]
            values.extend(struct.unpack_from('<%df' % n, data, at))
            at += 4 * n
        elif kind == 'b':
            values.append(struct.unpack_from('<B', data, at)[0])
            at += 1
        elif kind == 'i':
            values.append(struct.unpack_from('<i', data, at)[0])
            at += 4
        else:
            (length,) = struct.unpack_from('<i', data, at)
            text = data[at + 4:at + 4 + length]
            assert text[-1:] == b'\0'
            values.append('"%s"' % text[:-1].decode())
            at += 4 + length
    assert at == len(data), (at, len(data))
    for value in values:
        print(value if isinstance(value, str) else repr(float(value)))


def halves(path):
    patterns = np.arange(65536, dtype=np.uint32).astype(np.uint16)
    values = patterns.view(np.float16).astype(np.float32)
    values[np.isinf(values)] = np.copysign(65536.0, values[np.isinf(values)])
    values[np.isnan(values)] = 0.0
    values.astype('<f4').tofile(path)


def rotation(axis, degrees):
    a = np.radians(degrees)
    c, s = np.cos(a), np.sin(a)
    i, j = [(1, 2), (2, 0), (0, 1)][axis]
    m = np.eye(3)
    m[i, i], m[i, j], m[j, i], m[j, j] = c, -s, s, c
    return m


# The face rotations: +x, -x, +y, -y, +z, -z.
FACES = [rotation(1, 90) @ rotation(0, 180), rotation(1, -90) @ rotation(0, 180),
         rotation(0, -90), rotation(0, 90), rotation(0, 180), rotation(2, 180)]


def directions(size):
    centres = (np.arange(size) + 0.5) * 2.0 / size - 1.0
    v, u = np.meshgrid(centres, centres, indexing='ij')
    points = np.stack([u, -v, -np.ones_like(u)], axis=-1)
    faces = [points @ m.T for m in FACES]
    d = np.stack(faces)
    d /= np.linalg.norm(d, axis=-1, keepdims=True)
    t = u * u + v * v + 1.0
    return d, np.broadcast_to(1.0 / (t * np.sqrt(t)), d.shape[:-1])


def analytic(name, size):
    d, _ = directions(size)
    if name == 'uniform':
        value = np.ones(d.shape[:-1])
    elif name == 'face':
        value = np.zeros(d.shape[:-1])
        value[2] = 1.0
    else:
        value = np.maximum(0.0, d[..., 2])
    colour = np.stack([value, 0.5 * value, 0.25 * value], axis=-1)
    return np.round(colour * 255.0).astype(np.uint8)


def project(texels):
    size = texels.shape[1]
    d, a = directions(size)
    x, y, z = d[..., 0], d[..., 1], d[..., 2]
    basis = [0.282095 * a, 0.488603 * a * y, 0.488603 * a * z, 0.488603 * a * x,
             -1.092548 * a * x * y, -1.092548 * a * y * z, 1.092548 * a * x * z,
             0.946176 * a * z * z - 0.315392 * a, 0.546274 * a * (x * x - y * y)]
    band = [3.141593] + [2.094395] * 3 + [0.785398] * 5
    scale = [0.282095, 0.488603, 0.488603, 0.488603, 1.092548, 1.092548, 1.092548, 0.315392,
             0.546274]
    colour = texels[..., :3].astype(np.float64) * 0.003921569
    # The weights stand for the sphere, 4 pi; over pi, a white diffuse surface reads white.
    norm = 4.0 / a.sum()
    return [(basis[i][..., None] * band[i] * colour).sum(axis=(0, 1, 2)) * norm * scale[i]
            for i in range(9)]


def cube(name, size, path):
    rgb = analytic(name, size)
    alpha = np.full(rgb.shape[:-1] + (1,), 255, dtype=np.uint8)
    texels = np.concatenate([rgb, alpha], axis=-1)
    texels.tofile(path)
    for coefficient in project(texels):
        print(' '.join(repr(float(c)) for c in coefficient))


if __name__ == '__main__':
    if sys.argv[1] == 'state':
        parse_state(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == 'halves':
        halves(sys.argv[2])
    else:
        cube(sys.argv[2], int(sys.argv[3]), sys.argv[4])
