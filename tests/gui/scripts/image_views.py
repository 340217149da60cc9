#!/usr/bin/python3
"""What the image dialog must show, from numpy (python3-numpy, python3-pil).

    image_views.py toggles FILE.png FOLDER     the channel views of an RGBA file
    image_views.py level RAW W H SIDE OUT      a level's RGBA bytes magnified to SIDE x SIDE

"toggles" writes FOLDER/all.rgba, no_red.rgba, alpha.rgba (red, green and blue off: the alpha
as opaque grey) and opaque.rgba (alpha off) as raw RGBA bytes, rows from the top. "level"
resamples corner to corner (bilinear) and writes the bytes, rounded.
"""
import os
import sys

import numpy as np
from PIL import Image


def toggles(path, folder):
    rgba = np.asarray(Image.open(path).convert("RGBA")).copy()
    views = {"all": rgba.copy()}
    no_red = rgba.copy()
    no_red[..., 0] = 0
    views["no_red"] = no_red
    alpha = rgba.copy()
    alpha[..., 0:3] = rgba[..., 3:4]
    alpha[..., 3] = 255
    views["alpha"] = alpha
    opaque = rgba.copy()
    opaque[..., 3] = 255
    views["opaque"] = opaque
    for name, view in views.items():
        with open(os.path.join(folder, name + ".rgba"), "wb") as out:
            out.write(view.astype(np.uint8).tobytes())


def level(raw, w, h, side, out):
    data = np.frombuffer(open(raw, "rb").read(), dtype=np.uint8).reshape(h, w, 4).astype(float)
    xs = np.arange(side) * (w - 1) / (side - 1)
    ys = np.arange(side) * (h - 1) / (side - 1)
    x0 = np.floor(xs).astype(int)
    y0 = np.floor(ys).astype(int)
    x1 = np.minimum(x0 + 1, w - 1)
    y1 = np.minimum(y0 + 1, h - 1)
    fx = (xs - x0)[None, :, None]
    fy = (ys - y0)[:, None, None]
    top = data[y0][:, x0] * (1 - fx) + data[y0][:, x1] * fx
    bottom = data[y1][:, x0] * (1 - fx) + data[y1][:, x1] * fx
    view = top * (1 - fy) + bottom * fy
    with open(out, "wb") as result:
        result.write(np.clip(np.rint(view), 0, 255).astype(np.uint8).tobytes())


def main(argv):
    if argv[1] == "toggles":
        toggles(argv[2], argv[3])
    elif argv[1] == "level":
        level(argv[2], int(argv[3]), int(argv[4]), int(argv[5]), argv[6])


if __name__ == "__main__":
    main(sys.argv)
