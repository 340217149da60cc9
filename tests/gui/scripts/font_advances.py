#!/usr/bin/python3
"""Advances of characters of a TrueType font, by Pillow's own FreeType binding.

Usage: font_advances.py FONT SIZES CODES
SIZES and CODES are comma-separated decimal lists. Prints one line per size and code:
"size code advance", the advance in pixels as Pillow's basic layout measures the character
alone (no kerning), hinted at the pixel size, the em being size pixels.
"""

import sys

from PIL import ImageFont


def main():
    path = sys.argv[1]
    sizes = [int(size) for size in sys.argv[2].split(",")]
    codes = [int(code) for code in sys.argv[3].split(",")]
    for size in sizes:
        font = ImageFont.truetype(path, size, layout_engine=ImageFont.Layout.BASIC)
        for code in codes:
            print(size, code, repr(font.getlength(chr(code))))


if __name__ == "__main__":
    main()
