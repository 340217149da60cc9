#!/usr/bin/python3
"""A focused edit line with a selection, as the GUI should draw it, by numpy and Pillow.

Usage:
  edit_line_pixels.py skin FOLDER
      writes the three skin images the model needs into FOLDER: each is flat in every region
      the edit line samples, so that no filtering (linear, anisotropic, clamped at the edges)
      changes a texel: the editor image 64 x 8, its left half the unfocused look and its right
      half the focused one (wide enough that the texels blended across the middle fall under
      the border), the border and the selection images 8 x 8 of one colour.
  edit_line_pixels.py composite OUT FONT SIZE WIDTH HEIGHT TEXT FROM TO CURSOR CARET
      writes OUT, the field of WIDTH x HEIGHT (the arranged size) as drawn: the editor image's
      focused half stretched over the field, the border's frame (half the image thick) over
      it, then, inside the frame's inner half, the selection under the characters FROM..TO
      and the text in white (the test skin's focused colour), each character of DejaVu Sans at
      SIZE as FreeType renders it with light hinting and llvmpipe samples it (see spread),
      placed by its metrics at the hinted
      advances (the baseline SIZE pixels below the line's top, which lies a quarter of the
      size less a pixel above the text area; the text starts a quarter of the size in), and
      the caret "|" when CARET is 1, centred in the quarter size before the character CURSOR.
"""
import sys

import freetype
import numpy
from PIL import Image

UNFOCUSED = (70, 70, 100)
FOCUSED = (30, 40, 160)
BORDER = (170, 60, 40)
SELECTION = (40, 150, 60)
TEXT = (255, 255, 255)
BORDER_SIZE = 8


def flat(size, colour):
    return Image.new("RGBA", size, colour + (255,))


def write_skin(folder):
    editor = flat((64, 8), UNFOCUSED)
    editor.paste(flat((32, 8), FOCUSED), (32, 0))
    editor.save(folder + "/gui_editor.png")
    flat((BORDER_SIZE, BORDER_SIZE), BORDER).save(folder + "/gui_border.png")
    flat((8, 8), SELECTION).save(folder + "/gui_selection.png")


def blend(canvas, left, top, coverage, colour, clip):
    """Draws colour through the coverage (0..1) at (left, top), inside clip (x0, y0, x1, y1)."""
    h, w = coverage.shape
    x0, y0 = max(left, clip[0]), max(top, clip[1])
    x1, y1 = min(left + w, clip[2]), min(top + h, clip[3])
    if x0 >= x1 or y0 >= y1:
        return
    a = coverage[y0 - top:y1 - top, x0 - left:x1 - left, None]
    region = canvas[y0:y1, x0:x1]
    canvas[y0:y1, x0:x1] = region * (1.0 - a) + numpy.array(colour, float) * a


class Face:
    """DejaVu Sans at a pixel size through FreeType: advances as hinted by default, glyphs
    rendered with light hinting, as the GUI's TrueType fonts take them."""

    def __init__(self, path, size):
        self.face = freetype.Face(path)
        self.face.set_char_size(size * 64)
        self.size = size

    def advance(self, chars):
        total = 0
        for c in chars:
            self.face.load_char(c, freetype.FT_LOAD_DEFAULT)
            total += self.face.glyph.advance.x >> 6
        return total

    def glyph(self, c):
        """The coverage (0..1) and its place from the pen at the top of the line."""
        self.face.load_char(c, freetype.FT_LOAD_RENDER | freetype.FT_LOAD_TARGET_LIGHT)
        slot = self.face.glyph
        bitmap = slot.bitmap
        rows = numpy.array(bitmap.buffer, float).reshape(bitmap.rows, bitmap.pitch)
        coverage = rows[:, :bitmap.width] / 255.0
        bottom = self.size + ((slot.metrics.height - slot.metrics.horiBearingY) >> 6)
        return spread(coverage), slot.metrics.horiBearingX >> 6, bottom - bitmap.rows


def spread(coverage):
    """The glyph as llvmpipe samples it drawn texel for pixel with 16x anisotropic filtering:
    each texel gives a fifth of itself to each neighbour across and down (a footprint 1.6
    texels wide over the linear filter), the empty texels around the glyph taking part; the
    quad covers the glyph's own texels only."""
    padded = numpy.pad(coverage, 1)
    across = 0.6 * padded[:, 1:-1] + 0.2 * (padded[:, :-2] + padded[:, 2:])
    return 0.6 * across[1:-1] + 0.2 * (across[:-2] + across[2:])


def composite(out, font_path, size, width, height, text, start, end, cursor, caret):
    face = Face(font_path, size)
    bw = bh = BORDER_SIZE // 2
    canvas = numpy.empty((height, width, 3), float)
    canvas[:, :] = FOCUSED
    canvas[:bh, :] = canvas[height - bh:, :] = BORDER
    canvas[:, :bw] = canvas[:, width - bw:] = BORDER
    # The text area: inside the frame by half its thickness, clipped there.
    ox, oy = bw // 2, bh // 2
    clip = (ox, oy, width - bw + ox, height - bh + oy)
    inset = size // 4
    # Plain text sits a quarter of the size higher, less a pixel.
    lift = -(size // 4) + 1

    x0 = inset + face.advance(text[:start])
    x1 = x0 + face.advance(text[start:end])
    blend(canvas, ox + x0, oy, numpy.ones((height - bh, x1 - x0)), SELECTION, clip)

    def draw(chars, x):
        for c in chars:
            coverage, left, top = face.glyph(c)
            blend(canvas, ox + x + left, oy + lift + top, coverage, TEXT, clip)
            x += face.advance(c)

    draw(text, inset)
    if caret:
        cursor_x = inset - inset // 2 + face.advance(text[:cursor])
        # C's division, truncating toward zero.
        draw("|", cursor_x + int((inset - face.advance("|")) / 2))
    Image.fromarray(numpy.rint(canvas).astype(numpy.uint8), "RGB").save(out)


def main():
    if sys.argv[1] == "skin":
        write_skin(sys.argv[2])
    else:
        out, font_path, size, width, height, text, start, end, cursor, caret = sys.argv[2:]
        composite(out, font_path, int(size), int(width), int(height), text, int(start),
                  int(end), int(cursor), int(caret))


if __name__ == "__main__":
    main()
