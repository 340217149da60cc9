#!/usr/bin/python3
"""Writes the engine's default GUI skin, the 22 images, the dialog icons and "gui.rc" of
data/core/gui/ (python3-pil).

    tools/gui_skin.py [folder]

The images are drawn from shapes, so the skin can be made again and changed here. The mouse
image holds the cursors in a 4 x 4 grid of 32 x 32 cells; the GUI centres a cell on the mouse,
so each cursor's hot spot is its cell's centre: the arrow (cell 0, 0), no drop (1, 0), drop
(2, 0), the resize arrows across, down, and on both diagonals (0 to 3, 1), move, rotate and scale
(0 to 2, 2). The other images are panels and frames in the GUI's grey; the widgets that use them
cut them as the skin box does (corners from the quarters, a stretched cross between them). The
window holds its titled frame in the left half and the plain one in the right; tab boxes, buttons,
check boxes and the like four looks in quadrants; the border a frame whose quarters are the
corners; slider and scroll bars four cells, each a quarter of the image across the bar; the
selection and the editor two looks side by side. The dialogs' OK and Cancel buttons show a
green tick and a red cross, 16 x 16; the image dialog's channel toggles a disc of red, green,
blue and, for alpha, white over grey; the file dialog's buttons an up arrow, a plus, a minus
and a folder, and its list a strip of two cells, a folder above a page. "gui.rc" holds the look
the GUI starts with.
"""
import math
import os
import sys

from PIL import Image, ImageDraw

CELL = 32
INK = (16, 16, 16, 255)
PAPER = (250, 250, 250, 255)
RED = (200, 40, 40, 255)


def polygon_cursor(draw, ox, oy, points):
    """A white shape with a black outline, points relative to the cell's centre."""
    shape = [(ox + CELL / 2 + x, oy + CELL / 2 + y) for x, y in points]
    draw.polygon(shape, fill=PAPER, outline=INK)


def arrow(draw, ox, oy):
    polygon_cursor(draw, ox, oy, [(0, 0), (0, 13), (3, 10), (6, 15), (8, 14), (5, 9), (9, 9)])


def double_arrow(draw, ox, oy, angle):
    """A double-headed arrow through the centre, turned by angle degrees."""
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    outline = [(-11, 0), (-6, -5), (-6, -2), (6, -2), (6, -5), (11, 0), (6, 5), (6, 2),
               (-6, 2), (-6, 5)]
    polygon_cursor(draw, ox, oy, [(x * c - y * s, x * s + y * c) for x, y in outline])


def move(draw, ox, oy):
    double_arrow(draw, ox, oy, 0)
    double_arrow(draw, ox, oy, 90)


def no_drop(draw, ox, oy):
    cx, cy = ox + CELL / 2, oy + CELL / 2
    draw.ellipse([cx - 10, cy - 10, cx + 10, cy + 10], outline=RED, width=3)
    draw.line([cx - 7, cy + 7, cx + 7, cy - 7], fill=RED, width=3)


def drop(draw, ox, oy):
    arrow(draw, ox, oy)
    cx, cy = ox + CELL / 2, oy + CELL / 2
    draw.rectangle([cx + 4, cy + 4, cx + 13, cy + 12], fill=PAPER, outline=INK)


def rotate(draw, ox, oy):
    cx, cy = ox + CELL / 2, oy + CELL / 2
    draw.arc([cx - 9, cy - 9, cx + 9, cy + 9], 30, 330, fill=INK, width=3)
    draw.polygon([(cx + 6, cy - 10), (cx + 12, cy - 4), (cx + 4, cy - 2)], fill=INK)


def scale(draw, ox, oy):
    double_arrow(draw, ox, oy, 45)
    cx, cy = ox + CELL / 2, oy + CELL / 2
    draw.rectangle([cx - 13, cy - 13, cx - 7, cy - 7], outline=INK)
    draw.rectangle([cx + 7, cy + 7, cx + 13, cy + 13], outline=INK)


def mouse():
    image = Image.new("RGBA", (4 * CELL, 4 * CELL), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    cells = {
        (0, 0): arrow, (1, 0): no_drop, (2, 0): drop,
        (0, 1): lambda d, x, y: double_arrow(d, x, y, 0),
        (1, 1): lambda d, x, y: double_arrow(d, x, y, 90),
        (2, 1): lambda d, x, y: double_arrow(d, x, y, -45),
        (3, 1): lambda d, x, y: double_arrow(d, x, y, 45),
        (0, 2): move, (1, 2): rotate, (2, 2): scale,
    }
    for (column, row), cursor in cells.items():
        cursor(draw, column * CELL, row * CELL)
    return image


def panel(size, fill, edge, inner=None):
    """A rectangle with a one-pixel edge and, when given, a lighter inner line."""
    image = Image.new("RGBA", (size, size), fill)
    draw = ImageDraw.Draw(image)
    draw.rectangle([0, 0, size - 1, size - 1], outline=edge)
    if inner:
        draw.rectangle([1, 1, size - 2, size - 2], outline=inner)
    return image


def frame(size, edge):
    """An edge and nothing inside: the frames of group boxes and edit lines."""
    return panel(size, (0, 0, 0, 0), edge)


def strip(cells, size, fill, edge, vertical):
    """Cells of one look side by side (or one above the other), lighter from cell to cell."""
    width, height = (size, size * cells) if vertical else (size * cells, size)
    image = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    for i in range(cells):
        shade = tuple(min(255, c + 16 * i) for c in fill[:3]) + (fill[3],)
        cell = panel(size, shade, edge)
        image.paste(cell, (0, size * i) if vertical else (size * i, 0))
    return image


def grid(size, fill, edge):
    """Four states in a 2 x 2 grid: normal, hover, pressed, disabled."""
    image = Image.new("RGBA", (2 * size, 2 * size), (0, 0, 0, 0))
    for i, offset in enumerate([(0, 0), (size, 0), (0, size), (size, size)]):
        shade = tuple(max(0, min(255, c + (20, 40, -20, -40)[i])) for c in fill[:3]) + (fill[3],)
        image.paste(panel(size, shade, edge, (255, 255, 255, 64)), offset)
    return image


def halves(size, looks, vertical=False):
    """Panels of the given looks (fill, edge) side by side, or one above the other."""
    count = len(looks)
    width, height = (size, size * count) if vertical else (size * count, size)
    image = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    for i, (fill, edge) in enumerate(looks):
        image.paste(panel(size, fill, edge), (0, size * i) if vertical else (size * i, 0))
    return image


def window(size, fill, edge):
    """Two frames side by side: the left one with a title bar, the right one without."""
    image = Image.new("RGBA", (2 * size, size), (0, 0, 0, 0))
    titled = panel(size, fill, edge, (255, 255, 255, 64))
    ImageDraw.Draw(titled).rectangle([2, 2, size - 3, size // 4], fill=(64, 88, 128, 240))
    image.paste(titled, (0, 0))
    image.paste(panel(size, fill, edge, (255, 255, 255, 64)), (size, 0))
    return image


def bar(length, thickness, fill, edge, vertical):
    """Four cells of a slider or scroll bar, each a quarter of the image across the bar: the
    caps in the first sixteenth along the cell, the grip from a quarter to three eighths."""
    image = Image.new("RGBA", (thickness * 4, length) if vertical else (length, thickness * 4),
                      (0, 0, 0, 0))
    for i in range(4):
        shade = tuple(min(255, c + 16 * i) for c in fill[:3]) + (fill[3],)
        cell = panel(length, shade, edge).resize((length, thickness), Image.NEAREST)
        draw = ImageDraw.Draw(cell)
        draw.rectangle([length // 4, 1, length * 3 // 8 - 1, thickness - 2], fill=edge)
        if vertical:
            cell = cell.transpose(Image.TRANSPOSE)
        image.paste(cell, (thickness * i, 0) if vertical else (0, thickness * i))
    return image


GREY = (96, 104, 112, 224)
EDGE = (32, 36, 40, 255)
LIGHT = (160, 168, 176, 255)


def skin():
    return {
        "gui_mouse": mouse(),
        "gui_background": panel(32, GREY, EDGE, (255, 255, 255, 48)),
        "gui_selection": halves(16, [((72, 112, 168, 192), (48, 80, 128, 255)),
                                      ((96, 136, 192, 224), (48, 80, 128, 255))]),
        "gui_tooltip": panel(16, (255, 255, 225, 255), EDGE),
        "gui_vpaned": strip(2, 8, LIGHT, EDGE, True),
        "gui_hpaned": strip(2, 8, LIGHT, EDGE, False),
        "gui_border": frame(8, EDGE),
        "gui_tabbox": grid(16, GREY, EDGE),
        "gui_window": window(32, GREY, EDGE),
        "gui_button": grid(16, LIGHT, EDGE),
        "gui_checkbox": grid(16, PAPER, EDGE),
        "gui_combobox": grid(16, LIGHT, EDGE),
        "gui_treebox": grid(8, PAPER, EDGE),
        "gui_vspacer": strip(1, 8, LIGHT, EDGE, True),
        "gui_hspacer": strip(1, 8, LIGHT, EDGE, False),
        "gui_vslider": bar(64, 16, LIGHT, EDGE, True),
        "gui_hslider": bar(64, 16, LIGHT, EDGE, False),
        "gui_vscroll": bar(64, 16, LIGHT, EDGE, True),
        "gui_hscroll": bar(64, 16, LIGHT, EDGE, False),
        "gui_spinbox": grid(16, LIGHT, EDGE),
        "gui_editor": halves(16, [((240, 240, 240, 224), EDGE), ((255, 255, 255, 240), (48, 80, 128, 255))]),
        "gui_white": Image.new("RGBA", (4, 4), (255, 255, 255, 255)),
    }


def dialog_icon(points, color):
    """A 16 x 16 icon of thick strokes through the points (lists of points, each a stroke)."""
    image = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for stroke in points:
        draw.line(stroke, fill=EDGE, width=5, joint="curve")
    for stroke in points:
        draw.line(stroke, fill=color, width=3, joint="curve")
    return image


def channel_icon(color, under=None):
    """A 16 x 16 disc of the channel's colour, half over a grey one for alpha."""
    image = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    if under:
        draw.ellipse((1, 1, 14, 14), fill=under, outline=EDGE)
        draw.pieslice((1, 1, 14, 14), -90, 90, fill=color, outline=EDGE)
    else:
        draw.ellipse((1, 1, 14, 14), fill=color, outline=EDGE)
    return image


FOLDER = (216, 176, 72, 255)
PAGE = (236, 236, 228, 255)


def draw_folder(draw, top):
    draw.polygon([(1, top + 4), (6, top + 4), (8, top + 6), (14, top + 6), (14, top + 13),
                  (1, top + 13)], fill=FOLDER, outline=EDGE)


def file_icon(kind):
    """A 16 x 16 button of the file dialog: "up", "add", "remove" or "open"."""
    image = Image.new("RGBA", (16, 16), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    if kind == "up":
        draw.polygon([(8, 2), (14, 9), (10, 9), (10, 14), (6, 14), (6, 9), (2, 9)],
                     fill=(72, 144, 216, 255), outline=EDGE)
    elif kind == "open":
        draw_folder(draw, 0)
    else:
        draw.rectangle((2, 6, 13, 9), fill=(64, 192, 72, 255) if kind == "add" else RED,
                       outline=EDGE)
        if kind == "add":
            draw.rectangle((6, 2, 9, 13), fill=(64, 192, 72, 255), outline=EDGE)
            draw.rectangle((3, 7, 12, 8), fill=(64, 192, 72, 255))
    return image


def file_list():
    """The list's icon strip: a folder (directories) above a page (files), 16 x 32."""
    image = Image.new("RGBA", (16, 32), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw_folder(draw, 0)
    draw.polygon([(3, 17), (10, 17), (13, 20), (13, 30), (3, 30)], fill=PAGE, outline=EDGE)
    return image


def dialog_icons():
    return {
        "dialog_ok": dialog_icon([[(3, 8), (6, 12), (13, 3)]], (64, 192, 72, 255)),
        "dialog_cancel": dialog_icon([[(4, 4), (12, 12)], [(12, 4), (4, 12)]], RED),
        "dialog_image_r": channel_icon((224, 48, 48, 255)),
        "dialog_image_g": channel_icon((48, 192, 64, 255)),
        "dialog_image_b": channel_icon((56, 96, 224, 255)),
        "dialog_image_a": channel_icon((240, 240, 240, 255), (96, 96, 96, 255)),
        "dialog_file_path": file_icon("up"),
        "dialog_file_add": file_icon("add"),
        "dialog_file_remove": file_icon("remove"),
        "dialog_file_open": file_icon("open"),
        "dialog_file_list": file_list(),
    }


# The look the GUI starts with: animation speeds per second, the default font size, and the
# colours and alphas of text in its states.
RESOURCE = """<?xml version="1.0" encoding="utf-8"?>
<resource version="1.00">
	<animation expose="6" fade_in="8" fade_out="4"/>
	<default size="14" color="#ddddff" alpha="1"/>
	<focused enabled="1" color="#ffffff" alpha="1"/>
	<disabled enabled="1" color="#869caa" alpha="0.8"/>
	<transparent enabled="1" color="#869caa" alpha="0.8"/>
	<tooltip size="12" color="#000000" alpha="0.95" time="0.4"/>
</resource>
"""


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for name, image in {**skin(), **dialog_icons()}.items():
        image.save(os.path.join(folder, name + ".png"), optimize=True)
    with open(os.path.join(folder, "gui.rc"), "w", encoding="utf-8") as resource:
        resource.write(RESOURCE)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else
         os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "core", "gui"))
