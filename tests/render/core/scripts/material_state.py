"""Oracle of the material saved-state tests: parses a material state record with struct, from
the record's definition, and prints one item per line.

material_state.py FILE
"""

import struct
import sys


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, fmt):
        values = struct.unpack_from('<' + fmt, self.data, self.at)
        self.at += struct.calcsize('<' + fmt)
        return values if len(values) > 1 else values[0]

    def text(self):
        length = self.take('I')
        raw = self.data[self.at:self.at + length]
        self.at += length
        assert raw.endswith(b'\0')
        return raw[:-1].decode()


def floats(values):
    return ' '.join('%g' % v for v in values)


def main(path):
    r = Reader(open(path, 'rb').read())
    if r.take('B'):
        print('blend %d %d' % r.take('BB'))
    if r.take('B'):
        for name, fmt in (('downsize', 'B'), ('order', 'b'), ('offset', 'H'),
                          ('light_mask', 'i'), ('viewport_mask', 'i')):
            if r.take('B'):
                print('%s %d' % (name, r.take(fmt)))
        while r.take('B'):
            print('option %d %d' % r.take('BB'))
    while r.take('B'):
        kind = r.take('B')
        name = r.text()
        print('state %s %d' % (name, r.take('B' if kind == 0 else 'i')))
    while r.take('B'):
        r.take('B')
        print('texture %s %s' % (r.text(), r.text()))
    while r.take('B'):
        kind = r.take('B')
        name = r.text()
        if kind in (0, 1):
            print('parameter %s %s' % (name, floats(r.take('4f'))))
        elif kind == 2:
            print('parameter %s %s' % (name, floats([r.take('f')])))
        elif kind == 3:
            print('parameter %s %s' % (name, r.text()))
        else:
            n = r.take('i')
            print('parameter %s %s' % (name, floats(r.take('%df' % (4 * n)) if n else [])))
    assert r.at == len(r.data), 'bytes after the record'


main(sys.argv[1])
