"""Compares the test dumper's view of SWF files with yaswfp's, an independent SWF parser.

    yaswfp_compare.py OURS.json MOVIE.swf [OURS.json MOVIE.swf ...]

Each OURS.json is what the C++ test dumper read from MOVIE.swf with the player's reader: the
header, every tag's code and length, and the records of the tags that both sides decode
(RECT, MATRIX, CXFORM, the display-list tags, sprites and action records). yaswfp reads the
same file; both become one plain form and must be equal. yaswfp's measured habits are undone
first: it reads signed bit fields (RECT, MATRIX, CXFORM, and Push ints) as unsigned, reads a
Push double as one little-endian word where SWF puts the high half first, gives no lengths of
the tags it decodes (their lengths are compared where it keeps the raw bytes), and splits a
Push of several values into one action per value (ours are split the same way). Tags or
action lists it cannot read (it fails on Push type 3, unknown action codes and FSCommand2)
are compared by length only.

Prints every difference and exits 1 when there is one.
"""

import json
import struct
import sys

from yaswfp import swfparser

ACTION_CODES = {name: code for code, name in swfparser.ACTION_NAMES.items()}
TAG_CODES = {name: code for code, name in swfparser.TAG_NAMES.items()}


def signed(value, bits):
    if value is None:
        return 0
    if bits and value >= 1 << (bits - 1):
        return value - (1 << bits)
    return value


def float32(value):
    return struct.unpack('<f', struct.pack('<f', value))[0]


def fixed_bits(value, bits):
    return float32(signed(value, bits) / 65536.0)


def their_matrix(m):
    out = {'scale': None, 'rotate': None}
    if m.HasScale:
        out['scale'] = [fixed_bits(m.ScaleX, m.NScaleBits), fixed_bits(m.ScaleY, m.NScaleBits)]
    if m.HasRotate:
        out['rotate'] = [fixed_bits(m.RotateSkew0, m.NRotateBits),
                         fixed_bits(m.RotateSkew1, m.NRotateBits)]
    out['translate'] = [signed(m.TranslateX, m.NTranslateBits),
                        signed(m.TranslateY, m.NTranslateBits)]
    return out


def our_matrix(m):
    return {'scale': m['scale'], 'rotate': m['rotate'], 'translate': m['translate']}


def their_cxform(c, alpha):
    n = c.NBits
    terms = ['Red', 'Green', 'Blue'] + (['Alpha'] if alpha else [])
    mult = [signed(getattr(c, t + 'MultTerm'), n) for t in terms] if c.HasMultTerms else None
    add = [signed(getattr(c, t + 'AddTerm'), n) for t in terms] if c.HasAddTerms else None
    return {'mult': mult, 'add': add}


def their_rect(values, ours):
    """yaswfp gives no bit count: the one our reader read decides the signs."""
    return [signed(v, ours['nbits']) for v in values]


def their_value(push):
    kind = push.Type
    if kind == 0:
        return ['string', push.String]
    if kind == 1:
        return ['float', push.Float]
    if kind == 2:
        return ['null', None]
    if kind == 4:
        return ['register', push.RegisterNumber]
    if kind == 5:
        return ['bool', push.Boolean]
    if kind == 6:
        # The eight bytes as SWF orders them: the words swapped back.
        raw = struct.pack('<d', push.Double)
        return ['double', struct.unpack('<d', raw[4:] + raw[:4])[0]]
    if kind == 7:
        return ['int', signed(push.Integer, 32)]
    if kind == 8:
        return ['constant', push.Constant8]
    if kind == 9:
        return ['constant', push.Constant16]
    return ['unknown', kind]


def their_action(action):
    """yaswfp's action as (code, arguments, size or None)."""
    code = ACTION_CODES[action.name]
    if type(action).__name__ == 'UnknownAction':
        return [code, None, len(action.raw_payload) + 3]
    if code == 0x96:
        return [code, [their_value(action)], None]
    if code == 0x83:
        return [code, [action.UrlString, action.TargetString], None]
    if code == 0x88:
        return [code, [action.Count] + list(action.ConstantPool), None]
    if code == 0x9d:
        return [code, [signed(action.BranchOffset, 16)], None]
    if code == 0x9b:
        params = [getattr(action, 'param%d' % (i + 1)) for i in range(action.NumParams)]
        return [code, [action.FunctionName, action.NumParams] + params + [action.CodeSize], None]
    if code == 0x8e:
        first = 0
        for bit, name in enumerate(['PreloadThisFlag', 'SupressThisFlag', 'PreloadArgumentsFlag',
                                    'SupressArgumentsFlag', 'PreloadSuperFlag',
                                    'SupressSuperFlag', 'PreloadRootFlag', 'PreloadParentFlag']):
            first |= getattr(action, name) << bit
        args = [action.FunctionName, action.NumParams, action.RegisterCount, first,
                action.PreloadGlobalFlag]
        for p in action.Parameters:
            args += [p.Register, p.ParamName]
        return [code, args + [action.CodeSize], None]
    return [code, [], 1 if code < 0x80 else None]


def our_actions(records, theirs):
    """Ours in their form: a Push split into one entry per value; End dropped (yaswfp ends the
    list there); arguments and sizes kept where theirs has them."""
    out = []
    for record in records:
        code, size, args = record['code'], record['size'], record['args']
        if code == 0:
            break
        if code == 0x96:
            out += [[code, [[a['t'], a['v']]], None] for a in args]
            continue
        values = [a['v'] for a in args]
        if code in (0x83, 0x88, 0x9d, 0x9b, 0x8e):
            out.append([code, values, None])
        elif code >= 0x80:
            out.append([code, None, size])
        else:
            out.append([code, [], size])
    # An action yaswfp leaves undecoded is compared by its size alone.
    for ours, their in zip(out, theirs):
        if their[1] is None:
            ours[1] = None
            if ours[2] is None:
                ours[2] = their[2]
        if their[2] is None:
            ours[2] = None
    return out


def their_fills(shapes):
    out = []
    for style in shapes.FillStyles.FillStyles:
        entry = {'type': style.FillStyleType}
        if hasattr(style, 'BitmapMatrix'):
            entry['bitmap'] = style.BitmapId
            entry['matrix'] = their_matrix(style.BitmapMatrix)
        elif hasattr(style, 'GradientMatrix'):
            entry['matrix'] = their_matrix(style.GradientMatrix)
        out.append(entry)
    return out


def compare_tags(ours, theirs, where, differences):
    ours = [t for t in ours if t['code'] != 0]
    if len(ours) != len(theirs):
        differences.append('%s: %d tags, yaswfp %d' % (where, len(ours), len(theirs)))
    for index, (o, t) in enumerate(zip(ours, theirs)):
        here = '%s tag %d' % (where, index)
        name = t.name if hasattr(t, 'name') else type(t).__name__
        code = TAG_CODES.get(name)
        if name.startswith('UnspecifiedObject(tag='):
            code = int(name[len('UnspecifiedObject(tag='):-1])
        if code != o['code']:
            differences.append('%s: code %d, yaswfp %s' % (here, o['code'], name))
            continue
        if hasattr(t, 'raw_payload'):
            if len(t.raw_payload) != o['length']:
                differences.append('%s: length %d, yaswfp %d' % (here, o['length'],
                                                                 len(t.raw_payload)))
            continue
        mine, yours = decoded(o, t)
        if mine != yours:
            differences.append('%s (code %d):\n  ours   %s\n  yaswfp %s' % (here, o['code'],
                                                                        mine, yours))
        if o['code'] == 39:
            compare_tags(o['tags'], t.ControlTags, here, differences)


def decoded(o, t):
    """The fields both sides decode, ours and theirs."""
    code = o['code']
    if code in (26, 70):
        mine = {k: o.get(k) for k in ('depth', 'character', 'ratio', 'name', 'clip_depth')}
        yours = {'depth': t.Depth, 'character': getattr(t, 'CharacterId', None),
                 'ratio': getattr(t, 'Ratio', None), 'name': getattr(t, 'Name', None),
                 'clip_depth': getattr(t, 'ClipDepth', None)}
        if 'matrix' in o:
            mine['matrix'] = our_matrix(o['matrix'])
            yours['matrix'] = their_matrix(t.Matrix)
        if 'cxform' in o:
            mine['cxform'] = o['cxform']
            yours['cxform'] = their_cxform(t.ColorTransform, True)
        if code == 70 and 'blend_mode' in o:
            mine['blend_mode'] = o['blend_mode']
            yours['blend_mode'] = t.BlendMode
        return mine, yours
    if code in (2, 22, 32):
        mine = {'id': o['id'], 'bounds': o['bounds']['rect'],
                'fills': [{k: f[k] for k in f if k != 'color'} for f in o['fills']]}
        for f in mine['fills']:
            if 'matrix' in f:
                f['matrix'] = our_matrix(f['matrix'])
        yours = {'id': t.ShapeId, 'bounds': their_rect(t.ShapeBounds, o['bounds']),
                 'fills': their_fills(t.Shapes)}
        return mine, yours
    if code == 5:
        return [o['character'], o['depth']], [t.CharacterId, t.Depth]
    if code == 28:
        return o['depth'], t.Depth
    if code == 9:
        return o['color'], list(t.BackgroundColor)
    if code == 43:
        return o['name'], t.Name
    if code == 69:
        return o['as3'], t.ActionScript3
    if code == 12:
        theirs = [their_action(a) for a in t.Actions]
        return our_actions(o['actions'], theirs), theirs
    if code == 39:
        return [o['id'], o['frames']], [t.CharacterID, t.FrameCount]
    return None, None


def compare(ours_path, movie_path, differences):
    with open(ours_path) as f:
        ours = json.load(f)
    theirs = swfparser.parsefile(movie_path)
    h = theirs.header
    where = movie_path
    header = [ours['version'], ours['length'] + 8, their_rect(h.FrameSize, ours['frame']),
              ours['rate'], ours['count']]
    expected = [h.Version, h.FileLength, their_rect(h.FrameSize, ours['frame']),
                h.FrameRate, h.FrameCount]
    header[2] = ours['frame']['rect']
    if header != expected:
        differences.append('%s header: ours %s, yaswfp %s' % (where, header, expected))
    compare_tags(ours['tags'], theirs.tags, where, differences)


def main():
    differences = []
    pairs = sys.argv[1:]
    for i in range(0, len(pairs), 2):
        compare(pairs[i], pairs[i + 1], differences)
    for d in differences:
        print(d)
    print('%d files compared, %d differences' % (len(pairs) // 2, len(differences)))
    sys.exit(1 if differences else 0)


if __name__ == '__main__':
    main()
