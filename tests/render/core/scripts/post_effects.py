"""Oracle of the post-effect parameter tests: depth-of-field radii and blur ranges, and the
directions of the HDR cross shafts, in double precision with the library sine and cosine.

Reads one case per line on standard input, its first word naming the kind:
  dof H focal far_range far_radius far_power far_focal far_focal_power far_focal_scale
      near_range near_radius near_power near_focal near_focal_power near_focal_scale zfar
    prints the sample material's blur_range (4 values), the radius of the blurs and of the
    extrudes (the extrudes keep 0 when the near blur is skipped), then the composite's
    far_blur_range and near_blur_range (4 values each), on one line.
  cross shafts angle length texture_width texture_height viewport_height flipped
    prints one line per shaft: its direction (4 values).
"""

import math
import sys

MAX_RADIUS = 64.0


def dof(values):
    (height, focal, far_range, far_radius, far_power, far_focal, far_focal_power,
     far_focal_scale, near_range, near_radius, near_power, near_focal, near_focal_power,
     near_focal_scale, zfar) = values
    half = int(height) // 2
    far_pixels = min(far_radius * half / 310.0, MAX_RADIUS)
    near_pixels = min(near_radius * half / 310.0, MAX_RADIUS)
    near = focal - near_focal
    if near > 1e-6:
        sample = [near / zfar, zfar / near_range, near_power, 0.0]
        blur, extrude = near_pixels, near_pixels
    else:
        sample = [(focal + far_focal) / zfar, -zfar / far_range, far_power, 0.0]
        blur, extrude = far_pixels, 0.0
    composite_far = [(focal + far_focal) / zfar, zfar / far_range, far_focal_power,
                     far_focal_scale]
    if near < 1e-6:
        composite_near = [0.0, 0.0, 1.0, 0.0]
    else:
        composite_near = [max(near, 0.0) / zfar, zfar / near_range, near_focal_power,
                          near_focal_scale]
    return [sample + [blur, extrude] + composite_far + composite_near]


def cross(values):
    shafts, angle, length, width, height, viewport, flipped = values
    shafts = int(shafts)
    sign = -1.0 if flipped else 1.0
    lines = []
    for i in range(shafts):
        theta = math.radians(angle + i * 360.0 / shafts)
        lines.append([math.sin(theta) * height / width / viewport,
                      sign * math.cos(theta) / viewport, length, 2.0 / viewport])
    return lines


def main():
    kinds = {"dof": dof, "cross": cross}
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        for values in kinds[words[0]]([float(w) for w in words[1:]]):
            print(" ".join("%.17g" % v for v in values))


main()
