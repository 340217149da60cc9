#!/usr/bin/python3
"""A sprite of several layers and a canvas of polygons and lines, as the GUI should draw them.

Usage:
  sprite_canvas_pixels.py scene FOLDER
      writes the scene: the layer textures, made by ImageMagick, into FOLDER/data/sprites/, and
      the system script FOLDER/data/scripts/gui_sprites.cpp that puts the sprite at SPRITE_AT
      and the canvas at CANVAS_AT on the engine's GUI, both from the tables below.
  sprite_canvas_pixels.py sprite SHOT FOLDER
      compares the sprite's pixels in the screenshot SHOT with a numpy model of the layer loop:
      each layer in index order, skipped when disabled or transparent, its texture's rectangle
      carried through the layer's transform, sampled at the texture coordinates (repeated or
      clamped), tinted by the layer colour, blended by its functions into the channels of its
      mask, the frame kept in 8 bits after every layer. Pixels where the model is not sure (a
      layer's edge within 1.5 pixels, a texel of another colour within one texel) are left out.
      Prints "checked N differing M worst W" (W the largest difference, out of 255).
  sprite_canvas_pixels.py canvas OUT
      writes OUT, the canvas as python3-cairo draws the same items without antialiasing: the
      background, then the items by ascending order, each through the canvas transform times
      its own, lines one pixel wide. Prints the canvas's place in the window as ImageMagick's
      crop geometry, WxH+X+Y.
"""
import math
import os
import subprocess
import sys

import numpy
from PIL import Image

SPRITE_AT = (8, 8)
CANVAS_AT = (100, 8)
CANVAS_SIZE = (200, 120)

# Textures: name, then the ImageMagick arguments that draw it.
TEXTURES = {
    "quad": ["-size", "16x16", "xc:rgb(200,40,40)", "xc:rgb(40,180,60)", "+append", "(",
             "-size", "16x16", "xc:rgb(30,60,200)", "xc:rgb(220,200,40)", "+append", ")",
             "-append"],
    "checker": ["-size", "8x16", "xc:rgba(100,200,250,0.5)", "xc:rgba(250,120,20,1)",
                "+append"],
    "solid": ["-size", "8x8", "xc:rgba(90,90,255,0.75)"],
}

ONE, ZERO, SRC_ALPHA, ONE_MINUS_SRC_ALPHA, DEST_COLOR = 2, 1, 5, 6, 7
RED, GREEN, BLUE, ALL = 1, 2, 4, 15

# Transforms: lists of ("translate", x, y), ("scale", x, y), ("rotate", degrees), applied
# left to right as a product of matrices.
# Layers: texture, colour, texture coordinates, transform, enabled, wrap, mask, blend pair.
LAYERS = [
    ("quad", (1.0, 0.8, 0.6, 1.0), (0, 0, 1, 1), [("scale", 2, 2)], 1, 0, ALL,
     (SRC_ALPHA, ONE_MINUS_SRC_ALPHA)),
    # Repeated twice across, added into red and green only.
    ("checker", (0.5, 0.5, 0.5, 1.0), (0, 0, 2, 1), [("translate", 8, 40), ("scale", 3, 1.5)],
     1, 1, RED | GREEN, (ONE, ONE)),
    ("solid", (1.0, 1.0, 1.0, 0.8), (0, 0, 1, 1),
     [("translate", 34, 4), ("rotate", 30), ("scale", 3, 3)], 1, 0, ALL,
     (SRC_ALPHA, ONE_MINUS_SRC_ALPHA)),
    # Not drawn: transparent, then disabled; either would replace what lies under it.
    ("quad", (1.0, 1.0, 1.0, 0.0), (0, 0, 1, 1), [], 1, 0, ALL, (ONE, ZERO)),
    ("quad", (1.0, 1.0, 1.0, 1.0), (0, 0, 1, 1), [], 0, 0, ALL, (ONE, ZERO)),
    # The middle of the quadrants, multiplied into what lies under it, clamped outside.
    ("quad", (1.0, 1.0, 1.0, 1.0), (0.25, 0.25, 0.75, 0.75), [("translate", 30, 30),
                                                               ("scale", 1.5, 1.5)],
     1, 0, ALL, (DEST_COLOR, ZERO)),
]

# Canvas: background colour and transform, then items: kind, order, colour, transform, points.
CANVAS_COLOR = (0.2, 0.3, 0.4, 1.0)
CANVAS_TRANSFORM = [("translate", 10, 5)]
ITEMS = [
    ("polygon", 0, (0.9, 0.2, 0.2, 1.0), [], [(10, 10), (90, 10), (90, 70), (10, 70)]),
    ("polygon", 2, (0.2, 0.9, 0.3, 1.0), [], [(50, 30), (130, 40), (72, 100)]),
    ("polygon", 1, (0.3, 0.3, 1.0, 0.5), [],
     [(120 + 35 * math.cos(a * 2 * math.pi / 5), 60 + 35 * math.sin(a * 2 * math.pi / 5))
      for a in range(5)]),
    ("polygon", -2, (0.6, 0.6, 0.6, 1.0), [], [(140, 0), (180, 0), (180, 110), (140, 110)]),
    ("polygon", 3, (1.0, 1.0, 0.0, 1.0), [("translate", 150, 85), ("rotate", 20)],
     [(-15, -15), (15, -15), (15, 15), (-15, 15)]),
    ("line", 4, (1.0, 1.0, 1.0, 1.0), [],
     [(5.5, 100.5), (90.5, 100.5), (90.5, 20.5), (170.5, 34.5)]),
    ("line", -1, (0.0, 0.0, 0.0, 1.0), [], [(0.5, 50.5), (185.5, 50.5)]),
    ("line", 5, (1.0, 0.5, 0.0, 1.0), [("translate", 20, 0)], [(100.5, 5.5), (100.5, 105.5)]),
]


def matrix(steps):
    m = numpy.identity(3)
    for step in steps:
        if step[0] == "translate":
            s = numpy.array([[1, 0, step[1]], [0, 1, step[2]], [0, 0, 1]], float)
        elif step[0] == "scale":
            s = numpy.diag([step[1], step[2], 1.0])
        else:
            c, n = math.cos(math.radians(step[1])), math.sin(math.radians(step[1]))
            s = numpy.array([[c, -n, 0], [n, c, 0], [0, 0, 1]])
        m = m @ s
    return m


def number(x):
    return "%.6ff" % x


def script_matrix(steps):
    parts = []
    for step in steps:
        if step[0] == "translate":
            parts.append("translate(%s, %s, 0.0f)" % (number(step[1]), number(step[2])))
        elif step[0] == "scale":
            parts.append("scale(%s, %s, 1.0f)" % (number(step[1]), number(step[2])))
        else:
            parts.append("rotateZ(%s)" % number(step[1]))
    return " * ".join(parts) if parts else "scale(1.0f, 1.0f, 1.0f)"


def vec4(v):
    return "vec4(%s)" % ", ".join(number(x) for x in v)


def write_scene(folder):
    textures = os.path.join(folder, "data", "sprites")
    os.makedirs(textures, exist_ok=True)
    os.makedirs(os.path.join(folder, "data", "scripts"), exist_ok=True)
    for name, args in TEXTURES.items():
        subprocess.run(["convert"] + args + ["PNG32:" + os.path.join(textures, name + ".png")],
                       check=True)
    lines = ["// Made by tests/gui/scripts/sprite_canvas_pixels.py: a sprite and a canvas.",
             "WidgetSprite sprite;", "WidgetCanvas canvas;", "", "int init() {",
             # Shown at once, not faded in over the first frames.
             "\tGui gui = engine.getGui();", "\tgui.setExposeSpeed(1000000.0f);",
             "\tsprite = new WidgetSprite(engine.getGui(), \"sprites/%s.png\");" % LAYERS[0][0]]
    for i, (texture, colour, texcoord, transform, enabled, wrap, mask, blend) in \
            enumerate(LAYERS):
        if i > 0:
            lines.append("\tsprite.addLayer();")
            lines.append("\tsprite.setLayerTexture(%d, \"sprites/%s.png\");" % (i, texture))
        lines += ["\tsprite.setLayerColor(%d, %s);" % (i, vec4(colour)),
                  "\tsprite.setLayerTexCoord(%d, %s);" % (i, vec4(texcoord)),
                  "\tsprite.setLayerTransform(%d, %s);" % (i, script_matrix(transform)),
                  "\tsprite.setLayerEnabled(%d, %d);" % (i, enabled),
                  "\tsprite.setLayerWrapRepeat(%d, %d);" % (i, wrap),
                  "\tsprite.setLayerBufferMask(%d, %d);" % (i, mask),
                  "\tsprite.setLayerBlendFunc(%d, %d, %d);" % (i, blend[0], blend[1])]
    lines += ["\tsprite.setPosition(%d, %d);" % SPRITE_AT,
              "\tcanvas = new WidgetCanvas(engine.getGui());",
              "\tcanvas.setWidth(%d);" % CANVAS_SIZE[0], "\tcanvas.setHeight(%d);" % CANVAS_SIZE[1],
              "\tcanvas.setColor(%s);" % vec4(CANVAS_COLOR),
              "\tcanvas.setTransform(%s);" % script_matrix(CANVAS_TRANSFORM), "\tint id;"]
    for kind, order, colour, transform, points in ITEMS:
        name = kind.capitalize()
        lines += ["\tid = canvas.add%s(%d);" % (name, order),
                  "\tcanvas.set%sColor(id, %s);" % (name, vec4(colour)),
                  "\tcanvas.set%sTransform(id, %s);" % (name, script_matrix(transform))]
        lines += ["\tcanvas.add%sPoint(id, vec3(%s, %s, 0.0f));" % (name, number(x), number(y))
                  for x, y in points]
    lines += ["\tcanvas.setPosition(%d, %d);" % CANVAS_AT,
              # The canvas first: its background and lines blend as the frame starts, not as
              # the sprite's last layer leaves the blending.
              "\tengine.gui.addChild(canvas, GUI_ALIGN_OVERLAP);",
              "\tengine.gui.addChild(sprite, GUI_ALIGN_OVERLAP);", "\treturn 1;", "}", "",
              "int shutdown() {", "\tdelete sprite;", "\tdelete canvas;", "\treturn 1;", "}", ""]
    with open(os.path.join(folder, "data", "scripts", "gui_sprites.cpp"), "w") as out:
        out.write("\n".join(lines))


FACTORS = {
    ZERO: lambda s, d: numpy.zeros_like(s),
    ONE: lambda s, d: numpy.ones_like(s),
    SRC_ALPHA: lambda s, d: numpy.repeat(s[..., 3:4], 4, axis=-1),
    ONE_MINUS_SRC_ALPHA: lambda s, d: 1.0 - numpy.repeat(s[..., 3:4], 4, axis=-1),
    DEST_COLOR: lambda s, d: d,
}


def layer_samples(layer, textures, px, py):
    """Colour (h, w, 4) of the layer at window points, whether each point lies on it, and
    whether a neighbouring texel has another colour."""
    texture, colour, texcoord, transform, _, wrap, _, _ = layer
    image = textures[texture]
    th, tw = image.shape[:2]
    to_layer = numpy.linalg.inv(matrix([("translate",) + SPRITE_AT] + transform))
    lx = to_layer[0, 0] * px + to_layer[0, 1] * py + to_layer[0, 2]
    ly = to_layer[1, 0] * px + to_layer[1, 1] * py + to_layer[1, 2]
    inside = (lx >= 0) & (lx < tw) & (ly >= 0) & (ly < th)
    u = (texcoord[0] + lx / tw * (texcoord[2] - texcoord[0])) * tw
    v = (texcoord[1] + ly / th * (texcoord[3] - texcoord[1])) * th

    def texel(du, dv):
        i, j = numpy.floor(u + du).astype(int), numpy.floor(v + dv).astype(int)
        if wrap:
            i, j = i % tw, j % th
        else:
            i, j = numpy.clip(i, 0, tw - 1), numpy.clip(j, 0, th - 1)
        return image[j, i]

    centre = texel(0, 0)
    mixed = numpy.zeros(px.shape, bool)
    for du in (-1, 0, 1):
        for dv in (-1, 0, 1):
            mixed |= numpy.any(texel(du, dv) != centre, axis=-1)
    return centre * numpy.array(colour), inside, mixed


def compare_sprite(shot, folder):
    textures = {name: numpy.asarray(Image.open(os.path.join(folder, "data", "sprites",
                                                            name + ".png")).convert("RGBA"),
                                    float) / 255.0 for name in TEXTURES}
    picture = numpy.asarray(Image.open(shot).convert("RGB"), float)
    size = 64
    x0, y0 = SPRITE_AT
    ys, xs = numpy.mgrid[y0:y0 + size, x0:x0 + size]
    px, py = xs + 0.5, ys + 0.5
    # What lies under the sprite: the frame's colour outside every widget.
    under = picture[picture.shape[0] - 4, picture.shape[1] - 4] / 255.0
    frame = numpy.zeros(px.shape + (4,))
    frame[..., :3] = under
    unsure = numpy.zeros(px.shape, bool)
    for layer in LAYERS:
        if not layer[4] or layer[1][3] < 1e-6:
            continue
        src, inside, mixed = layer_samples(layer, textures, px, py)
        edge = numpy.zeros(px.shape, bool)
        for dx in (-1.5, 0, 1.5):
            for dy in (-1.5, 0, 1.5):
                edge |= layer_samples(layer, textures, px + dx, py + dy)[1] != inside
        unsure |= edge | (inside & mixed)
        sf, df = FACTORS[layer[7][0]](src, frame), FACTORS[layer[7][1]](src, frame)
        blended = numpy.round(numpy.clip(src * sf + frame * df, 0.0, 1.0) * 255.0) / 255.0
        mask = numpy.array([bool(layer[6] & bit) for bit in (RED, GREEN, BLUE, 8)])
        frame = numpy.where(inside[..., None] & mask, blended, frame)
    shown = picture[y0:y0 + size, x0:x0 + size]
    difference = numpy.abs(shown - numpy.round(frame[..., :3] * 255.0)).max(axis=-1)
    checked = ~unsure
    differing = int(numpy.count_nonzero(checked & (difference > 2)))
    worst = int(difference[checked].max())
    print("checked %d differing %d worst %d" % (int(checked.sum()), differing, worst))


def draw_canvas(out):
    import cairo
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, *CANVAS_SIZE)
    context = cairo.Context(surface)
    context.set_antialias(cairo.ANTIALIAS_NONE)
    context.set_source_rgba(*CANVAS_COLOR)
    context.paint()
    base = matrix(CANVAS_TRANSFORM)
    # Python's sort keeps equal orders as added; the scene gives overlapping items distinct ones.
    for kind, order, colour, transform, points in sorted(ITEMS, key=lambda item: item[1]):
        m = base @ matrix(transform)
        placed = [(m[0, 0] * x + m[0, 1] * y + m[0, 2], m[1, 0] * x + m[1, 1] * y + m[1, 2])
                  for x, y in points]
        context.new_path()
        context.move_to(*placed[0])
        for point in placed[1:]:
            context.line_to(*point)
        context.set_source_rgba(*colour)
        if kind == "polygon":
            context.close_path()
            context.fill()
        else:
            context.set_line_width(1.0)
            context.set_line_cap(cairo.LINE_CAP_BUTT)
            context.stroke()
    surface.write_to_png(out)
    print("%dx%d+%d+%d" % (CANVAS_SIZE + CANVAS_AT))


if __name__ == "__main__":
    if sys.argv[1] == "scene":
        write_scene(sys.argv[2])
    elif sys.argv[1] == "sprite":
        compare_sprite(sys.argv[2], sys.argv[3])
    else:
        draw_canvas(sys.argv[2])
