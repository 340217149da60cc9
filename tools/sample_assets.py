#!/usr/bin/python3
"""Writes the generated files of the sample world in data/sample/ (standard library only).

    tools/sample_assets.py [folder]

- "hum.wav": one second of a soft chord (110, 220 and 330 Hz, whole cycles, so that a looping
  source plays it without a click), mono, 16 bits at 22050 Hz.
- "heights.pgm": the terrain patch's 257 x 257 heights (the smallest terrain), a hill on a
  gentle slope, 8 bits.
- "movie.swf": the Flash movie on the panel in the world: a blue field (a shape as large as
  the stage: the player draws no background colour) with a white square that a frame script
  turns towards the mouse's x, and a red bar whose width follows it.
- "smoke.tga": the smoke's puff, 32 x 32, white, its alpha (1 - r)^2 at the distance r from
  the centre over the half width, uncompressed 32 bits, top row first.

The same script makes the same bytes, so the files can be made again and compared.
"""
import math
import os
import struct
import sys
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "support"))
import swf_writer as w  # noqa: E402

RATE = 22050
HEIGHTS = 257
PUFF = 32


def hum(path):
    frames = bytearray()
    for i in range(RATE):
        t = i / RATE
        value = sum(amp * math.sin(2 * math.pi * freq * t)
                    for freq, amp in ((110, 0.25), (220, 0.15), (330, 0.08)))
        frames += struct.pack("<h", int(round(value * 32767)))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


def heights(path):
    rows = []
    for y in range(HEIGHTS):
        for x in range(HEIGHTS):
            u = (x - 128) / 128.0
            v = (y - 128) / 128.0
            r = math.hypot(u, v)
            hill = math.exp(-6.0 * ((u - 0.3) ** 2 + (v + 0.2) ** 2))
            rows.append(int(round(255 * min(1.0, 0.15 * r * r + 0.6 * hill))))
    with open(path, "wb") as out:
        out.write(b"P5\n%d %d\n255\n" % (HEIGHTS, HEIGHTS))
        out.write(bytes(rows))


def smoke(path):
    pixels = bytearray()
    for y in range(PUFF):
        for x in range(PUFF):
            r = math.hypot(x + 0.5 - PUFF / 2, y + 0.5 - PUFF / 2) / (PUFF / 2)
            pixels += bytes((255, 255, 255, int(round(255 * max(0.0, 1.0 - r) ** 2))))
    # Image type 2 (true colour), 32 bits, 8 of them alpha, the first row at the top.
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, PUFF, PUFF, 32, 8 | 32)
    with open(path, "wb") as out:
        out.write(header + bytes(pixels))


def clip(shape_id, clip_id, colour, bounds):
    """A shape, and a one-frame sprite holding it: scripts address sprites by name."""
    x0, x1, y0, y1 = bounds
    return [w.define_shape(shape_id, bounds, [w.solid(colour)], [],
                           w.rectangle_records(x0, y0, x1, y1)),
            w.define_sprite(clip_id, [w.place_object2(depth=1, character=shape_id),
                                      w.show_frame(), w.end()])]


def movie(path):
    act = w.Actions()
    # Each frame: the square turns to the mouse's x, the bar is as wide as the mouse is far.
    act.push("square").op("GetVariable").push("_rotation", "_xmouse").op("GetVariable")
    act.op("SetMember")
    act.push("bar").op("GetVariable").push("_xscale", "_xmouse").op("GetVariable")
    act.push(2).op("Divide").op("SetMember")
    field = (0, 4000, 0, 3000)
    tags = [w.set_background_color(w.rgb(30, 60, 160)),
            w.define_shape(5, field, [w.solid((30, 60, 160))], [],
                           w.rectangle_records(0, 0, 4000, 3000))]
    tags += clip(1, 2, (255, 255, 255), (-600, 600, -600, 600))
    tags += clip(3, 4, (220, 40, 40), (0, 200, -100, 100))
    tags += [
        w.place_object2(depth=1, character=5),
        w.place_object2(depth=2, character=2, name="square",
                        matrix_bytes=w.matrix(translate=(2000, 1300))),
        w.place_object2(depth=3, character=4, name="bar",
                        matrix_bytes=w.matrix(translate=(200, 2700))),
    ]
    # Two frames, each running the script, so that the movie loops through it every frame.
    for _ in range(2):
        tags += [w.do_action(act), w.show_frame()]
    tags.append(w.end())
    with open(path, "wb") as out:
        out.write(w.movie(tags, version=6, frame=field, rate=30.0))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data", "sample")
    os.makedirs(folder, exist_ok=True)
    for name, write in (("hum.wav", hum), ("heights.pgm", heights), ("movie.swf", movie),
                        ("smoke.tga", smoke)):
        write(os.path.join(folder, name))


if __name__ == "__main__":
    main()
