"""The pixel oracle of the Flash renderer's tests on llvmpipe: fixture movies and their pictures.

    flash_pixels.py write DIR     writes NAME.swf for every fixture and DIR/fixtures.txt, one line
                                  per fixture: "NAME W H" (pixels)
    flash_pixels.py widget FILE   writes the widget's 550 x 400 movie to FILE
    flash_pixels.py shown PNG     compares a 1100 x 800 screenshot of that movie in a widget
                                  twice its size with cairo's picture at twice the scale:
                                  "ok" or "fail: why"
    flash_pixels.py compare DIR   reads DIR/NAME.rgba (our pixels, rows from the top, RGBA) and
                                  DIR/NAME.stats ("draw calls lines triangles") and prints one
                                  line per fixture: "NAME ok" or "NAME fail: why"

Every fixture is drawn a second time by cairo (pycairo), from the same numbers the movie
holds, over white: solid fills and strokes aliased at pixel centres, bitmaps with their
texels on pixel centres (nearest texel, padded for clipped fills and repeated for repeating
ones), linear and radial gradients as cairo's gradients over the fill's gradient square
(-16384 to 16384 twips). The focal gradient is the player's own approximation (the ramp read
at the distance from the focus over the radius), computed with numpy. Solid and bitmap
fixtures must agree within 4% per channel (ImageMagick's -fuzz 4%) at every pixel outside a
one-pixel ring around the outlines; gradients within an RMSE of 3/255 there (the player's
ramp has 64 texels). Where a fixture is made of axis-aligned rectangles and strokes, its
draw calls, lines and triangles are also counted from the records: one draw call per run of
fills of one texture, a stroke per line style, four lines for a rectangle outline and two
triangles for a filled rectangle.
"""

import math
import os
import sys

import cairo
import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..',
                                'support'))
import swf_writer as w  # noqa: E402

W, H = 64, 48


def movie(tags):
    return w.movie([w.file_attributes()] + tags + [w.show_frame(), w.end()], version=8,
                   frame=(0, W * 20, 0, H * 20))


def rect_records(r, fill=1, line=None):
    return w.rectangle_records(r[0], r[1], r[2], r[3], fill1=fill, line=line)


def polygon_records(points, fill=1):
    records = [('style', {'move': points[0], 'fill1': fill})]
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        records.append(('line', x1 - x0, y1 - y0))
    return records


class Fixture:
    def __init__(self, name, tags, draw, metric='ae', counts=None, ring=None):
        self.name, self.tags, self.draw, self.metric = name, tags, draw, metric
        self.counts = counts
        # Outlines (lists of points in twips) around which a pixel is not compared.
        self.ring = ring or []


def cairo_context(surface):
    c = cairo.Context(surface)
    c.set_antialias(cairo.ANTIALIAS_NONE)
    c.scale(1 / 20, 1 / 20)
    c.set_source_rgb(1, 1, 1)
    c.paint()
    return c


def fill_polygon(c, points, rgba):
    c.new_path()
    c.move_to(*points[0])
    for p in points[1:]:
        c.line_to(*p)
    c.close_path()
    c.set_source_rgba(*[v / 255 for v in rgba])
    c.fill()


def corners(r):
    return [(r[0], r[1]), (r[2], r[1]), (r[2], r[3]), (r[0], r[3])]


def bitmap_pixels(width, height, seed):
    rng = np.random.default_rng(seed)
    return rng.integers(0, 256, size=(height, width, 3), dtype=np.uint8)


def bitmap_surface(pixels):
    h, w_ = pixels.shape[:2]
    data = np.zeros((h, w_, 4), dtype=np.uint8)
    data[..., 0], data[..., 1], data[..., 2], data[..., 3] = \
        pixels[..., 2], pixels[..., 1], pixels[..., 0], 255
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w_, h)
    stride = surface.get_stride()
    buf = surface.get_data()
    for y in range(h):
        buf[y * stride:y * stride + w_ * 4] = data[y].tobytes()
    surface.mark_dirty()
    return surface


def lossless(bitmap_id, pixels):
    rows = [[tuple(int(v) for v in px) for px in row] for row in pixels]
    return w.define_bits_lossless(bitmap_id, 5, pixels.shape[1], pixels.shape[0], rows)


def fill_bitmap(c, region, pixels, origin, extend):
    pattern = cairo.SurfacePattern(bitmap_surface(pixels))
    pattern.set_filter(cairo.FILTER_NEAREST)
    pattern.set_extend(extend)
    m = cairo.Matrix(xx=20, yy=20, x0=origin[0], y0=origin[1])
    m.invert()
    pattern.set_matrix(m)
    c.new_path()
    c.rectangle(region[0], region[1], region[2] - region[0], region[3] - region[1])
    c.set_source(pattern)
    c.fill()


def gradient_stops(pattern, records):
    for ratio, color in records:
        rgba = list(color) + [255] * (4 - len(color))
        pattern.add_color_stop_rgba(ratio / 255, *[v / 255 for v in rgba])


# The fixtures.

RED, BLUE, GREEN = (255, 0, 0), (0, 0, 255), (0, 160, 0)
SOLID_A = (100, 100, 700, 500)
SOLID_B = (500, 300, 1100, 800)
TRIANGLE = [(800, 100), (1200, 100), (800, 500)]
# A stroke at pixel centres: 10 twips inside pixel edges.
OUTLINE = (130, 630, 430, 890)


def solid_fixture():
    tags = [
        w.define_shape(1, (0, 1280, 0, 960), [w.solid(RED)], [], rect_records(SOLID_A)),
        w.define_shape(2, (0, 1280, 0, 960), [w.solid(BLUE)], [], polygon_records(TRIANGLE)),
        w.define_shape(3, (0, 1280, 0, 960), [w.solid(GREEN + (128,))], [],
                       rect_records(SOLID_B), version=3),
        w.define_shape(4, (0, 1280, 0, 960), [], [w.Line(20, (0, 0, 0))],
                       rect_records(OUTLINE, fill=None, line=1)),
        w.place_object2(1, 1), w.place_object2(2, 2), w.place_object2(3, 3),
        w.place_object2(4, 4),
    ]

    def draw(c):
        fill_polygon(c, corners(SOLID_A), RED + (255,))
        fill_polygon(c, TRIANGLE, BLUE + (255,))
        fill_polygon(c, corners(SOLID_B), GREEN + (128,))
        c.new_path()
        c.rectangle(OUTLINE[0], OUTLINE[1], OUTLINE[2] - OUTLINE[0], OUTLINE[3] - OUTLINE[1])
        c.set_line_width(20)
        c.set_source_rgb(0, 0, 0)
        c.stroke()
    # Three fills of the white texture in one call, then the stroke; the right triangle's
    # band has one degenerate triangle.
    # The corners of the stroke are left out: where two one-pixel lines meet, which of them
    # lights the corner pixel is the rasteriser's rule.
    return Fixture('solid', tags, draw, counts=(2, 4, 2 + 1 + 2),
                   ring=[corners(SOLID_A), TRIANGLE, corners(SOLID_B)] +
                   [[p] for p in corners(OUTLINE)])


def gradient_matrix(r):
    sx, sy = (r[2] - r[0]) / 32768, (r[3] - r[1]) / 32768
    return (sx, sy, (r[0] + r[2]) / 2, (r[1] + r[3]) / 2)


FULL = (0, 0, 1280, 960)
LINEAR_STOPS = [(0, RED), (128, (255, 255, 0)), (255, BLUE)]
RADIAL_STOPS = [(0, (255, 255, 255)), (128, (128, 160, 255)), (255, (0, 64, 128))]


def gradient_fixture(kind):
    sx, sy, tx, ty = gradient_matrix(FULL)
    m = w.matrix(scale=(sx, sy), translate=(int(tx), int(ty)))
    if kind == 'linear':
        style, stops = w.linear(LINEAR_STOPS, m), LINEAR_STOPS
    elif kind == 'radial':
        style, stops = w.radial(RADIAL_STOPS, m), RADIAL_STOPS
    else:
        style, stops = w.focal(RADIAL_STOPS, 0.5, m), RADIAL_STOPS
    tags = [w.define_shape(1, (0, 1280, 0, 960), [style], [], rect_records(FULL)),
            w.place_object2(1, 1)]

    def draw(c):
        if kind == 'focal':
            return focal_picture(c, sx, sy, tx, ty, stops, 0.5)
        if kind == 'linear':
            pattern = cairo.LinearGradient(-16384, 0, 16384, 0)
        else:
            pattern = cairo.RadialGradient(0, 0, 0, 0, 0, 16384)
        gradient_stops(pattern, stops)
        pattern.set_extend(cairo.EXTEND_PAD)
        m = cairo.Matrix(xx=sx, yy=sy, x0=tx, y0=ty)
        m.invert()
        pattern.set_matrix(m)
        c.rectangle(*FULL)
        c.set_source(pattern)
        c.fill()
    return Fixture(kind, tags, draw, metric='rmse', counts=(1, 0, 2), ring=[corners(FULL)])


def focal_picture(c, sx, sy, tx, ty, stops, focal):
    """The ramp at twice the distance from the focus in texture space (the gradient square
    on 0..1), as the player's Flash program computes it."""
    ys, xs = np.mgrid[0:H, 0:W]
    gx = ((xs + 0.5) * 20 - tx) / sx
    gy = ((ys + 0.5) * 20 - ty) / sy
    s, t = gx / 32768 + 0.5, gy / 32768 + 0.5
    radius = np.clip(2 * np.hypot(s - (focal + 1) / 2, t - 0.5), 0, 1)
    ratios = [r / 255 for r, _ in stops]
    image = np.zeros((H, W, 3))
    for k in range(3):
        image[..., k] = np.interp(radius, ratios, [col[k] for _, col in stops])
    return image


BITMAP = bitmap_pixels(8, 6, 7)
BITMAP_AT = (200, 100)


def bitmap_fixture(name, atlas, kind):
    region = (BITMAP_AT[0], BITMAP_AT[1], BITMAP_AT[0] + 160, BITMAP_AT[1] + 120)
    extend = cairo.EXTEND_PAD
    if kind == 0x40:
        region = (100, 100, 100 + 3 * 160 + 70, 100 + 2 * 120 + 50)
        extend = cairo.EXTEND_REPEAT
    elif not atlas:
        # Clipped: the edge texels stretch beyond the bitmap.
        region = (100, 60, 600, 400)
    tags = [lossless(1, BITMAP)]
    if atlas:
        tags += [lossless(i, bitmap_pixels(4, 4, i)) for i in range(2, 6)]
    tags += [w.define_shape(10, region, [w.bitmap_fill(1, w.matrix(scale=(20, 20),
                                                                    translate=BITMAP_AT),
                                                        kind)], [], rect_records(region),
                            version=3),
             w.place_object2(1, 10)]

    def draw(c):
        fill_bitmap(c, region, BITMAP, BITMAP_AT, extend)
    return Fixture(name, tags, draw, counts=(1, 0, 2), ring=[corners(region)])


MASK = (200, 200, 700, 600)
MASK2 = (800, 100, 1200, 500)


def mask_fixture():
    big = (0, 0, 1280, 960)
    tags = [
        w.define_shape(1, big, [w.solid((0, 0, 0))], [], rect_records(MASK)),
        w.define_shape(2, big, [w.solid(RED)], [], rect_records((100, 100, 1000, 900))),
        w.define_shape(3, big, [w.solid(BLUE)], [], rect_records((400, 0, 600, 960))),
        w.define_shape(4, big, [w.solid((0, 0, 0))], [], rect_records(MASK2)),
        w.define_shape(5, big, [w.solid(GREEN)], [], rect_records((0, 0, 1280, 960))),
        w.place_object2(1, 1, clip_depth=3), w.place_object2(2, 2), w.place_object2(3, 3),
        w.place_object2(4, 4, clip_depth=5), w.place_object2(5, 5),
    ]

    def draw(c):
        for mask, contents in ((MASK, [((100, 100, 1000, 900), RED), ((400, 0, 600, 960), BLUE)]),
                               (MASK2, [((0, 0, 1280, 960), GREEN)])):
            c.save()
            c.rectangle(mask[0], mask[1], mask[2] - mask[0], mask[3] - mask[1])
            c.clip()
            for r, col in contents:
                fill_polygon(c, corners(r), col + (255,))
            c.restore()
    return Fixture('masks', tags, draw, counts=(4, 0, 10),
                   ring=[corners(MASK), corners(MASK2), corners((400, 0, 600, 960))])


MORPH_START = (100, 100, 500, 500)
MORPH_END = (600, 300, 1200, 900)
TWO_START = [(0, 0, 200, 200), (600, 0, 800, 200)]
TWO_END = [(0, 600, 200, 800), (1000, 700, 1200, 900)]


def lerp(a, b, ratio):
    return a + ((b - a) * ratio >> 16)


def square_records(r, first=True):
    head = ('style', {'move': (r[0], r[1]), 'fill1': 1}) if first else ('move', r[0], r[1])
    return [head, ('line', r[2] - r[0], 0), ('line', 0, r[3] - r[1]),
            ('line', r[0] - r[2], 0), ('line', 0, r[1] - r[3])]


def end_records(squares):
    out = []
    for r in squares:
        out += [('move', r[0], r[1])] + square_records(r)[1:]
    return out


def band_triangles(rects):
    """The triangles of rectangles side by side in one shape: the bands run between the
    distinct y values of all of them, and each band makes one quad per rectangle across it."""
    rows = sorted({r[1] for r in rects} | {r[3] for r in rects})
    return sum(2 for top, bottom in zip(rows, rows[1:]) for r in rects
               if r[1] <= top and bottom <= r[3])


def morph_fixture(name, ratio, two):
    if two:
        start = square_records(TWO_START[0]) + square_records(TWO_START[1], first=False)
        end = end_records(TWO_END)
        pairs = list(zip(TWO_START, TWO_END))
    else:
        start, end = square_records(MORPH_START), end_records([MORPH_END])
        pairs = [(MORPH_START, MORPH_END)]
    tags = [w.define_morph_shape(1, (0, 1280, 0, 960), (0, 1280, 0, 960),
                                 [w.morph_solid(RED + (255,), BLUE + (255,))], [], start, end),
            w.place_object2(1, 1, ratio=ratio)]
    rgba = tuple(lerp(a, b, ratio) for a, b in zip(RED + (255,), BLUE + (255,)))
    squares = [tuple(lerp(a, b, ratio) for a, b in zip(s, e)) for s, e in pairs]

    def draw(c):
        for r in squares:
            fill_polygon(c, corners(r), rgba)
    return Fixture(name, tags, draw, counts=(1, 0, band_triangles(squares)),
                   ring=[corners(r) for r in squares])


SLICE_BITMAP = np.zeros((6, 8, 3), dtype=np.uint8)
for _row, _y in ((0, slice(0, 2)), (1, slice(2, 4)), (2, slice(4, 6))):
    for _col, _x in ((0, slice(0, 2)), (1, slice(2, 6)), (2, slice(6, 8))):
        SLICE_BITMAP[_y, _x] = (40 + 80 * _col, 40 + 80 * _row, 200 - 60 * _col)
SLICE_GRID = (40, 120, 40, 80)
SLICE_SCALE = (5.0, 4.0)
SLICE_AT = (100, 100)


def nine_slice_fixture():
    shape = (0, 0, 160, 120)
    tags = [lossless(1, SLICE_BITMAP),
            w.define_shape(10, (0, 160, 0, 120), [w.bitmap_fill(1, w.matrix(scale=(20, 20)))],
                           [], rect_records(shape), version=3),
            w.define_sprite(20, [w.place_object2(1, 10), w.show_frame(), w.end()]),
            w.define_scaling_grid(20, (SLICE_GRID[0], SLICE_GRID[1], SLICE_GRID[2],
                                       SLICE_GRID[3])),
            w.place_object2(1, 20, matrix_bytes=w.matrix(scale=SLICE_SCALE,
                                                         translate=SLICE_AT))]
    sx, sy = SLICE_SCALE
    # Screen columns and rows: the corners keep their size, the middle stretches.
    xs = [0, SLICE_GRID[0], sx * 160 - (160 - SLICE_GRID[1]), sx * 160]
    ys = [0, SLICE_GRID[2], sy * 120 - (120 - SLICE_GRID[3]), sy * 120]
    unscaled = ([0, SLICE_GRID[0], SLICE_GRID[1], 160], [0, SLICE_GRID[2], SLICE_GRID[3], 120])
    ring = []
    for row in range(3):
        for col in range(3):
            ring.append(corners((SLICE_AT[0] + xs[col], SLICE_AT[1] + ys[row],
                                 SLICE_AT[0] + xs[col + 1], SLICE_AT[1] + ys[row + 1])))

    def draw(c):
        # Each pixel centre back into the unscaled cell, then the bitmap read bilinearly with
        # its edges clamped, as the texture is.
        image = np.ones((H, W, 3)) * 255
        for py in range(H):
            for px in range(W):
                x, y = (px + 0.5) * 20 - SLICE_AT[0], (py + 0.5) * 20 - SLICE_AT[1]
                if not (0 <= x < xs[3] and 0 <= y < ys[3]):
                    continue
                u = unslice(x, xs, unscaled[0]) / 20 - 0.5
                v = unslice(y, ys, unscaled[1]) / 20 - 0.5
                image[py, px] = bilinear(SLICE_BITMAP, u, v)
        return image
    return Fixture('nine_slice', tags, draw, counts=(1, 0, 18), ring=ring)


def unslice(value, scaled, unscaled):
    for k in range(3):
        if value < scaled[k + 1] or k == 2:
            return unscaled[k] + (value - scaled[k]) * (unscaled[k + 1] - unscaled[k]) / \
                (scaled[k + 1] - scaled[k])


def bilinear(pixels, u, v):
    h, w_ = pixels.shape[:2]
    x0, y0 = int(math.floor(u)), int(math.floor(v))
    fx, fy = u - x0, v - y0
    out = np.zeros(3)
    for dy, wy in ((0, 1 - fy), (1, fy)):
        for dx, wx in ((0, 1 - fx), (1, fx)):
            yy, xx = min(max(y0 + dy, 0), h - 1), min(max(x0 + dx, 0), w_ - 1)
            out += wx * wy * pixels[yy, xx]
    return out


def fixtures():
    out = [solid_fixture(), gradient_fixture('linear'), gradient_fixture('radial'),
           gradient_fixture('focal'), bitmap_fixture('bitmap_clip', False, 0x41),
           bitmap_fixture('bitmap_atlas', True, 0x41),
           bitmap_fixture('bitmap_repeat', False, 0x40), mask_fixture(), nine_slice_fixture()]
    for ratio in (0, 32768, 65535):
        out.append(morph_fixture('morph_%d' % ratio, ratio, False))
        out.append(morph_fixture('morph2_%d' % ratio, ratio, True))
    return out


def picture(f):
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, W, H)
    c = cairo_context(surface)
    result = f.draw(c)
    if result is not None:
        return result
    surface.flush()
    data = np.frombuffer(surface.get_data(), dtype=np.uint8).reshape(H, surface.get_stride())
    data = data[:, :W * 4].reshape(H, W, 4)
    return np.stack([data[..., 2], data[..., 1], data[..., 0]], axis=-1).astype(float)


def ring_mask(f):
    """Pixels within one pixel of an outline."""
    mask = np.zeros((H, W), dtype=bool)
    ys, xs = np.mgrid[0:H, 0:W]
    cx, cy = (xs + 0.5) * 20, (ys + 0.5) * 20
    for outline in f.ring:
        for (x0, y0), (x1, y1) in zip(outline, outline[1:] + outline[:1]):
            dx, dy = x1 - x0, y1 - y0
            length2 = dx * dx + dy * dy
            t = np.clip(((cx - x0) * dx + (cy - y0) * dy) / max(length2, 1), 0, 1)
            d = np.hypot(cx - (x0 + t * dx), cy - (y0 + t * dy))
            mask |= d <= 20 * 1.5
    return mask


def compare(folder):
    for f in fixtures():
        ours = np.fromfile(os.path.join(folder, f.name + '.rgba'), dtype=np.uint8)
        ours = ours.reshape(H, W, 4)[..., :3].astype(float)
        theirs = picture(f)
        keep = ~ring_mask(f)
        problems = []
        difference = np.abs(ours - theirs)[keep]
        if f.metric == 'ae':
            count = int(np.any(difference > 0.04 * 255, axis=-1).sum())
            if count:
                ys, xs = np.nonzero(np.any(np.abs(ours - theirs) > 0.04 * 255, axis=-1) & keep)
                problems.append('%d pixels differ, first (%d, %d): %s against %s' % (
                    count, xs[0], ys[0], ours[ys[0], xs[0]], theirs[ys[0], xs[0]]))
        else:
            rmse = math.sqrt(float(np.mean(difference ** 2)))
            if rmse > 3.0:
                problems.append('RMSE %.2f' % rmse)
        if f.counts is not None:
            with open(os.path.join(folder, f.name + '.stats')) as stats:
                counted = tuple(int(v) for v in stats.read().split())
            if counted != f.counts:
                problems.append('draw calls, lines, triangles %s against %s' % (counted,
                                                                               f.counts))
        print(f.name, 'fail: ' + '; '.join(problems) if problems else 'ok')


# The widget's movie: a white stage and solid shapes, 550 x 400 pixels.
WIDGET_SHAPES = [((500, 400, 4500, 3000), (200, 40, 40)),
                 ((5000, 1000, 10500, 7000), (40, 90, 200))]
WIDGET_TRIANGLE = [(1000, 4000), (6000, 4000), (1000, 7600)]


def widget_movie():
    tags = [w.file_attributes(),
            w.define_shape(1, (0, 11000, 0, 8000), [w.solid((255, 255, 255))], [],
                           rect_records((0, 0, 11000, 8000)))]
    for i, (r, col) in enumerate(WIDGET_SHAPES):
        tags.append(w.define_shape(2 + i, (0, 11000, 0, 8000), [w.solid(col)], [],
                                   rect_records(r)))
    tags.append(w.define_shape(9, (0, 11000, 0, 8000), [w.solid((20, 160, 60))], [],
                               polygon_records(WIDGET_TRIANGLE)))
    tags += [w.place_object2(d + 1, c) for d, c in enumerate([1, 2, 3, 9])]
    return w.movie(tags + [w.show_frame(), w.end()], version=8, frame=(0, 11000, 0, 8000))


def widget_shown(png):
    from PIL import Image
    ours = np.asarray(Image.open(png).convert('RGB'), dtype=float)
    if ours.shape[:2] != (800, 1100):
        return 'fail: the screenshot is %dx%d' % (ours.shape[1], ours.shape[0])
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, 1100, 800)
    c = cairo.Context(surface)
    c.set_antialias(cairo.ANTIALIAS_NONE)
    c.scale(2 / 20, 2 / 20)
    c.set_source_rgb(1, 1, 1)
    c.paint()
    for r, col in WIDGET_SHAPES:
        fill_polygon(c, corners(r), col + (255,))
    fill_polygon(c, WIDGET_TRIANGLE, (20, 160, 60, 255))
    surface.flush()
    data = np.frombuffer(surface.get_data(), dtype=np.uint8).reshape(800, surface.get_stride())
    data = data[:, :1100 * 4].reshape(800, 1100, 4)
    theirs = np.stack([data[..., 2], data[..., 1], data[..., 0]], axis=-1).astype(float)
    # A one-pixel ring around the outlines, in the widget's pixels (10 twips each).
    ys, xs = np.mgrid[0:800, 0:1100]
    cx, cy = (xs + 0.5) * 10, (ys + 0.5) * 10
    ring = np.zeros((800, 1100), dtype=bool)
    for outline in [corners(r) for r, _ in WIDGET_SHAPES] + [WIDGET_TRIANGLE]:
        for (x0, y0), (x1, y1) in zip(outline, outline[1:] + outline[:1]):
            dx, dy = x1 - x0, y1 - y0
            t = np.clip(((cx - x0) * dx + (cy - y0) * dy) / (dx * dx + dy * dy), 0, 1)
            ring |= np.hypot(cx - (x0 + t * dx), cy - (y0 + t * dy)) <= 15
    bad = np.any(np.abs(ours - theirs) > 0.04 * 255, axis=-1) & ~ring
    if bad.any():
        y, x = np.argwhere(bad)[0]
        return 'fail: %d pixels differ, first (%d, %d): %s against %s' % (
            int(bad.sum()), x, y, ours[y, x], theirs[y, x])
    return 'ok'


def main():
    folder = sys.argv[2]
    if sys.argv[1] == 'widget':
        with open(folder, 'wb') as out:
            out.write(widget_movie())
    elif sys.argv[1] == 'shown':
        print(widget_shown(folder))
    elif sys.argv[1] == 'write':
        with open(os.path.join(folder, 'fixtures.txt'), 'w') as listing:
            for f in fixtures():
                with open(os.path.join(folder, f.name + '.swf'), 'wb') as out:
                    out.write(movie(f.tags))
                listing.write('%s %d %d\n' % (f.name, W, H))
    else:
        compare(folder)


if __name__ == '__main__':
    main()
