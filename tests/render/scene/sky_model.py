#!/usr/bin/python3
"""Checks a picture of the sky test's scene against numpy's model of the sky programs.

    sky_model.py PICTURE FOV EX EY EZ TX TY TZ HR HG HB ZR ZG ZB

The picture (binary PPM, top row first) is a spherical sky seen from the eye E looking at the
target T, z up, with the vertical field of view FOV in degrees (the light table's camera, whose
rays it takes). The sky's colour along a ray of direction d is the horizon colour H blended
towards the zenith colour Z by clamp(d.z, 0, 1), as 8-bit values. Prints the number of pixels
whose channels differ from the model's by more than 2 (rounding, and the interpolation of the
direction across the sphere's triangles), and the largest difference.
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from light_table import camera_rays, read_rgb  # noqa: E402


def main():
    picture = read_rgb(sys.argv[1])
    values = np.array([float(a) for a in sys.argv[2:]])
    fov, eye, target = values[0], values[1:4], values[4:7]
    horizon, zenith = values[7:10], values[10:13]
    height, width = picture.shape[:2]
    rays = camera_rays(width, height, fov, eye, target).reshape(height, width, 3)
    blend = np.clip(rays[..., 2], 0.0, 1.0)[..., None]
    expected = np.rint((horizon + (zenith - horizon) * blend) * 255)
    difference = np.abs(picture - expected).max(axis=-1)
    print(int((difference > 2).sum()), int(difference.max()))


if __name__ == '__main__':
    main()
