"""Reads a ".smesh" or ".sanim" file with struct as the layout gives it and prints its records,
one per line, so that tests compare the bytes written with what they meant to write. Fails on
a wrong magic or on bytes left over."""
import struct
import sys

data = open(sys.argv[1], "rb").read()
pos = 0


def take(fmt):
    global pos
    values = struct.unpack_from("<" + fmt, data, pos)
    pos += struct.calcsize("<" + fmt)
    return values


def string():
    (length,) = take("i")
    text = data[pos:pos + length]
    assert length >= 1 and text[-1] == 0
    take("%ds" % length)
    return text[:-1].decode()


def bones():
    (num,) = take("i")
    print("bones", num)
    for _ in range(num):
        name = string()
        (parent,) = take("i")
        print("bone", name, parent)
    return num


(magic,) = take("I")
if magic == 0x3830736D:
    num_bones = bones()
    (frames,) = take("i")
    print("frames", frames)
    for _ in range(frames * num_bones):
        print("transform", *take("8f"))
    (surfaces,) = take("i")
    names = [string() for _ in range(surfaces)]
    for name in names:
        (vertices,) = take("i")
        print("surface", name, vertices)
        for v in range(vertices):
            take("3f3H")
            (weights,) = take("B")
            pairs = [take("HB") for _ in range(weights)]
            print("weights", v, *[x for pair in pairs for x in pair])
        for tc in range(2):
            (count,) = take("i")
            assert count in (0, vertices)
            print("texcoords", tc, count)
            take("%df" % (2 * count))
        (triangles,) = take("i")
        take(("%dI" if vertices > 65535 else "%dH") % (3 * triangles))
        print("triangles", triangles)
elif magic == 0x38307361:
    num_bones = bones()
    print("min", *take("4f"))
    print("range", *take("4f"))
    (frames,) = take("i")
    print("frames", frames)
    for f in range(frames):
        for b in range(num_bones):
            (mask,) = take("B")
            take("%dH" % bin(mask).count("1"))
            print("mask", f, b, mask)
else:
    sys.exit("wrong magic %x" % magic)
assert pos == len(data), "%d bytes left" % (len(data) - pos)
