"""The shape oracles of the Flash player's tests: yaswfp for the records, numpy for coverage.

    shape_oracle.py write DIR               writes records.swf and coverage.swf into DIR
    shape_oracle.py records OURS.json MOVIE compares our styles and paths with yaswfp's
    shape_oracle.py coverage OURS.json      compares our triangles with the exact outlines

records: OURS.json holds what the player read from MOVIE's DefineShape 1 to 4 tags (fill and
line styles, paths with absolute edges) and DefineMorphShape2 tags (the end edges in order).
yaswfp (an independent parser) decodes the same tags; its records become paths by the SWF
rules (a style change commits the path so far, which goes on from its last point as a straight
entry; a move-to restarts it), and its measured habits are undone first: RECT and MATRIX
fields read unsigned, the vertical-line flag read as -1 and the integer part of 8.8 numbers read unsigned. It reads
the bit counts after a new-styles record from the wrong byte, so these fixtures have none
(the test's own table covers them).

coverage: OURS.json holds, per fixture of coverage.swf, the triangles of our batches (twips).
They are rasterised at pixel centres (1 px = 20 twips) and compared with the even-odd
coverage of the fixture's outlines (the curves sampled at 256 points each) outside a ring of
one pixel around the edges. The fixtures give every edge its fill on the side of the filled
region and do not overlap themselves, where the edge model and even-odd agree. For fixtures
marked simple, the sum of the triangle areas must equal the shoelace area within 0.1 %.

Prints every difference and exits 1 when there is one.
"""

import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import swf_writer as w  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from yaswfp_compare import signed, their_matrix  # noqa: E402


# Fixtures.

def polygon_records(points, fill0=None, fill1=1):
    """A closed polygon path from absolute points (a style change with a move first)."""
    style = {'move': points[0]}
    if fill0 is not None:
        style['fill0'] = fill0
    if fill1 is not None:
        style['fill1'] = fill1
    out = [('style', style)]
    x, y = points[0]
    for px, py in points[1:] + points[:1]:
        out.append(('line', px - x, py - y))
        x, y = px, py
    return out


def circle_records(cx, cy, r, fill0=None, fill1=1, reverse=False):
    """Eight quadratic curves around a circle."""
    k = r / math.cos(math.pi / 8)
    corners = [(cx + r * math.cos(a), cy + r * math.sin(a))
               for a in [i * math.pi / 4 for i in range(9)]]
    controls = [(cx + k * math.cos(a), cy + k * math.sin(a))
                for a in [(i + 0.5) * math.pi / 4 for i in range(8)]]
    if reverse:
        corners = corners[::-1]
        controls = controls[::-1]
    corners = [(int(round(x)), int(round(y))) for x, y in corners]
    controls = [(int(round(x)), int(round(y))) for x, y in controls]
    style = {'move': corners[0]}
    if fill0 is not None:
        style['fill0'] = fill0
    if fill1 is not None:
        style['fill1'] = fill1
    out = [('style', style)]
    x, y = corners[0]
    for (qx, qy), (ax, ay) in zip(controls, corners[1:]):
        out.append(('curve', qx - x, qy - y, ax - qx, ay - qy))
        x, y = ax, ay
    return out


def square(x0, y0, x1, y1, **styles):
    return polygon_records([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], **styles)


# Single-shape fixtures: name -> (records, simple); 1 px = 20 twips, all inside 2000 x 2000 px.
COVERAGE = {
    'square': (square(200, 200, 1800, 1600), True),
    'slanted': (polygon_records([(100, 300), (1700, 100), (1900, 1500), (500, 1900)]), True),
    'concave': (polygon_records([(100, 100), (1900, 100), (1900, 1900), (1000, 700),
                                 (100, 1900)]), True),
    'hole': (square(100, 100, 1900, 1900) + square(600, 600, 1400, 1400, fill0=1, fill1=0),
             False),
    'curves': (circle_records(1000, 1000, 800), False),
    'ring': (circle_records(1000, 1000, 900) + circle_records(1000, 1000, 400, fill0=1,
                                                              fill1=0), False),
    'tall': (polygon_records([(0, 0), (4000, 0), (2000, 40000)]), True),
}


def glyph_records():
    """An "O": the outer circle filled on its left side, the inner on its right (fill 1)."""
    outer = circle_records(500, 500, 450, fill0=1, fill1=None, reverse=True)
    inner = circle_records(500, 500, 250, fill0=1, fill1=None)
    return outer + inner


def outline(records):
    """Absolute contours (lists of points) of records, curves sampled at 256 points."""
    contours = []
    x = y = 0
    for record in records:
        kind = record[0]
        if kind == 'style' and 'move' in record[1]:
            x, y = record[1]['move']
            contours.append([(x, y)])
        elif kind == 'line':
            x, y = x + record[1], y + record[2]
            contours[-1].append((x, y))
        elif kind == 'curve':
            qx, qy = x + record[1], y + record[2]
            ax, ay = qx + record[3], qy + record[4]
            for i in range(1, 257):
                t = i / 256
                contours[-1].append(((1 - t) ** 2 * x + 2 * t * (1 - t) * qx + t * t * ax,
                                     (1 - t) ** 2 * y + 2 * t * (1 - t) * qy + t * t * ay))
            x, y = ax, ay
    return contours


def write(folder):
    shapes = []
    for i, (name, (records, _)) in enumerate(COVERAGE.items()):
        shapes.append(w.define_shape(i + 1, (0, 40000, 0, 40000), [w.solid((255, 0, 0))], [],
                                     records, version=3))
    open(os.path.join(folder, 'coverage.swf'), 'wb').write(
        w.movie(shapes + [w.show_frame(), w.end()], version=6))
    open(os.path.join(folder, 'coverage.txt'), 'w').write('\n'.join(COVERAGE) + '\n')
    # The glyph in a tag of its own (code 1000 is no SWF tag), which the test reads.
    open(os.path.join(folder, 'glyph.swf'), 'wb').write(
        w.movie([w.tag(1000, w.shape(glyph_records(), 1, 0), long=True), w.end()], version=8))

    gradient = [(0, (255, 0, 0, 255)), (128, (0, 255, 0, 128)), (255, (0, 0, 255, 0))]
    fills = [w.solid((10, 20, 30, 40)),
             w.linear(gradient, w.matrix((0.05, 0.05), None, (100, -100)), spread=1),
             w.radial(gradient[:2], w.matrix(None, (0.5, -0.5), (7, 7)), interpolation=1),
             w.focal(gradient, 0.75, w.matrix((2.0, 1.0))),
             w.bitmap_fill(7, w.matrix((20.0, 20.0), None, (-40, 40)), kind=0x40),
             w.bitmap_fill(8, kind=0x43)]
    lines3 = [w.Line(20, (1, 2, 3, 4)), w.Line(65535, (255, 255, 255, 0))]
    lines4 = [w.Line(40, (5, 6, 7, 8), start_cap=1, join=2, end_cap=2, miter=2.5),
              w.Line(60, fill=w.solid((9, 10, 11, 12)), join=1, start_cap=2),
              w.Line(1, (0, 0, 0, 255), join=0, no_close=True, pixel_hinting=True)]
    records = [('style', {'move': (-1000, -500), 'fill0': 1, 'fill1': 2, 'line': 1}),
               ('line', 2000, 0), ('line', 0, 1000), ('curve', -500, 500, -500, -500),
               ('line', -1000, 0), ('style', {'fill0': 0, 'line': 2}),
               ('curve', 300, -300, 300, 300), ('style', {'line': 1}), ('line', 0, -1000),
               ('style', {'move': (5, -5)}), ('line', 3, 3), ('line', -3, 0),
               ('style', {'fill1': 1, 'line': 1, 'move': (100, 100)}),
               ('line', 100, 0), ('line', 0, 100), ('line', -100, -100)]
    simple = [('style', {'move': (0, 0), 'fill1': 1, 'line': 1}), ('line', 800, 0),
              ('curve', 100, 100, -100, 100), ('line', -800, 0), ('line', 0, -200)]
    tags = [
        w.define_shape(1, (-1000, 1000, -500, 500), fills[:1] + fills[4:], lines3[:1],
                       simple, version=1),
        w.define_shape(2, (-1000, 1000, -500, 500), fills[:3] + fills[4:], lines3, simple,
                       version=2),
        w.define_shape(3, (-1000, 1000, -500, 500), fills, lines3, records, version=3),
        w.define_shape(4, (-1000, 1000, -500, 500), fills, lines4, records, version=4),
        w.define_morph_shape(5, (0, 100, 0, 100), (0, 200, 0, 200),
                             [w.morph_solid((1, 2, 3, 4), (5, 6, 7, 8))],
                             [w.MorphLine((20, 40), ((0, 0, 0, 255), (9, 9, 9, 9)), join=2)],
                             [('style', {'move': (0, 0), 'fill1': 1, 'line': 1}),
                              ('line', 100, 0), ('line', 0, 100), ('curve', -50, 0, -50, 0),
                              ('line', 0, -100)],
                             [('move', 10, 10), ('line', 190, 0), ('curve', 0, 100, 0, 90),
                              ('line', -190, 0), ('line', 0, -190)], version=2),
        w.show_frame(), w.end()]
    open(os.path.join(folder, 'records.swf'), 'wb').write(w.movie(tags, version=6))


# Records against yaswfp.

def fixed8(value):
    return value - 256 if value >= 128 else value


def their_color(c):
    return list(c) + [255] * (4 - len(c))


def their_fill(s, version):
    out = {'type': s.FillStyleType, 'color': [0, 0, 0, 0], 'bitmap': 0, 'focal': 0.0,
           'matrix': [1.0, 1.0, 0.0, 0.0, 0, 0], 'gradient': []}
    m = None
    if s.FillStyleType == 0:
        out['color'] = their_color(s.Color)
    elif s.FillStyleType & 0x10:
        m = s.GradientMatrix
        out['gradient'] = [[r.Ratio] + their_color(r.Color) for r in s.Gradient.GradientRecords]
        if s.FillStyleType == 0x13:
            out['focal'] = fixed8(s.Gradient.FocalPoint)
    elif s.FillStyleType & 0x40:
        m = s.BitmapMatrix
        out['bitmap'] = s.BitmapId
    if m is not None:
        t = their_matrix(m)
        scale = t['scale'] or [1.0, 1.0]
        rotate = t['rotate'] or [0.0, 0.0]
        out['matrix'] = scale + rotate + t['translate']
    return out


def their_line(s, version):
    out = {'width': s.Width, 'caps': [0, 0, 0], 'fill': None, 'color': [0, 0, 0, 0]}
    if version == 4:
        out['caps'] = [s.StartCapStyle, s.JoinStyle, s.EndCapStyle]
        if s.HasFillFlag:
            out['fill'] = their_fill(s.Color, 4)
            return out
    out['color'] = their_color(s.Color)
    return out


def their_edge(r, x, y):
    """An edge record from the pen (x, y): the entry [kind, anchor, control] and the new pen."""
    if r.StraightFlag:
        x += getattr(r, 'DeltaX', 0) or 0
        y += getattr(r, 'DeltaY', 0) or 0
        return [0, x, y, x, y], x, y
    cx, cy = x + r.ControlDeltaX, y + r.ControlDeltaY
    x, y = cx + r.AnchorDeltaX, cy + r.AnchorDeltaY
    return [1, x, y, cx, cy], x, y


def their_paths(records, fills, lines, version):
    """Paths by the SWF rules, with indices over all style arrays."""
    paths, current = [], []
    x = y = 0
    line = fill0 = fill1 = -1
    fill_base = line_base = 0
    for r in records + [None]:
        if r is not None and r.TypeFlag == 1:
            entry, x, y = their_edge(r, x, y)
            current.append(entry)
            continue
        if current:
            paths.append({'line': line, 'fill0': fill0, 'fill1': fill1, 'edges': current})
            ax, ay = current[-1][1], current[-1][2]
            current = [[0, ax, ay, ax, ay]]
        if r is None:
            break
        if r.StateMoveTo:
            x, y = signed(r.MoveDeltaX, r.MoveBits), signed(r.MoveDeltaY, r.MoveBits)
            current = [[0, x, y, x, y]]
        if r.StateFillStyle0:
            fill0 = -1 if r.FillStyle0 == 0 else r.FillStyle0 + fill_base - 1
        if r.StateFillStyle1:
            fill1 = -1 if r.FillStyle1 == 0 else r.FillStyle1 + fill_base - 1
        if r.StateLineStyle:
            line = -1 if r.LineStyle == 0 else r.LineStyle + line_base - 1
        if r.StateNewStyles:
            fill_base, line_base = len(fills), len(lines)
            line = fill0 = fill1 = -1
            fills += [their_fill(s, version) for s in r.FillStyles.FillStyles]
            lines += [their_line(s, version) for s in r.LineStyles.LineStyles]
    return paths


def fix_vertical(records):
    for r in records:
        if getattr(r, 'StraightFlag', 0) and not r.GeneralLineFlag:
            if r.VertLineFlag:
                r.DeltaX = 0
            else:
                r.DeltaY = 0


def records(ours_file, movie):
    from yaswfp import swfparser
    ours = json.load(open(ours_file))
    theirs = {'shapes': {}, 'morphs': {}}
    for tag in swfparser.parsefile(movie).tags:
        name = tag.name
        if name.startswith('DefineShape'):
            version = {'DefineShape': 1, 'DefineShape2': 2, 'DefineShape3': 3,
                       'DefineShape4': 4}[name]
            shapes = tag.Shapes
            fix_vertical(shapes.ShapeRecords)
            fills = [their_fill(s, version) for s in shapes.FillStyles.FillStyles]
            lines = [their_line(s, version) for s in shapes.LineStyles.LineStyles]
            paths = their_paths(shapes.ShapeRecords, fills, lines, version)
            theirs['shapes'][str(tag.ShapeId)] = {'fills': fills, 'lines': lines, 'paths': paths}
        elif name == 'DefineMorphShape2':
            fix_vertical(tag.EndEdges.ShapeRecords)
            end, x, y = [], 0, 0
            for r in tag.EndEdges.ShapeRecords:
                if r.TypeFlag == 0:
                    if r.StateMoveTo:
                        x, y = signed(r.MoveDeltaX, r.MoveBits), signed(r.MoveDeltaY, r.MoveBits)
                        end.append([0, x, y, x, y])
                else:
                    entry, x, y = their_edge(r, x, y)
                    end.append(entry)
            theirs['morphs'][str(tag.CharacterId)] = {'end': end}
    failures = 0
    for kind in ('shapes', 'morphs'):
        if sorted(ours[kind]) != sorted(theirs[kind]):
            print('%s: ours %s, yaswfp %s' % (kind, sorted(ours[kind]), sorted(theirs[kind])))
            failures += 1
        for key in sorted(set(ours[kind]) & set(theirs[kind])):
            for field in theirs[kind][key]:
                a, b = ours[kind][key][field], theirs[kind][key][field]
                if not close(a, b):
                    print('%s %s %s:\n  ours   %s\n  yaswfp %s' % (kind, key, field, a, b))
                    failures += 1
    return failures


def close(a, b):
    if isinstance(a, dict) and isinstance(b, dict):
        return sorted(a) == sorted(b) and all(close(a[k], b[k]) for k in a)
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(close(x, y) for x, y in zip(a, b))
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return abs(a - b) <= 1e-6 * max(1.0, abs(b))
    return a == b


# Coverage against the outlines.

def raster_triangles(triangles, width, height):
    mask = np.zeros((height, width), bool)
    for t in triangles:
        (x0, y0), (x1, y1), (x2, y2) = [(t[i] / 20.0, t[i + 1] / 20.0) for i in (0, 2, 4)]
        lo_x = max(int(math.floor(min(x0, x1, x2))), 0)
        hi_x = min(int(math.ceil(max(x0, x1, x2))) + 1, width)
        lo_y = max(int(math.floor(min(y0, y1, y2))), 0)
        hi_y = min(int(math.ceil(max(y0, y1, y2))) + 1, height)
        if lo_x >= hi_x or lo_y >= hi_y:
            continue
        px, py = np.meshgrid(np.arange(lo_x, hi_x) + 0.5, np.arange(lo_y, hi_y) + 0.5)
        d0 = (x1 - x0) * (py - y0) - (y1 - y0) * (px - x0)
        d1 = (x2 - x1) * (py - y1) - (y2 - y1) * (px - x1)
        d2 = (x0 - x2) * (py - y2) - (y0 - y2) * (px - x2)
        inside = ((d0 >= 0) & (d1 >= 0) & (d2 >= 0)) | ((d0 <= 0) & (d1 <= 0) & (d2 <= 0))
        mask[lo_y:hi_y, lo_x:hi_x] |= inside
    return mask


def raster_even_odd(contours, width, height):
    px, py = np.meshgrid(np.arange(width) + 0.5, np.arange(height) + 0.5)
    inside = np.zeros((height, width), bool)
    for contour in contours:
        points = np.array(contour, float) / 20.0
        for (x0, y0), (x1, y1) in zip(points, np.roll(points, -1, axis=0)):
            if y0 == y1:
                continue
            crosses = (y0 > py) != (y1 > py)
            x = x0 + (py - y0) * (x1 - x0) / (y1 - y0)
            inside ^= crosses & (px < x)
    return inside


def ring(mask):
    """The pixels within one pixel of a change of the mask."""
    edge = np.zeros_like(mask)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            shifted = np.roll(np.roll(mask, dy, axis=0), dx, axis=1)
            edge |= shifted != mask
    near = np.zeros_like(mask)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            near |= np.roll(np.roll(edge, dy, axis=0), dx, axis=1)
    return near


def shoelace(contour):
    points = np.array(contour, float)
    x, y = points[:, 0], points[:, 1]
    return abs(np.dot(x, np.roll(y, -1)) - np.dot(y, np.roll(x, -1))) / 2


def triangle_area(t):
    return abs((t[2] - t[0]) * (t[5] - t[1]) - (t[4] - t[0]) * (t[3] - t[1])) / 2


def coverage(ours_file):
    ours = json.load(open(ours_file))
    fixtures = {name: value for name, value in COVERAGE.items()}
    fixtures['glyph'] = (glyph_records(), False)
    failures = 0
    for name, (records_list, simple) in fixtures.items():
        triangles = ours.get(name)
        if triangles is None:
            print('%s: no triangles' % name)
            failures += 1
            continue
        contours = outline(records_list)
        xs = [p[0] for c in contours for p in c]
        ys = [p[1] for c in contours for p in c]
        width, height = int(max(xs) / 20) + 2, int(max(ys) / 20) + 2
        expected = raster_even_odd(contours, width, height)
        got = raster_triangles(triangles, width, height)
        wrong = (expected != got) & ~ring(expected)
        if wrong.any():
            ys_wrong, xs_wrong = np.nonzero(wrong)
            print('%s: %d pixels differ outside the ring, first at (%d, %d): ours %d' %
                  (name, wrong.sum(), xs_wrong[0], ys_wrong[0], got[ys_wrong[0], xs_wrong[0]]))
            failures += 1
        if not expected.any():
            print('%s: the outline covers nothing' % name)
            failures += 1
        if simple:
            area = sum(triangle_area(t) for t in triangles)
            exact = shoelace(contours[0])
            if abs(area - exact) > 0.001 * exact:
                print('%s: triangle area %g, shoelace area %g' % (name, area, exact))
                failures += 1
    return failures


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'write':
        write(sys.argv[2])
        sys.exit(0)
    if len(sys.argv) == 4 and sys.argv[1] == 'records':
        sys.exit(1 if records(sys.argv[2], sys.argv[3]) else 0)
    if len(sys.argv) == 3 and sys.argv[1] == 'coverage':
        sys.exit(1 if coverage(sys.argv[2]) else 0)
    sys.exit(__doc__)
