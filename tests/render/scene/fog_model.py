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
- "waves Z R G B A AR AG AB T KX KY W H ...": the same surface under its four waves at the game
  time T, each (KX, KY, W, H) raising it by H sin(W (KX x - KY y + T)): the view ray meets the
  raised surface, whose slopes lean the normal that Fresnel's term takes. Rays that run flatter
  than twice the steepest slope the waves can reach (where crests may hide troughs) are left
  out, and so is a pixel around them.
- "water Z R G B K": the fog below the water at height Z, of colour (R, G, B) and density K,
  from where the ray enters the water (the near plane from below, the surface from above) to
  the scene.
- "box CX CY CZ SX SY SZ R G B K" and "ellipsoid CX CY CZ RX RY RZ R G B K": the fog inside an
  axis-aligned box (centre, size) or ellipsoid (centre, semi-axes), up to the scene.

- "glow CX CY CZ W H RADIUS R G B S": a rectangle of width W and height H centred at C, standing
  in the plane y = CY and seen straight along y: its glow of colour (R, G, B) and strength S,
  (1 - r / RADIUS)^2 at the distance r from the rectangle, added to the light behind it.
- "beam OX OY OZ SIZE RADIUS FOV STEP R G B S": a projected volume from O along +x, still (no
  drift, no spin): its slices, each a square facing the eye at the centre q (half size v, the
  distance d along the beam as the object lays them out), add (1 - r / v)^2 times S (1 - e) of
  the colour, r the distance from q in the slice, e = min((d + v) / RADIUS, 1).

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
# The answer of the pixels the model leaves out (a ray's first box is -1 when it meets none).
LEFT_OUT = -9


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


def slices(size, radius, fov, step):
    """The beam's slices, as the object lays them out: (distance along it, half size, e)."""
    c = 1.0 + step * np.tan(np.radians(fov) / 2.0)
    n = min(int(np.log(1.0 - (1.0 - c) * (radius / step) / size) / np.log(c)), 1024)
    t, s, laid = size, 0.0, []
    for _ in range(n):
        laid.append((s, t, min((s + t) / radius, 1.0)))
        s += t * step
        t *= c
        if t + s > radius:
            break
    return laid


def light(kind, v, eye, rays):
    """The light that a glow or a beam adds along each ray."""
    added = np.zeros(len(rays))
    if kind == 'glow':
        t = (v[1] - eye[1]) / rays[:, 1]
        q = eye + rays * t[:, None]
        outside = np.maximum(np.abs(q[:, [0, 2]] - v[[0, 2]]) - v[3:5] / 2, 0.0)
        reach = np.clip(1.0 - np.linalg.norm(outside, axis=1) / v[5], 0.0, 1.0)
        added = np.where(t > 0, reach * reach, 0.0) * v[9]
        return v[6:9], added
    for d, half, e in slices(v[3], v[4], v[5], v[6]):
        q = v[0:3] + np.array([d, 0.0, 0.0])
        facing = (q - eye) / np.linalg.norm(q - eye)
        t = ((q - eye) @ facing) / (rays @ facing)
        r = np.linalg.norm(eye + rays * t[:, None] - q, axis=1) / half
        added += np.where(t > 0, np.clip(1.0 - r, 0.0, 1.0) ** 2, 0.0) * v[10] * (1.0 - e)
    return v[7:10], added


def waves(v, point, time):
    """The height of the waves (KX, KY, W, H rows of v) at the points and its slopes in x, y."""
    height = np.zeros(len(point))
    slopes = np.zeros((len(point), 2))
    for kx, ky, w, h in v.reshape(-1, 4):
        phase = w * (kx * point[:, 0] - ky * point[:, 1] + time)
        height += h * np.sin(phase)
        slopes += (h * w * np.cos(phase))[:, None] * np.array([kx, -ky])
    return height, slopes


def wavy_surface(v, eye, rays, forward):
    """Where the rays meet the surface raised by the waves, and the colour and opacity there."""
    level, time, table = v[0], v[8], v[9:]
    t = (level - eye[2]) / rays[:, 2]
    # The height along the ray converges while the ray runs steeper than the slopes.
    for _ in range(32):
        height, slopes = waves(table, eye[:2] + rays[:, :2] * t[:, None], time)
        t = (level + height - eye[2]) / rays[:, 2]
    rows = table.reshape(-1, 4)
    steepest = (np.abs(rows[:, 2] * rows[:, 3]) * np.hypot(rows[:, 0], rows[:, 1])).sum()
    flat = np.linalg.norm(rays[:, :2], axis=1)
    drawn = (t > 0) & (t * (rays @ forward) < ZFAR)
    left_out = drawn & (-rays[:, 2] <= 2.0 * steepest * flat)
    normal = np.column_stack([-slopes, np.ones(len(rays))])
    normal /= np.linalg.norm(normal, axis=1, keepdims=True)
    facing = 1.0 - np.maximum(-(normal * rays).sum(axis=1), 0.0)
    fresnel = 0.02 + 0.98 * facing ** 5
    colour = v[1:4] * v[5:8] * (1.0 - fresnel)[:, None]
    alpha = v[4] + (1.0 - v[4]) * fresnel
    return colour, np.where(drawn, alpha, 0.0), drawn, left_out


def model(kind, v, eye, rays, forward, scene):
    """The colour and opacity the program draws at each ray, a kind of answer per ray and the
    rays left out."""
    if kind == 'waves':
        return wavy_surface(v, eye, rays, forward)
    if kind == 'surface':
        t = (v[0] - eye[2]) / rays[:, 2]
        drawn = (t > 0) & (t * (rays @ forward) < ZFAR)
        fresnel = 0.02 + 0.98 * (1.0 - np.abs(rays[:, 2])) ** 5
        colour = v[1:4] * v[5:8] * (1.0 - fresnel)[:, None]
        alpha = v[4] + (1.0 - v[4]) * fresnel
        return colour, np.where(drawn, alpha, 0.0), drawn, None
    if kind == 'water':
        t = (v[0] - eye[2]) / rays[:, 2]
        if eye[2] < v[0]:
            enter = np.full(len(rays), ZNEAR) / (rays @ forward)
            drawn = np.ones(len(rays), dtype=bool)
        else:
            enter = t
            drawn = (t > 0) & (t * (rays @ forward) < ZFAR)
        colour, alpha = fog(v[1:4], v[4], scene - enter)
        return colour, np.where(drawn, alpha, 0.0), drawn, None
    if kind == 'box':
        enter, leave = slab(eye, rays, v[0:3] - v[3:6] / 2, v[0:3] + v[3:6] / 2)
    else:
        enter, leave = ellipsoid(eye, rays, v[0:3], v[3:6])
    drawn = np.isfinite(leave)
    inside = np.minimum(leave, scene) - np.maximum(enter, 0.0)
    colour, alpha = fog(v[6:9], v[9], np.where(drawn, inside, 0.0))
    return colour, alpha, drawn, None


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
    behind = base.reshape(-1, 3)
    if kind in ('glow', 'beam'):
        colour, added = light(kind, v, eye, rays)
        drawn, left_out = added > 0, None
        expected = np.minimum(behind + colour * 255.0 * added[:, None], 255.0)
    else:
        colour, alpha, drawn, left_out = model(kind, v, eye, rays, forward, scene)
        expected = behind * (1.0 - alpha[:, None]) + colour * 255.0 * alpha[:, None]
    expected = expected.reshape(picture.shape)
    # The kind of answer each pixel's model gives (LEFT_OUT: none); one pixel around each change
    # is left out.
    answer = (first * 2 + drawn).reshape(height, width)
    if left_out is not None:
        answer = np.where(left_out.reshape(height, width), LEFT_OUT, answer)
    pad = np.pad(answer, 1, mode='edge')
    steady = np.ones_like(answer, dtype=bool)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            steady &= pad[1 + dy:1 + dy + height, 1 + dx:1 + dx + width] == answer
    steady &= answer != LEFT_OUT
    difference = np.abs(picture - expected).max(axis=-1)[steady]
    print(int((difference > 3).sum()), int(difference.max()), int(steady.sum()))


if __name__ == '__main__':
    main()
