#!/usr/bin/env python3
"""Checks the light table's pictures against a ray cast of their scene, apart from the engine.

The scene is a world file of boxes (each ObjectMesh the unit box of core_render/box.mesh, corners
at -0.5 and 0.5, under its transform, which the file holds column by column); the first box is
the floor, lying level, whose top face the shadows fall on. The camera looks from "eye" at "target", z up,
with a vertical field of view "fov" in degrees, its horizontal extent widened by the picture's
width over its height, as the engine corrects its projection to the viewport.

A pixel's ray from the eye through the pixel's centre finds the nearest box. A pixel of the
floor's top face is shadowed when the segment from its point to the light (along the light's
direction for a world light) meets another box. The light reaches the point when it faces the
light and, for the local lights, lies inside the light's radius (spot, omni) or inside its
frustum and radius (projected); "reach" is how much of the light arrives unshadowed there,
n . l times the fall-off 1 - (d / r)^2.

The engine's pictures of a case (8-bit RGB, binary PPM, top row first): "base", the scene with
no light; "shadows", the light alone with its shadows; "lit", the same with shadows forced off.
A pixel's light is its picture's mean over the channels minus the base's. The engine shadows a
pixel when its light with shadows is below half of its light without.

Compared pixels: floor pixels that the light reaches by at least MIN_REACH, more than EDGE
pixels away from where the ray cast's answer changes (the shadow map's filter and bias widen or
narrow a shadow by a texel or so) and from the silhouettes of the boxes.

Input (standard input), one item a line:
- "scene WORLD WIDTH HEIGHT FOV EYE TARGET" first, EYE and TARGET three numbers each;
- a case: "NAME KIND LIGHT BASE SHADOWS LIT", the three pictures' files last. KIND and LIGHT:
  "world x y z" (the direction towards the light), "omni x y z radius" and "spot x y z radius"
  (its position), "proj x y z tx ty tz radius fov" (its position, the point it looks at, its
  square frustum's angle in degrees, of which the inscribed cone counts);
- "pair A B", two cases of one light drawn deferred and forward.

Output: per case, "NAME compared shadowed wrong reached dark dimmed": the pixels compared, those
the ray cast shadows, those whose engine answer differs, the floor pixels the light reaches well
(reach at least 0.2, lit, away from edges) and those of them that the light left no brighter
than the base by more than 3 levels, and the compared pixels that the ray cast leaves lit, more
than PENUMBRA pixels from its shadows (the reach of the map's filter kernel), whose light the
shadows take a tenth or more of. Per pair, "pair A B mean p99 max": the mean, 99th
percentile and largest difference of the two lights with shadows, over the pixels either
light reaches.
"""

import sys
import xml.etree.ElementTree as ElementTree

import numpy as np

MIN_REACH = 0.05
EDGE = 2
PENUMBRA = 4


def numbers(text):
    return np.array([float(v) for v in text.split()])


def read_boxes(world):
    """The inverse transforms of the boxes, the floor first."""
    boxes = []
    for node in ElementTree.parse(world).getroot().iter('node'):
        if node.get('type') != 'ObjectMesh':
            continue
        transform = numbers(node.find('transform').text).reshape(4, 4).T
        boxes.append(np.linalg.inv(transform))
    return boxes


def to_box(inverse, points):
    return points @ inverse[:3, :3].T + inverse[:3, 3]


def hit_box(inverse, origin, direction):
    """Slab test in the box's space: the distance along each ray (rows of origin and direction)
    to where it enters the box, 0 from inside, inf on a miss."""
    o = to_box(inverse, origin)
    d = direction @ inverse[:3, :3].T
    with np.errstate(divide='ignore', invalid='ignore'):
        t0 = (-0.5 - o) / d
        t1 = (0.5 - o) / d
    # A ray parallel to a slab's planes is inside it for good or never (0 x inf gives nan).
    near = np.where(np.isnan(t0), -np.inf, np.minimum(t0, t1))
    far = np.where(np.isnan(t0), np.inf, np.maximum(t0, t1))
    entry = near.max(axis=1)
    leave = far.min(axis=1)
    return np.where((entry <= leave) & (leave > 0), np.maximum(entry, 0.0), np.inf)


def camera_rays(width, height, fov, eye, target):
    forward = target - eye
    forward /= np.linalg.norm(forward)
    right = np.cross(forward, [0.0, 0.0, 1.0])
    right /= np.linalg.norm(right)
    up = np.cross(right, forward)
    half = np.tan(np.radians(fov) / 2.0)
    ys, xs = np.mgrid[0:height, 0:width] + 0.5
    x = (xs / width * 2.0 - 1.0) * half * width / height
    y = (1.0 - ys / height * 2.0) * half
    rays = forward + x[..., None] * right + y[..., None] * up
    return (rays / np.linalg.norm(rays, axis=-1, keepdims=True)).reshape(-1, 3)


def first_hits(boxes, origin, rays):
    distances = np.stack([hit_box(b, origin, rays) for b in boxes])
    nearest = distances.argmin(axis=0)
    distance = distances[nearest, np.arange(len(rays))]
    return np.where(np.isfinite(distance), nearest, -1), distance


def blocked(boxes, points, towards, reach):
    """Whether the segments from the points along towards (unit) up to reach meet a box other
    than the floor."""
    shadowed = np.zeros(len(points), dtype=bool)
    for inverse in boxes[1:]:
        shadowed |= hit_box(inverse, points, towards) < reach
    return shadowed


def light_geometry(case, points):
    """The unit vectors from the points to the light, their distances and the fall-off the
    light's range gives (1 inside the range of a world light)."""
    kind, values = case['kind'], case['values']
    if kind == 'world':
        towards = np.tile(values[:3] / np.linalg.norm(values[:3]), (len(points), 1))
        return towards, np.full(len(points), np.inf), np.ones(len(points))
    position = values[:3]
    offset = position - points
    distance = np.linalg.norm(offset, axis=1)
    towards = offset / distance[:, None]
    radius = values[3] if kind in ('omni', 'spot') else values[6]
    falloff = np.clip(1.0 - (distance / radius) ** 2, 0.0, 1.0)
    if kind == 'proj':
        # Inside the cone that the light's square frustum around its axis towards the target
        # holds, whatever the square's turn about the axis.
        axis = values[3:6] - position
        axis /= np.linalg.norm(axis)
        falloff *= -(towards @ axis) > np.cos(np.radians(values[7]) / 2.0)
    return towards, distance, falloff


def read_rgb(name):
    """The picture's pixels, height x width x 3, as floats."""
    with open(name, 'rb') as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    width, height = int(parts[1]), int(parts[2])
    pixels = np.frombuffer(parts[4][-width * height * 3:], dtype=np.uint8)
    return pixels.reshape(height, width, 3).astype(np.float64)


def read_picture(name):
    return read_rgb(name).mean(axis=-1)


def near_change(mask, valid, edge):
    """Pixels within edge pixels of a change of mask among valid pixels, or of an invalid one."""
    height, width = mask.shape
    out = np.zeros_like(mask)
    padded_mask = np.pad(mask, edge, mode='edge')
    padded_valid = np.pad(valid, edge, mode='constant')
    for dy in range(-edge, edge + 1):
        for dx in range(-edge, edge + 1):
            m = padded_mask[edge + dy:edge + dy + height, edge + dx:edge + dx + width]
            v = padded_valid[edge + dy:edge + dy + height, edge + dx:edge + dx + width]
            out |= (m != mask) | ~v
    return out


def check_case(scene, case, light_of):
    """Prints the case's counts; keeps its lights for the pairs."""
    shape = (scene['height'], scene['width'])
    floor_top, points = scene['floor_top'], scene['points']
    towards, distance, falloff = light_geometry(case, points)
    # The floor lies level, its top face up: n . l is the z of l, and the segments start just
    # above the face.
    shadowed = blocked(scene['boxes'], points + np.array([0.0, 0.0, 1e-4]), towards, distance)
    reach = np.where(floor_top, np.maximum(towards[:, 2], 0.0) * falloff, 0.0).reshape(shape)
    shadowed = (shadowed & floor_top).reshape(shape)
    valid = floor_top.reshape(shape) & (reach >= MIN_REACH)
    edges = near_change(shadowed, valid, EDGE) | near_change(scene['hits'].reshape(shape),
                                                             np.ones(shape, dtype=bool), EDGE)
    compared = valid & ~edges
    base = read_picture(case['pictures'][0])
    with_shadows = read_picture(case['pictures'][1]) - base
    without = read_picture(case['pictures'][2]) - base
    light_of[case['name']] = (with_shadows, without)
    wrong = compared & ((with_shadows < 0.5 * without) != shadowed)
    well = compared & ~shadowed & (reach >= 0.2)
    dark = well & (with_shadows <= 3.0)
    penumbrae = near_change(shadowed, valid, PENUMBRA)
    dimmed = (compared & ~shadowed & ~penumbrae & (without > 12.0) &
              (with_shadows < 0.9 * without))
    print('%s %d %d %d %d %d %d' % (case['name'], compared.sum(), (compared & shadowed).sum(),
                                    wrong.sum(), well.sum(), dark.sum(), dimmed.sum()))


def check_pair(first, second, light_of):
    a, b = light_of[first][0], light_of[second][0]
    lit = (light_of[first][1] > 3.0) | (light_of[second][1] > 3.0)
    difference = np.abs(a - b)[lit]
    if difference.size == 0:
        difference = np.zeros(1)
    print('pair %s %s %.4f %.4f %.4f' % (first, second, difference.mean(),
                                          np.percentile(difference, 99), difference.max()))


def main():
    scene = None
    light_of = {}
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == 'scene':
            width, height = int(words[2]), int(words[3])
            fov = float(words[4])
            eye, target = np.array(words[5:8], dtype=float), np.array(words[8:11], dtype=float)
            boxes = read_boxes(words[1])
            rays = camera_rays(width, height, fov, eye, target)
            hits, distance = first_hits(boxes, eye, rays)
            points = eye + rays * np.where(np.isfinite(distance), distance, 0.0)[:, None]
            floor_top = (hits == 0) & (np.abs(to_box(boxes[0], points)[:, 2] - 0.5) < 1e-4)
            scene = dict(width=width, height=height, boxes=boxes, hits=hits, points=points,
                         floor_top=floor_top)
        elif words[0] == 'pair':
            check_pair(words[1], words[2], light_of)
        else:
            name, kind = words[0], words[1]
            count = {'world': 3, 'omni': 4, 'spot': 4, 'proj': 8}[kind]
            values = np.array(words[2:2 + count], dtype=float)
            case = dict(name=name, kind=kind, values=values, pictures=words[2 + count:5 + count])
            check_case(scene, case, light_of)


if __name__ == '__main__':
    main()
