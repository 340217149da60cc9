"""The velocities of animated ragdoll bones, by finite differences in numpy and scipy.

  ragdoll_motion.py   reads "step h" and "bone c0 c1 c2 a0 .. a15 b0 .. b15" lines (a bone's
                      center of mass in its body, then its transform before and after the frame,
                      column by column); prints per bone the linear velocity (b c - a c) / h and
                      the angular velocity, scipy's rotation vector of Rb Ra^T over h.
"""
import sys

import numpy as np
from scipy.spatial.transform import Rotation

h = None
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    values = [float(v) for v in words[1:]]
    if words[0] == "step":
        h = values[0]
        continue
    c = np.array(values[:3] + [1.0])
    a = np.array(values[3:19]).reshape(4, 4).T
    b = np.array(values[19:35]).reshape(4, 4).T
    linear = (b @ c - a @ c)[:3] / h
    angular = Rotation.from_matrix(b[:3, :3] @ a[:3, :3].T).as_rotvec() / h
    print(" ".join(repr(float(v)) for v in list(linear) + list(angular)))
