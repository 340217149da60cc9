#!/usr/bin/python3
"""The graphics memory of a texture by the rule every back end reports it with.

Reads one texture a line on standard input: "format width height depth layers mipmaps flags",
the format by its name (RGBA8, DXT1, D24S8, ...). Prints its memory in bytes, one a line:
the texels of every mipmap (each dimension halved after a level while it is at least 2), times
the layers, times the bytes a texel takes in the format, times the samples of the first
multisample flag (0x100000 2, 0x200000 4, 0x400000 8, 0x800000 16).
"""

import sys
from fractions import Fraction

BYTES = {}
for names, size in (
    ("R8 DXT3 DXT5 ATI2 ETC5 EAC2 ATC3 ATC5", 1),
    ("RG8 R16 R16F R5G6B5 RGBA4 RGB5A1 D16", 2),
    ("RGB8 RGBA8 RG16 RG16F R32F RGB10A2 RG11B10F D24 D24S8 D32F", 4),
    ("RGB16 RGB16F", 6),
    ("RGBA16 RGBA16F RG32F D32FS8", 8),
    ("RGB32F", 12),
    ("RGBA32F", 16),
    ("DXT1 ATI1 ETC1 ETC2 EAC1 ATC1 PVR4", Fraction(1, 2)),
):
    for name in names.split():
        BYTES[name] = Fraction(size)


def samples(flags):
    for shift, count in ((20, 2), (21, 4), (22, 8), (23, 16)):
        if flags & (1 << shift):
            return count
    return 1


def memory(name, width, height, depth, layers, mipmaps, flags):
    texels = 0
    for _ in range(mipmaps):
        texels += width * height * depth
        width = width // 2 if width >= 2 else width
        height = height // 2 if height >= 2 else height
        depth = depth // 2 if depth >= 2 else depth
    return int(texels * layers * BYTES[name]) * samples(flags)


def main():
    for line in sys.stdin:
        fields = line.split()
        if fields:
            print(memory(fields[0], *(int(field) for field in fields[1:])))


if __name__ == "__main__":
    main()
