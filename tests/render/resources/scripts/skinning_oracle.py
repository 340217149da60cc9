"""Linear-blend skinning with numpy, as the reference for the engine's posed vertices. Reads
a little-endian file: bone count B, B bone matrices and B inverse bind matrices (16 floats each,
column major), vertex count V, then V records of a position (3 floats) and four (bone int,
weight float) pairs. Prints one posed position per line."""
import sys

import numpy as np

data = open(sys.argv[1], "rb").read()
pos = 0


def take(dtype, count):
    global pos
    values = np.frombuffer(data, dtype=dtype, count=count, offset=pos)
    pos += values.nbytes
    return values


(bones,) = take("<i4", 1)
matrices = take("<f4", 16 * bones).reshape(bones, 4, 4).transpose(0, 2, 1).astype(np.float64)
inverse_bind = take("<f4", 16 * bones).reshape(bones, 4, 4).transpose(0, 2, 1).astype(np.float64)
skin = matrices @ inverse_bind
(vertices,) = take("<i4", 1)
record = np.dtype([("p", "<f4", 3), ("pairs", [("bone", "<i4"), ("weight", "<f4")], 4)])
records = np.frombuffer(data, dtype=record, count=vertices, offset=pos)
blend = np.einsum("vk,vkij->vij", records["pairs"]["weight"].astype(np.float64),
                  skin[records["pairs"]["bone"]])
points = np.concatenate([records["p"].astype(np.float64), np.ones((vertices, 1))], axis=1)
posed = np.einsum("vij,vj->vi", blend, points)[:, :3]
for p in posed:
    print("%.9g %.9g %.9g" % tuple(p))
