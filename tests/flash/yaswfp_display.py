"""The display list of every frame of a movie, as yaswfp's place and remove records build it.

    yaswfp_display.py MOVIE.swf

Replays yaswfp's PlaceObject2, PlaceObject3, RemoveObject and RemoveObject2 records of the
root timeline and of every DefineSprite by the SWF display-list rules (a placement with the
move flag changes the instance at its depth, one without makes a new instance there; a
ShowFrame keeps the list as the frame's), and prints one line per instance of every frame:

    S<sprite> F<frame> d<depth> c<character> n<name> m<matrix> x<colour transform>
      r<ratio> k<clip depth>

the matrix as six single-precision numbers (%.9g), the colour transform as its eight terms.
yaswfp keeps PlaceObject (tag 4) undecoded: its character and depth are read from its bytes
and its matrix and colour transform are printed as "?".
"""

import struct
import sys

from yaswfp import swfparser

sys.path.insert(0, __file__.rsplit('/', 1)[0])
from yaswfp_compare import their_cxform, their_matrix  # noqa: E402

IDENTITY = (1.0, 1.0, 0.0, 0.0, 0, 0)


def matrix_text(m):
    if m is None:
        return '?'
    return ','.join('%.9g' % v for v in m)


def place(instances, tag):
    depth = tag.Depth
    if tag.PlaceFlagMove:
        instance = instances[depth]
    else:
        instance = {'c': None, 'n': '', 'm': IDENTITY, 'x': (256, 256, 256, 256, 0, 0, 0, 0),
                    'r': 0, 'k': 0}
        instances[depth] = instance
    if tag.PlaceFlagHasCharacter:
        instance['c'] = tag.CharacterId
    if tag.PlaceFlagHasMatrix:
        m = their_matrix(tag.Matrix)
        scale = m['scale'] or [1.0, 1.0]
        rotate = m['rotate'] or [0.0, 0.0]
        instance['m'] = (scale[0], scale[1], rotate[0], rotate[1],
                         float(m['translate'][0]), float(m['translate'][1]))
    if tag.PlaceFlagHasColorTransform:
        c = their_cxform(tag.ColorTransform, True)
        mult = c['mult'] or [256] * 4
        add = c['add'] or [0] * 4
        instance['x'] = tuple(mult) + tuple(add)
    if tag.PlaceFlagHasRatio:
        instance['r'] = tag.Ratio
    if tag.PlaceFlagHasName:
        instance['n'] = tag.Name
    if tag.PlaceFlagHasClipDepth:
        instance['k'] = tag.ClipDepth


def replay(sprite, tags, lines):
    instances = {}
    frame = 0
    for tag in tags:
        name = tag.name if hasattr(tag, 'name') else ''
        if name in ('PlaceObject2', 'PlaceObject3'):
            place(instances, tag)
        elif name == 'PlaceObject':
            character, depth = struct.unpack('<HH', tag.raw_payload[:4])
            instances[depth] = {'c': character, 'n': '', 'm': None, 'x': None, 'r': 0, 'k': 0}
        elif name in ('RemoveObject', 'RemoveObject2'):
            del instances[tag.Depth]
        elif name == 'ShowFrame':
            for depth in sorted(instances):
                i = instances[depth]
                x = '?' if i['x'] is None else ','.join(str(v) for v in i['x'])
                lines.append('S%d F%d d%d c%d n%s m%s x%s r%d k%d' % (
                    sprite, frame, depth, i['c'], i['n'], matrix_text(i['m']), x, i['r'],
                    i['k']))
            frame += 1
        elif name == 'DefineSprite':
            replay(tag.CharacterID, tag.ControlTags, lines)


def main():
    movie = swfparser.parsefile(sys.argv[1])
    lines = []
    replay(0, movie.tags, lines)
    print('\n'.join(lines))


if __name__ == '__main__':
    main()
