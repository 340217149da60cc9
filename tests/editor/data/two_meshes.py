#!/usr/bin/python3
# Writes a glTF 2 file (one embedded buffer) of two meshes under transformed nodes: a box with
# flat faces under a turned, scaled and moved node, and an octahedron under a moved child of a
# turned parent. Each mesh has its own material, positions, normals, texture coordinates and
# 16-bit indices. Usage: two_meshes.py OUTPUT.gltf

import base64
import json
import struct
import sys

import numpy as np


def box():
    positions, normals, uvs, indices = [], [], [], []
    for axis in range(3):
        for sign in (-1.0, 1.0):
            n = np.zeros(3)
            n[axis] = sign
            u = np.roll(np.array([0.0, 1.0, 0.0]), axis)
            v = np.cross(n, u)
            base = len(positions)
            for i, (a, b) in enumerate(((-1, -1), (1, -1), (1, 1), (-1, 1))):
                positions.append(n * 0.5 + u * 0.5 * a + v * 0.5 * b)
                normals.append(n)
                uvs.append((0.125 * (a + 2) + 0.25 * axis, 0.375 * (b + 2) - 0.5 * sign))
            indices += [base, base + 1, base + 2, base + 2, base + 3, base]
    return positions, normals, uvs, indices


def octahedron():
    corners = [np.array(c, dtype=float) for c in
               ((1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1))]
    positions, normals, uvs, indices = [], [], [], []
    for sx in (0, 1):
        for sy in (2, 3):
            for sz in (4, 5):
                a, b, c = corners[sx], corners[sy], corners[sz]
                if np.dot(np.cross(b - a, c - a), a + b + c) < 0:
                    b, c = c, b
                n = np.cross(b - a, c - a)
                n /= np.linalg.norm(n)
                base = len(positions)
                for k, p in enumerate((a, b, c)):
                    positions.append(p * 0.75)
                    normals.append(n)
                    uvs.append((0.0625 * (base + k), 1.0 - 0.03125 * (base + k)))
                indices += [base, base + 1, base + 2]
    return positions, normals, uvs, indices


def main():
    data = bytearray()
    views, accessors, meshes = [], [], []

    def add(values, fmt, component, kind, target, bounds=False):
        while len(data) % 4:
            data.append(0)
        offset = len(data)
        for v in values:
            data.extend(struct.pack(fmt, *(v if isinstance(v, (list, tuple, np.ndarray)) else [v])))
        views.append({"buffer": 0, "byteOffset": offset, "byteLength": len(data) - offset,
                      "target": target})
        accessor = {"bufferView": len(views) - 1, "componentType": component,
                    "count": len(values), "type": kind}
        if bounds:
            array = np.array(values, dtype=np.float32)
            accessor["min"] = [float(x) for x in array.min(axis=0)]
            accessor["max"] = [float(x) for x in array.max(axis=0)]
        accessors.append(accessor)
        return len(accessors) - 1

    for number, (name, shape) in enumerate((("box", box), ("octahedron", octahedron))):
        positions, normals, uvs, indices = shape()
        attributes = {
            "POSITION": add(positions, "<3f", 5126, "VEC3", 34962, bounds=True),
            "NORMAL": add(normals, "<3f", 5126, "VEC3", 34962),
            "TEXCOORD_0": add(uvs, "<2f", 5126, "VEC2", 34962),
        }
        meshes.append({"name": name, "primitives": [{
            "attributes": attributes, "indices": add(indices, "<H", 5123, "SCALAR", 34963),
            "material": number}]})

    document = {
        "asset": {"version": "2.0", "generator": "two_meshes.py"},
        "scene": 0,
        "scenes": [{"nodes": [0, 1]}],
        "nodes": [
            {"name": "turned box", "mesh": 0, "translation": [1.5, -2.0, 0.25],
             "rotation": [0.1830127, 0.1830127, 0.6830127, 0.6830127], "scale": [1.5, 1.5, 1.5]},
            {"name": "parent", "rotation": [0.0, 0.3826834, 0.0, 0.9238795],
             "translation": [-1.0, 0.5, 2.0], "children": [2]},
            {"name": "moved octahedron", "mesh": 1, "translation": [0.0, 3.0, -1.0]},
        ],
        "meshes": meshes,
        "materials": [{"name": "first", "pbrMetallicRoughness": {"baseColorFactor": [1, 0, 0, 1]}},
                      {"name": "second", "pbrMetallicRoughness": {"baseColorFactor": [0, 0, 1, 1]}}],
        "buffers": [{"byteLength": len(data), "uri": "data:application/octet-stream;base64," +
                     base64.b64encode(bytes(data)).decode()}],
        "bufferViews": views,
        "accessors": accessors,
    }
    with open(sys.argv[1], "w") as out:
        json.dump(document, out, indent=1)


main()
