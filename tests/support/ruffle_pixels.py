"""Compares the player's drawing of a movie frame with Ruffle's screenshot of the same frame.

    ruffle_pixels.py compare LIST [ANSWER]
    ruffle_pixels.py draw OURS PNG          our picture alone, to look at

LIST holds one line per frame, "NAME OURS RUFFLE [dx=DX] [dy=DY] [movie=M] [fuzz=F] [edges=E]":
OURS is the frame as the player drew it on the null back end (the batches of its fixed-function
layer, written by tests/flash/MoviePixels.h), RUFFLE the PNG that tests/support/ruffle_oracle.py
took of the same movie at quality "low", same size, moved by (DX, DY) pixels first where the two
players place something apart on purpose (white comes in at the sides). ANSWER, when given, is
ruffle_oracle.py's answer, where the frame's movie is number M (by default the line's number): a
frame whose movie never traced its end line fails with Ruffle's errors. RUFFLE may also be any
picture of the frame (then without ANSWER). F: the tolerance in levels of 255 per channel. E:
the percentage of the edge ring's pixels (below) that may differ by more than F (100 when not
given: the ring is not compared). Prints one line per frame: "NAME ok" or "NAME fail: why".

The frame file is text: "size W H"; "texture ID W H CLAMP" for every texture the movie made,
its pixels in OURS.ID.rgba (rows from the top, RGBA8); then "batch ID COUNT [write N|test N]"
(ID -1 for no texture; the batch writes mask N into the stencil, or draws only where mask N
was written) and COUNT lines of one triangle, three vertices of "x y s t p q r g b a" (pixels,
texture coordinates, colour). Line batches are refused: the player draws strokes one pixel
wide, Ruffle at their width.

Our picture is rasterised here at pixel centres over white (aliased, as Ruffle draws at quality
"low"; a centre on a shared edge goes to one triangle), as the player's Flash shading computes
it: the texel at (s, t) mixed by q with the texel at (radius, 0.5), radius = 2 |(s, t) - (p,
0.5)| (a radial gradient; q is 0 for everything else), by nearest sampling (clamped, or repeated
for repeating fills), times the vertex colour, blended over what is below by their alpha. Pixels
where the two pictures differ by more than 4 % of 255 in some channel (ImageMagick's -fuzz 4%; F
when given) are counted outside a ring of one pixel around the edges of what we drew: pixels
with a neighbour drawn last by another batch or in another colour, or not drawn. None may differ
there, and within the ring at most E percent. The ring absorbs the two renderers' edge rules: an
edge one pixel off passes, two pixels off fails, and so does anything of more than two pixels
across that one player draws and the other does not. Inside a bitmap no pixel is spared.
"""

import json
import os
import sys

import numpy as np
from PIL import Image

FUZZ = 0.04 * 255


def read_frame(path):
    """The frame's size, its textures {id: (pixels, clamp)} and its batches [(id, stencil,
    tris)], stencil ('write' or 'test', N) or None."""
    textures, batches = {}, []
    width = height = 0
    with open(path) as lines:
        rows = iter(lines.read().split('\n'))
        for row in rows:
            words = row.split()
            if not words:
                continue
            if words[0] == 'size':
                width, height = int(words[1]), int(words[2])
            elif words[0] == 'texture':
                tid, tw, th, clamp = (int(v) for v in words[1:5])
                data = np.fromfile('%s.%d.rgba' % (path, tid), dtype=np.uint8)
                textures[tid] = (data.reshape(th, tw, 4).astype(np.float64), clamp)
            elif words[0] == 'batch':
                tid, count = int(words[1]), int(words[2])
                stencil = (words[3], int(words[4])) if len(words) == 5 else None
                tris = np.array([[float(v) for v in next(rows).split()] for _ in range(count)])
                batches.append((tid, stencil, tris.reshape(count, 3, 10)))
            elif words[0] == 'lines':
                raise ValueError('a line batch (strokes are not compared)')
            else:
                raise ValueError('unknown line "%s"' % row)
    return width, height, textures, batches


def sample(texture, s, t):
    pixels, clamp = texture
    th, tw = pixels.shape[:2]
    x = np.floor(s * tw).astype(np.int64)
    y = np.floor(t * th).astype(np.int64)
    if clamp:
        x, y = np.clip(x, 0, tw - 1), np.clip(y, 0, th - 1)
    else:
        x, y = x % tw, y % th
    return pixels[y, x]


def rasterise(width, height, textures, batches):
    """Our picture as float RGB over white, and the label of what was drawn last at each pixel
    (0 the background, then one per batch and vertex colour)."""
    picture = np.full((height, width, 3), 255.0)
    labels = np.zeros((height, width), dtype=np.int64)
    stencil_buffer = np.zeros((height, width), dtype=np.int64)
    names = {}
    for index, (tid, stencil, tris) in enumerate(batches):
        for tri in tris:
            label = names.setdefault((index, tuple(tri[0, 6:10])), len(names) + 1)
            (x0, y0), (x1, y1), (x2, y2) = tri[:, 0:2]
            area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0)
            if area == 0:
                continue
            if area < 0:
                tri, area = tri[[0, 2, 1]], -area
            left = max(int(np.floor(tri[:, 0].min())), 0)
            right = min(int(np.ceil(tri[:, 0].max())), width)
            top = max(int(np.floor(tri[:, 1].min())), 0)
            bottom = min(int(np.ceil(tri[:, 1].max())), height)
            if left >= right or top >= bottom:
                continue
            px, py = np.meshgrid(np.arange(left, right) + 0.5, np.arange(top, bottom) + 0.5)
            # Edge functions, positive inside; a centre on an edge belongs to the triangle for
            # its top and left edges only, so triangles sharing an edge cover it once.
            weights, inside = [], np.ones(px.shape, dtype=bool)
            for i in range(3):
                ax, ay = tri[(i + 1) % 3, 0:2]
                bx, by = tri[(i + 2) % 3, 0:2]
                e = ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / area
                top_left = (by == ay and bx > ax) or by < ay
                inside &= (e > 0) | ((e == 0) & top_left)
                weights.append(e)
            if stencil is not None and stencil[0] == 'write':
                stencil_buffer[top:bottom, left:right][inside] = stencil[1]
                continue
            if stencil is not None:
                inside &= stencil_buffer[top:bottom, left:right] == stencil[1]
            if not inside.any():
                continue
            w = np.stack([e[inside] for e in weights], axis=1)
            values = w @ tri[:, 2:10]  # s, t, p, q, r, g, b, a at each covered centre
            color = values[:, 4:8]
            if tid >= 0:
                s, t, p, q = values[:, 0], values[:, 1], values[:, 2], values[:, 3:4]
                radius = 2.0 * np.hypot(s - p, t - 0.5)
                texel = sample(textures[tid], s, t) * (1.0 - q) + \
                    sample(textures[tid], radius, np.full(radius.shape, 0.5)) * q
                color = color * texel / 255.0
            alpha = color[:, 3:4] / 255.0
            region = picture[top:bottom, left:right]
            region[inside] = color[:, 0:3] * alpha + region[inside] * (1.0 - alpha)
            labels[top:bottom, left:right][inside] = label
    return picture, labels


def edge_ring(labels):
    """Pixels with an 8-neighbour drawn by something else."""
    height, width = labels.shape
    padded = np.pad(labels, 1, mode='edge')
    ring = np.zeros((height, width), dtype=bool)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            if dx or dy:
                ring |= padded[1 + dy:1 + dy + height, 1 + dx:1 + dx + width] != labels
    return ring


def colour(values):
    return '(%s)' % ', '.join('%d' % round(v) for v in values)


def moved(picture, dx, dy):
    """The picture moved by (dx, dy) pixels, white where nothing comes from."""
    height, width = picture.shape[:2]
    out = np.full(picture.shape, 255.0)
    out[max(dy, 0):height + min(dy, 0), max(dx, 0):width + min(dx, 0)] = \
        picture[max(-dy, 0):height + min(-dy, 0), max(-dx, 0):width + min(-dx, 0)]
    return out


def compare(ours_path, ruffle_path, dx=0, dy=0, fuzz=FUZZ, who='Ruffle', edges=100.0):
    """None when the pictures agree, else where they differ: interiors within fuzz, and at most
    edges percent of the ring's pixels beyond it."""
    width, height, textures, batches = read_frame(ours_path)
    ours, labels = rasterise(width, height, textures, batches)
    theirs = np.asarray(Image.open(ruffle_path).convert('RGB'), dtype=np.float64)
    if theirs.shape[:2] != (height, width):
        return '%s is %d x %d, ours %d x %d' % (who, theirs.shape[1], theirs.shape[0], width,
                                                 height)
    theirs = moved(theirs, dx, dy)
    apart = np.abs(ours - theirs).max(axis=2) > fuzz
    ring = edge_ring(labels)
    wrong = apart & ~ring
    if not wrong.any():
        share = 100.0 * (apart & ring).sum() / max(ring.sum(), 1)
        if share <= edges:
            return None
        return '%.1f %% of the %d edge ring pixels differ (at most %g %% may)' % (
            share, ring.sum(), edges)
    ys, xs = np.nonzero(wrong)
    first = [(int(x), int(y)) for y, x in zip(ys[:3], xs[:3])]
    where = ' (%s moved by %d, %d)' % (who, dx, dy) if dx or dy else ''
    samples = '; '.join('(%d, %d) ours %s %s %s' % (x, y, colour(ours[y, x]), who,
                                                     colour(theirs[y, x])) for x, y in first)
    return '%d pixels differ outside the edge ring%s, in x %d..%d, y %d..%d; %s' % (
        len(xs), where, xs.min(), xs.max(), ys.min(), ys.max(), samples)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == 'draw':
        picture = rasterise(*read_frame(sys.argv[2]))[0]
        Image.fromarray(picture.round().astype(np.uint8)).save(sys.argv[3])
        return
    if len(sys.argv) not in (3, 4) or sys.argv[1] != 'compare':
        sys.exit(__doc__)
    folder = os.path.dirname(os.path.abspath(sys.argv[2]))
    answer = None
    if len(sys.argv) == 4:
        with open(sys.argv[3]) as text:
            answer = json.load(text)
    with open(sys.argv[2]) as lines:
        rows = [row.split() for row in lines if row.strip()]
    for index, row in enumerate(rows):
        name, ours, ruffle = row[:3]
        options = dict(field.split('=', 1) for field in row[3:])
        dx, dy = int(options.get('dx', 0)), int(options.get('dy', 0))
        movie = int(options.get('movie', index))
        fuzz = float(options.get('fuzz', FUZZ))
        edges = float(options.get('edges', 100))
        if answer is not None and not (0 <= movie < len(answer) and answer[movie]['done']):
            errors = answer[movie]['errors'] if 0 <= movie < len(answer) else ['no answer']
            why = 'Ruffle did not reach the end line: %s' % '; '.join(errors)
        else:
            try:
                why = compare(os.path.join(folder, ours), os.path.join(folder, ruffle), dx, dy,
                              fuzz, 'Ruffle' if answer is not None else 'the picture', edges)
            except (OSError, ValueError) as error:
                why = str(error)
        print('%s %s' % (name, 'ok' if why is None else 'fail: ' + why))


if __name__ == '__main__':
    main()
