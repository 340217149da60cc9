#!/usr/bin/python3
"""Checks the default skin images in a folder against the layouts the widgets cut them by
(python3-pil): the mouse image 4 x 4 cursor cells, every other image a grid of panels whose
outlines are opaque (the window and editor in halves side by side, tab boxes, buttons and check
boxes in quadrants, bars in four cells a quarter of the image across the bar), the border a
frame with an empty middle, white all white, and the dialogs' icons (OK, Cancel, the image
dialog's four channels, the file dialog's buttons) square with opaque texels and a clear corner,
the file list's strip two such cells high. Prints one line per fault; nothing when sound.
"""
import os
import sys

from PIL import Image

# name: (columns, rows) of panels, and whether the image must be square per cell.
PANELS = {
    "gui_background": (1, 1), "gui_selection": (2, 1), "gui_tooltip": (1, 1),
    "gui_vpaned": (1, 2), "gui_hpaned": (2, 1), "gui_border": (1, 1), "gui_tabbox": (2, 2),
    "gui_window": (2, 1), "gui_button": (2, 2), "gui_checkbox": (2, 2), "gui_combobox": (2, 2),
    "gui_treebox": (2, 2), "gui_vspacer": (1, 1), "gui_hspacer": (1, 1),
    "gui_vslider": (4, 1), "gui_hslider": (1, 4), "gui_vscroll": (4, 1), "gui_hscroll": (1, 4),
    "gui_spinbox": (2, 2), "gui_editor": (2, 1),
}
# Cursor cells (column, row) that hold a cursor; the others stay empty.
CURSORS = {(0, 0), (1, 0), (2, 0), (0, 1), (1, 1), (2, 1), (3, 1), (0, 2), (1, 2), (2, 2)}
# The icons of the dialogs' OK and Cancel buttons and of the image dialog's channels.
ICONS = ["dialog_ok", "dialog_cancel", "dialog_image_r", "dialog_image_g", "dialog_image_b",
         "dialog_image_a", "dialog_file_path", "dialog_file_add", "dialog_file_remove",
         "dialog_file_open"]
# The file list's strip of cells: directories, then files.
STRIPS = {"dialog_file_list": 2}


def faults(folder):
    found = []
    images = {}
    for name in list(PANELS) + ["gui_mouse", "gui_white"] + ICONS + list(STRIPS):
        path = os.path.join(folder, name + ".png")
        if not os.path.exists(path):
            found.append(f"{name}: missing")
            continue
        images[name] = Image.open(path).convert("RGBA")
    for name, (columns, rows) in PANELS.items():
        image = images.get(name)
        if image is None:
            continue
        w, h = image.size
        if w % columns or h % rows:
            found.append(f"{name}: {w} x {h} is not {columns} x {rows} cells")
            continue
        cw, ch = w // columns, h // rows
        for cx in range(columns):
            for cy in range(rows):
                ring = [(cx * cw + x, cy * ch + y) for x in range(cw) for y in (0, ch - 1)]
                ring += [(cx * cw + x, cy * ch + y) for x in (0, cw - 1) for y in range(ch)]
                if any(image.getpixel(p)[3] != 255 for p in ring):
                    found.append(f"{name}: cell {cx}, {cy} has no opaque outline")
    border = images.get("gui_border")
    if border and border.getpixel((border.width // 2, border.height // 2))[3] != 0:
        found.append("gui_border: the middle is not empty")
    for name in ("gui_hslider", "gui_hscroll"):
        if name in images and images[name].width < images[name].height // 4 * 2:
            found.append(f"{name}: cells shorter than twice their height")
    mouse = images.get("gui_mouse")
    if mouse:
        if mouse.width != mouse.height or mouse.width % 4:
            found.append(f"gui_mouse: {mouse.size} is not 4 x 4 square cells")
        else:
            cell = mouse.width // 4
            for cx in range(4):
                for cy in range(4):
                    box = mouse.crop((cx * cell, cy * cell, (cx + 1) * cell, (cy + 1) * cell))
                    used = box.getbbox() is not None and box.split()[3].getbbox() is not None
                    if used != ((cx, cy) in CURSORS):
                        found.append(f"gui_mouse: cell {cx}, {cy} {'used' if used else 'empty'}")
    white = images.get("gui_white")
    if white and set(white.getdata()) != {(255, 255, 255, 255)}:
        found.append("gui_white: not all white")
    for name in ICONS + list(STRIPS):
        icon = images.get(name)
        if icon is None:
            continue
        if icon.width * STRIPS.get(name, 1) != icon.height:
            found.append(f"{name}: {icon.size} is not {STRIPS.get(name, 1)} square cells")
        if not any(texel[3] == 255 for texel in icon.getdata()):
            found.append(f"{name}: no opaque texel")
        if icon.getpixel((0, 0))[3] != 0:
            found.append(f"{name}: the corner is not clear")
    return found


if __name__ == "__main__":
    for fault in faults(sys.argv[1]):
        print(fault)
