#!/usr/bin/python3
"""What the colour dialog must compute, from Python's own colour models and formatting.

    color_models.py models           HSV in steps of 5: the integer rule and colorsys
    color_models.py gamma G          the gamma table of G (numpy)
    color_models.py palette R,G,B,A ...  the palette text of whole-channel colours
    color_models.py area H S V W H   the picking area of the H mode (W x H), rows from the top

"models" prints one line per hue 0..360, saturation and value 0..100 (steps of 5): the hue,
saturation and value, the integer RGB of the pictures' rule, colorsys's float RGB (0..255), 1
when that colour is grey, and colorsys's HSV of it (360, 100, 100). "area" prints the bytes of
the area in hexadecimal, one row a line, with the cross-hair inverted (gamma 1).
"""
import colorsys
import sys

import numpy as np


def hsv_int(h, s, v):
    if s == 0:
        return (v * 255 // 100,) * 3
    if h >= 360:
        h = 0
    f = h % 60
    p = (100 - s) * v // 100
    q = (100 - s * f // 60) * v // 100
    t = (100 - (60 - f) * s // 60) * v // 100
    rgb = [(v, t, p), (q, v, p), (p, v, t), (p, q, v), (t, p, v), (v, p, q)][h // 60]
    return tuple(c * 255 // 100 for c in rgb)


def models():
    for h in range(0, 361, 5):
        for s in range(0, 101, 5):
            for v in range(0, 101, 5):
                ri = hsv_int(h, s, v)
                rgb = colorsys.hsv_to_rgb(h / 360.0, s / 100.0, v / 100.0)
                rf = [c * 255.0 for c in rgb]
                grey = int(max(rf) == min(rf))
                back = colorsys.rgb_to_hsv(*rgb)
                print(h, s, v, *ri, *("%.6f" % c for c in rf), grey,
                      "%.6f %.6f %.6f" % (back[0] * 360.0, back[1] * 100.0, back[2] * 100.0))


def gamma(g):
    table = np.clip((np.arange(256) / 255) ** g * 255, 0, 255).astype(int)
    print(" ".join(str(int(x)) for x in table))


def palette(colours):
    text = ""
    for colour in colours:
        r, g, b, a = (int(c) for c in colour.split(","))
        text += "#%02x%02x%02x;" % (r, g, b) if a == 255 else "#%02x%02x%02x%02x;" % (r, g, b, a)
    print(text)


def area(h, s, v, w, height):
    image = np.zeros((height, w, 3), dtype=np.uint8)
    for i in range(height):
        for j in range(w):
            image[height - 1 - i, j] = hsv_int(h, 100 * i // height, 100 * j // w)
    x = v * (w - 1) // 100
    y = s * (height - 1) // 100
    image[height - 1 - y, :] = 255 - image[height - 1 - y, :]
    column = image[:, x].copy()
    column = 255 - column
    column[height - 1 - y] = image[height - 1 - y, x]
    image[:, x] = column
    for row in image:
        print(row.tobytes().hex())


def main(argv):
    if argv[1] == "models":
        models()
    elif argv[1] == "gamma":
        gamma(float(argv[2]))
    elif argv[1] == "palette":
        palette(argv[2:])
    elif argv[1] == "area":
        h, s, v = (int(x) for x in argv[2:5])
        area(h, s, v, int(argv[5]), int(argv[6]))


if __name__ == "__main__":
    main(sys.argv)
