"""The twist of a rotation about an axis by the swing-twist decomposition, in numpy.

  joint_twist.py   per line "x y z w ax ay az": the quaternion (vector part, then the scalar)
                   and the axis; prints the twist angle about the axis in degrees, in (-180, 180]
"""
import sys

import numpy as np

for line in sys.stdin:
    values = np.array([float(v) for v in line.split()])
    if values.size != 7:
        continue
    q = values[:4] / np.linalg.norm(values[:4])
    axis = values[4:] / np.linalg.norm(values[4:])
    # q = swing * twist, with the twist about the axis: its vector part is the projection.
    twist = np.degrees(2.0 * np.arctan2(np.dot(q[:3], axis), q[3]))
    twist = (twist + 180.0) % 360.0 - 180.0
    if twist == -180.0:
        twist = 180.0
    print("%.9f" % twist)
