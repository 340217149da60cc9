#!/usr/bin/python3
"""An edit text without background, selection or caret as the GUI should draw it, by numpy.

Usage: edit_text_pixels.py FONT SIZE X Y WIDTH HEIGHT < lines
The input holds "token NAME R G B" lines (the colours of tokens, 0..1), then "line TEXT" lines,
TEXT a Python string literal. Prints the screen of WIDTH x HEIGHT, black, with the lines drawn
from (X, Y), SIZE pixels apart, as rows of "r g b" from the top.

Each line is cut at the delimiters (blank, tab, , . = : ; ( ) [ ] { } < > + - * / % ! & | ^ "
'): a run of other characters is a token, drawn in its own colour when it has one, else in
the running colour; each delimiter is drawn alone in the running colour. ESC [ digits, up to
the next m, sets the running colour (0 white, the text colour; 31 red, 32 green, 34 blue) for
the rest of the lines. Runs follow each other at FreeType's hinted advances of their characters;
a tab moves to the next multiple of four spaces' advance. Characters are DejaVu Sans at SIZE as
edit_line_pixels.py draws them (FreeType's light hinting, llvmpipe's spread, the line's top a
quarter of the size less a pixel above the text).
"""
import ast
import os
import sys

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from edit_line_pixels import Face, blend  # noqa: E402

DELIMITERS = set(" \t,.=:;()[]{}<>+-*/%!&|^\"'")
ESCAPES = {0: (1.0, 1.0, 1.0), 31: (1.0, 0.0, 0.0), 32: (0.0, 1.0, 0.0), 34: (0.0, 0.0, 1.0)}


def runs(lines, tokens):
    """(line, x, text, colour) of everything drawn, x in pixels from the line's start."""
    colour = ESCAPES[0]
    for number, line in enumerate(lines):
        x = 0
        i = 0
        token = ""
        pieces = []

        def flush():
            nonlocal token, x
            if token:
                pieces.append((x, token, tokens.get(token, colour)))
                x += face.advance(token)
                token = ""

        while i < len(line):
            c = line[i]
            if c in DELIMITERS:
                flush()
                pieces.append((x, c, colour))
                if c == "\t":
                    tab = 4 * face.advance(" ")
                    x = tab * (x // tab + 1)
                else:
                    x += face.advance(c)
            elif c == "\x1b" and line[i + 1:i + 2] == "[":
                flush()
                i += 2
                digits = ""
                while i < len(line) and line[i].isdigit():
                    digits += line[i]
                    i += 1
                while i < len(line) and line[i] != "m":
                    i += 1
                colour = ESCAPES[int(digits or "0")]
            else:
                token += c
            i += 1
        flush()
        for x, text, c in pieces:
            yield number, x, text, c


font_path, size, ox, oy, width, height = sys.argv[1], *map(int, sys.argv[2:7])
face = Face(font_path, size)
tokens, lines = {}, []
for entry in sys.stdin.read().splitlines():
    kind, _, rest = entry.partition(" ")
    if kind == "token":
        name, *rgb = rest.split()
        tokens[name] = tuple(map(float, rgb))
    elif kind == "line":
        lines.append(ast.literal_eval(rest))

canvas = numpy.zeros((height, width, 3), float)
lift = -(size // 4) + 1
for number, x, text, colour in runs(lines, tokens):
    pen = ox + x
    for c in text:
        if c not in " \t":
            coverage, left, top = face.glyph(c)
            blend(canvas, pen + left, oy + number * size + lift + top, coverage,
                  tuple(255.0 * v for v in colour), (0, 0, width, height))
        pen += face.advance(c)
for row in numpy.rint(canvas).astype(int):
    for pixel in row:
        print(*pixel)
