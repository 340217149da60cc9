#!/usr/bin/python3
"""Writes the small skin of the GUI tests into tests/data/gui/ (python3-pil).

Every image is opaque and its texels differ from each other, so that a drawing shows which
texels it took. The mouse image is 32 x 32 (4 x 4 cells of 8 x 8): red grows by 8 a texel to the
right and green by 8 a texel down over the whole image, so that a texel's colour says where it
lies, and a sampler that averages neighbours (llvmpipe's anisotropic filtering does) keeps every
value away from the image's edges. The tooltip and border images are 8 x 8 (half sizes 4); the
white image is 2 x 2 white; the dialogs' icons are 8 x 8 too. "gui.rc" holds the GUI's own
defaults.
"""
import os
import sys

from PIL import Image

# "gui.rc" with the GUI's own defaults, as the engine's default skin has it.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                                "tools"))
from gui_skin import RESOURCE  # noqa: E402

NAMES = [
    "gui_mouse", "gui_background", "gui_selection", "gui_tooltip", "gui_vpaned", "gui_hpaned",
    "gui_border", "gui_tabbox", "gui_window", "gui_button", "gui_checkbox", "gui_combobox",
    "gui_treebox", "gui_vspacer", "gui_hspacer", "gui_vslider", "gui_hslider", "gui_vscroll",
    "gui_hscroll", "gui_spinbox", "gui_editor", "gui_white", "dialog_ok", "dialog_cancel",
    "dialog_image_r", "dialog_image_g", "dialog_image_b", "dialog_image_a", "dialog_file_path",
    "dialog_file_add", "dialog_file_remove", "dialog_file_open", "dialog_file_list",
]


def texel(index, x, y):
    return ((x * 29 + index * 67) % 256, (y * 31 + index * 41) % 256,
            ((x ^ y) * 13 + index * 89) % 256, 255)


def main(folder):
    for index, name in enumerate(NAMES):
        if name == "gui_white":
            image = Image.new("RGBA", (2, 2), (255, 255, 255, 255))
        elif name == "gui_mouse":
            image = Image.new("RGBA", (32, 32))
            image.putdata([(x * 8, y * 8, 96, 255) for y in range(32) for x in range(32)])
        else:
            image = Image.new("RGBA", (8, 8))
            image.putdata([texel(index, x, y) for y in range(8) for x in range(8)])
        image.save(os.path.join(folder, name + ".png"))
    with open(os.path.join(folder, "gui.rc"), "w", encoding="utf-8") as resource:
        resource.write(RESOURCE)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else
         os.path.join(os.path.dirname(__file__), "..", "..", "data", "gui"))
