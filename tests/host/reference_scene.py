#!/usr/bin/env python3
"""Computes the image of the reference scene (tests/data/reference) apart from the engine: its
boxes clipped by the near plane and rasterised as triangles with a depth buffer at pixel
centres, each pixel shaded as the engine's mesh programs shade it, and written as a binary PPM.

The camera is the camera plugin's, from the same variables: VELORIN_CAMERA_EYE and
VELORIN_CAMERA_TARGET ("x y z"), VELORIN_CAMERA_FOV (vertical degrees), looking at the target
with z up, or with VELORIN_CAMERA_UP ("x y z") when it is set (a face of a cube image); the
projection is OpenGL's perspective with the near and far planes 0.1 and 200, its horizontal
scale narrowed by height / width.

The scene's numbers come from its world and material files: each ObjectMesh is the unit box of
core_render/box.mesh (corners at -0.5 and 0.5 on each axis, one normal per face) under its
transform, which the file holds column by column; the LightOmni's colour, multiplier, radius,
attenuation, diffuse and specular terms and transform; the render's ambient colour; and each
material's passes, diffuse texture (a one-pixel ASCII PPM) and lighting parameters, a child
taking what it does not set from its parent.

What a pixel shows, as the programs the engine runs compute it (mesh/ambient.frag, then
mesh/light_omni.frag added with blending one, one):
  ambient pass:  albedo * ambient_color, the albedo being the diffuse texture's colour with
                 DIFFUSE and white without; no world light, so the main light's terms are 0.
  omni light:    (albedo * diffuse + specular) * color * multiplier * falloff, where
                 l = normalize(light - p), v = normalize(camera - p),
                 diffuse = max(n . l, 0) * kd, specular = max(reflect(-l, n) . v, 0)^power * ks,
                 (kd, ks, power) the light's diffuse scale, specular scale and power, times the
                 material's diffuse_scale, and its specular_scale and specular_power only when
                 all three are given (power at least 1e-6);
                 local = transpose(R) (p - light) with R the light's 3 x 3 part,
                 falloff = clamp(1 - |local / radius / sqrt(attenuation)|^2, 0, 1).
The sum is clamped to 0..1 and stored as round(255 * c) in the 8-bit image (the engine's
screen target keeps 8 or 10 bits, a step of 1 at most apart). Nothing is drawn behind the
boxes: the background is black.

Usage: reference_scene.py DATA_DIR WIDTH HEIGHT OUTPUT.ppm
"""

import os
import sys
import xml.etree.ElementTree as ElementTree

import numpy as np

NEAR, FAR = 0.1, 200.0

# The unit box: its corners and, per face, the outward normal and two counter-clockwise
# triangles seen from outside.
BOX_CORNERS = np.array([[x, y, z] for z in (-0.5, 0.5) for y in (-0.5, 0.5) for x in (-0.5, 0.5)])
BOX_FACES = [
    ((-1, 0, 0), (0, 4, 6, 2)),
    ((1, 0, 0), (1, 3, 7, 5)),
    ((0, -1, 0), (0, 1, 5, 4)),
    ((0, 1, 0), (2, 6, 7, 3)),
    ((0, 0, -1), (0, 2, 3, 1)),
    ((0, 0, 1), (4, 5, 7, 6)),
]


def numbers(text):
    return np.array([float(v) for v in text.split()])


def camera_vector(name, fallback):
    text = os.environ.get(name)
    return numbers(text) if text else np.array(fallback, dtype=float)


def look_at(eye, target, up):
    """The modelview of a camera at eye looking at target: camera x right, y up, z backwards."""
    back = eye - target
    back /= np.linalg.norm(back)
    right = np.cross(up, back)
    right /= np.linalg.norm(right)
    top = np.cross(back, right)
    m = np.identity(4)
    m[0, :3], m[1, :3], m[2, :3] = right, top, back
    m[:3, 3] = -m[:3, :3] @ eye
    return m


def perspective(fov, width, height):
    h = np.tan(np.radians(fov) / 2.0)
    m = np.zeros((4, 4))
    m[0, 0] = height / width / h
    m[1, 1] = 1.0 / h
    m[2, 2] = -(FAR + NEAR) / (FAR - NEAR)
    m[2, 3] = -2.0 * FAR * NEAR / (FAR - NEAR)
    m[3, 2] = -1.0
    return m


def transform(node):
    return numbers(node.find("transform").text).reshape(4, 4).T


def child_number(node, name, default):
    child = node.find(name)
    return numbers(child.text) if child is not None else np.array(default, dtype=float)


def ppm_color(path):
    """The first pixel of an ASCII PPM (P3), in 0..1."""
    tokens = [t for line in open(path) for t in line.split("#")[0].split()]
    maximum = float(tokens[3])
    return np.array([float(v) for v in tokens[4:7]]) / maximum


class Material:
    """What the scene's programs read of one material."""

    def __init__(self, element, parent, data):
        passes = {s.get("pass"): s.get("defines", "") for s in element.findall("shader")}
        self.passes = passes or (parent.passes if parent else {})
        self.albedo = parent.albedo if parent else np.ones(3)
        for texture in element.findall("texture"):
            if texture.get("name") == "diffuse":
                self.albedo = ppm_color(os.path.join(data, texture.text.strip()))
        self.parameters = dict(parent.parameters) if parent else {}
        for parameter in element.findall("parameter"):
            self.parameters[parameter.get("name")] = numbers(parameter.text)[0]

    def pass_albedo(self, name):
        return self.albedo if "DIFFUSE" in self.passes[name].split(",") else np.ones(3)

    def shading(self, light):
        """The light's (diffuse, specular, power) scaled by the material's terms."""
        p = self.parameters
        ret = np.array(light, dtype=float)
        if "diffuse_scale" in p:
            ret[0] *= p["diffuse_scale"]
        if all(k in p for k in ("diffuse_scale", "specular_scale", "specular_power")):
            ret[1] *= p["specular_scale"]
            ret[2] *= p["specular_power"]
        ret[2] = max(ret[2], 1e-6)
        return ret


def load_materials(path, data):
    materials = {}
    for element in ElementTree.parse(path).getroot().findall("material"):
        materials[element.get("name")] = Material(
            element, materials.get(element.get("parent")), data)
    return materials


class Light:
    def __init__(self, node):
        m = transform(node)
        self.position = m[:3, 3]
        self.rotation = m[:3, :3]
        self.color = child_number(node, "color", [1, 1, 1, 1])[:3] * \
            child_number(node, "multiplier", [1])[0]
        self.iradius = 1.0 / (child_number(node, "radius", [1, 1, 1]) *
                              np.sqrt(child_number(node, "attenuation", [1])[0]))
        self.terms = [child_number(node, name, [1])[0]
                      for name in ("diffuse_scale", "specular_scale", "specular_power")]


class Scene:
    def __init__(self, data):
        world = ElementTree.parse(os.path.join(data, "reference/reference.world")).getroot()
        self.materials = {}
        for library in world.find("materials").findall("library"):
            if library.text.startswith("reference/"):
                self.materials.update(load_materials(os.path.join(data, library.text), data))
        self.ambient = child_number(world.find("render"), "ambient_color", [0, 0, 0, 1])[:3]
        nodes = world.find("editor").findall("node")
        self.boxes = [(transform(n), self.materials[n.find("surface").get("material")])
                      for n in nodes if n.get("type") == "ObjectMesh"]
        lights = [Light(n) for n in nodes if n.get("type") == "LightOmni"]
        assert len(lights) == 1, "the scene has one omni light"
        self.light = lights[0]


class Raster:
    """A depth buffer over the pixel centres, with each covered pixel's world position, normal
    and material."""

    def __init__(self, width, height, projection, modelview):
        self.width, self.height = width, height
        self.view_projection = projection @ modelview
        xs, ys = np.meshgrid(np.arange(width) + 0.5, np.arange(height) + 0.5)
        self.xs, self.ys = xs, ys
        self.depth = np.full((height, width), np.inf)
        self.position = np.zeros((height, width, 3))
        self.normal = np.zeros((height, width, 3))
        self.material = np.full((height, width), -1)

    def triangle(self, world, normal, material):
        """Clips the triangle by the near plane as OpenGL does (z + w >= 0 in clip space, where
        positions are linear in the world's) and rasterises the fan of what is left."""
        clip = np.c_[world, np.ones(3)] @ self.view_projection.T
        distance = clip[:, 2] + clip[:, 3]
        kept = []
        for i in range(3):
            j = (i + 1) % 3
            if distance[i] >= 0.0:
                kept.append(world[i])
            if (distance[i] >= 0.0) != (distance[j] >= 0.0):
                t = distance[i] / (distance[i] - distance[j])
                kept.append(world[i] + t * (world[j] - world[i]))
        for k in range(1, len(kept) - 1):
            self.front_triangle(np.array([kept[0], kept[k], kept[k + 1]]), normal, material)

    def front_triangle(self, world, normal, material):
        clip = np.c_[world, np.ones(3)] @ self.view_projection.T
        assert np.all(clip[:, 3] > 0.0), "clipping left every vertex in front of the camera"
        ndc = clip[:, :3] / clip[:, 3:]
        sx = (ndc[:, 0] + 1.0) * 0.5 * self.width
        sy = (ndc[:, 1] + 1.0) * 0.5 * self.height
        area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0])
        if area <= 0.0:  # back faces are culled
            return
        edges = []
        for i in range(3):
            a, b = (i + 1) % 3, (i + 2) % 3
            edges.append(((sx[b] - sx[a]) * (self.ys - sy[a]) -
                          (sy[b] - sy[a]) * (self.xs - sx[a])) / area)
        inside = (edges[0] >= 0) & (edges[1] >= 0) & (edges[2] >= 0)
        z = edges[0] * ndc[0, 2] + edges[1] * ndc[1, 2] + edges[2] * ndc[2, 2]
        nearer = inside & (z <= self.depth)
        # Attributes go perspective-correct: weights over w, renormalised.
        weights = [e / clip[i, 3] for i, e in enumerate(edges)]
        total = weights[0] + weights[1] + weights[2]
        position = sum(w[..., None] * world[i] for i, w in enumerate(weights)) / total[..., None]
        self.depth[nearer] = z[nearer]
        self.position[nearer] = position[nearer]
        self.normal[nearer] = normal
        self.material[nearer] = material

    def box(self, matrix, material):
        corners = np.c_[BOX_CORNERS, np.ones(8)] @ matrix.T
        cofactors = np.linalg.inv(matrix[:3, :3]).T
        for normal, (a, b, c, d) in BOX_FACES:
            n = cofactors @ np.array(normal, dtype=float)
            n /= np.linalg.norm(n)
            for tri in ((a, b, c), (a, c, d)):
                self.triangle(corners[list(tri), :3], n, material)


def shade(scene, raster, eye):
    color = np.zeros((raster.height, raster.width, 3))
    light = scene.light
    for index, (_, material) in enumerate(scene.boxes):
        mask = raster.material == index
        p, n = raster.position[mask], raster.normal[mask]
        c = material.pass_albedo("ambient") * scene.ambient * np.ones((len(p), 3))
        if "light_omni" in material.passes:
            kd, ks, power = material.shading(light.terms)
            direction = light.position - p
            l = direction / np.linalg.norm(direction, axis=1, keepdims=True)
            v = (eye - p) / np.linalg.norm(eye - p, axis=1, keepdims=True)
            n_dot_l = np.sum(n * l, axis=1)
            diffuse = np.maximum(n_dot_l, 0.0) * kd
            reflected = 2.0 * n_dot_l[:, None] * n - l
            specular = np.maximum(np.sum(reflected * v, axis=1), 0.0) ** power * ks
            scaled = (-direction @ light.rotation) * light.iradius
            falloff = np.clip(1.0 - np.sum(scaled * scaled, axis=1), 0.0, 1.0)
            albedo = material.pass_albedo("light_omni")
            c += (albedo * diffuse[:, None] + specular[:, None]) * light.color * falloff[:, None]
        color[mask] = c
    return np.rint(np.clip(color, 0.0, 1.0) * 255.0).astype(np.uint8)


def main():
    data, width, height, output = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    scene = Scene(data)
    eye = camera_vector("VELORIN_CAMERA_EYE", [0.0, -9.0, 4.0])
    target = camera_vector("VELORIN_CAMERA_TARGET", [0.0, 1.0, 1.0])
    up = camera_vector("VELORIN_CAMERA_UP", [0.0, 0.0, 1.0])
    fov = float(os.environ.get("VELORIN_CAMERA_FOV", "60"))
    raster = Raster(width, height, perspective(fov, width, height), look_at(eye, target, up))
    for index, (matrix, _) in enumerate(scene.boxes):
        raster.box(matrix, index)
    image = shade(scene, raster, eye)[::-1]  # rows from the top
    with open(output, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(image.tobytes())


if __name__ == "__main__":
    main()
