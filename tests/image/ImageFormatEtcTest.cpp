// ETC encoders: the blocks a plain model of their searches (and of the ATC encoder's) writes, the
// modes they write, the tie rules of their searches, and ETC1 quality next to Android's etc1tool
// on the same pictures. Agreement of the decoder with Mesa's is in ImageFormatGLTest.cpp.
#include "image/ImageFormat.h"

#include "tests/image/BlockFormats.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using BlockFormats::etcMode;
using Block = std::array<unsigned char, 8>;
using Pixels = std::array<unsigned char, 48>; // one block, RGB, row-major

// Runs one 4x4 block through either ETC encoder. Both share a signature, so the flag just picks
// which function gets the call. The 12 is the row stride in bytes: Pixels packs four RGB pixels
// per row with no padding.
Block encode(bool etc2, const Pixels &pixels) {
    Block block;
    (etc2 ? ImageFormat::encode_etc2 : ImageFormat::encode_etc1)(block.data(), pixels.data(), 4, 4,
                                                                 3, 12, ImageFormat::WEIGHTS);
    return block;
}

// The weighted squared error of a block against the pixels it was encoded from.
int blockError(const Pixels &pixels, const Block &block) {
    // ETC1 blocks come through here as well. ETC2 keeps ETC1's individual and differential
    // layouts, so one decoder measures both and their errors compare directly.
    Pixels decoded;
    ImageFormat::decode_etc2(decoded.data(), block.data(), 4, 4, 3, 12);
    // The same channel weights as W in the Python model; they add up to 100. The worst possible
    // sum, 16 pixels x 100 x 255 x 255 = 104,040,000, still fits an int.
    static constexpr int WEIGHT[3] = {30, 59, 11};
    int sum = 0;
    for (size_t i = 0; i < pixels.size(); i++) {
        // Both operands are promoted to int before the subtraction, so d is signed and runs from
        // -255 to 255 instead of wrapping.
        int d = pixels[i] - decoded[i];
        sum += WEIGHT[i % 3] * d * d;
    }
    return sum;
}

// Blocks of four kinds in turn: noise, planes, two colours, two clusters of two shades.
Pixels randomBlock(int n, std::mt19937 &random) {
    // Four base colours are drawn for every kind of block, even for noise, which does not use
    // them. Each channel keeps the low eight bits of one generator output, so a given seed yields
    // the same blocks everywhere.
    unsigned char colours[4][3];
    for (auto &colour : colours)
        for (unsigned char &channel : colour)
            channel = static_cast<unsigned char>(random());
    Pixels pixels;
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++) {
            // Pixels are row-major: i = 6 is column 2 of row 1.
            int x = i % 4, y = i / 4, value = 0;
            switch (n % 4) {
            case 0:
                value = int(random() & 255);
                break;
            case 1:
                // Half a colour gives 0 to 127, and each slope lies between -8 and 7 per pixel.
                // Over three steps both ways, with the offset of 64, the plane stays between 16
                // and 233, so clamping does not bend it.
                value = colours[0][c] / 2 + x * (colours[1][c] / 16 - 8) +
                        y * (colours[2][c] / 16 - 8) + 64;
                break;
            case 2:
                // The choice is drawn anew for each channel, not once per pixel, so red may come
                // from one colour and green from the other. A block can therefore hold up to eight
                // mixtures of the two.
                value = colours[random() & 1][c];
                break;
            default:
                // (i * 3) % 2 equals i % 2, so even columns lean on colour 0 and odd columns on
                // colour 1, at half strength. A quarter of a randomly picked colour, again per
                // channel, adds the smaller variation. The sum is at most 63 + 127 = 190.
                value = colours[random() & 3][c] / 4 + colours[(i * 3) % 2][c] / 2;
                break;
            }
            // The formulas above already stay within 0 to 255; the clamp matters once a kind with
            // a wider range is added, since the cast alone would wrap.
            pixels[size_t(3 * i + c)] = static_cast<unsigned char>(std::clamp(value, 0, 255));
        }
    return pixels;
}

/* A plain model of the ETC1, ETC2 and ATC encoders, written from their rules with nothing
 * shared with ours: every candidate scored in full, in the stated order, a later one kept only
 * when strictly better, the T, H and planar fields placed bit by bit and the free bits counted
 * up until the block reads in its mode. It prints "codec input output" lines (hexadecimal) for
 * blocks of five kinds in turn: noise, planes, two colours, two clusters of two shades, and
 * narrow noise.
 */
const char *ETC_ENCODER_MODEL = R"py(import random, struct, sys

def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]

TO4, TO5, TO6, TO7 = f32(0.05882353), f32(0.12156863), f32(0.24705882), f32(0.49803922)

def bits(v, factor):
    return int(f32(f32(v * factor) + 0.5))

W = (30, 59, 11)

def wdist(a, b):
    return sum(w * (x - y) ** 2 for w, x, y in zip(W, a, b))

def err(pixels, pal):
    return sum(min(wdist(p, e) for e in pal) for p in pixels)

def nearest(p, pal):
    d = [wdist(p, e) for e in pal]
    return d.index(min(d))

def farthest(cols):
    best, e0, e1 = 0, cols[0], cols[0]
    for i in range(16):
        for j in range(i + 1, 16):
            dd = wdist(cols[i], cols[j])
            if dd > best or best == 0:
                best, e0, e1 = dd, cols[i], cols[j]
    return e0, e1

def lattice(e0, s0, e1, s1, top):
    cl = lambda x: min(max(x, 0), top)
    for a in range(5):
        for b in range(3):
            for c in range(5):
                for d in range(3):
                    yield ([cl(e0[0] + (a - b - 1) * s0[0]), cl(e0[1] + (a - c) * s0[1]), cl(e0[2] + (a - d - 1) * s0[2])],
                           [cl(e1[0] + (a + b - 3) * s1[0]), cl(e1[1] + (a + c - 4) * s1[1]), cl(e1[2] + (a + d - 3) * s1[2])])

# ETC
TABLES = [(2, 8), (5, 17), (9, 29), (13, 42), (18, 60), (24, 80), (33, 106), (47, 183)]
DIST = [3, 6, 11, 16, 23, 32, 41, 64]
HALF = {'top': [i for i in range(16) if i // 4 < 2], 'bottom': [i for i in range(16) if i // 4 >= 2],
        'left': [i for i in range(16) if i % 4 < 2], 'right': [i for i in range(16) if i % 4 >= 2]}

def cl8(v):
    return min(max(v, 0), 255)

def shift(c, d):
    return [cl8(x + d) for x in c]

def tpal(base, t):
    a, b = TABLES[t]
    return [shift(base, a), shift(base, b), shift(base, -a), shift(base, -b)]

e4 = lambda q: q * 17
e5 = lambda q: q << 3 | q >> 2

def quantise(a0, a1, diff):
    if not diff:
        return [bits(v, TO4) for v in a0], [bits(v, TO4) for v in a1]
    q0 = [bits(v, TO5) for v in a0]
    return q0, [min(max(bits(v, TO5), q - 4), q + 3) for v, q in zip(a1, q0)]

def put_indices(n, px, pal_of):
    for i in range(16):
        idx = nearest(px[i], pal_of(i))
        pos = 4 * (i % 4) + i // 4
        n |= (idx & 1) << pos | (idx >> 1) << (pos + 16)
    return n

def etc1(px):
    avg = {h: [sum(px[i][c] for i in HALF[h]) >> 3 for c in range(3)] for h in HALF}
    best = None
    for diff in (1, 0):
        ex = e5 if diff else e4
        for pair in (('top', 'bottom'), ('left', 'right')):
            qs = list(quantise(avg[pair[0]], avg[pair[1]], diff))
            tabs, errs = [], []
            for h, q in zip(pair, qs):
                hp = [px[i] for i in HALF[h]]
                es = [err(hp, tpal([ex(v) for v in q], t)) for t in range(8)]
                tabs.append(es.index(min(es)))
                errs.append(min(es))
            if best is None or sum(errs) < best[0]:
                best = (sum(errs), diff, pair, qs, tabs, errs)
    _, diff, pair, qs, tabs, errs = best
    ex = e5 if diff else e4
    a0, a1 = avg[pair[0]], avg[pair[1]]
    hp = [[px[i] for i in HALF[h]] for h in pair]
    herr = lambda k, q: err(hp[k], tpal([ex(v) for v in q], tabs[k]))
    for p0, p1 in lattice(a0, [max(v >> 5, 1) for v in a0], a1, [max(v >> 5, 1) for v in a1], 255):
        q0, q1 = quantise(p0, p1, diff)
        r0, r1 = herr(0, q0), herr(1, q1)
        if diff:
            if r0 + r1 < errs[0] + errs[1]:
                qs, errs = [q0, q1], [r0, r1]
        else:
            if r0 < errs[0]:
                qs[0], errs[0] = q0, r0
            if r1 < errs[1]:
                qs[1], errs[1] = q1, r1
    n = 0
    for c in range(3):
        if diff:
            n |= qs[0][c] << (59 - 8 * c) | ((qs[1][c] - qs[0][c]) & 7) << (56 - 8 * c)
        else:
            n |= qs[0][c] << (60 - 8 * c) | qs[1][c] << (56 - 8 * c)
    n |= tabs[0] << 37 | tabs[1] << 34 | diff << 33 | (pair[0] == 'top') << 32
    pals = [tpal([ex(v) for v in qs[k]], tabs[k]) for k in range(2)]
    n = put_indices(n, px, lambda i: pals[0 if i in HALF[pair[0]] else 1])
    return n, errs[0] + errs[1]

def mode(n):
    if not n >> 33 & 1:
        return 0
    for c in range(3):
        v = (n >> (59 - 8 * c) & 31) + ((n >> (56 - 8 * c) & 7) ^ 4) - 4
        if v < 0 or v > 31:
            return 2 + c
    return 1

def with_counter(n, m, free):
    for counter in range(1 << len(free)):
        c = n
        for k, bit in enumerate(free):
            c |= (counter >> k & 1) << bit
        if mode(c) == m:
            return c

def rgb24(c):
    return c[0] << 16 | c[1] << 8 | c[2]

def write_t(A, B, d, px):
    n = (A[0] >> 2) << 59 | (A[0] & 3) << 56 | A[1] << 52 | A[2] << 48 | B[0] << 44 | B[1] << 40 | B[2] << 36
    n |= (d >> 1) << 34 | 1 << 33 | (d & 1) << 32
    a, b, D = [e4(v) for v in A], [e4(v) for v in B], DIST[d]
    return put_indices(with_counter(n, 2, [58, 61, 62, 63]), px, lambda i: [a, shift(b, D), b, shift(b, -D)])

def write_h(A, B, d, px):
    if (rgb24([e4(v) for v in A]) >= rgb24([e4(v) for v in B])) != bool(d & 1):
        A, B = B, A
    n = A[0] << 59 | (A[1] >> 1) << 56 | (A[1] & 1) << 52 | (A[2] >> 3) << 51 | (A[2] & 7) << 47
    n |= B[0] << 43 | B[1] << 39 | B[2] << 35 | (d >> 2) << 34 | 1 << 33 | (d >> 1 & 1) << 32
    a, b, D = [e4(v) for v in A], [e4(v) for v in B], DIST[d]
    return put_indices(with_counter(n, 3, [50, 53, 54, 55, 63]), px,
                       lambda i: [shift(a, D), shift(a, -D), shift(b, D), shift(b, -D)])

def planar_pixels(o, h, v):
    return [[cl8((4 * o[c] + 2 + (i % 4) * (h[c] - o[c]) + (i // 4) * (v[c] - o[c])) >> 2) for c in range(3)] for i in range(16)]

def etc2(px):
    n, best = etc1(px)
    mean = [sum(p[c] for p in px) // 16 for c in range(3)]
    e0, e1 = farthest(px)
    for k in range(3):
        for m in range(3):
            A = [bits((e0[c] * (4 - k) + mean[c] * k) >> 2, TO4) for c in range(3)]
            B = [bits((e1[c] * (4 - m) + mean[c] * m) >> 2, TO4) for c in range(3)]
            if A == B:
                continue
            a, b = [e4(v) for v in A], [e4(v) for v in B]
            for d in range(8):
                D = DIST[d]
                et = err(px, [a, shift(b, D), b, shift(b, -D)])
                eh = err(px, [shift(a, D), shift(a, -D), shift(b, D), shift(b, -D)])
                if min(et, eh) < best:
                    if eh <= et:
                        best, n = eh, write_h(A, B, d, px)
                    else:
                        best, n = et, write_t(A, B, d, px)
    q = {}
    for c in range(3):
        s = sx = sy = f32(0.0)
        for i in range(16):
            v = f32(px[i][c])
            s = f32(s + v)
            sx = f32(sx + f32(f32(0.25 * (i % 4)) * v))
            sy = f32(sy + f32(f32(0.25 * (i // 4)) * v))
        fo = f32(f32(f32(0.2875) * s) - f32(f32(0.3) * f32(sx + sy)))
        fh = f32(f32(fo + f32(f32(0.8) * sx)) - f32(f32(0.3) * s))
        fv = f32(f32(fo + f32(f32(0.8) * sy)) - f32(f32(0.3) * s))
        factor, top = (TO7, 127) if c == 1 else (TO6, 63)
        q[c] = [min(max(bits(x, factor), 0), top) for x in (fo, fh, fv)]
    O, H, V = [[q[c][k] for c in range(3)] for k in range(3)]
    ex = lambda t: [t[0] << 2 | t[0] >> 4, t[1] << 1 | t[1] >> 6, t[2] << 2 | t[2] >> 4]
    dec = planar_pixels(ex(O), ex(H), ex(V))
    e = sum(wdist(p, d) for p, d in zip(px, dec))
    if e < best:
        n = O[0] << 57 | (O[1] >> 6) << 56 | (O[1] & 63) << 49 | (O[2] >> 5) << 48 | (O[2] >> 3 & 3) << 43 | (O[2] & 7) << 39
        n |= (H[0] >> 1) << 34 | 1 << 33 | (H[0] & 1) << 32 | H[1] << 25 | H[2] << 19 | V[0] << 13 | V[1] << 6 | V[2]
        n = with_counter(n, 4, [42, 45, 46, 47, 55, 63])
    return n

# ATC, in 10-bit units
def atc_quant(c, green):
    return bits(c[0] // 4, TO5) << (5 + green) | bits(c[1] // 4, TO5 if green == 5 else TO6) << 5 | bits(c[2] // 4, TO5)

def atc_pal(c0, c1, method):
    p0 = [(c0 >> 10 & 31) * 255 // 31 * 4, (c0 >> 5 & 31) * 255 // 31 * 4, (c0 & 31) * 255 // 31 * 4]
    p1 = [(c1 >> 11) * 255 // 31 * 4, (c1 >> 5 & 63) * 255 // 63 * 4, (c1 & 31) * 255 // 31 * 4]
    if method:
        return [[0, 0, 0], [(x // 4) * 8 // 3 for x in p0], p0, p1]
    return [p0, [(40 * (a // 4) + 24 * (b // 4)) // 16 for a, b in zip(p0, p1)],
            [(24 * (a // 4) + 40 * (b // 4)) // 16 for a, b in zip(p0, p1)], p1]

def atc(rgb):
    cols = [[x * 4 for x in rgb[3 * i:3 * i + 3]] for i in range(16)]
    e0, e1 = farthest(cols)
    def score(c0, c1):
        s0, s1 = err(cols, atc_pal(c0, c1, 0)), err(cols, atc_pal(c0, c1, 1))
        return min(s0, s1), int(s1 <= s0)
    bp = (atc_quant(e0, 5), atc_quant(e1, 6))
    bs, bm = score(*bp)
    s = [max(abs(e1[k] - e0[k]) >> 4, 1) for k in range(3)]
    for p0, p1 in lattice(e0, s, e1, s, 1023):
        cand = (atc_quant(p0, 5), atc_quant(p1, 6))
        if cand == bp:
            continue
        sc, m = score(*cand)
        if sc < bs:
            bs, bm, bp = sc, m, cand
    pal = atc_pal(bp[0], bp[1], bm)
    idx = 0
    for i, c in enumerate(cols):
        idx |= nearest(c, pal) << (2 * i)
    return struct.pack('<HHI', bp[0] | bm << 15, bp[1], idx)

def block(rng, n):
    kind = n % 5
    cs = [[rng.randrange(256) for _ in range(3)] for _ in range(4)]
    px = []
    for i in range(16):
        x, y = i % 4, i // 4
        if kind == 0:
            px.append([rng.randrange(256) for _ in range(3)])
        elif kind == 1:
            px.append([min(max(cs[0][c] // 2 + x * (cs[1][c] // 16 - 8) + y * (cs[2][c] // 16 - 8) + 64, 0), 255) for c in range(3)])
        elif kind == 2:
            px.append(list(cs[rng.randrange(2)]))
        elif kind == 3:
            px.append([cs[rng.randrange(4)][c] // 4 + cs[(i * 3) % 2][c] // 2 for c in range(3)])
        else:
            px.append([min(cs[0][c] + rng.randrange(12), 255) for c in range(3)])
    return px

def main():
    rng = random.Random(int(sys.argv[1]))
    for n in range(int(sys.argv[2])):
        px = block(rng, n)
        rgb = bytes(v for p in px for v in p)
        sys.stdout.write('etc1 %s %016x\n' % (rgb.hex(), etc1(px)[0]))
        sys.stdout.write('etc2 %s %016x\n' % (rgb.hex(), etc2(px)))
        sys.stdout.write('atc %s %s\n' % (rgb.hex(), atc(list(rgb)).hex()))

main()
)py";

// Compares the encoders with the Python model byte for byte. The model makes up the blocks and
// prints each with its own result, and the same pixels are then encoded here. Any change to a
// search order, a tie rule or a rounding step has to be made on both sides to keep them equal.
TEST(ImageFormatEtc, EncodersPickTheBlocksOfTheirSearchModel) {
    // The model picks its kind of block by n % 5, so 15 blocks give three of each kind.
    constexpr int BLOCKS = 15;
    // The process id keeps test processes that run at the same time from overwriting each other's
    // script.
    std::string script = testing::TempDir() + "etc_model_" + std::to_string(getpid()) + ".py";
    // The stream is a temporary, destroyed at the semicolon. That flushes and closes the file
    // before python opens it.
    std::ofstream(script) << ETC_ENCODER_MODEL;
    // The script reads two arguments: the seed of its random generator, here 1, and the number of
    // blocks to make.
    ProcessResult model =
        runProgram({"python3", script, "1", std::to_string(BLOCKS)},
                   {.timeout_ms = TOOL_TIMEOUT_MS});
    ASSERT_EQ(model.status, 0) << model.output;
    std::string output = model.output;
    std::remove(script.c_str());
    std::istringstream lines(output);
    std::string codec, input, expected;
    int count = 0;
    // Each turn takes one line of three words. The loop ends quietly at the first incomplete line,
    // which is why the lines are counted and checked afterwards.
    while (lines >> codec >> input >> expected) {
        Pixels pixels;
        // The input word holds 96 hexadecimal digits, two for each of the 48 channel bytes, in the
        // row-major RGB order that Pixels uses.
        for (size_t i = 0; i < pixels.size(); i++)
            pixels[i] = static_cast<unsigned char>(std::stoi(input.substr(2 * i, 2), nullptr, 16));
        Block block;
        // ATC is called directly because encode() chooses between the two ETC encoders and nothing
        // else.
        if (codec == "atc")
            ImageFormat::encode_atc(block.data(), pixels.data(), 4, 4, 3, 12, ImageFormat::WEIGHTS);
        else
            block = encode(codec == "etc2", pixels);
        // Sixteen digits and the terminator. Each snprintf call below writes two digits and a
        // terminator, which the next call overwrites.
        char hex[17];
        for (size_t i = 0; i < 8; i++)
            std::snprintf(hex + 2 * i, 3, "%02x", block[i]);
        // The comparison is between strings of bytes in memory order. The model prints an ETC
        // block as a 64-bit number with its highest byte first, which is how the block is stored,
        // and an ATC block as its little-endian fields already packed into bytes.
        EXPECT_EQ(hex, expected) << codec << " " << input;
        count++;
    }
    // Three lines per block, one per codec: 45 in all. Without this check, a script that printed
    // nothing would pass.
    EXPECT_EQ(count, 3 * BLOCKS);
}

/* ETC1 blocks are individual or differential; ETC2 blocks take every mode and are never worse
 * than the ETC1 block of the same pixels (a T, H or planar block replaces it only when
 * better). A block whose free bits left its mode ambiguous would decode in another mode and
 * show as a much larger error.
 */
TEST(ImageFormatEtc, EncodersWriteTheirModesAndEtc2NeverLoses) {
    // The seed is constant, so every run sees the same 400 blocks, a hundred of each kind
    // randomBlock makes. Whether all five modes turn up below depends on this choice, so a new
    // seed, count or kind of block may leave one out.
    std::mt19937 random(3);
    // Counts the ETC2 blocks by mode, with the value of etcMode as the index; the modes must
    // therefore be numbered 0 to 4.
    int modes[5] = {};
    for (int n = 0; n < 400; n++) {
        Pixels pixels = randomBlock(n, random);
        Block etc1 = encode(false, pixels), etc2 = encode(true, pixels);
        // This relies on the numbering of the modes: individual and differential must come before
        // T, H and planar for one comparison to rule those three out.
        ASSERT_LE(etcMode(etc1.data()), BlockFormats::ETC_DIFFERENTIAL) << n;
        // The errors are measured from the decoded pixels, not taken from the encoder's own
        // scores, so a block that was scored well but packed wrongly shows up here too.
        ASSERT_LE(blockError(pixels, etc2), blockError(pixels, etc1)) << n;
        modes[etcMode(etc2.data())]++;
    }
    for (int mode = 0; mode < 5; mode++)
        EXPECT_GT(modes[mode], 0) << "mode " << mode;
}

// Turns sixteen RGB triples into the flat layout the encoders take: i / 3 is the pixel and i % 3
// the channel. Levels must lie within 0 to 255, because the cast would wrap others.
Pixels fromLevels(const int levels[16][3]) {
    Pixels pixels;
    for (int i = 0; i < 48; i++)
        pixels[size_t(i)] = static_cast<unsigned char>(levels[i / 3][i % 3]);
    return pixels;
}

// Each input below makes several candidates equally good, so the resulting block reveals which one
// the search keeps. Replacing a strict comparison in an encoder with a non-strict one, or
// reordering its candidates, can change the outcome without changing the quality.
TEST(ImageFormatEtc, TiesKeepTheEarlierCandidateAndPreferH) {
    // Uniform: all four pairings score alike, so the first, differential top/bottom, stays
    // (differential and flip bits set) and the T and H searches find no pair to try.
    int uniform[16][3];
    // In five bits the channels become 12, 18 and 24, which widen to 99, 148 and 198. The modifier
    // +2 then gives 101, 150 and 200, off by one in red alone. Both ways of splitting the block
    // reach this same error, so the one tried first stays.
    for (auto &pixel : uniform)
        pixel[0] = 100, pixel[1] = 150, pixel[2] = 200;
    // ETC2 must return the same kind of block. Its planar candidate decodes to 101, 151 and 199, a
    // weighted error of 100 per pixel against 30 for the differential start, so it does not take
    // over.
    for (bool etc2 : {false, true}) {
        Block block = encode(etc2, fromLevels(uniform));
        // Byte 3 holds bits 39 to 32 of the block: bit 33 is the differential flag and bit 32 the
        // flip flag, so both set reads as 3.
        EXPECT_EQ(block[3] & 3, 3) << etc2;
    }

    // Two colours that 4 bits hold exactly: the first T candidate (distance index 0) decodes
    // them without error, and the later ones that do as well do not replace it.
    int two[16][3];
    for (int i = 0; i < 16; i++) {
        // True when i is a multiple of 3, which gives six pixels of the first colour and ten of
        // the second. Both colours occur in each half of either split, so no half is uniform.
        bool first = (i * 5) % 3 == 0;
        // Each level repeats one hexadecimal digit, so four bits hold it exactly: 0x22 is stored
        // as 2 and widened again as 2 x 17 = 34.
        two[i][0] = first ? 0x22 : 0xcc, two[i][1] = first ? 0x33 : 0x11,
        two[i][2] = first ? 0xee : 0x44;
    }
    Block t = encode(true, fromLevels(two));
    // The T palette contains both of its base colours unchanged. H offers each base colour only
    // shifted up or down by the distance, so with the same pair it misses by 3 even at the
    // smallest one.
    EXPECT_EQ(etcMode(t.data()), BlockFormats::ETC_T);
    EXPECT_EQ(blockError(fromLevels(two), t), 0);
    // The index is split around the differential bit: its upper two bits are bits 3 and 2 of the
    // byte, its lowest is bit 0. Index 5 would be stored as 1011 and read back as 2 x 2 + 1.
    EXPECT_EQ((t[3] >> 2 & 3) << 1 | (t[3] & 1), 0); // the distance index

    // Black, white and light grey: black and white as the T and H colours give both palettes
    // the same error at every distance (H's extra entry near black is nearest to nothing), and
    // H takes the tie.
    int grey[16][3];
    for (int i = 0; i < 16; i++) {
        static constexpr int LEVELS[3] = {0, 255, 230};
        // The pattern gives six black, five white and five grey pixels. At distance 23 both
        // palettes hold 255 - 23 = 232, two levels from the grey, so either mode leaves an error
        // of 2 x 2 x 100 = 400 per grey pixel.
        grey[i][0] = grey[i][1] = grey[i][2] = LEVELS[(i * 5) % 3];
    }
    EXPECT_EQ(etcMode(encode(true, fromLevels(grey)).data()), BlockFormats::ETC_H);
}

// An individual pairing must be strictly better than both differential ones: two halves whose
// colours differ too much for a differential pair take it.
TEST(ImageFormatEtc, IndividualPairingOnlyWhenDifferentialCannotFollow) {
    int halves[16][3];
    for (int i = 0; i < 16; i++) {
        bool left = i % 4 < 2;
        // In five bits red is 2 on the left and 28 on the right. A differential pair can only step
        // by -4 to +3, so the second half would be held at 5. Four separate bits per half store 1
        // and 14, which widen to 17 and 238.
        halves[i][0] = left ? 20 : 230, halves[i][1] = left ? 200 : 30, halves[i][2] = 128;
    }
    Block block = encode(false, fromLevels(halves));
    EXPECT_EQ(etcMode(block.data()), BlockFormats::ETC_INDIVIDUAL);
    // The colours change between columns 1 and 2, so splitting left from right leaves each half
    // uniform, while top and bottom halves would each mix both colours.
    EXPECT_EQ(block[3] & 1, 0); // left/right: no flip
}

// Pictures for the quality comparison, RGB8.
struct Picture {
    const char *name;
    int size;
    std::vector<unsigned char> rgb;
};

std::vector<Picture> pictures() {
    constexpr int SIZE = 32;
    // The generator's sequence is set by the C++ standard, but that of normal_distribution is not,
    // so the grain may differ between standard libraries. The test compares two encoders on the
    // same picture and does not depend on exact pixels.
    std::mt19937 random(2024);
    std::normal_distribution<double> grain(0.0, 6.0);
    Picture photo = {"photo", SIZE, {}}, gradient = {"gradient", SIZE, {}};
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++) {
            double shade = 110.0 + 60.0 * std::sin(x * 0.1) * std::cos(y * 0.074);
            // A disc of radius 15 centred at row 35, below the last row of the picture. Its upper
            // part shows from row 21 down and puts a hard edge through the blocks.
            bool disc = (x - 20) * (x - 20) + (y - 35) * (y - 35) < 225;
            double colour[3] = {shade + 40.0, shade, shade * 0.7};
            if (disc)
                colour[0] = 220.0, colour[1] = 60.0 + 2 * y, colour[2] = 40.0;
            for (double channel : colour)
                photo.rgb.push_back(
                    static_cast<unsigned char>(std::clamp(channel + grain(random), 0.0, 255.0)));
            // With 32 pixels a side the largest value is 31 x 4 = 124, so the limit of 255 below
            // does not act; it would from a side of 65 pixels.
            for (int value : {x * 4, y * 4, (x + y) * 2})
                gradient.rgb.push_back(static_cast<unsigned char>(std::min(value, 255)));
        }
    return {photo, gradient};
}

// Every channel counts alike here, unlike in the weighted search of the encoder. Both pictures
// must have the same length, since the index runs over the first.
double psnr(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b) {
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); i++)
        sum += double(a[i] - b[i]) * double(a[i] - b[i]);
    double mse = sum / double(a.size());
    // Identical pictures have no error to divide by, so they get 99 dB, a finite value that can
    // still be compared and printed. A mean squared error of 65.025 gives 30 dB.
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Our decoding of a picture's blocks (row-major block order).
std::vector<unsigned char> decodeLevel(const std::vector<unsigned char> &blocks, int size) {
    std::vector<unsigned char> rgb(size_t(size * size * 3));
    size_t row = size_t(size) * 3;
    for (int b = 0; b < size * size / 16; b++) {
        // Block number to pixel position: with a size of 32 there are 8 blocks per row, so block 9
        // starts at x = 4, y = 4, and its data at byte 72.
        int bx = b % (size / 4) * 4, by = b / (size / 4) * 4;
        // The stride is that of the whole picture, so the four rows of a block land under each
        // other and not in one run.
        ImageFormat::decode_etc1(&rgb[size_t(by) * row + size_t(bx) * 3], &blocks[size_t(8 * b)], 4,
                                 4, 3, row);
    }
    return rgb;
}

// Writes an RGB8 PNG with python's zlib: etc1tool reads only PNG.
const char *PNG_WRITER = R"py(import struct, sys, zlib
size = int(sys.argv[3])
raw = open(sys.argv[1], 'rb').read()
rows = b''.join(b'\0' + raw[y * size * 3:(y + 1) * size * 3] for y in range(size))
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0))
png += chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')
open(sys.argv[2], 'wb').write(png)
)py";

/* The same pictures through encode_etc1 and through etc1tool --encodeNoHeader, both decoded
 * by our decoder (which equals Mesa's): the PSNR of each is printed, ours may trail by at most
 * 1 dB.
 */
TEST(ImageFormatEtc, Etc1QualityNextToEtc1tool) {
    // Common stem of the four temporary files. Both pictures use the same names in turn, each
    // overwriting the files of the one before.
    std::string base = testing::TempDir() + "etc1_" + std::to_string(getpid());
    std::ofstream(base + ".py") << PNG_WRITER;
    for (const Picture &picture : pictures()) {
        SCOPED_TRACE(picture.name);
        std::vector<unsigned char> ours;
        size_t row = size_t(picture.size) * 3;
        for (int by = 0; by < picture.size; by += 4)
            for (int bx = 0; bx < picture.size; bx += 4) {
                unsigned char block[8];
                ImageFormat::encode_etc1(block, &picture.rgb[size_t(by) * row + size_t(bx) * 3], 4,
                                         4, 3, row, ImageFormat::WEIGHTS);
                // Blocks are appended from left to right, then downwards. decodeLevel assumes this
                // order, and the tool's output is read with it as well.
                ours.insert(ours.end(), block, block + 8);
            }
        // Binary mode keeps bytes that look like line ends unchanged. The temporary stream closes
        // at the end of the statement, before python reads the file.
        std::ofstream(base + ".rgb", std::ios::binary)
            .write(reinterpret_cast<const char *>(picture.rgb.data()),
                   std::streamsize(picture.rgb.size()));
        ProcessResult png = runProgram(
            {"python3", base + ".py", base + ".rgb", base + ".png", std::to_string(picture.size)},
            {.errors_too = true, .timeout_ms = TOOL_TIMEOUT_MS});
        ASSERT_EQ(png.status, 0) << png.output;
        // Without a header the output file is nothing but blocks, so it can be compared in size
        // and decoded exactly like ours.
        ProcessResult etc1 =
            runProgram({"etc1tool", base + ".png", "--encodeNoHeader", "-o", base + ".etc"},
                       {.errors_too = true, .timeout_ms = TOOL_TIMEOUT_MS});
        ASSERT_EQ(etc1.status, 0) << etc1.output;
        std::ifstream file(base + ".etc", std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as the
        // declaration of a function.
        std::vector<unsigned char> theirs((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
        // This must stop the test, not just record a failure: decodeLevel takes the number of
        // blocks from the picture size, 512 bytes for 32 x 32 pixels, and would read past the end
        // of a shorter file.
        ASSERT_EQ(theirs.size(), ours.size());
        double our_psnr = psnr(picture.rgb, decodeLevel(ours, picture.size));
        double their_psnr = psnr(picture.rgb, decodeLevel(theirs, picture.size));
        std::printf("ETC1 %s: encode_etc1 %.2f dB, etc1tool %.2f dB\n", picture.name, our_psnr,
                    their_psnr);
        EXPECT_GE(our_psnr, their_psnr - 1.0);
    }
    // The files are removed after the last picture, since the script is needed for each of them.
    for (const char *suffix : {".py", ".rgb", ".png", ".etc"})
        std::remove((base + suffix).c_str());
}

} // namespace
