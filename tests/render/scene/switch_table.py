#!/usr/bin/env python3
"""Checks the switch table's pictures against the formulas of their switches, apart from the
engine's programs.

The scene and the camera are as light_table.py reads them (boxes of the unit box mesh under
their transforms, a camera from EYE at TARGET, z up, FOV degrees high), the boxes limited to the
node ids listed: "scene WORLD WIDTH HEIGHT FOV EYE TARGET IDS..." comes first, IDS being the ids
of the boxes in view, the floor first. A ray through each pixel's centre finds its point, the
box it lies on and the face's outward normal. Pictures are 8-bit RGB binary PPM files, top row
first. Compared pixels keep EDGE pixels away from every silhouette.

Cases, one a line, each printing one line of numbers:
- "formula KIND PICTURE ARGS": the picture against the formula of KIND at every compared pixel,
  in levels of 255; prints "formula KIND compared wrong max" (wrong: more than TOLERANCE
  levels off in a channel). KIND and ARGS:
  - "environment AMBIENT(3) BIAS POWER C(27)": a white surface that reflects the environment by
    Fresnel's term: ambient + env(n) + (bias + (1 - bias) (1 - n.v)^power) env(r), r the view
    reflected about the normal, env the environment's second-order harmonics (c0 + c1 y + c2 z +
    c3 x - c4 x y - c5 y z + c6 x z + c7 (3 z^2 - 1) + c8 (x^2 - y^2), at least 0);
  - "ambient AMBIENT(3)": a white surface in the ambient light alone;
  - "srgb AMBIENT(3)": the same on a screen that takes its colours gamma encoded, each channel
    to the power 1 / 2.2;
  - "rim LIGHT(3) COLOR(3) WIDTH SCALE": a white surface lit by parallel light towards LIGHT:
    color (max(n.l, 0) + scale clamp((1 - n.v - (1 - width)) / width, 0, 1));
  - "lambert LIGHT(3) COLOR(3)": the same without the rim;
  - "phong LIGHT(3) COLOR(3) DIFFUSE SPECULAR POWER": a white surface lit by parallel light
    towards LIGHT: color (diffuse max(n.l, 0) + specular max(r.v, 0)^power), r the light's
    direction reflected about the normal;
  - "anisotropic LIGHT(3) COLOR(3) DIFFUSE SPECULAR POWER TANGENT(3) HANDEDNESS ANGLE SCALE":
    the same with the highlight of Blinn's half vector h instead: its part along the surface in
    the texture's axes (TANGENT made square to the normal, and the binormal n x t HANDEDNESS)
    scaled by the symmetric matrix that the angle (degrees) and scale give, A = (s^2 / k + k c^2,
    s c (1 / k - k); s c (1 / k - k), c^2 / k + k s^2) with s, c the sine and cosine of the
    angle folded into -90 to 90 degrees about 180 (the cosine's sign turning with the fold),
    and the highlight the cosine between the normal and that scaled h;
  - "detail AMBIENT(3) DETAIL(3) MASK STRENGTH": a white surface under a detail colour:
    ambient (1 + (2 detail - 1) mask strength);
  - "omni POSITION(3) RADIUS COLOR(3)": an omni light's whole area at full strength, color
    max(n.l, 0) inside its radius, nothing outside.
- "fade OFF ON DISTANCE MIN_VISIBLE MAX_VISIBLE MIN_FADE MAX_FADE": a surface fading with
  DISTANCE (its bound sphere's distance to the camera) keeps the share of its pixels that its
  fade factor says, 0 to 1 over the minimum fade distance from the minimum visible distance, 1
  to 0 over the maximum fade distance from the maximum visible distance; prints "fade covered
  kept factor" (the pixels the surface covers in OFF, those of them it still covers in ON).
- "parallax OFF ON HEIGHT": the floor raised by HEIGHT under its texture shows at each pixel
  what the flat floor shows where the view's ray crosses that height, HEIGHT v_t / v_n further
  along the floor towards the eye (v the unit vector to the eye); prints "parallax compared
  wrong unshifted": pixels whose flat picture is one colour around that place, those whose
  raised colour differs from it, and those whose raised colour differs from the flat picture's
  at the pixel itself (that the shift is there to see).
- "penumbra NAME SHADOWS LIT": the light's penumbra on the floor, its light with shadows over
  its light without between 0.1 and 0.9; prints "penumbra NAME pixels edge" (the penumbra's
  pixels and the pixels along its shadow's edge, where that ratio crosses a half).
- "red NAME PICTURE SHADOWS LIT": the penumbra shown in red; prints "red NAME red inside
  penumbra covered": the red pixels, those within a pixel of the penumbra (ratio 0.02 to 0.98),
  the penumbra's pixels well inside (ratio 0.1 to 0.9) and those of them shown red.
- "splits PICTURE": the world light's splits tinted; prints "splits R G B Y" with the mean
  distance from the eye of the floor pixels of each tint (-1 for none).
- "occlusion PICTURE": the screen-space occlusion shown in grey; prints "occlusion compared
  coloured near far": the floor pixels compared, those not grey (channels more than 2 levels
  apart), and the mean level of those within half a unit of a box's foot and of those more than
  two units from every box.
"""

import sys
import xml.etree.ElementTree as ElementTree

import numpy as np

sys.path.insert(0, __file__.rsplit('/', 1)[0])
import light_table  # noqa: E402
from light_table import camera_rays, first_hits, near_change, numbers, read_picture, to_box  # noqa: E402

EDGE = 2
TOLERANCE = 4.0


def read_boxes(world, ids):
    by_id = {}
    for node in ElementTree.parse(world).getroot().iter('node'):
        if node.get('type') == 'ObjectMesh':
            transform = numbers(node.find('transform').text).reshape(4, 4).T
            by_id[node.get('id')] = (transform, np.linalg.inv(transform))
    return [by_id[i] for i in ids]


def read_rgb(name):
    return light_table.read_rgb(name).reshape(-1, 3)


def environment(c, d):
    x, y, z = d[:, 0:1], d[:, 1:2], d[:, 2:3]
    light = (c[0] + c[1] * y + c[2] * z + c[3] * x - c[4] * x * y - c[5] * y * z + c[6] * x * z +
             c[7] * (3.0 * z * z - 1.0) + c[8] * (x * x - y * y))
    return np.maximum(light, 0.0)


def anisotropy_matrix(angle, scale):
    o = np.pi - np.radians(angle) % (2.0 * np.pi)
    turn = -1.0
    if o < -np.pi / 2.0:
        o, turn = -np.pi - o, 1.0
    elif o > np.pi / 2.0:
        o, turn = np.pi - o, 1.0
    s, c, k = np.sin(o), turn * np.cos(o), scale
    skew = s * c * (1.0 / k - k)
    return np.array([[s * s / k + k * c * c, skew], [skew, c * c / k + k * s * s]])


class Scene:
    def __init__(self, words):
        self.width, self.height = int(words[2]), int(words[3])
        fov = float(words[4])
        self.eye = np.array(words[5:8], dtype=float)
        self.target = np.array(words[8:11], dtype=float)
        boxes = read_boxes(words[1], words[11:])
        self.boxes = boxes
        rays = camera_rays(self.width, self.height, fov, self.eye, self.target)
        self.hits, distance = first_hits([b[1] for b in boxes], self.eye, rays)
        found = np.isfinite(distance)
        self.points = self.eye + rays * np.where(found, distance, 0.0)[:, None]
        self.view = -rays
        self.normals = np.zeros_like(self.points)
        for i, (transform, inverse) in enumerate(boxes):
            on = self.hits == i
            local = to_box(inverse, self.points[on])
            face = np.abs(np.abs(local) - 0.5).argmin(axis=1)
            normal = np.zeros_like(local)
            normal[np.arange(len(local)), face] = np.sign(local[np.arange(len(local)), face])
            # Normals go by the inverse transpose of the box's transform.
            world = normal @ inverse[:3, :3]
            self.normals[on] = world / np.linalg.norm(world, axis=1, keepdims=True)
        shape = (self.height, self.width)
        edges = near_change(self.hits.reshape(shape), np.ones(shape, dtype=bool), EDGE).astype(bool)
        self.compared = (found & ~edges.reshape(-1))
        self.floor_top = (self.hits == 0) & (self.normals[:, 2] > 0.99)
        fov_scale = np.tan(np.radians(fov) / 2.0)
        forward = self.target - self.eye
        self.forward = forward / np.linalg.norm(forward)
        right = np.cross(self.forward, [0.0, 0.0, 1.0])
        self.right = right / np.linalg.norm(right)
        self.up = np.cross(self.right, self.forward)
        self.half = fov_scale

    def pixel_of(self, points):
        """The pixel (column, row) where each point is seen, as floats."""
        offset = points - self.eye
        depth = offset @ self.forward
        x = (offset @ self.right) / depth / (self.half * self.width / self.height)
        y = (offset @ self.up) / depth / self.half
        return (x + 1.0) * 0.5 * self.width - 0.5, (1.0 - y) * 0.5 * self.height - 0.5


def expected(scene, kind, values):
    n, v = scene.normals, scene.view
    nv = np.clip(np.sum(n * v, axis=1), 0.0, 1.0)[:, None]
    if kind == 'environment':
        ambient, bias, power, c = values[0:3], values[3], values[4], values[5:32].reshape(9, 3)
        reflected = 2.0 * nv * n - v
        fresnel = bias + (1.0 - bias) * (1.0 - nv) ** power
        return ambient + environment(c, n) + fresnel * environment(c, reflected)
    if kind == 'ambient':
        return np.tile(values[0:3], (len(n), 1))
    if kind == 'srgb':
        return np.tile(values[0:3], (len(n), 1)) ** (1.0 / 2.2)
    if kind in ('rim', 'lambert'):
        light = values[0:3] / np.linalg.norm(values[0:3])
        shade = np.maximum(n @ light, 0.0)[:, None]
        if kind == 'rim':
            width, scale = values[6], values[7]
            shade = shade + scale * np.clip((1.0 - nv - (1.0 - width)) / width, 0.0, 1.0)
        return shade * values[3:6]
    if kind == 'phong':
        light = values[0:3] / np.linalg.norm(values[0:3])
        nl = (n @ light)[:, None]
        reflected = 2.0 * nl * n - light
        rv = np.maximum(np.sum(reflected * v, axis=1, keepdims=True), 0.0)
        return (values[6] * np.maximum(nl, 0.0) + values[7] * rv ** values[8]) * values[3:6]
    if kind == 'anisotropic':
        light = values[0:3] / np.linalg.norm(values[0:3])
        tangent = values[9:12] - n * (n @ values[9:12])[:, None]
        tangent = tangent / np.linalg.norm(tangent, axis=1, keepdims=True)
        binormal = np.cross(n, tangent) * values[12]
        half = light + v
        half = half / np.linalg.norm(half, axis=1, keepdims=True)
        along = np.stack([np.sum(half * tangent, axis=1), np.sum(half * binormal, axis=1)], axis=1)
        along = along @ anisotropy_matrix(values[13], values[14]).T
        across = np.sum(half * n, axis=1)
        highlight = np.maximum(across / np.sqrt(np.sum(along * along, axis=1) + across ** 2), 0.0)
        shade = values[6] * np.maximum(n @ light, 0.0) + values[7] * highlight ** values[8]
        return shade[:, None] * values[3:6]
    if kind == 'detail':
        ambient, detail, mask, strength = values[0:3], values[3:6], values[6], values[7]
        return np.tile(ambient * (1.0 + (2.0 * detail - 1.0) * mask * strength), (len(n), 1))
    if kind == 'omni':
        offset = values[0:3] - scene.points
        distance = np.linalg.norm(offset, axis=1, keepdims=True)
        shade = np.maximum(np.sum(n * offset, axis=1, keepdims=True) / distance, 0.0)
        return shade * (distance < values[3]) * values[4:7]
    raise SystemExit('unknown formula ' + kind)


def check_formula(scene, words):
    kind, picture = words[1], read_rgb(words[2])
    values = np.array(words[3:], dtype=float)
    want = np.clip(expected(scene, kind, values), 0.0, 1.0) * 255.0
    mask = scene.compared
    if kind == 'omni':
        # The area's border, where a pixel's centre and its neighbours fall on both sides.
        inside = np.linalg.norm(values[0:3] - scene.points, axis=1) < values[3]
        shape = (scene.height, scene.width)
        mask = mask & ~near_change(inside.reshape(shape), np.ones(shape, dtype=bool),
                                   EDGE).reshape(-1)
    error = np.abs(picture - want)[mask].max(axis=1)
    if error.size == 0:
        error = np.zeros(1)
    print('formula %s %d %d %.2f' % (kind, mask.sum(), (error > TOLERANCE).sum(), error.max()))


def check_fade(words):
    off, on = read_rgb(words[1]).max(axis=1), read_rgb(words[2]).max(axis=1)
    distance, min_visible, max_visible, min_fade, max_fade = (float(w) for w in words[3:8])
    if distance < min_visible + min_fade:
        factor = np.clip(1.0 - (min_visible + min_fade - distance) / max(min_fade, 1e-6), 0, 1)
    elif distance > max_visible:
        factor = np.clip(1.0 - (distance - max_visible) / max(max_fade, 1e-6), 0, 1)
    else:
        factor = 1.0
    covered = off > 20.0
    kept = covered & (on > 20.0)
    print('fade %d %d %.4f' % (covered.sum(), kept.sum(), factor))


def check_parallax(scene, words):
    flat, raised = read_rgb(words[1]).mean(axis=1), read_rgb(words[2]).mean(axis=1)
    height = float(words[3])
    v = scene.view
    shifted = scene.points + height * (v - v[:, 2:3] * np.array([0.0, 0.0, 1.0])) / v[:, 2:3]
    column, row = scene.pixel_of(shifted)
    column, row = np.rint(column).astype(int), np.rint(row).astype(int)
    inside = (column >= 1) & (column < scene.width - 1) & (row >= 1) & (row < scene.height - 1)
    mask = scene.compared & scene.floor_top & inside
    picture = flat.reshape(scene.height, scene.width)
    index = np.nonzero(mask)[0]
    c, r = column[index], row[index]
    around = np.stack([picture[r + dy, c + dx] for dy in (-1, 0, 1) for dx in (-1, 0, 1)])
    uniform = (around.max(axis=0) - around.min(axis=0)) < 30.0
    index, value = index[uniform], around[4][uniform]
    wrong = np.abs(raised[index] - value) > 30.0
    unshifted = np.abs(raised[index] - flat[index]) > 30.0
    print('parallax %d %d %d' % (len(index), wrong.sum(), unshifted.sum()))


def light_ratio(scene, shadows, lit):
    with_shadows, without = read_picture(shadows).reshape(-1), read_picture(lit).reshape(-1)
    valid = scene.compared & scene.floor_top & (without > 20.0)
    return np.where(valid, with_shadows / np.maximum(without, 1.0), -1.0), valid


def check_penumbra(scene, words):
    ratio, valid = light_ratio(scene, words[2], words[3])
    penumbra = valid & (ratio > 0.1) & (ratio < 0.9)
    shape = (scene.height, scene.width)
    dark = (ratio < 0.5).reshape(shape)
    edge = valid & near_change(dark, valid.reshape(shape), 1).reshape(-1) & \
        ~near_change(valid.reshape(shape), np.ones(shape, dtype=bool), 1).reshape(-1)
    print('penumbra %s %d %d' % (words[1], penumbra.sum(), edge.sum()))


def check_red(scene, words):
    picture = read_rgb(words[2])
    ratio, valid = light_ratio(scene, words[3], words[4])
    shape = (scene.height, scene.width)
    red = valid & (picture[:, 0] > 60.0) & (picture[:, 1] < 0.25 * picture[:, 0]) & \
        (picture[:, 2] < 0.25 * picture[:, 0])
    loose = valid & (ratio > 0.02) & (ratio < 0.98)
    near = near_change(~loose.reshape(shape), np.ones(shape, dtype=bool), 1).reshape(-1) | loose
    well = valid & (ratio > 0.1) & (ratio < 0.9)
    print('red %s %d %d %d %d' % (words[1], red.sum(), (red & near).sum(), well.sum(),
                                  (well & red).sum()))


def check_splits(scene, words):
    picture = read_rgb(words[1])
    distance = np.linalg.norm(scene.points - scene.eye, axis=1)
    r, g, b = picture[:, 0], picture[:, 1], picture[:, 2]
    bright = scene.compared & scene.floor_top & (picture.max(axis=1) > 40.0)
    low = 0.25 * picture.max(axis=1)
    tints = [(r > 40) & (g < low) & (b < low), (g > 40) & (r < low) & (b < low),
             (b > 40) & (r < low) & (g < low), (r > 40) & (g > 40) & (b < low)]
    means = []
    for tint in tints:
        pixels = bright & tint
        means.append(distance[pixels].mean() if pixels.any() else -1.0)
    print('splits %.3f %.3f %.3f %.3f' % tuple(means))


def check_occlusion(scene, words):
    picture = read_rgb(words[1])
    floor = scene.compared & scene.floor_top
    coloured = floor & (picture.max(axis=1) - picture.min(axis=1) > 2.0)
    # The distance along the floor to the nearest box's footprint, in its own frame.
    gap = np.full(len(scene.points), np.inf)
    for transform, inverse in scene.boxes[1:]:
        local = to_box(inverse, scene.points)
        outside = np.maximum(np.abs(local[:, :2]) - 0.5, 0.0) * np.linalg.norm(
            transform[:3, :2], axis=0)
        gap = np.minimum(gap, np.linalg.norm(outside, axis=1))
    level = picture.mean(axis=1)
    near, far = floor & (gap < 0.5), floor & (gap > 2.0)
    print('occlusion %d %d %.2f %.2f' % (floor.sum(), coloured.sum(), level[near].mean(),
                                         level[far].mean()))


def main():
    scene = None
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == 'scene':
            scene = Scene(words)
        elif words[0] == 'formula':
            check_formula(scene, words)
        elif words[0] == 'fade':
            check_fade(words)
        elif words[0] == 'parallax':
            check_parallax(scene, words)
        elif words[0] == 'penumbra':
            check_penumbra(scene, words)
        elif words[0] == 'red':
            check_red(scene, words)
        elif words[0] == 'splits':
            check_splits(scene, words)
        elif words[0] == 'occlusion':
            check_occlusion(scene, words)
        else:
            raise SystemExit('unknown case ' + words[0])


if __name__ == '__main__':
    main()
