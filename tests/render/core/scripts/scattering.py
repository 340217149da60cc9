"""Oracle of the scattering parameter tests: the atmosphere's coefficients in double precision.

Reads one case per line on standard input:
  n p N T ray mie zfar h ray_height mie_height areal energy rr rg rb mr mg mb
and prints, per case, one line of ray_beta, mie_beta, ray_dash and mie_dash (xyz of each,
then the w of both betas) and the first two height_falloff components.
"""

import math
import sys

PI = 3.1415927  # single-precision pi, as the shaders use it
INVERSE_WAVELENGTHS = [1.0 / 650e-9, 1.0 / 570e-9, 1.0 / 475e-9]
MIE_K = [0.6846, 0.6789, 0.6691]


def case(values):
    (n, p, density, turbidity, ray, mie, zfar, h, ray_height, mie_height, areal, energy,
     rr, rg, rb, mr, mg, mb) = values
    ray_colour = [rr, rg, rb]
    mie_colour = [mr, mg, mb]
    beta_r = [8 * PI ** 3 * (n * n - 1) ** 2 * (6 + 3 * p) / ((6 - 7 * p) * 3 * density) *
              l ** 4 * ray for l in INVERSE_WAVELENGTHS]
    beta_m = [(0.6544 * turbidity - 0.651) * 1e-16 * 0.434 * 4 * PI ** 3 * mie * k * l ** 2
              for k, l in zip(MIE_K, INVERSE_WAVELENGTHS)]
    total = [r + m + 1e-6 for r, m in zip(beta_r, beta_m)]
    ray_dash = [r * 3 / (16 * PI) * c * energy / t for r, c, t in zip(beta_r, ray_colour, total)]
    mie_dash = [m / (4 * PI) * c * energy / t for m, c, t in zip(beta_m, mie_colour, total)]
    out = [zfar * b for b in beta_r] + [zfar * b for b in beta_m] + ray_dash + mie_dash
    out += [math.exp(-h / ray_height) / math.log(2), math.exp(-h / mie_height) / math.log(2)]
    out += [zfar * areal / (ray_height * math.log(2)), zfar * areal / (mie_height * math.log(2))]
    return out


for line in sys.stdin:
    if line.strip():
        print(' '.join('%.17g' % v for v in case([float(v) for v in line.split()])))
