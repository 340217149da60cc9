#!/usr/bin/env python3
"""dxbc: an assembler of Direct3D shader-model 4 and 5 programs into "DXBC" containers.

    tools/dxbc/dxbc.py SOURCE -o OUTPUT     ("-": standard input, standard output)

The text is the platform disassembler's own: D3DDisassemble prints an assembled program back
as its source, comments and directives aside (so the derivatives are "dsx" and "dsy", the
conditional break "breakp_z"/"breakp_nz" and the discard "texkill_z"/"texkill_nz"). A version
line ("ps_4_0", "vs_5_0", "cs_5_0" ...) comes first, then one declaration or instruction per
line. "//" starts a comment. Lines starting with "." are directives for the chunks the
disassembly does not show:

    .input  v1.xyzw TEXCOORD0 [uint|int|float]   an input signature element
    .output o0.xyzw SV_TARGET0 [uint|int|float]  an output signature element
    .name   t0 s_texture_0                       the reflection name of a binding (else "t0")
    .samples t0 4                                the sample count of a multisampled texture,
                                                 given before its declaration
    .variable cb0 transform 0 float4x4 [unused]  a constant-buffer variable: name, byte
                                                 offset, type (float, float4, float4x4,
                                                 uint2, int, float4[8] ...)

The container holds the reflection chunk (RDEF, versions 0x400 and 0x500), the two signatures
(ISGN, OSGN) and the program (SHDR, or SHEX from shader model 5), with the container checksum.
Errors name the line: "SOURCE:LINE: message"; the exit status is then 1.
"""

import math
import re
import struct
import sys


class AsmError(Exception):
    def __init__(self, line, message):
        super().__init__(message)
        self.line = line
        self.message = message


# Program kinds: version-token type, reflection type.
PROGRAM_KINDS = {'ps': (0, 0xFFFF), 'vs': (1, 0xFFFE), 'gs': (2, 0x4753), 'hs': (3, 0x4853),
                 'ds': (4, 0x4453), 'cs': (5, 0x4353)}

# Operand types and the register names that select them (indexed ones take a number).
INDEXED_REGISTERS = {'r': 0, 'v': 1, 'o': 2, 's': 6, 't': 7, 'cb': 8, 'u': 30}
PLAIN_REGISTERS = {'oDepth': 12, 'null': 13, 'vThreadID': 32, 'vThreadGroupID': 33,
                   'vThreadIDInGroup': 34, 'vThreadIDInGroupFlattened': 36}
IMMEDIATE32 = 4
DEPTH = 12

# Operand kinds of the instruction table: d destination, s source, c scalar source (one letter
# selects a component, where a plain source replicates it), r resource (t or u with a
# swizzle), m sampler, w unordered-access destination (u with a mask).
INSTRUCTIONS = {
    'add': (0, 'dss'), 'and': (1, 'dss'), 'break': (2, ''), 'breakp': (3, 'c'),
    'continue': (7, ''), 'continuec': (8, 'c'), 'dsx': (11, 'ds'), 'dsy': (12, 'ds'),
    'texkill': (13, 'c'), 'div': (14, 'dss'), 'dp2': (15, 'dss'), 'dp3': (16, 'dss'),
    'dp4': (17, 'dss'), 'else': (18, ''), 'endif': (21, ''), 'endloop': (22, ''),
    'eq': (24, 'dss'), 'exp': (25, 'ds'), 'frc': (26, 'ds'), 'ftoi': (27, 'ds'),
    'ftou': (28, 'ds'), 'ge': (29, 'dss'), 'iadd': (30, 'dss'), 'if': (31, 'c'),
    'ieq': (32, 'dss'), 'ige': (33, 'dss'), 'ilt': (34, 'dss'), 'imad': (35, 'dsss'),
    'imax': (36, 'dss'), 'imin': (37, 'dss'), 'imul': (38, 'ddss'), 'ine': (39, 'dss'),
    'ineg': (40, 'ds'), 'ishl': (41, 'dss'), 'ishr': (42, 'dss'), 'itof': (43, 'ds'),
    'ld': (45, 'dsr'), 'ld2dms': (46, 'dsrc'), 'log': (47, 'ds'), 'loop': (48, ''),
    'lt': (49, 'dss'), 'mad': (50, 'dsss'), 'min': (51, 'dss'), 'max': (52, 'dss'),
    'mov': (54, 'ds'), 'movc': (55, 'dsss'), 'mul': (56, 'dss'), 'ne': (57, 'dss'),
    'nop': (58, ''), 'not': (59, 'ds'), 'or': (60, 'dss'), 'resinfo': (61, 'dcr'),
    'ret': (62, ''), 'round_ne': (64, 'ds'), 'round_ni': (65, 'ds'), 'round_pi': (66, 'ds'),
    'round_z': (67, 'ds'), 'rsq': (68, 'ds'), 'sample': (69, 'dsrm'),
    'sample_c': (70, 'dsrmc'), 'sample_c_lz': (71, 'dsrmc'), 'sample_l': (72, 'dsrmc'),
    'sample_d': (73, 'dsrmss'), 'sample_b': (74, 'dsrmc'), 'sqrt': (75, 'ds'),
    'sincos': (77, 'dds'), 'udiv': (78, 'ddss'), 'ult': (79, 'dss'), 'uge': (80, 'dss'),
    'umul': (81, 'ddss'), 'umax': (83, 'dss'), 'umin': (84, 'dss'),
    'ushr': (85, 'dss'), 'utof': (86, 'ds'), 'xor': (87, 'dss'), 'rcp': (129, 'ds'),
    'f32tof16': (130, 'ds'), 'f16tof32': (131, 'ds'), 'countbits': (134, 'ds'),
    'bfrev': (141, 'ds'), 'ld_raw': (165, 'dsr'), 'store_raw': (166, 'wcs'),
    'ld_structured': (167, 'dccr'),
}
# Spellings that set controls of the opcode token: the instruction and the control bits.
TEST_SUFFIXES = {'_z': 0, '_nz': 1 << 18}
TESTED = ('if', 'breakp', 'continuec', 'texkill')
RESINFO_SUFFIXES = {'': 0, '_rcpFloat': 1 << 11, '_uint': 2 << 11}
SATURATE = 1 << 13

RESOURCE_DIMENSIONS = {'buffer': 1, 'texture1d': 2, 'texture2d': 3, 'texture2dms': 4,
                       'texture3d': 5, 'texturecube': 6, 'texture1darray': 7,
                       'texture2darray': 8, 'texture2dmsarray': 9, 'texturecubearray': 10}
# The reflection's view dimension of each resource dimension.
VIEW_DIMENSIONS = {1: 1, 2: 2, 3: 4, 4: 6, 5: 8, 6: 9, 7: 3, 8: 5, 9: 7, 10: 10}
RETURN_TYPES = {'unorm': 1, 'snorm': 2, 'int': 3, 'uint': 4, 'float': 5, 'mixed': 6}
INTERPOLATIONS = {'constant': 1, 'linear': 2, 'linear centroid': 3, 'linear noperspective': 4,
                  'linear noperspective centroid': 5, 'linear sample': 6,
                  'linear noperspective sample': 7}
SYSTEM_VALUES = {'position': 1, 'clip_distance': 2, 'cull_distance': 3,
                 'render_target_array_index': 4, 'viewport_array_index': 5, 'vertex_id': 6,
                 'primitive_id': 7, 'instance_id': 8, 'is_front_face': 9, 'sample_index': 10}
GLOBAL_FLAGS = {'refactoringAllowed': 1 << 11, 'enableDoublePrecisionFloatOps': 1 << 12,
                'forceEarlyDepthStencil': 1 << 13, 'enableRawAndStructuredBuffers': 1 << 14}
SIGNATURE_SYSTEM_VALUES = {'SV_POSITION': 1, 'SV_CLIPDISTANCE': 2, 'SV_CULLDISTANCE': 3,
                           'SV_RENDERTARGETARRAYINDEX': 4, 'SV_VIEWPORTARRAYINDEX': 5,
                           'SV_VERTEXID': 6, 'SV_PRIMITIVEID': 7, 'SV_INSTANCEID': 8,
                           'SV_ISFRONTFACE': 9, 'SV_SAMPLEINDEX': 10}
COMPONENT_TYPES = {'uint': 1, 'int': 2, 'float': 3}
# Reflection types of constant-buffer variables: base type, and its type code.
VARIABLE_TYPES = {'float': 3, 'int': 2, 'uint': 19, 'bool': 1}

COMPONENTS = 'xyzw'


def parse_mask(text, line):
    if not text or any(c not in COMPONENTS for c in text) or list(text) != sorted(
            text, key=COMPONENTS.index) or len(set(text)) != len(text):
        raise AsmError(line, 'bad write mask ".%s"' % text)
    return sum(1 << COMPONENTS.index(c) for c in text)


def parse_count(text, line):
    """A register number, index or count: a whole number below 2^32."""
    if not re.fullmatch(r'\d+', text) or int(text) >= 2**32:
        raise AsmError(line, 'bad number "%s"' % text)
    return int(text)


def parse_number(text, line):
    text = text.strip()
    try:
        if re.fullmatch(r'[-+]?(0x[0-9a-fA-F]+|\d+)', text):
            value = int(text, 0)
            if not -2**31 <= value < 2**32:
                raise ValueError
            return value & 0xFFFFFFFF
        value = float(text)
    except ValueError:
        raise AsmError(line, 'bad number "%s"' % text) from None
    if math.isfinite(value) and abs(value) > 3.4028235677973366e38:
        raise AsmError(line, 'number "%s" out of range' % text)
    return struct.unpack('<I', struct.pack('<f', value))[0]


def split_top(text, separator=','):
    """Splits at separators outside brackets and parentheses."""
    parts, depth, start = [], 0, 0
    for i, c in enumerate(text):
        if c in '([':
            depth += 1
        elif c in ')]':
            depth -= 1
        elif c == separator and depth == 0:
            parts.append(text[start:i].strip())
            start = i + 1
    parts.append(text[start:].strip())
    return parts


class Operand:
    """One operand in tokens: its register type and number, and the tokens."""

    def __init__(self, register_type, number, tokens):
        self.register_type = register_type
        self.number = number
        self.tokens = tokens


def operand_token(components, selection, data, register_type, indices):
    token = components | selection << 2 | data << 4 | register_type << 12
    token |= len(indices) << 20
    for i, (representation, _) in enumerate(indices):
        token |= representation << (22 + 3 * i)
    return token


def encode_index(text, line):
    """An index: a number, a register, or a register plus a number."""
    text = text.strip()
    if re.fullmatch(r'\d+', text):
        return 0, [parse_count(text, line)]
    match = re.fullmatch(r'(.+?)\s*\+\s*(\d+)', text)
    register, offset = (match.group(1), parse_count(match.group(2), line)) if match else (text, 0)
    relative = encode_operand(register, 'c', line)
    if relative.register_type == IMMEDIATE32:
        raise AsmError(line, 'bad index "%s"' % text)
    return 3, [offset] + relative.tokens


def encode_immediate(text, line):
    values = [parse_number(v, line) for v in split_top(text[2:-1])]
    if len(values) not in (1, 4):
        raise AsmError(line, 'an immediate has 1 or 4 values: "%s"' % text)
    components = 1 if len(values) == 1 else 2
    return Operand(IMMEDIATE32, 0, [operand_token(components, 0, 0, IMMEDIATE32, [])] + values)


def parse_register(text, line):
    """Register type, number and the indices of a register name like r0, cb0[1], vThreadID."""
    match = re.fullmatch(r'([A-Za-z]+?)(\d*)((?:\[[^\]]+\])*)', text)
    if not match:
        raise AsmError(line, 'bad operand "%s"' % text)
    name, number, brackets = match.groups()
    indices = [encode_index(i, line) for i in re.findall(r'\[([^\]]+)\]', brackets)]
    if name in PLAIN_REGISTERS and not number and not indices:
        return PLAIN_REGISTERS[name], -1, []
    if name not in INDEXED_REGISTERS or not number:
        raise AsmError(line, 'unknown register "%s"' % text)
    number = parse_count(number, line)
    return INDEXED_REGISTERS[name], number, [(0, [number])] + indices


def encode_operand(text, kind, line):
    """An operand of the kind: d/w destination (mask), s/c/r source (swizzle), m sampler."""
    text = text.strip()
    negate = text.startswith('-')
    if negate:
        text = text[1:].strip()
    absolute = len(text) > 1 and text[0] == '|' and text[-1] == '|'
    if absolute:
        text = text[1:-1].strip()
    if text.startswith('l('):
        if kind not in 'scr' or not text.endswith(')'):
            raise AsmError(line, 'an immediate "%s" can only be a source' % text)
        operand = encode_immediate(text, line)
    else:
        match = re.fullmatch(r'(.+?)(?:\.([a-z]+))?', text)
        if not match:
            raise AsmError(line, 'missing operand')
        register, suffix = match.group(1), match.group(2)
        register_type, number, indices = parse_register(register, line)
        components, selection, data = 0, 0, 0
        if register_type in (6, 13) or (suffix is None and kind == 'm'):
            if suffix:
                raise AsmError(line, '"%s" takes no components' % text)
        elif register_type == DEPTH:
            if suffix not in (None, 'x'):
                raise AsmError(line, '"%s" has one component' % text)
            components = 1
        elif kind in 'dw':
            components, data = 2, parse_mask(suffix or 'xyzw', line)
        elif suffix is None or len(suffix) == 4 or (len(suffix) == 1 and kind != 'c'):
            swizzle = (suffix * 4 if suffix and len(suffix) == 1 else suffix) or 'xyzw'
            if any(c not in COMPONENTS for c in swizzle):
                raise AsmError(line, 'bad swizzle ".%s"' % swizzle)
            components, selection = 2, 1
            data = sum(COMPONENTS.index(c) << (2 * i) for i, c in enumerate(swizzle))
        elif len(suffix) == 1 and suffix in COMPONENTS:
            components, selection, data = 2, 2, COMPONENTS.index(suffix)
        else:
            raise AsmError(line, 'bad swizzle ".%s"' % suffix)
        tokens = [operand_token(components, selection, data, register_type, indices)]
        for _, index_tokens in indices:
            tokens += index_tokens
        operand = Operand(register_type, number, tokens)
    if negate or absolute:
        if kind not in 'sc':
            raise AsmError(line, 'a modifier only goes with a source: "%s"' % text)
        operand.tokens[0] |= 1 << 31
        operand.tokens.insert(1, 1 | (negate | absolute << 1) << 6)
    return operand


KIND_NAMES = {'d': 'a destination register', 's': 'a source', 'c': 'a source',
              'r': 'a resource (t or u)', 'm': 'a sampler (s)', 'w': 'an unordered-access view (u)'}
# Register types each kind takes: destinations r, o, oDepth, null; sources r, v, immediates,
# constant buffers and the compute inputs.
SOURCE_REGISTERS = {0, 1, 4, 8, 32, 33, 34, 36}
KIND_REGISTERS = {'d': {0, 2, 12, 13}, 's': SOURCE_REGISTERS, 'c': SOURCE_REGISTERS,
                  'r': {7, 30}, 'm': {6}, 'w': {30}}


def instruction_operands(name, kinds, operands, line):
    if len(operands) != len(kinds):
        raise AsmError(line, '"%s" takes %d operands, not %d' % (name, len(kinds), len(operands)))
    tokens = []
    for i, (kind, text) in enumerate(zip(kinds, operands)):
        operand = encode_operand(text, kind, line)
        if operand.register_type not in KIND_REGISTERS[kind]:
            raise AsmError(line, 'operand %d of "%s" must be %s, not "%s"'
                           % (i + 1, name, KIND_NAMES[kind], text))
        tokens += operand.tokens
    return tokens


def opcode_of(name, line):
    """Opcode, operand kinds and controls of an instruction spelling."""
    controls = 0
    if name.endswith('_sat'):
        name, controls = name[:-4], SATURATE
    for base in TESTED:
        for suffix, bits in TEST_SUFFIXES.items():
            if name == base + suffix:
                return INSTRUCTIONS[base][0], INSTRUCTIONS[base][1], controls | bits
    if name.startswith('resinfo'):
        suffix = name[len('resinfo'):]
        if suffix in RESINFO_SUFFIXES:
            return 61, 'dcr', controls | RESINFO_SUFFIXES[suffix]
    if name in INSTRUCTIONS and name not in TESTED:
        return INSTRUCTIONS[name][0], INSTRUCTIONS[name][1], controls
    raise AsmError(line, 'unknown instruction "%s"' % name)


def with_length(opcode, controls, operand_tokens):
    length = 1 + len(operand_tokens)
    if length > 127:
        raise AsmError(None, 'instruction too long')
    return [opcode | controls | length << 24] + operand_tokens


class Program:
    """The parsed source: program tokens, signatures and reflection."""

    def __init__(self):
        self.kind = None
        self.major = self.minor = 0
        self.tokens = []
        self.inputs, self.outputs = [], []
        self.names = {}
        self.samples = {}       # resource register: sample count
        self.cbuffers = {}      # number: size in bytes
        self.variables = {}     # cbuffer number: list of (name, offset, type, used, line)
        # (register letter, number, input type, return type, dimension, samples, flags)
        self.bindings = []

    # Declarations.

    def declare(self, name, rest, line):
        handler = DECLARATIONS.get(name)
        if name.startswith('dcl_resource_') and name not in DECLARATIONS:
            handler = Program.dcl_resource
        if handler is None:
            raise AsmError(line, 'unknown declaration "%s"' % name)
        handler(self, name, rest, line)

    def emit(self, opcode, controls, operand_tokens, line):
        try:
            self.tokens += with_length(opcode, controls, operand_tokens)
        except AsmError as error:
            raise AsmError(line, error.message) from None

    def bind(self, binding, line):
        if any(b[:2] == binding[:2] for b in self.bindings):
            raise AsmError(line, '%s%d is declared twice' % binding[:2])
        self.bindings.append(binding)

    def dcl_operand(self, text, kind, allowed, line):
        operand = encode_operand(text, kind, line)
        if operand.register_type not in allowed:
            raise AsmError(line, 'this declaration does not take "%s"' % text)
        return operand

    def dcl_global_flags(self, name, rest, line):
        bits = 0
        for flag in split_top(rest, '|'):
            if flag not in GLOBAL_FLAGS:
                raise AsmError(line, 'unknown global flag "%s"' % flag)
            bits |= GLOBAL_FLAGS[flag]
        self.emit(106, bits, [], line)

    def dcl_constant_buffer(self, name, rest, line):
        parts = split_top(rest)
        access = {'immediateIndexed': 0, 'dynamicIndexed': 1 << 11}
        if len(parts) != 2 or parts[1] not in access:
            raise AsmError(line, 'expected "cbN[SIZE], immediateIndexed|dynamicIndexed"')
        match = re.fullmatch(r'cb(\d+)\[(\d+)\]', parts[0])
        if not match or not 0 < int(match.group(2)) <= 4096:
            raise AsmError(line, 'bad constant buffer "%s"' % parts[0])
        number, size = parse_count(match.group(1), line), int(match.group(2))
        token = operand_token(2, 1, 0xE4, 8, [(0, 0), (0, 0)])
        self.emit(89, access[parts[1]], [token, number, size], line)
        self.cbuffers[number] = size * 16
        self.bind(('cb', number, 0, 0, 0, 0, 0), line)

    def dcl_sampler(self, name, rest, line):
        parts = split_top(rest)
        modes = {'': 0, 'comparisonMode': 1}
        mode = parts[1] if len(parts) == 2 else ''
        if len(parts) > 2 or mode not in modes:
            raise AsmError(line, 'expected "sN[, comparisonMode]"')
        operand = self.dcl_operand(parts[0], 'm', {6}, line)
        self.emit(90, modes[mode] << 11, operand.tokens, line)
        self.bind(('s', operand.number, 3, 0, 0, 0, 2 if modes[mode] == 1 else 0), line)

    def dcl_resource(self, name, rest, line):
        match = re.fullmatch(r'dcl_resource_([a-z0-9]+)', name)
        head = re.fullmatch(r'\((\w+),(\w+),(\w+),(\w+)\)\s+(\S+)', rest)
        if not match or match.group(1) not in RESOURCE_DIMENSIONS or not head:
            raise AsmError(line, 'expected "dcl_resource_KIND(T,T,T,T) tN"')
        dimension = RESOURCE_DIMENSIONS[match.group(1)]
        samples = self.samples.get(head.group(5), 0)
        if (samples != 0) != (dimension in (4, 9)):
            raise AsmError(line, 'a multisampled texture needs its ".samples" first, and only '
                                 'it takes one')
        returns = []
        for text in head.group(1, 2, 3, 4):
            if text not in RETURN_TYPES:
                raise AsmError(line, 'unknown return type "%s"' % text)
            returns.append(RETURN_TYPES[text])
        operand = self.dcl_operand(head.group(5), 'm', {7}, line)
        return_token = sum(r << (4 * i) for i, r in enumerate(returns))
        self.emit(88, dimension << 11 | samples << 16, operand.tokens + [return_token], line)
        view_samples = samples if samples else (0xFFFFFFFF if dimension != 1 else 0)
        self.bind(('t', operand.number, 2, returns[0], VIEW_DIMENSIONS[dimension], view_samples,
                   0xC), line)

    def dcl_resource_raw(self, name, rest, line):
        operand = self.dcl_operand(rest, 'm', {7}, line)
        self.emit(161, 0, operand.tokens, line)
        self.bind(('t', operand.number, 7, 6, 11, 0, 0), line)

    def dcl_resource_structured(self, name, rest, line):
        parts = split_top(rest)
        if len(parts) != 2:
            raise AsmError(line, 'expected "tN, STRIDE"')
        operand = self.dcl_operand(parts[0], 'm', {7}, line)
        stride = parse_count(parts[1], line)
        self.emit(162, 0, operand.tokens + [stride], line)
        self.bind(('t', operand.number, 5, 6, 1, stride, 0), line)

    def dcl_uav_raw(self, name, rest, line):
        operand = self.dcl_operand(rest, 'm', {30}, line)
        self.emit(157, 0, operand.tokens, line)
        self.bind(('u', operand.number, 8, 6, 1, 0, 0), line)

    def dcl_input(self, name, rest, line):
        interpolation = 0
        if name in ('dcl_input_ps', 'dcl_input_ps_siv'):
            words = rest.split()
            for count in (4, 3, 2, 1):
                mode = ' '.join(words[:count])
                if mode in INTERPOLATIONS:
                    interpolation, rest = INTERPOLATIONS[mode], ' '.join(words[count:])
                    break
            else:
                raise AsmError(line, 'unknown interpolation in "%s"' % rest)
        self.dcl_register(name, rest, {1, 32, 33, 34, 36}, interpolation << 11, line)

    def dcl_output(self, name, rest, line):
        self.dcl_register(name, rest, {2, 12}, 0, line)

    def dcl_register(self, name, rest, allowed, controls, line):
        parts = split_top(rest)
        with_value = name.endswith(('_siv', '_sgv'))
        if len(parts) != (2 if with_value else 1):
            raise AsmError(line, 'expected "REGISTER%s"' % (', VALUE' if with_value else ''))
        operand = self.dcl_operand(parts[0], 'd', allowed, line)
        tokens = operand.tokens
        if with_value:
            if parts[1] not in SYSTEM_VALUES:
                raise AsmError(line, 'unknown system value "%s"' % parts[1])
            tokens = tokens + [SYSTEM_VALUES[parts[1]]]
        self.emit(DECLARATION_OPCODES[name], controls, tokens, line)

    def dcl_temps(self, name, rest, line):
        self.emit(104, 0, [parse_count(rest, line)], line)

    def dcl_thread_group(self, name, rest, line):
        sizes = [parse_count(v, line) for v in split_top(rest)]
        if len(sizes) != 3:
            raise AsmError(line, 'expected "X, Y, Z"')
        self.emit(155, 0, sizes, line)

    # Directives.

    def directive(self, name, words, line):
        if name in ('.input', '.output'):
            self.signature_element(name, words, line)
        elif name == '.name' and len(words) == 2:
            self.names[words[0]] = words[1]
        elif name == '.samples' and len(words) == 2:
            count = parse_count(words[1], line)
            if not 0 < count <= 32:
                raise AsmError(line, 'a sample count is 1 to 32, not %s' % words[1])
            self.samples[words[0]] = count
        elif name == '.variable' and len(words) in (4, 5):
            self.variable(words, line)
        else:
            raise AsmError(line, 'bad directive "%s"' % ' '.join([name] + words))

    def signature_element(self, name, words, line):
        if len(words) not in (2, 3) or (len(words) == 3 and words[2] not in COMPONENT_TYPES):
            raise AsmError(line, 'expected "%s REGISTER.MASK SEMANTIC [uint|int|float]"' % name)
        match = re.fullmatch(r'([vo])(\d+)\.([xyzw]+)', words[0]) or re.fullmatch(
            r'(oDepth)()\.?([xyzw]*)', words[0])
        semantic = re.fullmatch(r'([A-Za-z_]+?)(\d*)', words[1])
        if not match or not semantic:
            raise AsmError(line, 'bad signature element "%s"' % ' '.join(words))
        register = parse_count(match.group(2), line) if match.group(2) else 0xFFFFFFFF
        mask = parse_mask(match.group(3) or 'x', line)
        semantic_name = semantic.group(1)
        system_value = SIGNATURE_SYSTEM_VALUES.get(semantic_name.upper(), 0)
        component_type = COMPONENT_TYPES[words[2] if len(words) == 3 else 'float']
        element = (semantic_name, parse_count(semantic.group(2) or '0', line), system_value,
                   component_type, register, mask)
        (self.inputs if name == '.input' else self.outputs).append(element)

    def variable(self, words, line):
        match = re.fullmatch(r'cb(\d+)', words[0])
        if not match:
            raise AsmError(line, 'bad constant buffer "%s"' % words[0])
        used = len(words) == 4 or words[4] != 'unused'
        if len(words) == 5 and used and words[4] != 'used':
            raise AsmError(line, 'expected "used" or "unused", not "%s"' % words[4])
        variable_type = parse_variable_type(words[3], line)
        self.variables.setdefault(int(match.group(1)), []).append(
            (words[1], parse_count(words[2], line), variable_type, used, line))


def parse_variable_type(text, line):
    """(class, type, rows, columns, elements, size, name) of a type like float4x4 or int2[3]."""
    match = re.fullmatch(r'([a-z]+)([1-4]?)(?:x([1-4]))?(?:\[(\d+)\])?', text)
    if not match or match.group(1) not in VARIABLE_TYPES:
        raise AsmError(line, 'unknown variable type "%s"' % text)
    base, first, second, elements = match.groups()
    rows = int(first) if second else 1
    columns = int(second) if second else int(first or 1)
    variable_class = 3 if second else (1 if first else 0)
    count = int(elements or 0)
    if count > 4096:
        raise AsmError(line, 'an array of %d elements is larger than a constant buffer' % count)
    element_size = 16 * (columns - 1) + 4 * rows if second else 4 * columns
    size = element_size if count == 0 else 16 * (count - 1) + element_size
    type_name = text.split('[')[0]
    return variable_class, VARIABLE_TYPES[base], rows, columns, count, size, type_name


DECLARATIONS = {
    'dcl_globalFlags': Program.dcl_global_flags,
    'dcl_constantBuffer': Program.dcl_constant_buffer,
    'dcl_sampler': Program.dcl_sampler,
    'dcl_resource_raw': Program.dcl_resource_raw,
    'dcl_resource_structured': Program.dcl_resource_structured,
    'dcl_uav_raw': Program.dcl_uav_raw,
    'dcl_input': Program.dcl_input, 'dcl_input_sgv': Program.dcl_input,
    'dcl_input_ps': Program.dcl_input, 'dcl_input_ps_sgv': Program.dcl_input,
    'dcl_input_ps_siv': Program.dcl_input,
    'dcl_output': Program.dcl_output, 'dcl_output_siv': Program.dcl_output,
    'dcl_temps': Program.dcl_temps,
    'dcl_thread_group': Program.dcl_thread_group,
}
DECLARATION_OPCODES = {'dcl_input': 95, 'dcl_input_sgv': 96, 'dcl_input_ps': 98,
                       'dcl_input_ps_sgv': 99, 'dcl_input_ps_siv': 100, 'dcl_output': 101,
                       'dcl_output_siv': 103}


def parse(text):
    program = Program()
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split('//', 1)[0].strip()
        if not line:
            continue
        if program.kind is None:
            match = re.fullmatch(r'(ps|vs|gs|hs|ds|cs)_([45])_([01])', line)
            if not match:
                raise AsmError(number, 'expected a version like "ps_4_0", not "%s"' % line)
            program.kind, program.major, program.minor = match.group(1), int(
                match.group(2)), int(match.group(3))
            continue
        name = re.match(r'[^\s(]*', line).group(0)
        rest = line[len(name):].strip()
        if not name:
            raise AsmError(number, 'expected an instruction, not "%s"' % line)
        if name.startswith('.'):
            program.directive(name, rest.split(), number)
        elif name.startswith('dcl_'):
            program.declare(name, rest, number)
        else:
            opcode, kinds, controls = opcode_of(name, number)
            operands = split_top(rest) if rest else []
            program.emit(opcode, controls, instruction_operands(name, kinds, operands, number),
                         number)
    if program.kind is None:
        raise AsmError(1, 'no version line')
    return program


# Chunks.

class Strings:
    """A string table appended after a chunk's records; offsets from the chunk's start."""

    def __init__(self, base):
        self.base = base
        self.data = bytearray()
        self.offsets = {}

    def add(self, text):
        if text not in self.offsets:
            self.offsets[text] = self.base + len(self.data)
            self.data += text.encode() + b'\0'
        return self.offsets[text]


def pad4(data):
    return bytes(data) + b'\xab' * (-len(data) % 4)


def signature_chunk(elements, program_input):
    records = bytearray(struct.pack('<II', len(elements), 8))
    strings = Strings(8 + 24 * len(elements))
    for name, index, system_value, component_type, register, mask in sorted(
            elements, key=lambda e: e[4]):
        used = mask if program_input else 0
        records += struct.pack('<IIIIIBBH', strings.add(name), index, system_value,
                               component_type, register, mask, used, 0)
    return pad4(records + strings.data)


def reflection_chunk(program):
    sm5 = program.major >= 5
    header_size = 60 if sm5 else 28
    variable_size, type_size = (40, 36) if sm5 else (24, 16)
    cbuffers = sorted(program.cbuffers)
    for number, entries in program.variables.items():
        if number not in program.cbuffers:
            raise AsmError(entries[0][4], 'cb%d is not declared' % number)
    variables = [(n, v) for n in cbuffers for v in program.variables.get(n, [])]
    bindings = sorted(program.bindings, key=lambda b: ('s', 't', 'u', 'cb').index(b[0]))
    cbuffer_offset = header_size
    binding_offset = cbuffer_offset + 24 * len(cbuffers)
    variable_offset = binding_offset + 32 * len(bindings)
    type_offset = variable_offset + variable_size * len(variables)
    strings = Strings(type_offset + type_size * len(variables))
    creator = strings.add('Velorin tools/dxbc')

    def name_of(letter, number):
        return strings.add(program.names.get('%s%d' % (letter, number), '%s%d' % (letter, number)))

    body = bytearray()
    for letter, number, input_type, return_type, dimension, samples, flags in bindings:
        body += struct.pack('<8I', name_of(letter, number), input_type, return_type, dimension,
                            samples, number, 1, flags)
    cbuffer_records = bytearray()
    first = 0
    for number in cbuffers:
        count = len(program.variables.get(number, []))
        cbuffer_records += struct.pack('<6I', name_of('cb', number), count,
                                       variable_offset + variable_size * first,
                                       program.cbuffers[number], 0, 0)
        first += count
    variable_records, type_records = bytearray(), bytearray()
    for i, (number, (name, offset, variable_type, used, line)) in enumerate(variables):
        variable_class, base, rows, columns, elements, size, type_name = variable_type
        if offset + size > program.cbuffers[number]:
            raise AsmError(line, 'variable "%s" lies outside cb%d' % (name, number))
        variable_records += struct.pack('<6I', strings.add(name), offset, size, 2 if used else 0,
                                        type_offset + type_size * i, 0)
        if sm5:
            variable_records += struct.pack('<4I', 0xFFFFFFFF, 0, 0xFFFFFFFF, 0)
        type_records += struct.pack('<6HI', variable_class, base, rows, columns, elements, 0, 0)
        if sm5:
            type_records += struct.pack('<5I', 0, 0, 0, 0, strings.add(type_name))
    kind = PROGRAM_KINDS[program.kind][1]
    header = struct.pack('<IIIIHHII', len(cbuffers), cbuffer_offset if cbuffers else 0,
                         len(bindings), binding_offset if bindings else 0,
                         program.major << 8 | program.minor, kind, 0, creator)
    if sm5:
        header += b'RD11' + struct.pack('<7I', 60, 24, 32, 40, 36, 12, 4)
    return pad4(header + cbuffer_records + body + variable_records + type_records + strings.data)


def program_chunk(program):
    version = PROGRAM_KINDS[program.kind][0] << 16 | program.major << 4 | program.minor
    return struct.pack('<%dI' % (2 + len(program.tokens)), version, 2 + len(program.tokens),
                       *program.tokens)


# The container checksum: MD5's compression over the container after the checksum, with the
# bit count placed before the last bytes instead of after them.
MD5_SHIFTS = [7, 12, 17, 22] * 4 + [5, 9, 14, 20] * 4 + [4, 11, 16, 23] * 4 + [6, 10, 15, 21] * 4
MD5_CONSTANTS = [int(abs(math.sin(i + 1)) * 2**32) & 0xFFFFFFFF for i in range(64)]


def md5_compress(state, data):
    for start in range(0, len(data), 64):
        words = struct.unpack('<16I', data[start:start + 64])
        a, b, c, d = state
        for i in range(64):
            if i < 16:
                f, g = (b & c) | (~b & d), i
            elif i < 32:
                f, g = (d & b) | (~d & c), (5 * i + 1) % 16
            elif i < 48:
                f, g = b ^ c ^ d, (3 * i + 5) % 16
            else:
                f, g = c ^ (b | ~d), (7 * i) % 16
            f = (f + a + MD5_CONSTANTS[i] + words[g]) & 0xFFFFFFFF
            a, d, c = d, c, b
            b = (b + ((f << MD5_SHIFTS[i] | f >> (32 - MD5_SHIFTS[i])) & 0xFFFFFFFF)) & 0xFFFFFFFF
        state = [(x + y) & 0xFFFFFFFF for x, y in zip(state, (a, b, c, d))]
    return state


def checksum(body):
    bits = len(body) * 8
    full = len(body) - len(body) % 64
    state = md5_compress([0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476], body[:full])
    rest = body[full:]
    last = struct.pack('<I', (bits >> 2) | 1)
    if len(rest) >= 56:
        block = rest + b'\x80' + bytes(63 - len(rest)) + struct.pack('<I', bits) + bytes(56) + last
    else:
        block = struct.pack('<I', bits) + rest + b'\x80' + bytes(55 - len(rest)) + last
    return struct.pack('<4I', *md5_compress(state, block))


def container(chunks):
    offset = 32 + 4 * len(chunks)
    offsets, data = [], bytearray()
    for tag, chunk in chunks:
        offsets.append(offset + len(data))
        data += tag + struct.pack('<I', len(chunk)) + chunk
    total = offset + len(data)
    body = struct.pack('<III', 1, total, len(chunks)) + struct.pack(
        '<%dI' % len(chunks), *offsets) + data
    return b'DXBC' + checksum(body) + body


def assemble(text):
    program = parse(text)
    tag = b'SHEX' if program.major >= 5 else b'SHDR'
    return container([(b'RDEF', reflection_chunk(program)),
                      (b'ISGN', signature_chunk(program.inputs, True)),
                      (b'OSGN', signature_chunk(program.outputs, False)),
                      (tag, program_chunk(program))])


def main(argv):
    if len(argv) != 4 or argv[2] != '-o':
        print('usage: dxbc.py SOURCE|- -o OUTPUT|-', file=sys.stderr)
        return 2
    name = '<stdin>' if argv[1] == '-' else argv[1]
    try:
        if argv[1] == '-':
            text = sys.stdin.read()
        else:
            with open(argv[1], encoding='utf-8') as source:
                text = source.read()
    except (OSError, UnicodeDecodeError) as error:
        print('dxbc: can\'t read "%s": %s' % (name, error), file=sys.stderr)
        return 1
    try:
        code = assemble(text)
    except AsmError as error:
        where = '%s:%d' % (name, error.line) if error.line else name
        print('%s: %s' % (where, error.message), file=sys.stderr)
        return 1
    if argv[3] == '-':
        sys.stdout.buffer.write(code)
        return 0
    try:
        with open(argv[3], 'wb') as output:
            output.write(code)
    except OSError as error:
        print('dxbc: can\'t write "%s": %s' % (argv[3], error.strerror), file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
