#!/usr/bin/python3
"""Writes the small skin of the GUI tests into tests/data/gui/ (python3-pil).

Every image is opaque and its texels differ from their neighbours, so that a drawing shows
which texels it took. The mouse image is 32 x 32: 4 x 4 cells of 8 x 8, each cell its own
pattern; the tooltip and border images are 8 x 8 (half sizes 4); the white image is 2 x 2 white.
"""
import os
import sys

from PIL import Image

NAMES = [
    "gui_mouse", "gui_background", "gui_selection", "gui_tooltip", "gui_vpaned", "gui_hpaned",
    "gui_border", "gui_tabbox", "gui_window", "gui_button", "gui_checkbox", "gui_combobox",
    "gui_treebox", "gui_vspacer", "gui_hspacer", "gui_vslider", "gui_hslider", "gui_vscroll",
    "gui_hscroll", "gui_spinbox", "gui_editor", "gui_white",
]


def texel(index, x, y):
    return ((x * 29 + index * 67) % 256, (y * 31 + index * 41) % 256,
            ((x ^ y) * 13 + index * 89) % 256, 255)


def main(folder):
    for index, name in enumerate(NAMES):
        if name == "gui_white":
            image = Image.new("RGBA", (2, 2), (255, 255, 255, 255))
        else:
            size = 32 if name == "gui_mouse" else 8
            image = Image.new("RGBA", (size, size))
            image.putdata([texel(index, x, y) for y in range(size) for x in range(size)])
        image.save(os.path.join(folder, name + ".png"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else
         os.path.join(os.path.dirname(__file__), "..", "..", "data", "gui"))
