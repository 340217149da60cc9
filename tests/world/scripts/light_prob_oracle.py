"""Cube environments and their irradiance coefficients, for the light probe's tests.

light_prob_oracle.py DIR SIZE ENVIRONMENT writes the six faces of a SIZE x SIZE cube as binary
PPM files DIR/face_0.ppm .. face_5.ppm and prints the 27 coefficient values a probe stores for
it (x, y, z of each of the nine), one per line.

Faces: texel (i, j) of face f looks along R_f (u, -v, -1), u = (i + 0.5) 2 / SIZE - 1,
v = (j + 0.5) 2 / SIZE - 1, with R_f the engine's face rotations (+x, -x, +y, -y, +z, -z).
Environments: "uniform" (white), "cosine" (max(0, z) in every channel), "face" (face 4 alone
lit in red 255, green 64, blue 0). Texels are 8-bit; the integration reads them back as q / 255.

Coefficients: the radiance is integrated against the nine real spherical-harmonic basis
functions Y_k = K_k P_k over each texel's exact solid angle, convolved with the cosine lobe
(A_0 = pi, A_1 = 2 pi / 3, A_2 = pi / 4) and divided by pi, and stored premultiplied by K_k,
so that the colour in a direction is the sum of c_k P_k.
"""

import math
import sys

import numpy as np


def rotate(axis, degrees):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    if axis == "x":
        return np.array([[1, 0, 0], [0, c, -s], [0, s, c]])
    if axis == "y":
        return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


FACES = [
    rotate("y", 90) @ rotate("x", 180),
    rotate("y", -90) @ rotate("x", 180),
    rotate("x", -90),
    rotate("x", 90),
    rotate("x", 180),
    rotate("z", 180),
]

K = np.array([0.282095, 0.488603, 0.488603, 0.488603, 1.092548, 1.092548, 1.092548,
              0.315392, 0.546274])
A = np.array([math.pi] + [2 * math.pi / 3] * 3 + [math.pi / 4] * 5)


def polynomials(d):
    x, y, z = d[..., 0], d[..., 1], d[..., 2]
    return np.stack([np.ones_like(x), y, z, x, -x * y, -y * z, x * z, 3 * z * z - 1,
                     x * x - y * y], axis=-1)


def solid_angles(size):
    edges = np.linspace(-1.0, 1.0, size + 1)
    def area(a, b):
        return np.arctan2(a * b, np.sqrt(a * a + b * b + 1))
    u0, v0 = np.meshgrid(edges[:-1], edges[:-1])
    u1, v1 = np.meshgrid(edges[1:], edges[1:])
    return area(u1, v1) - area(u0, v1) - area(u1, v0) + area(u0, v0)


def directions(face, size):
    centres = (np.arange(size) + 0.5) * 2.0 / size - 1.0
    u, v = np.meshgrid(centres, centres)  # [j, i]
    points = np.stack([u, -v, -np.ones_like(u)], axis=-1)
    d = points @ FACES[face].T
    return d / np.linalg.norm(d, axis=-1, keepdims=True)


def texels(environment, face, d):
    if environment == "uniform":
        rgb = np.ones(d.shape)
    elif environment == "cosine":
        rgb = np.repeat(np.maximum(0.0, d[..., 2:3]), 3, axis=-1)
    else:
        rgb = np.zeros(d.shape)
        if face == 4:
            rgb[...] = [1.0, 64 / 255, 0.0]
    return np.rint(rgb * 255).astype(np.uint8)


def main():
    directory, size, environment = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    omega = solid_angles(size)
    integral = np.zeros((9, 3))
    for face in range(6):
        d = directions(face, size)
        q = texels(environment, face, d)
        with open(f"{directory}/face_{face}.ppm", "wb") as out:
            out.write(f"P6\n{size} {size}\n255\n".encode())
            out.write(q.tobytes())
        radiance = q / 255.0
        basis = polynomials(d) * K
        integral += np.einsum("jik,jic,ji->kc", basis, radiance, omega)
    coefficients = integral * (A / math.pi)[:, None] * K[:, None]
    for value in coefficients.reshape(-1):
        print(repr(float(value)))


main()
