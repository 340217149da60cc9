#!/usr/bin/env python3
"""tools/dxbc against the platform: every assembled program (the fixed-function layer's and the
fixtures of tests/data/dxbc) disassembles through Wine's D3DDisassemble to its own source, the
checksum equals the one of each container the platform's compiler made, and faulty sources are
refused with their line, damaged ones too.

Runs inside the Wine harness of VELORIN_WINE_DIR (default build/test/wine), whose dxbc_wine.so
disassembles.
"""

import base64
import glob
import os
import re
import subprocess
import sys
import tempfile
import unittest
import zlib
from random import Random

SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..', '..'))
sys.path.insert(0, os.path.join(SOURCE_DIR, 'tools', 'dxbc'))
import dxbc  # noqa: E402

WINE_DIR = os.environ.get('VELORIN_WINE_DIR', os.path.join(SOURCE_DIR, 'build', 'test', 'wine'))
ASSEMBLER = os.path.join(SOURCE_DIR, 'tools', 'dxbc', 'dxbc.py')


def disassemble(codes):
    """The platform's listing of each container, in one Wine run."""
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for i, code in enumerate(codes):
            paths.append(os.path.join(folder, '%d.dxbc' % i))
            with open(paths[-1], 'wb') as output:
                output.write(code)
        environment = dict(os.environ, VELORIN_WINE_DIR=WINE_DIR, VELORIN_WINE_HEADLESS='1')
        subprocess.run([os.path.join(SOURCE_DIR, 'tools', 'wine', 'run'),
                        os.path.join(WINE_DIR, 'dxbc_wine.so'), 'disassemble'] + paths,
                       env=environment, check=True)
        listings = []
        for path in paths:
            with open(path + '.txt', encoding='utf-8') as listing:
                listings.append(listing.read())
        return listings


def program_lines(text):
    """The lines a listing shows: no comments, directives or blank lines, spaces collapsed."""
    lines = []
    for line in text.splitlines():
        line = ' '.join(line.split('//', 1)[0].split())
        if line and not line.startswith('.'):
            lines.append(line)
    return lines


def resources(path):
    """The containers of a source file of embedded resources (Resource::save's format)."""
    with open(path, encoding='utf-8') as source:
        text = source.read()
    found = {}
    for name, body in re.findall(r'static const char \*(\w+)\[\] = \{(.*?)\};', text, re.S):
        lines = re.findall(r'"([^"]*)"', body)
        compressed, size = (int(v) for v in lines[0].split())
        data = base64.b64decode(''.join(lines[1:]))
        assert len(data) == compressed, name
        found[name] = zlib.decompress(data)
        assert len(found[name]) == size, name
    return found


def fixture_paths():
    return sorted(glob.glob(os.path.join(SOURCE_DIR, 'render', 'd3d11', 'ffp', '*.asm')) +
                  glob.glob(os.path.join(SOURCE_DIR, 'render', 'd3d11', 'skinned', '*.asm')) +
                  glob.glob(os.path.join(SOURCE_DIR, 'tests', 'data', 'dxbc', '*.asm')))


class RoundTrip(unittest.TestCase):
    def test_each_assembled_program_disassembles_to_its_source(self):
        paths = fixture_paths()
        self.assertGreaterEqual(len(paths), 9)
        texts = []
        for path in paths:
            with open(path, encoding='utf-8') as source:
                texts.append(source.read())
        listings = disassemble([dxbc.assemble(text) for text in texts])
        for path, text, listing in zip(paths, texts, listings):
            with self.subTest(os.path.relpath(path, SOURCE_DIR)):
                self.assertEqual(program_lines(listing), program_lines(text))


class Checksum(unittest.TestCase):
    def test_the_compilers_containers_carry_the_same_checksum(self):
        programs = resources(os.path.join(SOURCE_DIR, 'render', 'd3d11', 'ffp', 'programs.h'))
        compiled = {n: c for n, c in programs.items() if not re.fullmatch(r'mode[1-5]_4_0', n)}
        self.assertEqual(len(compiled), 14)
        sizes = set()
        for name, code in compiled.items():
            with self.subTest(name):
                self.assertEqual(code[:4], b'DXBC')
                self.assertEqual(dxbc.checksum(code[20:]), code[4:20])
                sizes.add((len(code) - 20) % 64 >= 56)
        # Both ways of closing the last block are among them.
        self.assertEqual(sizes, {False, True})

    def test_a_changed_byte_changes_it(self):
        code = bytearray(dxbc.assemble('ps_4_0\nret\n'))
        self.assertEqual(dxbc.checksum(bytes(code[20:])), bytes(code[4:20]))
        code[-1] ^= 1
        self.assertNotEqual(dxbc.checksum(bytes(code[20:])), bytes(code[4:20]))


# Faulty sources: the text, the line named and the message.
ERRORS = [
    ('ps_4_0\ndcl_temps 1\nmull r0.xyzw, r0.xyzw, r0.xyzw\nret\n', 3,
     'unknown instruction "mull"'),
    ('ps_4_0\ndcl_sampler s0\n\nsample r0.xyzw, v1.xyxx, s0, t0.xyzw\n', 4,
     'operand 3 of "sample" must be a resource (t or u), not "s0"'),
    ('vs_4_0\nmov l(1.0), r0.x\n', 2, 'an immediate "l(1.0)" can only be a source'),
    ('vs_4_0\nadd r0.x, r1.x\n', 2, '"add" takes 3 operands, not 2'),
    ('vs_4_0\nmov r0.yx, r1.x\n', 2, 'bad write mask ".yx"'),
    ('vs_4_0\n// a comment\nmov r0.x, q1.x\n', 3, 'unknown register "q1"'),
    ('ps_4_0\ndcl_resource_texture2dms(float,float,float,float) t0\n', 2,
     'a multisampled texture needs its ".samples" first, and only it takes one'),
    ('cs_5_0\ndcl_sampler s0, modeFancy\n', 2, 'expected "sN[, comparisonMode]"'),
    ('cs_5_0\ndcl_constantBuffer cb0[1], immediateIndexed\n.variable cb0 m 0 float4x4\n', 3,
     'variable "m" lies outside cb0'),
    ('ps_6_0\n', 1, 'expected a version like "ps_4_0", not "ps_6_0"'),
    ('ps_4_0\nmov r0.x, l(1e39)\n', 2, 'number "1e39" out of range'),
    ('ps_4_0\ndcl_sampler s0\ndcl_sampler s0, comparisonMode\n', 3, 's0 is declared twice'),
    ('ps_4_0\nmov r0.x, r99999999999.x\n', 2, 'bad number "99999999999"'),
]


class Errors(unittest.TestCase):
    def test_faulty_sources_are_refused_with_their_line(self):
        for text, line, message in ERRORS:
            with self.subTest(message):
                result = subprocess.run([sys.executable, ASSEMBLER, '-', '-o', '-'],
                                        input=text.encode(), capture_output=True)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stdout, b'')
                self.assertEqual(result.stderr.decode(), '<stdin>:%d: %s\n' % (line, message))

    def test_damaged_sources_are_refused_with_a_line_never_a_crash(self):
        """Sources with characters dropped, added, numbers lengthened or lines swapped."""
        texts = []
        for path in fixture_paths():
            with open(path, encoding='utf-8') as source:
                texts.append(source.read().splitlines())
        random = Random(7)
        characters = 'xyzw0123456789.,[]()+-| lrvotsucb_.#'
        for _ in range(3000):
            lines = list(random.choice(texts))
            for _ in range(random.randint(1, 3)):
                k = random.randrange(len(lines))
                line, j = lines[k], random.randrange(len(lines[k]) + 1)
                lines[k] = random.choice([line[:j] + line[j + 1:],
                                          line[:j] + random.choice(characters) + line[j:],
                                          line[:j] + '9' * random.randint(1, 12) + line[j:],
                                          random.choice(lines)])
            text = '\n'.join(lines)
            try:
                dxbc.assemble(text)
            except dxbc.AsmError as error:
                self.assertIsInstance(error.line, int, text)
                self.assertTrue(1 <= error.line <= len(lines), text)


if __name__ == '__main__':
    unittest.main()
