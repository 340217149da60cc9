#!/usr/bin/python3
"""Checks a picture of the fog test's scene against numpy's model of the water and volume
programs, blended over the picture of the same view without them.

    fog_model.py PICTURE BASE WORLD FOV EX EY EZ TX TY TZ KIND VALUES...

The pictures (binary PPM, top row first) are seen from the eye E looking at the target T, z up,
with the vertical field of view FOV in degrees (the light table's camera, whose rays it takes);
the near and far clip distances are 0.1 and 200. The scene's surfaces are the boxes of WORLD
(the light table's reader); a ray that meets none ends at the far clip distance. KIND and its
values, colours 0 to 1:

- "surface Z R G B A AR AG AB": the flat water surface at height Z, its colour (R, G, B) and
  opacity A in the ambient light (AR, AG, AB); Fresnel's term F = 0.02 + 0.98 (1 - n.v)^5 makes
  the colour (1 - F) times the lit colour and the opacity A + (1 - A) F.
- "water Z R G B K": the fog below the water at height Z, of colour (R, G, B) and density K,
  from where the ray enters the water (the near plane from below, the surface from above) to
  the scene.
- "box CX CY CZ SX SY SZ R G B K" and "ellipsoid CX CY CZ RX RY RZ R G B K": the fog inside an
  axis-aligned box (centre, size) or ellipsoid (centre, semi-axes), up to the scene.

A fog over a length L of the ray takes 1 - exp(-K L) of the light behind it. Compared: the
pixels more than a pixel away from where the model's answer changes its kind (a ray's first
surface, whether it meets the water or the volume). Prints the number of compared pixels whose
channels differ from the model's by more than 3, the largest such difference and the number of
pixels compared.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from light_table import camera_rays, first_hits, read_boxes, read_rgb  # noqa: E402

ZNEAR, ZFAR = 0.1, 200.0


def slab(origin, rays, low, high):
    """Where the rays enter and leave the box from low to high, inf when they miss it."""
    with np.errstate(divide='ignore', invalid='ignore'):
        t0 = (low - origin) / rays
        t1 = (high - origin) / rays
    enter = np.minimum(t0, t1).max(axis=1)
    leave = np.maximum(t0, t1).min(axis=1)
    hit = (enter <= leave) & (leave > 0)
    return np.where(hit, enter, np.inf), np.where(hit, leave, np.inf)


def ellipsoid(origin, rays, centre, radii):
    o = (origin - centre) / radii
    d = rays / radii
    a = (d * d).sum(axis=1)
    b = (o * d).sum(axis=1)
    c = (o * o).sum() - 1.0
    disc = b * b - a * c
    root = np.sqrt(np.maximum(disc, 0.0))
    hit = (disc > 0) & ((-b + root) / a > 0)
    return np.where(hit, (-b - root) / a, np.inf), np.where(hit, (-b + root) / a, np.inf)


def fog(colour, density, length):
    alpha = 1.0 - np.exp(-density * np.maximum(length, 0.0))
    return np.broadcast_to(colour, (len(length), 3)), alpha


def model(kind, v, eye, rays, forward, scene):
    """The colour and opacity the program draws at each ray, and a kind of answer per ray."""
    if kind == 'surface':
        t = (v[0] - eye[2]) / rays[:, 2]
        drawn = (t > 0) & (t * (rays @ forward) < ZFAR)
        fresnel = 0.02 + 0.98 * (1.0 - np.abs(rays[:, 2])) ** 5
        colour = v[1:4] * v[5:8] * (1.0 - fresnel)[:, None]
        alpha = v[4] + (1.0 - v[4]) * fresnel
        return colour, np.where(drawn, alpha, 0.0), drawn
    if kind == 'water':
        t = (v[0] - eye[2]) / rays[:, 2]
        if eye[2] < v[0]:
            enter = np.full(len(rays), ZNEAR) / (rays @ forward)
            drawn = np.ones(len(rays), dtype=bool)
        else:
            enter = t
            drawn = (t > 0) & (t * (rays @ forward) < ZFAR)
        colour, alpha = fog(v[1:4], v[4], scene - enter)
        return colour, np.where(drawn, alpha, 0.0), drawn
    if kind == 'box':
        enter, leave = slab(eye, rays, v[0:3] - v[3:6] / 2, v[0:3] + v[3:6] / 2)
    else:
        enter, leave = ellipsoid(eye, rays, v[0:3], v[3:6])
    drawn = np.isfinite(leave)
    inside = np.minimum(leave, scene) - np.maximum(enter, 0.0)
    colour, alpha = fog(v[6:9], v[9], np.where(drawn, inside, 0.0))
    return colour, alpha, drawn


def main():
    picture, base = read_rgb(sys.argv[1]), read_rgb(sys.argv[2])
    boxes = read_boxes(sys.argv[3])
    values = np.array([float(a) for a in sys.argv[4:11]])
    fov, eye, target = values[0], values[1:4], values[4:7]
    kind, v = sys.argv[11], np.array([float(a) for a in sys.argv[12:]])
    height, width = picture.shape[:2]
    rays = camera_rays(width, height, fov, eye, target)
    forward = (target - eye) / np.linalg.norm(target - eye)
    first, distance = first_hits(boxes, np.broadcast_to(eye, rays.shape), rays)
    scene = np.where(np.isfinite(distance), distance, ZFAR / (rays @ forward))
    colour, alpha, drawn = model(kind, v, eye, rays, forward, scene)
    behind = base.reshape(-1, 3)
    expected = (behind * (1.0 - alpha[:, None]) + colour * 255.0 * alpha[:, None]).reshape(picture.shape)
    # The kind of answer each pixel's model gives; one pixel around each change is left out.
    answer = (first * 2 + drawn).reshape(height, width)
    pad = np.pad(answer, 1, mode='edge')
    steady = np.ones_like(answer, dtype=bool)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            steady &= pad[1 + dy:1 + dy + height, 1 + dx:1 + dx + width] == answer
    difference = np.abs(picture - expected).max(axis=-1)[steady]
    print(int((difference > 3).sum()), int(difference.max()), int(steady.sum()))


if __name__ == '__main__':
    main()
