"""Writes SWF movies for the Flash player's tests, from the public description of the format.

Every fixture is made at test time from Python, standard library only: the header (plain
"FWS" or zlib-compressed "CWS"), the shared records (RECT, MATRIX, CXFORM, colours, strings),
the tags the player reads (shapes, morph shapes, bitmaps, fonts, texts, edit texts, buttons,
sprites, the display-list tags, actions, exports and imports) and an action assembler that
resolves labels into branch offsets and function bodies into their sizes.

    import swf_writer as w
    a = w.Actions()
    a.push('x', 1).op('SetVariable').label('top').push('x').op('GetVariable').op('Trace')
    a.jump('top')
    data = w.movie([w.do_action(a), w.show_frame(), w.end()], version=8)

Records and tags are bytes; a movie is a list of tags. Fields keep the format's names in
snake case. Functions that take a shape version (1 to 4) write the colours and styles of that
version. Anything can be written wrong on purpose: tag() takes any code and body, Actions.raw
any code, payload and declared length, movie() any declared length.

Run as a program, `swf_writer.py seeds DIR` writes the fuzz seeds of the Flash readers.
"""

import math
import os
import struct
import sys
import zlib

# Tag codes.
END, SHOW_FRAME, DEFINE_SHAPE, PLACE_OBJECT, REMOVE_OBJECT = 0, 1, 2, 4, 5
DEFINE_BITS, DEFINE_BUTTON, JPEG_TABLES, SET_BACKGROUND_COLOR = 6, 7, 8, 9
DEFINE_FONT, DEFINE_TEXT, DO_ACTION, DEFINE_FONT_INFO = 10, 11, 12, 13
DEFINE_BITS_LOSSLESS, DEFINE_BITS_JPEG2, DEFINE_SHAPE2, PROTECT = 20, 21, 22, 24
PLACE_OBJECT2, REMOVE_OBJECT2, DEFINE_SHAPE3, DEFINE_TEXT2 = 26, 28, 32, 33
DEFINE_BUTTON2, DEFINE_BITS_JPEG3, DEFINE_BITS_LOSSLESS2, DEFINE_EDIT_TEXT = 34, 35, 36, 37
DEFINE_SPRITE, FRAME_LABEL, DEFINE_MORPH_SHAPE, DEFINE_FONT2 = 39, 43, 46, 48
EXPORT_ASSETS, DO_INIT_ACTION, DEFINE_FONT_INFO2, FILE_ATTRIBUTES = 56, 59, 62, 69
PLACE_OBJECT3, IMPORT_ASSETS2, DEFINE_FONT3, DEFINE_SCALING_GRID = 70, 71, 75, 78
DEFINE_SHAPE4, DEFINE_MORPH_SHAPE2, DEFINE_BITS_JPEG4 = 83, 84, 90

# Bytes and numbers (little-endian).


def u8(v):
    return struct.pack('<B', v & 0xff)


def u16(v):
    return struct.pack('<H', v & 0xffff)


def s16(v):
    return struct.pack('<h', v)


def u32(v):
    return struct.pack('<I', v & 0xffffffff)


def s32(v):
    return struct.pack('<i', v)


def f32(v):
    return struct.pack('<f', v)


def fixed8(v):
    """8.8 fixed point, the fraction byte first (the header's frame rate)."""
    return s16(int(round(v * 256)))


def fixed(v):
    """16.16 fixed point."""
    return s32(int(round(v * 65536)))


def double(v):
    """An action double: the high 32-bit half first, each half little-endian."""
    bits = struct.unpack('<Q', struct.pack('<d', v))[0]
    return u32(bits >> 32) + u32(bits)


def encoded_u32(v):
    out = b''
    while True:
        byte = v & 0x7f
        v >>= 7
        if v == 0 or len(out) == 4:
            return out + u8(byte)
        out += u8(byte | 0x80)


def string(text):
    if isinstance(text, str):
        text = text.encode('utf-8')
    return text + b'\0'


def rgb(r, g, b):
    return bytes([r, g, b])


def rgba(r, g, b, a=255):
    return bytes([r, g, b, a])


def color(c, alpha):
    """A colour tuple as RGB or RGBA; an RGB tuple gets alpha 255."""
    c = tuple(c) + ((255,) if len(c) == 3 else ())
    return rgba(*c) if alpha else rgb(*c[:3])


# Bit fields.


class Bits:
    """Bit fields, most significant bit first, padded to whole bytes."""

    def __init__(self):
        self.value = 0
        self.count = 0

    def ub(self, n, v):
        assert 0 <= v < (1 << n) or n == 0 and v == 0, (n, v)
        self.value = (self.value << n) | v
        self.count += n
        return self

    def sb(self, n, v):
        assert n == 0 and v == 0 or -(1 << (n - 1)) <= v < (1 << (n - 1)), (n, v)
        return self.ub(n, v & ((1 << n) - 1) if n else 0)

    def fb(self, n, v):
        return self.sb(n, int(round(v * 65536)))

    def bytes(self):
        pad = (-self.count) % 8
        return (self.value << pad).to_bytes((self.count + pad) // 8, 'big')


def sbits(*values):
    """The fewest bits that hold every value as a signed field."""
    n = 0
    for v in values:
        n = max(n, (v.bit_length() if v >= 0 else (~v).bit_length()) + 1 if v else 0)
    return n


def ubits(*values):
    return max([v.bit_length() for v in values] + [0])


def fbits(*values):
    return sbits(*[int(round(v * 65536)) for v in values])


# Shared records.


def rect_bits(bits, xmin, xmax, ymin, ymax, nbits=None):
    n = sbits(xmin, xmax, ymin, ymax) if nbits is None else nbits
    bits.ub(5, n)
    for v in (xmin, xmax, ymin, ymax):
        bits.sb(n, v)
    return bits


def rect(xmin, xmax, ymin, ymax, nbits=None):
    return rect_bits(Bits(), xmin, xmax, ymin, ymax, nbits).bytes()


def matrix_bits(bits, scale=None, rotate=None, translate=(0, 0), nbits=(None, None, None)):
    """scale (sx, sy) and rotate (r0, r1) as floats or None; translate in twips."""
    bits.ub(1, scale is not None)
    if scale is not None:
        n = fbits(*scale) if nbits[0] is None else nbits[0]
        bits.ub(5, n).fb(n, scale[0]).fb(n, scale[1])
    bits.ub(1, rotate is not None)
    if rotate is not None:
        n = fbits(*rotate) if nbits[1] is None else nbits[1]
        bits.ub(5, n).fb(n, rotate[0]).fb(n, rotate[1])
    n = sbits(*translate) if nbits[2] is None else nbits[2]
    bits.ub(5, n).sb(n, translate[0]).sb(n, translate[1])
    return bits


def matrix(scale=None, rotate=None, translate=(0, 0), nbits=(None, None, None)):
    return matrix_bits(Bits(), scale, rotate, translate, nbits).bytes()


def cxform(mult=None, add=None, alpha=False, nbits=None):
    """mult and add are (r, g, b) or (r, g, b, a) tuples (256 for 1.0), or None."""
    k = 4 if alpha else 3
    values = list(mult[:k] if mult else ()) + list(add[:k] if add else ())
    n = sbits(*values) if nbits is None else nbits
    bits = Bits().ub(1, add is not None).ub(1, mult is not None).ub(4, n)
    for v in (mult[:k] if mult else ()):
        bits.sb(n, v)
    for v in (add[:k] if add else ()):
        bits.sb(n, v)
    return bits.bytes()


def gradient_record(ratio, c, alpha):
    return u8(ratio) + color(c, alpha)


# Tags and movies.


def tag(code, body=b'', long=False):
    if len(body) < 0x3f and not long:
        return u16(code << 6 | len(body)) + body
    return u16(code << 6 | 0x3f) + u32(len(body)) + body


def end():
    return tag(END)


def show_frame():
    return tag(SHOW_FRAME)


def movie(tags, version=8, frame=(0, 11000, 0, 8000), rate=24.0, frames=None,
          compressed=False, declared_length=None, signature=None):
    """The file: header, frame rectangle, rate and count, then the tags."""
    if frames is None:
        frames = sum(1 for t in tags if t[:2] == u16(SHOW_FRAME << 6))
    body = rect(*frame) + fixed8(rate) + u16(frames) + b''.join(tags)
    length = 8 + len(body) if declared_length is None else declared_length
    if signature is None:
        signature = b'CWS' if compressed else b'FWS'
    if compressed:
        body = zlib.compress(body)
    return signature + u8(version) + u32(length) + body


def file_attributes(actionscript3=False, use_network=False, has_metadata=False):
    flags = (0x08 if actionscript3 else 0) | (0x10 if has_metadata else 0) | \
            (0x01 if use_network else 0)
    return tag(FILE_ATTRIBUTES, bytes([flags, 0, 0, 0]))


def set_background_color(c):
    return tag(SET_BACKGROUND_COLOR, rgb(*c))


def frame_label(name, anchor=None):
    return tag(FRAME_LABEL, string(name) + (u8(anchor) if anchor is not None else b''))


def define_sprite(sprite_id, tags, frames=None):
    if frames is None:
        frames = sum(1 for t in tags if t[:2] == u16(SHOW_FRAME << 6))
    return tag(DEFINE_SPRITE, u16(sprite_id) + u16(frames) + b''.join(tags))


def export_assets(assets):
    """assets: [(character id, name)]."""
    return tag(EXPORT_ASSETS, u16(len(assets)) +
               b''.join(u16(i) + string(n) for i, n in assets))


def import_assets2(url, assets):
    return tag(IMPORT_ASSETS2, string(url) + u8(1) + u8(0) + u16(len(assets)) +
               b''.join(u16(i) + string(n) for i, n in assets))


def define_scaling_grid(character_id, splitter):
    return tag(DEFINE_SCALING_GRID, u16(character_id) + rect(*splitter))


def protect():
    return tag(PROTECT)


# Display list.

# Clip event flags: the first two bytes as one 16-bit value, the first byte high.
EVENT_KEY_UP, EVENT_KEY_DOWN, EVENT_MOUSE_UP, EVENT_MOUSE_DOWN = 0x8000, 0x4000, 0x2000, 0x1000
EVENT_MOUSE_MOVE, EVENT_UNLOAD, EVENT_ENTER_FRAME, EVENT_LOAD = 0x0800, 0x0400, 0x0200, 0x0100
EVENT_DRAG_OVER, EVENT_ROLL_OUT, EVENT_ROLL_OVER, EVENT_RELEASE_OUTSIDE = 0x80, 0x40, 0x20, 0x10
EVENT_RELEASE, EVENT_PRESS, EVENT_INITIALIZE, EVENT_DATA = 0x08, 0x04, 0x02, 0x01
# The third byte (SWF 6 and later).
EVENT_KEY_PRESS, EVENT_DRAG_OUT = 0x02, 0x01


def clip_event_flags(flags, extra=0, version=6):
    out = bytes([flags >> 8 & 0xff, flags & 0xff])
    return out + (bytes([extra, 0]) if version > 5 else b'')


def clip_actions(records, version=6):
    """records: [(flags, actions bytes)] or [(flags, actions, key code)]."""
    all_flags = 0
    body = b''
    for record in records:
        flags, actions = record[0], record[1]
        # Key presses (and their key codes) are events of SWF 6 and later.
        key = record[2] if len(record) > 2 and version > 5 else None
        all_flags |= flags
        extra = EVENT_KEY_PRESS if key is not None else 0
        payload = (u8(key) if key is not None else b'') + as_actions(actions)
        body += clip_event_flags(flags, extra, version) + u32(len(payload)) + payload
    end_flag = b'\0' * (4 if version > 5 else 2)
    return u16(0) + clip_event_flags(all_flags, 0, version) + body + end_flag


def place_object(character_id, depth, matrix_bytes=None, cxform_bytes=None):
    body = u16(character_id) + u16(depth) + (matrix_bytes if matrix_bytes is not None else matrix())
    if cxform_bytes is not None:
        body += cxform_bytes
    return tag(PLACE_OBJECT, body)


def _place_fields(depth, move, character, matrix_bytes, cxform_bytes, ratio, name,
                  clip_depth):
    flags = (0x01 if move else 0) | (0x02 if character is not None else 0) | \
            (0x04 if matrix_bytes is not None else 0) | (0x08 if cxform_bytes is not None else 0) | \
            (0x10 if ratio is not None else 0) | (0x20 if name is not None else 0) | \
            (0x40 if clip_depth is not None else 0)
    fields = (u16(character) if character is not None else b'') + (matrix_bytes or b'') + \
             (cxform_bytes or b'') + (u16(ratio) if ratio is not None else b'') + \
             (string(name) if name is not None else b'') + \
             (u16(clip_depth) if clip_depth is not None else b'')
    return flags, fields


def place_object2(depth, character=None, move=False, matrix_bytes=None, cxform_bytes=None,
                  ratio=None, name=None, clip_depth=None, actions=None, version=6):
    """cxform_bytes must be written with alpha; actions is clip_actions' record list."""
    flags, fields = _place_fields(depth, move, character, matrix_bytes, cxform_bytes, ratio,
                                  name, clip_depth)
    if actions is not None:
        flags |= 0x80
        fields += clip_actions(actions, version)
    return tag(PLACE_OBJECT2, u8(flags) + u16(depth) + fields)


def place_object3(depth, character=None, move=False, matrix_bytes=None, cxform_bytes=None,
                  ratio=None, name=None, clip_depth=None, class_name=None, filters=None,
                  blend_mode=None, cache_as_bitmap=None, actions=None, version=8):
    """filters is filter_list's bytes."""
    flags, fields = _place_fields(depth, move, character, matrix_bytes, cxform_bytes, ratio,
                                  name, clip_depth)
    if actions is not None:
        flags |= 0x80
    flags2 = (0x01 if filters is not None else 0) | (0x02 if blend_mode is not None else 0) | \
             (0x04 if cache_as_bitmap is not None else 0) | (0x08 if class_name is not None else 0)
    body = u8(flags) + u8(flags2) + u16(depth) + \
        (string(class_name) if class_name is not None else b'') + fields
    body += (filters or b'') + (u8(blend_mode) if blend_mode is not None else b'') + \
        (u8(cache_as_bitmap) if cache_as_bitmap is not None else b'')
    if actions is not None:
        body += clip_actions(actions, version)
    return tag(PLACE_OBJECT3, body)


def remove_object(character_id, depth):
    return tag(REMOVE_OBJECT, u16(character_id) + u16(depth))


def remove_object2(depth):
    return tag(REMOVE_OBJECT2, u16(depth))


# Filters: (id, body) pairs of the right sizes, and the list.


def drop_shadow_filter():
    return 0, rgba(0, 0, 0, 128) + fixed(4) + fixed(4) + fixed(0.785) + fixed(4) + fixed8(1) + u8(1)


def blur_filter(x=4.0, y=4.0, passes=1):
    return 1, fixed(x) + fixed(y) + u8(passes << 3)


def glow_filter():
    return 2, rgba(255, 0, 0) + fixed(6) + fixed(6) + fixed8(2) + u8(1)


def bevel_filter():
    return 3, rgba(0, 0, 0) + rgba(255, 255, 255) + fixed(4) * 4 + fixed8(1) + u8(1)


def gradient_glow_filter(colors=2):
    return 4, u8(colors) + rgba(0, 0, 0) * colors + bytes(range(colors)) + fixed(4) * 4 + \
        fixed8(1) + u8(1)


def convolution_filter(columns=3, rows=3):
    return 5, u8(columns) + u8(rows) + f32(1) + f32(0) + f32(0.5) * (columns * rows) + \
        rgba(0, 0, 0, 0) + u8(0)


def color_matrix_filter():
    return 6, b''.join(f32(1 if i % 6 == 0 else 0) for i in range(20))


def gradient_bevel_filter(colors=3):
    return 7, gradient_glow_filter(colors)[1]


def filter_list(filters):
    return u8(len(filters)) + b''.join(u8(i) + body for i, body in filters)


# Actions.

ACTION_CODES = {
    'End': 0x00, 'NextFrame': 0x04, 'PreviousFrame': 0x05, 'Play': 0x06, 'Stop': 0x07,
    'ToggleQuality': 0x08, 'StopSounds': 0x09, 'Add': 0x0a, 'Subtract': 0x0b, 'Multiply': 0x0c,
    'Divide': 0x0d, 'Equals': 0x0e, 'Less': 0x0f, 'And': 0x10, 'Or': 0x11, 'Not': 0x12,
    'StringEquals': 0x13, 'StringLength': 0x14, 'StringExtract': 0x15, 'Pop': 0x17,
    'ToInteger': 0x18, 'GetVariable': 0x1c, 'SetVariable': 0x1d, 'SetTarget2': 0x20,
    'StringAdd': 0x21, 'GetProperty': 0x22, 'SetProperty': 0x23, 'CloneSprite': 0x24,
    'RemoveSprite': 0x25, 'Trace': 0x26, 'StartDrag': 0x27, 'EndDrag': 0x28,
    'StringLess': 0x29, 'Throw': 0x2a, 'CastOp': 0x2b, 'ImplementsOp': 0x2c,
    'FSCommand2': 0x2d, 'RandomNumber': 0x30, 'MBStringLength': 0x31, 'CharToAscii': 0x32,
    'AsciiToChar': 0x33, 'GetTime': 0x34, 'MBStringExtract': 0x35, 'MBCharToAscii': 0x36,
    'MBAsciiToChar': 0x37, 'Delete': 0x3a, 'Delete2': 0x3b, 'DefineLocal': 0x3c,
    'CallFunction': 0x3d, 'Return': 0x3e, 'Modulo': 0x3f, 'NewObject': 0x40,
    'DefineLocal2': 0x41, 'InitArray': 0x42, 'InitObject': 0x43, 'TypeOf': 0x44,
    'TargetPath': 0x45, 'Enumerate': 0x46, 'Add2': 0x47, 'Less2': 0x48, 'Equals2': 0x49,
    'ToNumber': 0x4a, 'ToString': 0x4b, 'PushDuplicate': 0x4c, 'StackSwap': 0x4d,
    'GetMember': 0x4e, 'SetMember': 0x4f, 'Increment': 0x50, 'Decrement': 0x51,
    'CallMethod': 0x52, 'NewMethod': 0x53, 'InstanceOf': 0x54, 'Enumerate2': 0x55,
    'BitAnd': 0x60, 'BitOr': 0x61, 'BitXor': 0x62, 'BitLShift': 0x63, 'BitRShift': 0x64,
    'BitURShift': 0x65, 'StrictEquals': 0x66, 'Greater': 0x67, 'StringGreater': 0x68,
    'Extends': 0x69, 'GotoFrame': 0x81, 'GetURL': 0x83, 'StoreRegister': 0x87,
    'ConstantPool': 0x88, 'WaitForFrame': 0x8a, 'SetTarget': 0x8b, 'GoToLabel': 0x8c,
    'WaitForFrame2': 0x8d, 'DefineFunction2': 0x8e, 'Try': 0x8f, 'With': 0x94, 'Push': 0x96,
    'Jump': 0x99, 'GetURL2': 0x9a, 'DefineFunction': 0x9b, 'If': 0x9d, 'Call': 0x9e,
    'GotoFrame2': 0x9f,
}


class Undefined:
    def __repr__(self):
        return 'UNDEFINED'


UNDEFINED = Undefined()


class Float:
    """A Push value of type 1 (32-bit float)."""

    def __init__(self, value):
        self.value = value


class Register:
    def __init__(self, number):
        self.number = number


class Constant:
    """A constant-pool reference: one byte below 256, else two (or two when wide)."""

    def __init__(self, index, wide=False):
        self.index = index
        self.wide = wide


class PushRaw:
    """Bytes written into a Push payload as they are (an unknown type, say)."""

    def __init__(self, data):
        self.data = data


def push_value(v):
    if isinstance(v, bool):
        return u8(5) + u8(1 if v else 0)
    if isinstance(v, int):
        return u8(7) + u32(v)
    if isinstance(v, float):
        return u8(6) + double(v)
    if isinstance(v, str) or isinstance(v, bytes):
        return u8(0) + string(v)
    if v is None:
        return u8(2)
    if v is UNDEFINED:
        return u8(3)
    if isinstance(v, Float):
        return u8(1) + f32(v.value)
    if isinstance(v, Register):
        return u8(4) + u8(v.number)
    if isinstance(v, Constant):
        if v.index < 256 and not v.wide:
            return u8(8) + u8(v.index)
        return u8(9) + u16(v.index)
    if isinstance(v, PushRaw):
        return v.data
    raise TypeError('no Push type for %r' % (v,))


def action_record(code, payload=b'', length=None):
    """One record; a code below 0x80 has no payload."""
    if code < 0x80:
        return u8(code)
    return u8(code) + u16(len(payload) if length is None else length) + payload


class Actions:
    """An action list under construction. Methods return the list so that calls chain.

    Labels name positions; jump and if_ branch to a label, which may come before or after the
    branch. Function bodies are Actions of their own, assembled first; their sizes become the
    defining record's body size. bytes() assembles the list and ends it with End unless told
    not to.
    """

    def __init__(self):
        self.items = []

    def op(self, *names):
        for name in names:
            self.items.append(('bytes', action_record(ACTION_CODES[name])))
        return self

    def raw(self, code, payload=b'', length=None):
        self.items.append(('bytes', action_record(code, payload, length)))
        return self

    def push(self, *values):
        return self.raw(0x96, b''.join(push_value(v) for v in values))

    def constant_pool(self, texts):
        return self.raw(0x88, u16(len(texts)) + b''.join(string(t) for t in texts))

    def store_register(self, number):
        return self.raw(0x87, u8(number))

    def goto_frame(self, frame):
        return self.raw(0x81, u16(frame))

    def goto_label(self, label):
        return self.raw(0x8c, string(label))

    def goto_frame2(self, play=False, scene_bias=None):
        flags = (0x01 if play else 0) | (0x02 if scene_bias is not None else 0)
        return self.raw(0x9f, u8(flags) + (u16(scene_bias) if scene_bias is not None else b''))

    def get_url(self, url, target):
        return self.raw(0x83, string(url) + string(target))

    def get_url2(self, flags):
        return self.raw(0x9a, u8(flags))

    def set_target(self, target):
        return self.raw(0x8b, string(target))

    def wait_for_frame(self, frame, skip):
        return self.raw(0x8a, u16(frame) + u8(skip))

    def wait_for_frame2(self, skip):
        return self.raw(0x8d, u8(skip))

    def with_block(self, size):
        return self.raw(0x94, u16(size))

    def label(self, name):
        self.items.append(('label', name))
        return self

    def jump(self, target):
        self.items.append(('branch', 0x99, target))
        return self

    def if_(self, target):
        self.items.append(('branch', 0x9d, target))
        return self

    def define_function(self, name, params, body):
        code = body.bytes(end=False)
        payload = string(name) + u16(len(params)) + b''.join(string(p) for p in params) + \
            u16(len(code))
        self.items.append(('bytes', action_record(0x9b, payload) + code))
        return self

    def define_function2(self, name, params, body, registers=0, flags=0, flags2=0):
        """params: [(register, name)]."""
        code = body.bytes(end=False)
        payload = string(name) + u16(len(params)) + u8(registers) + u8(flags) + u8(flags2) + \
            b''.join(u8(r) + string(p) for r, p in params) + u16(len(code))
        self.items.append(('bytes', action_record(0x8e, payload) + code))
        return self

    def bytes(self, end=True):
        positions = {}
        offset = 0
        for item in self.items:
            if item[0] == 'label':
                positions[item[1]] = offset
            else:
                offset += 5 if item[0] == 'branch' else len(item[1])
        out = b''
        for item in self.items:
            if item[0] == 'bytes':
                out += item[1]
            elif item[0] == 'branch':
                target = item[2] if isinstance(item[2], int) else \
                    positions[item[2]] - (len(out) + 5)
                out += action_record(item[1], s16(target))
        return out + (b'\0' if end else b'')


def as_actions(actions):
    return actions.bytes() if isinstance(actions, Actions) else actions


def do_action(actions):
    return tag(DO_ACTION, as_actions(actions), long=True)


def do_init_action(sprite_id, actions):
    return tag(DO_INIT_ACTION, u16(sprite_id) + as_actions(actions), long=True)


# Shapes.


class Style:
    """A fill style: solid(c), linear/radial/focal(records, matrix...), bitmap(id, matrix)."""

    def __init__(self, kind, **fields):
        self.kind = kind
        self.fields = fields


def solid(c):
    return Style(0x00, color=c)


def linear(records, matrix_bytes=None, spread=0, interpolation=0):
    """records: [(ratio, colour)]."""
    return Style(0x10, records=records, matrix=matrix_bytes, spread=spread,
                 interpolation=interpolation)


def radial(records, matrix_bytes=None, spread=0, interpolation=0):
    return Style(0x12, records=records, matrix=matrix_bytes, spread=spread,
                 interpolation=interpolation)


def focal(records, focal_point, matrix_bytes=None, spread=0, interpolation=0):
    return Style(0x13, records=records, matrix=matrix_bytes, spread=spread,
                 interpolation=interpolation, focal=focal_point)


def bitmap_fill(bitmap_id, matrix_bytes=None, kind=0x41):
    """kind 0x40 repeating, 0x41 clipped, 0x42 and 0x43 the same without smoothing."""
    return Style(kind, bitmap=bitmap_id, matrix=matrix_bytes)


def gradient(records, spread, interpolation, alpha, focal_point=None):
    head = u8((spread << 6) | (interpolation << 4) | len(records))
    body = b''.join(gradient_record(r, c, alpha) for r, c in records)
    return head + body + (fixed8(focal_point) if focal_point is not None else b'')


def fill_style(style, version):
    alpha = version >= 3
    out = u8(style.kind)
    f = style.fields
    if style.kind == 0x00:
        return out + color(f['color'], alpha)
    if style.kind in (0x10, 0x12, 0x13):
        return out + (f['matrix'] or matrix()) + \
            gradient(f['records'], f['spread'], f['interpolation'], alpha, f.get('focal'))
    return out + u16(f['bitmap']) + (f['matrix'] or matrix())


def style_count(n, version):
    if n >= 0xff and version >= 2:
        return u8(0xff) + u16(n)
    return u8(n)


def fill_styles(styles, version):
    return style_count(len(styles), version) + b''.join(fill_style(s, version) for s in styles)


class Line:
    """A line style: width and colour; for version 4 the LINESTYLE2 fields as well."""

    def __init__(self, width, c=(0, 0, 0), start_cap=0, join=0, end_cap=0, miter=None,
                 fill=None, no_hscale=False, no_vscale=False, pixel_hinting=False,
                 no_close=False):
        self.width = width
        self.color = c
        self.start_cap, self.join, self.end_cap, self.miter = start_cap, join, end_cap, miter
        self.fill = fill
        self.flags = (no_hscale, no_vscale, pixel_hinting, no_close)


def line_style(line, version):
    if version < 4:
        return u16(line.width) + color(line.color, version >= 3)
    no_h, no_v, hinting, no_close = line.flags
    bits = Bits().ub(2, line.start_cap).ub(2, line.join).ub(1, line.fill is not None)
    bits.ub(1, no_h).ub(1, no_v).ub(1, hinting).ub(5, 0).ub(1, no_close).ub(2, line.end_cap)
    out = u16(line.width) + bits.bytes()
    if line.join == 2:
        out += fixed8(line.miter if line.miter is not None else 3.0)
    return out + (fill_style(line.fill, 4) if line.fill is not None else color(line.color, True))


def line_styles(lines, version):
    return style_count(len(lines), version) + b''.join(line_style(l, version) for l in lines)


# Shape records, written into one bit stream. Each record is a tuple:
#   ('move', x, y)                                        move to (absolute twips)
#   ('style', {'move': (x, y), 'fill0': n, 'fill1': n, 'line': n,
#              'new': (fills, lines)})                    style change (any subset)
#   ('line', dx, dy)                                      straight edge
#   ('curve', cdx, cdy, adx, ady)                         curved edge
# The writer picks the fewest bits for every field and the general, vertical or horizontal
# form of each straight edge.


def shape_records(bits, records, fill_bits, line_bits, version, end=True):
    for record in records:
        kind = record[0]
        if kind == 'move':
            record = ('style', {'move': (record[1], record[2])})
            kind = 'style'
        if kind == 'style':
            s = record[1]
            new = s.get('new')
            bits.ub(1, 0).ub(1, new is not None).ub(1, 'line' in s).ub(1, 'fill1' in s)
            bits.ub(1, 'fill0' in s).ub(1, 'move' in s)
            if 'move' in s:
                n = max(sbits(*s['move']), 1)
                bits.ub(5, n).sb(n, s['move'][0]).sb(n, s['move'][1])
            if 'fill0' in s:
                bits.ub(fill_bits, s['fill0'])
            if 'fill1' in s:
                bits.ub(fill_bits, s['fill1'])
            if 'line' in s:
                bits.ub(line_bits, s['line'])
            if new is not None:
                fills, lines = new
                data = bits.bytes() + fill_styles(fills, version) + line_styles(lines, version)
                fill_bits = ubits(len(fills))
                line_bits = ubits(len(lines))
                # The new styles start a fresh bit stream after the whole bytes so far.
                bits.value, bits.count = int.from_bytes(data, 'big'), len(data) * 8
                bits.ub(4, fill_bits).ub(4, line_bits)
        elif kind == 'line':
            dx, dy = record[1], record[2]
            n = max(sbits(dx, dy), 2)
            bits.ub(1, 1).ub(1, 1).ub(4, n - 2)
            if dx != 0 and dy != 0:
                bits.ub(1, 1).sb(n, dx).sb(n, dy)
            elif dx == 0:
                bits.ub(1, 0).ub(1, 1).sb(n, dy)
            else:
                bits.ub(1, 0).ub(1, 0).sb(n, dx)
        elif kind == 'curve':
            n = max(sbits(*record[1:5]), 2)
            bits.ub(1, 1).ub(1, 0).ub(4, n - 2)
            for v in record[1:5]:
                bits.sb(n, v)
        else:
            raise ValueError(kind)
    if end:
        bits.ub(6, 0)
    return bits


def shape(records, fill_bits=1, line_bits=1, version=1):
    """SHAPE: the bit counts, then the records (the glyph and morph-edge form)."""
    bits = Bits().ub(4, fill_bits).ub(4, line_bits)
    return shape_records(bits, records, fill_bits, line_bits, version).bytes()


def shape_with_style(fills, lines, records, version):
    head = fill_styles(fills, version) + line_styles(lines, version)
    fill_bits, line_bits = ubits(len(fills)), ubits(len(lines))
    bits = Bits()
    bits.value, bits.count = int.from_bytes(head, 'big'), len(head) * 8
    bits.ub(4, fill_bits).ub(4, line_bits)
    return shape_records(bits, records, fill_bits, line_bits, version).bytes()


def define_shape(shape_id, bounds, fills, lines, records, version=1, edge_bounds=None,
                 winding=False):
    code = {1: DEFINE_SHAPE, 2: DEFINE_SHAPE2, 3: DEFINE_SHAPE3, 4: DEFINE_SHAPE4}[version]
    body = u16(shape_id) + rect(*bounds)
    if version == 4:
        body += rect(*(edge_bounds or bounds)) + u8(0x04 if winding else 0)
    return tag(code, body + shape_with_style(fills, lines, records, version), long=True)


def rectangle_records(x0, y0, x1, y1, fill0=None, fill1=1, line=None):
    """A closed axis-aligned rectangle path."""
    s = {'move': (x0, y0)}
    if fill0 is not None:
        s['fill0'] = fill0
    if fill1 is not None:
        s['fill1'] = fill1
    if line is not None:
        s['line'] = line
    return [('style', s), ('line', x1 - x0, 0), ('line', 0, y1 - y0), ('line', x0 - x1, 0),
            ('line', 0, y0 - y1)]


# Morph shapes.


class MorphStyle:
    """A morph fill: solid((start, end)), gradients with start and end records and matrices,
    bitmaps with start and end matrices."""

    def __init__(self, kind, **fields):
        self.kind = kind
        self.fields = fields


def morph_solid(start, end_color):
    return MorphStyle(0x00, colors=(start, end_color))


def morph_gradient(kind, records, start_matrix=None, end_matrix=None, focal_point=None):
    """records: [((start ratio, start colour), (end ratio, end colour))]."""
    return MorphStyle(kind, records=records, matrices=(start_matrix, end_matrix),
                      focal=focal_point)


def morph_bitmap(bitmap_id, start_matrix=None, end_matrix=None, kind=0x41):
    return MorphStyle(kind, bitmap=bitmap_id, matrices=(start_matrix, end_matrix))


def morph_fill_style(style):
    out = u8(style.kind)
    f = style.fields
    if style.kind == 0x00:
        return out + color(f['colors'][0], True) + color(f['colors'][1], True)
    start, end_m = f['matrices']
    if style.kind in (0x10, 0x12, 0x13):
        out += (start or matrix()) + (end_m or matrix()) + u8(len(f['records']))
        for (sr, sc), (er, ec) in f['records']:
            out += u8(sr) + color(sc, True) + u8(er) + color(ec, True)
        return out
    return out + u16(f['bitmap']) + (start or matrix()) + (end_m or matrix())


class MorphLine:
    def __init__(self, widths, colors, start_cap=0, join=0, end_cap=0, miter=None, fill=None):
        self.widths, self.colors = widths, colors
        self.start_cap, self.join, self.end_cap, self.miter, self.fill = \
            start_cap, join, end_cap, miter, fill


def morph_line_style(line, version):
    out = u16(line.widths[0]) + u16(line.widths[1])
    if version == 1:
        return out + color(line.colors[0], True) + color(line.colors[1], True)
    bits = Bits().ub(2, line.start_cap).ub(2, line.join).ub(1, line.fill is not None)
    bits.ub(1, 0).ub(1, 0).ub(1, 0).ub(5, 0).ub(1, 0).ub(2, line.end_cap)
    out += bits.bytes()
    if line.join == 2:
        out += fixed8(line.miter if line.miter is not None else 3.0)
    if line.fill is not None:
        return out + morph_fill_style(line.fill)
    return out + color(line.colors[0], True) + color(line.colors[1], True)


def define_morph_shape(shape_id, start_bounds, end_bounds, fills, lines, start_records,
                       end_records, version=1, start_edge_bounds=None, end_edge_bounds=None):
    styles = style_count(len(fills), 2) + b''.join(morph_fill_style(f) for f in fills) + \
        style_count(len(lines), 2) + b''.join(morph_line_style(l, version) for l in lines)
    fill_bits, line_bits = ubits(len(fills)), ubits(len(lines))
    start_edges = shape(start_records, fill_bits, line_bits, 3)
    end_edges = shape(end_records, 0, 0, 3)
    body = u16(shape_id) + rect(*start_bounds) + rect(*end_bounds)
    if version == 2:
        body += rect(*(start_edge_bounds or start_bounds)) + \
            rect(*(end_edge_bounds or end_bounds)) + u8(0)
    code = DEFINE_MORPH_SHAPE if version == 1 else DEFINE_MORPH_SHAPE2
    return tag(code, body + u32(len(styles) + len(start_edges)) + styles + start_edges +
               end_edges, long=True)


# Bitmaps.


def lossless_data(fmt, width, height, pixels, alpha, table=None):
    """pixels: rows of colour tuples (RGB or RGBA) for formats 4 and 5, of indices for 3.
    Lossless2 (alpha) colours are ARGB with premultiplied channels as given."""
    out = b''
    if fmt == 3:
        for c in table:
            out += color(c, alpha)
        pitch = (width + 3) & ~3
        for row in pixels:
            out += bytes(row) + b'\0' * (pitch - width)
    elif fmt == 4:
        pitch = (width * 2 + 3) & ~3
        for row in pixels:
            data = b''.join(struct.pack('>H', (c[0] >> 3) << 10 | (c[1] >> 3) << 5 | c[2] >> 3)
                            for c in row)
            out += data + b'\0' * (pitch - len(data))
    else:
        for row in pixels:
            for c in row:
                a = c[3] if alpha and len(c) > 3 else (255 if alpha else 0)
                out += bytes([a, c[0], c[1], c[2]])
    return out


def define_bits_lossless(bitmap_id, fmt, width, height, pixels, alpha=False, table=None,
                         declared=None):
    """declared: (width, height) written in place of the real size."""
    w, h = declared or (width, height)
    body = u16(bitmap_id) + u8(fmt) + u16(w) + u16(h)
    if fmt == 3:
        body += u8(len(table) - 1)
    body += zlib.compress(lossless_data(fmt, width, height, pixels, alpha, table))
    return tag(DEFINE_BITS_LOSSLESS2 if alpha else DEFINE_BITS_LOSSLESS, body, long=True)


def jpeg_tables(data):
    return tag(JPEG_TABLES, data, long=True)


def define_bits(bitmap_id, jpeg):
    return tag(DEFINE_BITS, u16(bitmap_id) + jpeg, long=True)


def define_bits_jpeg2(bitmap_id, jpeg):
    return tag(DEFINE_BITS_JPEG2, u16(bitmap_id) + jpeg, long=True)


def define_bits_jpeg3(bitmap_id, jpeg, alpha):
    """alpha: one byte per pixel, compressed here."""
    return tag(DEFINE_BITS_JPEG3, u16(bitmap_id) + u32(len(jpeg)) + jpeg + zlib.compress(alpha),
               long=True)


def define_bits_jpeg4(bitmap_id, jpeg, alpha, deblock=0.0):
    return tag(DEFINE_BITS_JPEG4, u16(bitmap_id) + u32(len(jpeg)) + fixed8(deblock) + jpeg +
               zlib.compress(alpha), long=True)


# Fonts and texts.


def define_font(font_id, glyphs):
    """glyphs: shape record lists (fill style 1 is the glyph's fill)."""
    shapes = [shape(g, 1, 0) for g in glyphs]
    offsets, at = [], 2 * len(shapes)
    for s in shapes:
        offsets.append(at)
        at += len(s)
    return tag(DEFINE_FONT, u16(font_id) + b''.join(u16(o) for o in offsets) + b''.join(shapes),
               long=True)


def define_font_info(font_id, name, codes, italic=False, bold=False, wide=True, version=1,
                     language=0):
    flags = (0x04 if italic else 0) | (0x02 if bold else 0) | (0x01 if wide or version == 2 else 0)
    body = u16(font_id) + u8(len(name)) + name.encode() + u8(flags)
    if version == 2:
        body += u8(language)
    table = b''.join(u16(c) if wide or version == 2 else u8(c) for c in codes)
    return tag(DEFINE_FONT_INFO2 if version == 2 else DEFINE_FONT_INFO, body + table, long=True)


def define_font2(font_id, name, glyphs, codes, version=2, italic=False, bold=False,
                 wide_offsets=False, wide_codes=True, layout=None, language=0):
    """layout: (ascent, descent, leading, advances, bounds [(xmin, xmax, ymin, ymax)],
    kerning [(code1, code2, adjustment)])."""
    shapes = [shape(g, 1, 0) for g in glyphs]
    size = 4 if wide_offsets else 2
    table_size = size * (len(shapes) + 1)
    offsets, at = [], table_size
    for s in shapes:
        offsets.append(at)
        at += len(s)
    pack = u32 if wide_offsets else u16
    flags = (0x80 if layout else 0) | (0x08 if wide_offsets else 0) | \
            (0x04 if wide_codes else 0) | (0x02 if italic else 0) | (0x01 if bold else 0)
    body = u16(font_id) + u8(flags) + u8(language) + u8(len(name)) + name.encode() + \
        u16(len(shapes)) + b''.join(pack(o) for o in offsets) + pack(at) + b''.join(shapes)
    body += b''.join(u16(c) if wide_codes else u8(c) for c in codes)
    if layout:
        ascent, descent, leading, advances, bounds, kerning = layout
        body += s16(ascent) + s16(descent) + s16(leading)
        body += b''.join(s16(a) for a in advances) + b''.join(rect(*b) for b in bounds)
        body += u16(len(kerning))
        for c1, c2, adjustment in kerning:
            body += (u16(c1) + u16(c2) if wide_codes else u8(c1) + u8(c2)) + s16(adjustment)
    return tag(DEFINE_FONT3 if version == 3 else DEFINE_FONT2, body, long=True)


def text_records(records, glyph_bits, advance_bits, alpha):
    """records: dicts with optional 'font', 'height', 'color', 'x', 'y' and 'glyphs'
    [(index, advance)]."""
    out = b''
    for r in records:
        flags = 0x80 | (0x08 if 'font' in r else 0) | (0x04 if 'color' in r else 0) | \
                (0x02 if 'y' in r else 0) | (0x01 if 'x' in r else 0)
        out += u8(flags)
        if 'font' in r:
            out += u16(r['font'])
        if 'color' in r:
            out += color(r['color'], alpha)
        if 'x' in r:
            out += s16(r['x'])
        if 'y' in r:
            out += s16(r['y'])
        if 'font' in r:
            out += u16(r['height'])
        glyphs = r.get('glyphs', [])
        out += u8(len(glyphs))
        bits = Bits()
        for index, advance in glyphs:
            bits.ub(glyph_bits, index).sb(advance_bits, advance)
        out += bits.bytes()
    return out + u8(0)


def define_text(text_id, bounds, matrix_bytes, records, version=1, glyph_bits=None,
                advance_bits=None):
    glyphs = [g for r in records for g in r.get('glyphs', [])]
    gb = glyph_bits if glyph_bits is not None else max(ubits(*[g[0] for g in glyphs]), 1)
    ab = advance_bits if advance_bits is not None else max(sbits(*[g[1] for g in glyphs]), 1)
    body = u16(text_id) + rect(*bounds) + matrix_bytes + u8(gb) + u8(ab) + \
        text_records(records, gb, ab, version == 2)
    return tag(DEFINE_TEXT2 if version == 2 else DEFINE_TEXT, body, long=True)


def define_edit_text(text_id, bounds, variable='', text=None, font=None, height=240,
                     c=None, max_length=None, layout=None, font_class=None, word_wrap=False,
                     multiline=False, password=False, read_only=False, auto_size=False,
                     no_select=False, border=False, was_static=False, html=False,
                     use_outlines=False):
    """layout: (align, left margin, right margin, indent, leading)."""
    flags1 = (0x80 if text is not None else 0) | (0x40 if word_wrap else 0) | \
             (0x20 if multiline else 0) | (0x10 if password else 0) | \
             (0x08 if read_only else 0) | (0x04 if c is not None else 0) | \
             (0x02 if max_length is not None else 0) | (0x01 if font is not None else 0)
    flags2 = (0x80 if font_class is not None else 0) | (0x40 if auto_size else 0) | \
             (0x20 if layout is not None else 0) | (0x10 if no_select else 0) | \
             (0x08 if border else 0) | (0x04 if was_static else 0) | (0x02 if html else 0) | \
             (0x01 if use_outlines else 0)
    body = u16(text_id) + rect(*bounds) + u8(flags1) + u8(flags2)
    if font is not None:
        body += u16(font)
    if font_class is not None:
        body += string(font_class)
    if font is not None:
        body += u16(height)
    if c is not None:
        body += color(c, True)
    if max_length is not None:
        body += u16(max_length)
    if layout is not None:
        align, left, right, indent, leading = layout
        body += u8(align) + u16(left) + u16(right) + u16(indent) + s16(leading)
    body += string(variable)
    if text is not None:
        body += string(text)
    return tag(DEFINE_EDIT_TEXT, body, long=True)


# Buttons.

BUTTON_UP, BUTTON_OVER, BUTTON_DOWN, BUTTON_HIT = 0x01, 0x02, 0x04, 0x08
# Condition bits of DefineButton2 actions: the 16-bit field as written (little-endian), the
# transition byte low and the key byte (key code in bits 15 to 9, bit 8) high.
COND_IDLE_TO_OVER_DOWN, COND_OUT_DOWN_TO_IDLE = 0x80, 0x40
COND_OUT_DOWN_TO_OVER_DOWN, COND_OVER_DOWN_TO_OUT_DOWN = 0x20, 0x10
COND_OVER_DOWN_TO_OVER_UP, COND_OVER_UP_TO_OVER_DOWN = 0x08, 0x04
COND_OVER_UP_TO_IDLE, COND_IDLE_TO_OVER_UP = 0x02, 0x01
COND_OVER_DOWN_TO_IDLE = 0x100


def cond_key_press(key):
    return (key & 0x7f) << 9


def button_record(states, character_id, depth, matrix_bytes=None, cxform_bytes=None,
                  version=1, filters=None, blend_mode=None):
    flags = states | (0x10 if filters is not None else 0) | (0x20 if blend_mode is not None else 0)
    out = u8(flags) + u16(character_id) + u16(depth) + (matrix_bytes or matrix())
    if version == 2:
        out += cxform_bytes if cxform_bytes is not None else cxform(alpha=True)
        out += (filters or b'') + (u8(blend_mode) if blend_mode is not None else b'')
    return out


def define_button(button_id, records, actions):
    """records: button_record bytes (version 1)."""
    return tag(DEFINE_BUTTON, u16(button_id) + b''.join(records) + u8(0) + as_actions(actions),
               long=True)


def define_button2(button_id, records, conditions, track_as_menu=False):
    """records: button_record bytes (version 2); conditions: [(condition bits, actions)]."""
    characters = b''.join(records) + u8(0)
    out = b''
    for i, (bits, actions) in enumerate(conditions):
        code = as_actions(actions)
        size = 0 if i == len(conditions) - 1 else 4 + len(code)
        out += u16(size) + u16(bits) + code
    offset = 0 if not conditions else 2 + len(characters)
    return tag(DEFINE_BUTTON2, u16(button_id) + u8(1 if track_as_menu else 0) + u16(offset) +
               characters + out, long=True)


# Fuzz seeds.


def fuzz_seeds(folder):
    """Seeds of the Flash fuzz targets: movie data after the header (after a version byte for
    the movie and drawing targets)."""
    records = os.path.join(folder, 'flash_records')
    actions = os.path.join(folder, 'flash_actions')
    os.makedirs(records, exist_ok=True)
    os.makedirs(actions, exist_ok=True)
    square = rectangle_records(0, 0, 400, 400)
    movies = {
        'place': [place_object2(1, 1, matrix_bytes=matrix((1.5, 0.5), (0.25, -0.25), (20, -40)),
                                cxform_bytes=cxform((256, 128, 0, 200), (0, 10, -20, 0), True),
                                name='a', ratio=7, clip_depth=3),
                  place_object(2, 2, matrix((2.0, 2.0)), cxform(None, (1, 2, 3))),
                  show_frame(), end()],
        'filters': [place_object3(1, 1, filters=filter_list([blur_filter(), glow_filter(),
                                                             convolution_filter(2, 2),
                                                             color_matrix_filter(),
                                                             gradient_bevel_filter()])),
                    end()],
        'shape': [define_shape(1, (0, 400, 0, 400), [solid((255, 0, 0))], [Line(20)], square,
                               version=3), end()],
        'texts': [define_edit_text(3, (0, 2000, 0, 400), 'v', 'text', layout=(1, 2, 3, 4, -5)),
                  file_attributes(True), frame_label('start', 1), end()],
    }
    for name, tags in movies.items():
        with open(os.path.join(records, name), 'wb') as out:
            out.write(movie(tags)[8:])
    lists = {
        'push': Actions().push('a', Float(1.5), None, UNDEFINED, Register(2), True, 2.5, -7,
                               Constant(1), Constant(300)).op('Trace'),
        'functions': Actions().constant_pool(['x', 'y']).define_function2(
            'f', [(1, 'a'), (0, 'b')], Actions().push(Register(1)).op('Return'), registers=3,
            flags=0x2a).define_function('g', ['p'], Actions().push('p').op('GetVariable',
                                                                            'Return')),
        'branches': Actions().label('top').push(1).if_('out').jump('top').label('out')
        .goto_frame2(True, 3).goto_frame(2).get_url('u', 't').wait_for_frame(1, 2)
        .raw(0x85, b'abcd').raw(0x8f, b'\0' * 7).raw(0x96, u8(0) + b'abc', 2),
    }
    for name, actions_list in lists.items():
        with open(os.path.join(actions, name), 'wb') as out:
            out.write(actions_list.bytes())
    # Shapes and bitmaps: the data after the header of a version 6 movie.
    import io
    from PIL import Image
    jpeg = io.BytesIO()
    Image.new('RGB', (4, 4), (200, 30, 60)).save(jpeg, 'JPEG')
    jpeg = jpeg.getvalue()
    curve = [('style', {'move': (0, 0), 'fill1': 1, 'line': 1}), ('line', 400, 0),
             ('curve', 100, 100, -100, 100), ('line', -400, 0), ('line', 0, -200)]
    seeds = {
        'flash_shapes': {
            'shapes': [define_shape(1, (0, 400, 0, 400), [solid((255, 0, 0))], [Line(20)], square,
                                    version=1),
                       define_shape(2, (0, 400, 0, 400), [linear([(0, (1, 2, 3)),
                                                                  (255, (4, 5, 6))])],
                                    [Line(20, (1, 2, 3))], curve, version=2),
                       define_shape(3, (0, 400, 0, 400), [focal([(0, (1, 2, 3, 4))], 0.5),
                                                          bitmap_fill(9)], [Line(1)], curve +
                                    [('style', {'new': ([solid((1, 1, 1, 1))], []),
                                                'fill0': 1})] + square, version=3),
                       define_shape(4, (0, 400, 0, 400), [solid((1, 2, 3, 4))],
                                    [Line(40, join=2), Line(20, fill=solid((9, 9, 9, 9)))],
                                    curve, version=4), end()],
            'morph': [define_morph_shape(5, (0, 100, 0, 100), (0, 200, 0, 200),
                                         [morph_solid((1, 2, 3, 4), (5, 6, 7, 8)),
                                          morph_gradient(0x10, [((0, (1, 1, 1, 1)),
                                                                 (255, (2, 2, 2, 2)))])],
                                         [MorphLine((20, 40), ((0, 0, 0, 255), (9, 9, 9, 9)),
                                                    join=2)], curve,
                                         [('move', 10, 10), ('line', 190, 0),
                                          ('curve', 0, 100, 0, 90), ('line', -190, 0),
                                          ('line', 0, -190)], version=2),
                      define_font(6, [square, [('style', {'move': (0, 0), 'fill0': 1}),
                                               ('curve', 100, 100, -100, 100),
                                               ('line', 0, -200)]]), end()],
        },
        'flash_bitmaps': {
            'lossless': [define_bits_lossless(1, 3, 5, 2, [[0, 1, 2, 3, 4]] * 2,
                                              table=[(1, 2, 3), (4, 5, 6)]),
                         define_bits_lossless(2, 4, 3, 2, [[(255, 0, 0)] * 3] * 2),
                         define_bits_lossless(3, 5, 2, 2, [[(1, 2, 3, 128)] * 2] * 2, alpha=True),
                         define_bits_lossless(4, 3, 2, 1, [[0, 1]], alpha=True,
                                              table=[(1, 2, 3, 4)]), end()],
            'jpeg': [jpeg_tables(b''), define_bits(1, jpeg),
                     define_bits_jpeg2(2, b'\xff\xd9\xff\xd8' + jpeg),
                     define_bits_jpeg3(3, jpeg, bytes(range(16))),
                     define_bits_jpeg4(4, jpeg, bytes(16), 1.0), end()],
        },
    }
    glyph = rectangle_records(0, -1024, 1024, 0)
    layout = (800, 200, 40, [1024, 600], [(0, 1024, -1024, 0)] * 2, [(65, 66, -50)])
    seeds['flash_text'] = {
        'texts': [file_attributes(),
                  define_font(1, [glyph]), define_font_info(1, 'x', [65], version=2),
                  define_font2(2, '_sans', [glyph, glyph], [65, 66], layout=layout),
                  define_font2(3, 'f', [glyph], [65], version=3, wide_offsets=True),
                  define_text(4, (0, 2000, -400, 400), matrix(), [
                      {'font': 2, 'height': 400, 'color': (1, 2, 3, 4), 'glyphs': [(0, 600)]},
                      {'x': 100, 'y': 50, 'glyphs': [(1, -600), (0, 3)]}], version=2),
                  define_edit_text(5, (0, 2000, 0, 800), 'v', 'A\rAB', font=2,
                                   layout=(2, 20, 40, 0, -10), c=(9, 9, 9, 9)),
                  define_edit_text(6, (0, 2000, 0, 800), '', '<p align="right">A</p>', font=2,
                                   html=True, font_class='c', max_length=9),
                  place_object2(1, 4), place_object2(2, 5), place_object2(3, 6), show_frame(),
                  end()],
        'buttons': [file_attributes(),
                    define_shape(1, (0, 400, 0, 400), [solid((255, 0, 0))], [], square),
                    define_button(2, [button_record(15, 1, 2), button_record(1, 1, 1)],
                                  Actions().op('Stop')),
                    define_button2(3, [button_record(8, 1, 1, version=2, blend_mode=2),
                                       button_record(7, 2, 2, version=2,
                                                     filters=filter_list([blur_filter()]))],
                                   [(COND_OVER_UP_TO_OVER_DOWN, Actions().op('Play')),
                                    (cond_key_press(65), Actions().op('Stop'))]),
                    define_scaling_grid(3, (10, 300, 10, 300)),
                    place_object2(1, 2), place_object2(2, 3, matrix_bytes=matrix((2.0, 2.0))),
                    show_frame(), end()],
    }
    for target, files in seeds.items():
        target_folder = os.path.join(folder, target)
        os.makedirs(target_folder, exist_ok=True)
        for name, tags in files.items():
            with open(os.path.join(target_folder, name), 'wb') as out:
                out.write(movie(tags, version=6)[8:])
    # Movies: the version byte, then the data after the header.
    movies_folder = os.path.join(folder, 'flash_movie')
    os.makedirs(movies_folder, exist_ok=True)
    sprite = define_sprite(5, [place_object2(1, 1, matrix_bytes=matrix((2.0, 2.0))),
                               show_frame(), place_object2(2, 5, name='self'), show_frame(), end()])
    timelines = {
        'sprites': (6, [sprite, place_object2(1, 5, name='a', actions=[
            (EVENT_ENTER_FRAME, Actions().op('Stop'))]), frame_label('one'), show_frame(),
            place_object2(1, move=True, matrix_bytes=matrix(None, (0.5, 0.5))),
            place_object2(2, 5, clip_depth=3), show_frame(), remove_object2(1), show_frame(),
            end()]),
        'assets': (8, [file_attributes(), export_assets([(5, 'clip')]), jpeg_tables(b''),
                       import_assets2('other.swf', [(7, 'x')]), do_init_action(5, Actions()
                       .op('Play')), define_scaling_grid(5, (0, 100, 0, 100)), sprite,
                       place_object3(3, 5, filters=filter_list([blur_filter()]), blend_mode=2),
                       do_action(Actions().op('Stop')), show_frame(), end()]),
    }
    for name, (version, tags) in timelines.items():
        with open(os.path.join(movies_folder, name), 'wb') as out:
            out.write(u8(version) + movie(tags, version=version)[8:])
    # Drawing: the version byte, then the data after the header.
    render_folder = os.path.join(folder, 'flash_render')
    os.makedirs(render_folder, exist_ok=True)
    bitmaps = [define_bits_lossless(i, 5, 4, 4, [[(i * 40, 0, 0)] * 4] * 4) for i in range(1, 5)]
    drawings = {
        'fills': [file_attributes()] + bitmaps + [
            define_shape(10, (0, 400, 0, 400), [solid((255, 0, 0)), linear(
                [(0, (1, 2, 3)), (128, (9, 9, 9)), (255, (4, 5, 6))]), bitmap_fill(1),
                bitmap_fill(2, kind=0x40)], [Line(20, (0, 0, 0))], curve + square, version=2),
            define_shape(11, (0, 400, 0, 400), [focal([(0, (1, 2, 3, 4)), (255, (5, 5, 5, 5))],
                                                      -1.0)], [], square, version=3),
            define_sprite(12, [place_object2(1, 10), show_frame(), end()]),
            define_scaling_grid(12, (100, 300, 100, 300)),
            place_object2(1, 10, clip_depth=2), place_object2(2, 11),
            place_object2(3, 12, matrix_bytes=matrix((3.0, 2.0))), show_frame(), end()],
        'morphs': [file_attributes()] + [
            define_morph_shape(5, (0, 100, 0, 100), (0, 200, 0, 200),
                               [morph_solid((1, 2, 3, 4), (5, 6, 7, 8)),
                                morph_gradient(0x12, [((0, (1, 1, 1, 1)), (255, (2, 2, 2, 2)))])],
                               [MorphLine((20, 40), ((0, 0, 0, 255), (9, 9, 9, 9)))], curve,
                               [('move', 10, 10), ('line', 190, 0), ('curve', 0, 100, 0, 90),
                                ('line', -190, 0), ('line', 0, -190)]),
            place_object2(1, 5, ratio=0), show_frame(),
            place_object2(1, move=True, ratio=40000), show_frame(), end()],
    }
    for name, tags in drawings.items():
        with open(os.path.join(render_folder, name), 'wb') as out:
            out.write(u8(8) + movie(tags, version=8)[8:])


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'seeds':
        fuzz_seeds(sys.argv[2])
    else:
        sys.exit('usage: swf_writer.py seeds DIR')
