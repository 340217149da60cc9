// Block codecs on their own: the encoders against a model of their searches, the blocks that the
// tie rules fix (uniform blocks, 0 and 255), edge blocks of 1 to 3 pixels, the colour block's
// endpoint order and modes, and the transcoders. Agreement with real decoders is in
// ImageFormatGLTest.cpp.
#include "image/ImageFormat.h"

#include "tests/image/BlockFormats.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Block = std::array<unsigned char, 8>;

// Puts the first byte in the lowest bits whatever the host's byte order, so 0x20 0x06 reads as
// 0x0620. The count may be at most 8, the width of the result, and a count of 0 gives 0.
uint64_t little(const unsigned char *bytes, int count) {
    uint64_t value = 0;
    // Goes from the last byte down because each step shifts the bytes already taken upwards, which
    // leaves byte 0 in the low eight bits.
    for (int i = count - 1; i >= 0; i--)
        value = value << 8 | bytes[i];
    return value;
}

// Encodes sixteen one-byte values (row-major) with a channel encoder.
template <class Encoder>
Block encode16(Encoder encoder, const std::array<unsigned char, 16> &values) {
    // Not initialised: the encoder has to write all eight bytes, or the comparisons that follow
    // read indeterminate values.
    Block block;
    // The four numbers are width, height, bytes from one pixel to the next and bytes from one row
    // to the next. Colour calls below pass 3 and 12 for the last two.
    encoder(block.data(), values.data(), 4, 4, 1, 4);
    return block;
}

// Counterpart of encode16 with the same pixel step and row stride, so the values of a round trip
// can be compared as whole arrays.
template <class Decoder>
std::array<unsigned char, 16> decode16(Decoder decoder, const Block &block) {
    std::array<unsigned char, 16> values;
    decoder(values.data(), block.data(), 4, 4, 1, 4);
    return values;
}

std::array<unsigned char, 16> uniform(int value) {
    std::array<unsigned char, 16> values;
    values.fill(static_cast<unsigned char>(value));
    return values;
}

std::array<unsigned char, 16> zerosAnd255() {
    std::array<unsigned char, 16> values;
    // 7 leaves 1 when divided by 3, so the value is 0 exactly where i is a multiple of 3: pixels
    // 0, 3, 6, 9, 12 and 15. That makes six zeros and ten 255s, with both values in the first and
    // last rows.
    for (int i = 0; i < 16; i++)
        values[i] = (i * 7) % 3 ? 255 : 0;
    return values;
}

/* A plain model of the three searching encoders, written from their rules with nothing shared
 * with ours: every candidate scored in full, in the stated order, a later one kept only when
 * strictly better. It prints "codec input output" lines (hexadecimal) for blocks of several
 * kinds: uniform, two-valued, narrow and wide noise; the interpolated blocks' lines end with
 * the decoded error of the exhaustive search that their endpoint refinement replaced.
 */
const char *BLOCK_ENCODER_MODEL = R"py(import random, struct, sys
from collections import Counter

def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]

TO4, TO5, TO6 = f32(0.05882353), f32(0.12156863), f32(0.24705882)

def bits(v, factor):
    return int(f32(f32(v * factor) + 0.5))

def alpha8_palette(a0, a1):
    if a0 > a1:
        return [a0, a1] + [((8-k)*a0 + (k-1)*a1)//7 for k in range(2, 8)]
    return [a0, a1] + [((6-k)*a0 + (k-1)*a1)//5 for k in range(2, 6)] + [0, 255]

def alpha8_error(v, p):
    return sum(min((x-e)**2 for e in p) for x in v)

def alpha8_index(x, p):
    d = [abs(x-e) for e in p]
    return d.index(min(d))

class Alpha8Mode:
    """One mode's endpoint search on the decoded palette: least-squares fits, then single steps."""
    def __init__(self, v, eight):
        self.v, self.eight, self.best = v, eight, [0, 0, float('inf')]
    def ends(self, l, h):
        return (h, l) if self.eight else (l, h)
    def consider(self, l, h):
        if l < 0 or h > 255 or (l >= h if self.eight else l > h):
            return False
        e = alpha8_error(self.v, alpha8_palette(*self.ends(l, h)))
        if e >= self.best[2]:
            return False
        self.best = [l, h, e]
        return True
    def fit(self):
        w8, t = ([7, 0, 6, 5, 4, 3, 2, 1], 7) if self.eight else ([0, 5, 1, 2, 3, 4, -1, -1], 5)
        p = alpha8_palette(*self.ends(*self.best[:2]))
        aa = ab = bb = av = bv = 0
        for x in self.v:
            w = w8[alpha8_index(x, p)]
            if w < 0:
                continue
            u = t - w
            aa += u*u; ab += u*w; bb += w*w; av += u*x; bv += w*x
        det = aa*bb - ab*ab
        if det <= 0:
            return False
        end = lambda n: int(min(max(float(n) * t / float(det), 0.0), 255.0) + 0.5)
        return self.consider(end(av*bb - bv*ab), end(bv*aa - av*ab))
    def refine(self):
        for _ in range(2):
            if self.best[2] == 0 or not self.fit():
                break
        for _ in range(32):
            if self.best[2] == 0:
                break
            l, h = self.best[:2]
            moved = [self.consider(l+dl, h+dh) for dl, dh in ((-1, 0), (1, 0), (0, -1), (0, 1))]
            if not any(moved):
                break

def alpha8(values):
    lo, hi = min(values), max(values)
    eight = Alpha8Mode(values, True)
    eight.consider(lo - 1 if lo == hi and lo > 0 else lo, 1 if lo == hi == 0 else hi)
    eight.refine()
    inner = [x for x in values if x not in (0, 255)]
    six = Alpha8Mode(values, False)
    if eight.best[2] > 0 and inner:
        six.consider(min(inner), max(inner))
        if six.best[2] < eight.best[2] * 2:
            six.refine()
    mode = six if six.best[2] < eight.best[2] else eight
    a0, a1 = mode.ends(*mode.best[:2])
    p = alpha8_palette(a0, a1)
    idx = 0
    for i, x in enumerate(values):
        idx |= alpha8_index(x, p) << (3*i)
    return bytes([a0, a1]) + idx.to_bytes(6, 'little')

def alpha8_exhaustive_error(values):
    """The decoded error of the earlier encoder, which scored every low and high pair around
    the range in 10-bit units; the endpoint search must do no worse over all blocks."""
    v = [x * 4 for x in values]
    lo_, hi_ = min(v), max(v)
    def six(lo, hi):
        return [lo, hi, (4*lo+hi)//5, (3*lo+2*hi)//5, (2*lo+3*hi)//5, (lo+4*hi)//5, 0, 1023]
    def eight(lo, hi):
        return [hi, lo, (6*hi+lo)//7, (5*hi+2*lo)//7, (4*hi+3*lo)//7, (3*hi+4*lo)//7, (2*hi+5*lo)//7, (hi+6*lo)//7]
    best = {six: [lo_, hi_, alpha8_error(v, six(lo_, hi_))], eight: [lo_, hi_, alpha8_error(v, eight(lo_, hi_))]}
    f = (hi_ - lo_) >> 3
    for lo in range(lo_ - f, lo_ + f, 4):
        for hi in range(hi_ - f, hi_ + f, 4):
            if 0 <= lo <= 1023 and 0 <= hi <= 1023:
                for pal in (six, eight):
                    s = alpha8_error(v, pal(lo, hi))
                    if s < best[pal][2]:
                        best[pal] = [lo, hi, s]
    if best[six][2] < best[eight][2]:
        lo, hi = best[six][:2]
        a0, a1, p = lo // 4, hi // 4, six(lo, hi)
    else:
        lo, hi = best[eight][:2]
        while hi // 4 == lo // 4:
            hi = min(hi + 1, 1023)
            lo = max(lo - 1, 0)
        a0, a1, p = hi // 4, lo // 4, eight(lo, hi)
    decoded = alpha8_palette(a0, a1)
    nearest = lambda x: min(range(8), key=lambda k: ((x - p[k])**2, k))
    return sum((decoded[nearest(x)] - y) ** 2 for x, y in zip(v, values))

EAC = [[-3,-6,-9,-15,2,5,8,14],[-3,-7,-10,-13,2,6,9,12],[-2,-5,-8,-13,1,4,7,12],[-2,-4,-6,-13,1,3,5,12],
       [-3,-6,-8,-12,2,5,7,11],[-3,-7,-9,-11,2,6,8,10],[-4,-7,-8,-11,3,6,7,10],[-3,-5,-8,-11,2,4,7,10],
       [-2,-6,-8,-10,1,5,7,9],[-2,-5,-8,-10,1,4,7,9],[-2,-4,-8,-10,1,3,7,9],[-2,-5,-7,-10,1,4,6,9],
       [-3,-4,-7,-10,2,3,6,9],[-1,-2,-3,-10,0,1,2,9],[-4,-6,-8,-9,3,5,7,8],[-3,-5,-7,-9,2,4,6,8]]

def eac(values):
    lo_, hi_ = min(values), max(values)
    d = hi_ - lo_
    def pal(b, m, t):
        return [min(max(b + m*e, 0), 255) for e in EAC[t]]
    counts = Counter(values)
    def score(p):
        return sum(n * min((x-e)**2 for e in p) for x, n in counts.items())
    cand = ((lo_+hi_)//2, min(d >> 3, 15), 0)
    best = score(pal(*cand))
    for b in range(lo_ + (d >> 2), hi_ - (d >> 2)):
        for m in range(1, 16):
            for t in range(16):
                s = score(pal(b, m, t))
                if s < best:
                    best, cand = s, (b, m, t)
    p = pal(*cand)
    n = 0
    for x in range(4):
        for y in range(4):
            dd = [(values[4*y+x]-e)**2 for e in p]
            n = n << 3 | dd.index(min(dd))
    return bytes([cand[0], cand[1] << 4 | cand[2]]) + n.to_bytes(6, 'big')

W = (30, 59, 11)

def wdist(a, b):
    return sum(w*(x-y)**2 for w, x, y in zip(W, a, b))

def quant(c):
    return bits(c[0]//4, TO5) << 11 | bits(c[1]//4, TO6) << 5 | bits(c[2]//4, TO5)

def expand(c):
    return [(c >> 11) * 255 // 31 * 4, (c >> 5 & 63) * 255 // 63 * 4, (c & 31) * 255 // 31 * 4]

def dpal(c0, c1):
    p0, p1 = expand(c0), expand(c1)
    return [p0, p1, [(2*a+b)//3 for a, b in zip(p0, p1)], [(a+2*b)//3 for a, b in zip(p0, p1)]]

def dxt(rgb):
    cols = [[x*4 for x in rgb[3*i:3*i+3]] for i in range(16)]
    best, e0, e1 = 0, None, None
    for i in range(16):
        for j in range(i+1, 16):
            dd = wdist(cols[i], cols[j])
            if dd > best or best == 0:
                best, e0, e1 = dd, cols[i], cols[j]
    q0, q1 = quant(e0), quant(e1)
    if q0 == q1:
        return struct.pack('<HHI', q0, q1, 0)
    def score(c0, c1):
        p = dpal(c0, c1)
        return sum(min(wdist(c, e) for e in p) for c in cols)
    bp, bs = (q0, q1), score(q0, q1)
    s = [max(abs(e1[k]-e0[k]) >> 4, 1) for k in range(3)]
    cl = lambda x: min(max(x, 0), 1023)
    for a in range(5):
        for b in range(3):
            for c in range(5):
                for d in range(3):
                    p0 = [cl(e0[0]+(a-b-1)*s[0]), cl(e0[1]+(a-c)*s[1]), cl(e0[2]+(a-d-1)*s[2])]
                    p1 = [cl(e1[0]+(a+b-3)*s[0]), cl(e1[1]+(a+c-4)*s[1]), cl(e1[2]+(a+d-3)*s[2])]
                    cand = (quant(p0), quant(p1))
                    if cand == bp:
                        continue
                    sc = score(*cand)
                    if sc < bs:
                        bs, bp = sc, cand
    c0, c1 = bp
    if c0 < c1:
        c0, c1 = c1, c0
    p = dpal(c0, c1)
    idx = 0
    for i, c in enumerate(cols):
        dd = [wdist(c, e) for e in p]
        idx |= dd.index(min(dd)) << (2*i)
    return struct.pack('<HHI', c0, c1, idx)

def channel_block(rng, n):
    kind = n % 5
    if kind == 0:
        return [rng.randrange(256)] * 16
    if kind == 1:
        a, b = rng.randrange(256), rng.randrange(256)
        return [rng.choice((a, b)) for _ in range(16)]
    spread = (4, 24, 256)[kind - 2]
    base = rng.randrange(256 - min(spread, 255))
    return [min(base + rng.randrange(spread), 255) for _ in range(16)]

def main():
    rng = random.Random(int(sys.argv[1]))
    out = sys.stdout
    for n in range(40):
        v = channel_block(rng, n if n < 10 else n % 4)
        out.write('alpha8 %s %s %d\n' % (bytes(v).hex(), alpha8(v).hex(), alpha8_exhaustive_error(v)))
    for n in range(20):
        v = channel_block(rng, n % 4)
        out.write('eac %s %s\n' % (bytes(v).hex(), eac(v).hex()))
    for n in range(60):
        chans = [channel_block(rng, n + c) for c in range(3)]
        rgb = [chans[c][i] for i in range(16) for c in range(3)]
        out.write('dxt %s %s\n' % (bytes(rgb).hex(), dxt(rgb).hex()))

main()
)py";

// Runs the model as a separate program, feeds each input it prints to our encoder for that codec
// and compares the blocks byte for byte. Alpha8 blocks are also decoded, to add up their error
// against the bound printed at the end of their lines.
TEST(ImageFormat, EncodersPickTheBlocksOfTheirSearchModel) {
    // The process id keeps test processes that run at the same time from overwriting or deleting
    // each other's script.
    std::string script = testing::TempDir() + "block_model_" + std::to_string(getpid()) + ".py";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before python3 opens it; a named stream still open here could leave the script
    // incomplete.
    std::ofstream(script) << BLOCK_ENCODER_MODEL;
    // The argument 1 seeds the model's random generator, so repeated runs with the same Python
    // generator see the same blocks.
    std::istringstream output(runProgram({"python3", script, "1"}).output);
    std::vector<std::string> lines;
    for (std::string line; std::getline(output, line);)
        lines.push_back(line + "\n");
    // Removed before the assertion below, which returns from the test on failure and would
    // otherwise leave the script behind.
    std::remove(script.c_str());
    // 40 alpha8, 20 eac and 60 dxt lines. A script that stops halfway prints fewer, and the test
    // ends here instead of passing on the blocks it did get.
    ASSERT_EQ(lines.size(), 120u) << "python3 must be installed";

    auto bytes = [](const std::string &hex) {
        std::vector<unsigned char> out;
        // Two digits make one byte, so "0aff" becomes 10 and 255. The bound i + 1 < size keeps
        // substr from taking a lone last digit as a byte.
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        return out;
    };
    // The interpolated blocks decode over all with no more error than the exhaustive search
    // that the endpoint search replaced.
    int alpha8_error = 0, exhaustive_error = 0;
    for (const std::string &line : lines) {
        std::istringstream words(line);
        std::string codec, input, output;
        words >> codec >> input >> output;
        std::vector<unsigned char> pixels = bytes(input);
        Block block;
        // The codec word decides the pixel layout: dxt inputs are 48 bytes of RGB, the other two
        // are 16 single bytes, both row by row.
        if (codec == "dxt") {
            ImageFormat::encode_dxt(block.data(), pixels.data(), 4, 4, 3, 12, ImageFormat::WEIGHTS);
        } else if (codec == "eac") {
            ImageFormat::encode_eac(block.data(), pixels.data(), 4, 4, 1, 4);
        } else {
            ImageFormat::encode_alpha8(block.data(), pixels.data(), 4, 4, 1, 4);
            // The error is measured on what the decoder returns, in 8-bit units, the same scale in
            // which the model totals the exhaustive search.
            std::array<unsigned char, 16> decoded = decode16(ImageFormat::decode_alpha8, block);
            for (int i = 0; i < 16; i++)
                alpha8_error += (decoded[i] - pixels[i]) * (decoded[i] - pixels[i]);
            int exhaustive = -1;
            words >> exhaustive;
            exhaustive_error += exhaustive;
        }
        // Equal quality is not enough here. Where two palette entries are equally near, the model
        // takes the lower index, and where two candidates score alike it keeps the earlier one, so
        // a change to the search order or to a comparison shows up as a different block.
        EXPECT_EQ(std::vector<unsigned char>(block.begin(), block.end()), bytes(output))
            << codec << " " << input;
    }
    // The bound holds for the sum over the 40 blocks, not block by block: the refinement may lose
    // on one block if it gains as much on others.
    EXPECT_LE(alpha8_error, exhaustive_error);
    // Shows that the bound had something to measure: with an exhaustive total of 0, the comparison
    // above would only say that our blocks decode without loss.
    EXPECT_GT(exhaustive_error, 0);
}

TEST(ImageFormat, UniformBlocksTakeTheirFixedEncodings) {
    // 0 is the value with nothing below it for a second endpoint; 1, 254 and 255 sit at or next to
    // the ends of the range, and 100 and 128 are ordinary values.
    for (int value : {0, 1, 100, 128, 254, 255}) {
        SCOPED_TRACE(value);
        Block alpha4 = encode16(ImageFormat::encode_alpha4, uniform(value));
        // Multiplying by sixteen hexadecimal ones copies the nibble to the sixteen pixels. 100 is
        // nearest to 6 x 17 = 102, so its nibble is 6 and the block reads 0x6666666666666666.
        uint64_t nibble = uint64_t(int(float(value) * ImageFormat::TO_4_BITS + 0.5f));
        EXPECT_EQ(little(alpha4.data(), 8), nibble * 0x1111111111111111ull);

        // Eight values with the endpoints one apart around the value.
        Block alpha8 = encode16(ImageFormat::encode_alpha8, uniform(value));
        // a0 must be strictly above a1 to select the eight-value palette; equal endpoints would
        // select the six-value one. For 0 the pair therefore becomes 1 and 0, and the pixels use
        // a1 in place of a0.
        EXPECT_EQ(alpha8[0], value == 0 ? 1 : value);
        EXPECT_EQ(alpha8[1], value == 0 ? 0 : value - 1);

        Block eac = encode16(ImageFormat::encode_eac, uniform(value));
        // With low and high equal, the model's first candidate has their midpoint as base and
        // range / 8 = 0 as multiplier, and its loop over bases is empty, so that candidate stands.
        EXPECT_EQ(eac[0], value);
        EXPECT_EQ(eac[1], 0) << "multiplier 0, table 0";
        // Multiplier 0 makes the eight palette entries equal to the base, so the decoded pixels do
        // not depend on the indices.
        EXPECT_EQ(decode16(ImageFormat::decode_eac, eac), uniform(value));

        unsigned char rgb[16 * 3];
        std::fill(rgb, rgb + sizeof(rgb), static_cast<unsigned char>(value));
        Block dxt;
        ImageFormat::encode_dxt(dxt.data(), rgb, 4, 4, 3, 12, ImageFormat::WEIGHTS);
        // Pixels that are all alike give two equal endpoints. DXT1 then reads the block in its
        // three-colour mode, where index 3 is transparent, so the indices must stay at 0 as
        // checked next.
        EXPECT_EQ(little(dxt.data(), 2), little(dxt.data() + 2, 2));
        EXPECT_EQ(little(dxt.data() + 4, 4), 0u);
    }
    // The example value: a0 = 100, a1 = 99.
    Block alpha8 = encode16(ImageFormat::encode_alpha8, uniform(100));
    EXPECT_EQ(alpha8[0], 100);
    EXPECT_EQ(alpha8[1], 99);
}

TEST(ImageFormat, BlocksOfZeroAnd255DecodeExactly) {
    // Both palettes score 0 and the tie goes to eight values, a0 = 255, a1 = 0.
    Block alpha8 = encode16(ImageFormat::encode_alpha8, zerosAnd255());
    // a0 above a1 selects eight values, whose first two entries are the endpoints themselves.
    // Pixels of 255 take index 0 and pixels of 0 take index 1, with no interpolation and no loss.
    EXPECT_EQ(alpha8[0], 255);
    EXPECT_EQ(alpha8[1], 0);
    EXPECT_EQ(decode16(ImageFormat::decode_alpha8, alpha8), zerosAnd255());

    // The first EAC candidate scores 0 and keeps its place: base 127, multiplier 15, table 0.
    Block eac = encode16(ImageFormat::encode_eac, zerosAnd255());
    // The base is (0 + 255) / 2 = 127, and the range gives 255 / 8 = 31, capped at 15. The outer
    // entries of table 0 are -15 and 14: 127 - 225 clamps to 0 and 127 + 210 clamps to 255, so
    // both values are exact.
    EXPECT_EQ(eac[0], 127);
    // The multiplier is in the high four bits and the table in the low four, so this also checks
    // that the table is 0.
    EXPECT_EQ(eac[1], 15 << 4);
    EXPECT_EQ(decode16(ImageFormat::decode_eac, eac), zerosAnd255());

    Block alpha4 = encode16(ImageFormat::encode_alpha4, zerosAnd255());
    // The nibbles 0 and 15 widen by 17 to 0 and 255, so four bits lose nothing here.
    EXPECT_EQ(decode16(ImageFormat::decode_alpha4, alpha4), zerosAnd255());
}

TEST(ImageFormat, ExplicitAlphaKeepsTheNearestMultipleOf17) {
    for (int value = 0; value < 256; value++) {
        Block block = encode16(ImageFormat::encode_alpha4, uniform(value));
        // The block is uniform, so the first pixel stands for the other fifteen.
        int decoded = decode16(ImageFormat::decode_alpha4, block)[0];
        EXPECT_EQ(decoded % 17, 0);
        // Multiples of 17 are an odd distance apart, so there are no ties and the nearest is at
        // most 8 away: 8 goes down to 0 and 9 goes up to 17.
        EXPECT_LE(std::abs(decoded - value), 8) << value;
    }
}

// Every multiplier an encoder can reach fits the four bits, even for the widest ranges.
TEST(ImageFormat, EacMultipliersStayAtMost15AndValuesNear) {
    std::mt19937 random(3);
    for (int trial = 0; trial < 200; trial++) {
        std::array<unsigned char, 16> values;
        // The two may come out in either order or equal; the block encoder takes its own minimum
        // and maximum from the pixels.
        int low = int(random() % 256), high = int(random() % 256);
        for (unsigned char &value : values)
            value = static_cast<unsigned char>(random() % 2 ? low : high);
        Block block = encode16(ImageFormat::encode_eac, values);
        EXPECT_LE(block[1] >> 4, 15);
        std::array<unsigned char, 16> decoded = decode16(ImageFormat::decode_eac, block);
        // Checked pixel by pixel, since a small total error could still hide one pixel that is far
        // off. The message prints the two values, enough to tell which range failed.
        for (int i = 0; i < 16; i++)
            EXPECT_LE(std::abs(decoded[i] - values[i]), 16) << low << " " << high;
    }
}

// Random pictures' blocks: c0 >= c1 always, so DXT1 never turns a pixel transparent.
TEST(ImageFormat, ColourBlocksNeverHaveC0BelowC1) {
    std::mt19937 random(5);
    for (int trial = 0; trial < 2000; trial++) {
        unsigned char rgb[16 * 3];
        // Runs from 1 to 64. A spread of 1 gives uniform blocks, which reach the case of equal
        // endpoints.
        int spread = 1 + trial % 64;
        // At most 191, so with the largest offset of 63 a byte reaches 254 and never wraps round
        // to a small value.
        int base = int(random() % 192);
        for (unsigned char &byte : rgb)
            byte = static_cast<unsigned char>(base + int(random() % unsigned(spread)));
        Block block;
        ImageFormat::encode_dxt(block.data(), rgb, 4, 4, 3, 12, ImageFormat::WEIGHTS);
        // The endpoints are two little-endian 16-bit words, so they are compared as whole numbers.
        // Equality is allowed, as uniform blocks produce it.
        ASSERT_GE(little(block.data(), 2), little(block.data() + 2, 2));
        unsigned char rgba[64];
        // Without the last argument the block is read as DXT1, the reading in which an index of 3
        // under equal endpoints would give alpha 0.
        ImageFormat::decode_dxt(rgba, block.data(), 4, 4, 4, 16);
        for (int i = 0; i < 16; i++)
            ASSERT_EQ(rgba[4 * i + 3], 255);
    }
}

// With c0 = c1 the DXT1 reading has three colours and index 3 is transparent black; the
// colour half of DXT3 and DXT5 always has four.
TEST(ImageFormat, ColourModesFollowTheEndpointOrderOnlyInDxt1) {
    // 0x8410 is red 16, green 32 and blue 16, so the opaque reading has a colour that cannot be
    // taken for black.
    const Block equal = {0x10, 0x84, 0x10, 0x84, 0xff, 0xff, 0xff, 0xff}; // c0 = c1, index 3
    unsigned char rgba[64];
    ImageFormat::decode_dxt(rgba, equal.data(), 4, 4, 4, 16);
    // Red, green, blue and alpha of the first pixel at once: transparent black means that all four
    // bytes are 0.
    EXPECT_EQ(little(rgba, 4), 0u);
    // The trailing 1 asks for the four-colour reading whatever the endpoint order. Index 3 then
    // mixes two equal endpoints, which gives the endpoint itself: 16 x 255 / 31 = 131.
    ImageFormat::decode_dxt(rgba, equal.data(), 4, 4, 4, 16, 1);
    EXPECT_EQ(rgba[3], 255);
    EXPECT_EQ(rgba[0], 16 * 255 / 31);

    // c0 < c1: index 2 is the midpoint in DXT1, two thirds of the way in DXT3 and DXT5.
    const Block rising = {0x00, 0x00, 0x00, 0xf8, 0xaa, 0xaa, 0xaa, 0xaa}; // red 0 and 31
    ImageFormat::decode_dxt(rgba, rising.data(), 4, 4, 4, 16);
    // The midpoint (0 + 255) / 2 = 127, rounded down.
    EXPECT_EQ(rgba[0], 255 / 2);
    ImageFormat::decode_dxt(rgba, rising.data(), 4, 4, 4, 16, 1);
    // Four colours weight c0 twice at index 2: (2 x 0 + 255) / 3 = 85.
    EXPECT_EQ(rgba[0], 255 / 3);
}

// A block's pixels at a stride: the w x h source pixels are all there is (the buffer ends
// with them), so any read past them is caught.
TEST(ImageFormat, EdgeBlocksReadAndWriteOnlyTheirPixels) {
    std::mt19937 random(11);
    for (const BlockFormats::Format &format : BlockFormats::all())
        for (int h = 1; h <= 4; h++)
            for (int w = 1; w <= 4; w++) {
                SCOPED_TRACE(std::string(format.name) + " " + std::to_string(w) + "x" +
                             std::to_string(h));
                // Sized to exactly w x h RGBA pixels, and the encoder gets a row stride of 4 x w,
                // so there is no padding on the right or below to absorb a stray read.
                std::vector<unsigned char> edge(size_t(w * h * 4));
                for (unsigned char &byte : edge)
                    byte = static_cast<unsigned char>(random());
                // The same pixels in a full block, the uncovered ones repeating the first.
                unsigned char full[64];
                for (int i = 0; i < 16; i++) {
                    int x = i % 4, y = i / 4;
                    // Pixels outside w x h take the bytes of pixel (0, 0). This is the rule the
                    // encoders follow for edge blocks, and it adds no new colour to the block.
                    // With w = 2, columns 2 and 3 repeat the top left pixel.
                    const unsigned char *from =
                        x < w && y < h ? &edge[size_t(4 * (y * w + x))] : edge.data();
                    std::copy_n(from, 4, full + 4 * i);
                }
                unsigned char block[16], expected[16];
                format.encode(block, edge.data(), w, h, size_t(4 * w));
                format.encode(expected, full, 4, 4, 16);
                // Compares block_size bytes, because formats with 8-byte blocks leave the rest of
                // both 16-byte arrays unset.
                ASSERT_TRUE(std::equal(block, block + format.block_size, expected));

                // The full decode gives the expected pixels; a smaller decode of the same block
                // must return its top left w x h part.
                unsigned char whole[64] = {};
                format.decode(whole, block, 4, 4, 16);
                // The decoded pixels sit in a bigger frame that must stay as it was.
                std::vector<unsigned char> frame(6 * 6 * 4, 0x5a);
                // Pixel 7 of a frame six wide is column 1, row 1, so even a 4 x 4 block keeps a
                // border of one pixel on each side, where a stray write shows.
                format.decode(&frame[4 * 7], block, w, h, 6 * 4);
                for (int y = 0; y < 6; y++)
                    for (int x = 0; x < 6; x++)
                        for (int c = 0; c < 4; c++) {
                            // A channel with a negative half_of is not written by the format, so
                            // it must keep 0x5a even inside the block.
                            bool inside =
                                x >= 1 && y >= 1 && x <= w && y <= h && format.half_of[c] >= 0;
                            // The frame is offset by one pixel each way: frame pixel (1, 1) is
                            // pixel (0, 0) of the full decode.
                            int expect = inside ? whole[4 * (4 * (y - 1) + x - 1) + c] : 0x5a;
                            ASSERT_EQ(frame[size_t(4 * (6 * y + x) + c)], expect)
                                << x << "," << y << " channel " << c;
                        }
            }
}

// Two-valued channels whose values survive the colour block's 6-bit green (or ATC's 5-bit green
// for the larger, 6-bit for the smaller) come back exactly through the colour blocks.
TEST(ImageFormat, TranscodersKeepTwoValuedChannelsThatSurviveTheGreenBits) {
    // True when narrowing and widening return the same value. In six bits 198 becomes 49 and comes
    // back as 198, but 100 becomes 25 and comes back as 101.
    auto survives = [](int value, int bits, float factor) {
        return ImageFormat::from_bits(ImageFormat::to_bits(value, factor), bits) == value;
    };
    std::vector<int> six, five;
    for (int v = 0; v < 256; v++) {
        if (survives(v, 6, ImageFormat::TO_6_BITS))
            six.push_back(v);
        if (survives(v, 5, ImageFormat::TO_5_BITS))
            five.push_back(v);
    }
    // One surviving value for each six-bit code. Fewer would mean that some code does not return
    // to itself, and the trials would draw from a smaller set.
    ASSERT_EQ(six.size(), 64u);
    std::mt19937 random(13);
    for (int trial = 0; trial < 300; trial++) {
        int low = six[random() % six.size()];
        // The ATC route puts the larger value in the five-bit green, so its high value comes from
        // the list that survives five bits.
        int dxt_high = six[random() % six.size()], atc_high = five[random() % five.size()];
        using Transcode = void (*)(unsigned char *);
        struct Trip {
            int high;
            Transcode to, back;
        };
        for (auto [high, to, back] :
             {Trip{dxt_high, ImageFormat::alpha8_to_dxt, ImageFormat::dxt_to_alpha8},
              Trip{atc_high, ImageFormat::alpha8_to_atc, ImageFormat::atc_to_alpha8}}) {
            // Equal values would not be two-valued, and with the order reversed the larger value
            // would be the one drawn for the smaller endpoint's bits.
            if (high <= low)
                continue;
            std::array<unsigned char, 16> values;
            for (unsigned char &value : values)
                value = static_cast<unsigned char>(random() % 2 ? high : low);
            Block block = encode16(ImageFormat::encode_alpha8, values);
            // The starting block must already be exact, so that a difference after the round trip
            // comes from the transcoders and not from encode_alpha8.
            ASSERT_EQ(decode16(ImageFormat::decode_alpha8, block), values);
            // Both transcoders rewrite the same eight bytes in place, so the second one reads what
            // the first one left.
            to(block.data());
            back(block.data());
            ASSERT_EQ(decode16(ImageFormat::decode_alpha8, block), values)
                << low << " and " << high;
        }
    }
}

// Both endpoint orders of each transcoder, worked by hand: every index of the source block.
TEST(ImageFormat, TranscodersMapEveryIndex) {
    // Colour indices take two bits each, lowest first: 0 1 2 2 packs to 0xa4, and 0xe4 is 0 1 2 3.
    // Endpoints are little-endian words with green from bit 5, so green 49 is 0x0620, stored as
    // 0x20 0x06.
    struct Case {
        void (*transcode)(unsigned char *);
        // Thirds and sevenths do not coincide, so an index moves to the nearest weight. DXT index
        // 2 has 2/3 of c0, for which 5/7 (index 3) is nearer than 4/7 (index 4); index 3 has 1/3,
        // which goes to 2/7 (index 6).
        Block in, out;
    };
    // Interpolated blocks with pixel i holding index i % 8: bits 0x88 0xc6 0xfa repeated.
    const Case cases[] = {
        // a0 200 > a1 100: c0 = green 49, c1 = green 25; indices 0 1 2 2 2 3 3 3.
        {ImageFormat::alpha8_to_dxt,
         {200, 100, 0x88, 0xc6, 0xfa, 0x88, 0xc6, 0xfa},
         {0x20, 0x06, 0x20, 0x03, 0xa4, 0xfe, 0xa4, 0xfe}},
        // a0 100 <= a1 200: c0 = green 49 from a1; indices 1 0 3 3 2 2 1 0.
        {ImageFormat::alpha8_to_dxt,
         {100, 200, 0x88, 0xc6, 0xfa, 0x88, 0xc6, 0xfa},
         {0x20, 0x06, 0x20, 0x03, 0xf1, 0x1a, 0xf1, 0x1a}},
        // a0 200 > a1 100: c0 = 5-bit green 24, c1 = 6-bit green 25; indices 0 3 1 1 1 2 2 2.
        {ImageFormat::alpha8_to_atc,
         {200, 100, 0x88, 0xc6, 0xfa, 0x88, 0xc6, 0xfa},
         {0x00, 0x03, 0x20, 0x03, 0x5c, 0xa9, 0x5c, 0xa9}},
        {ImageFormat::alpha8_to_atc,
         {100, 200, 0x88, 0xc6, 0xfa, 0x88, 0xc6, 0xfa},
         {0x00, 0x03, 0x20, 0x03, 0xa3, 0x35, 0xa3, 0x35}},
        // c0 > c1: a0 = G8(c0) 198, a1 = G8(c1) 101; indices 0 1 2 3 -> 0 1 3 6.
        {ImageFormat::dxt_to_alpha8,
         {0x20, 0x06, 0x20, 0x03, 0xe4, 0xe4, 0xe4, 0xe4},
         {198, 101, 0xc8, 0x8c, 0xcc, 0xc8, 0x8c, 0xcc}},
        // c0 < c1: a0 = G8(c1), a1 = G8(c0); indices 0 1 2 3 -> 1 0 4 4.
        {ImageFormat::dxt_to_alpha8,
         {0x20, 0x03, 0x20, 0x06, 0xe4, 0xe4, 0xe4, 0xe4},
         {198, 101, 0x01, 0x19, 0x90, 0x01, 0x19, 0x90}},
        // Method 0: a0 = 5-bit green 24 -> 197, a1 = 6-bit 25 -> 101; 0 1 2 3 -> 0 3 5 1.
        {ImageFormat::atc_to_alpha8,
         {0x00, 0x03, 0x20, 0x03, 0xe4, 0xe4, 0xe4, 0xe4},
         {197, 101, 0x58, 0x83, 0x35, 0x58, 0x83, 0x35}},
        // Method 1: index 3 -> 1, the others -> 0.
        {ImageFormat::atc_to_alpha8,
         {0x00, 0x83, 0x20, 0x03, 0xe4, 0xe4, 0xe4, 0xe4},
         {197, 101, 0x00, 0x02, 0x20, 0x00, 0x02, 0x20}},
    };
    for (const Case &test : cases) {
        // Transcoding works in place and the cases are constant, so each one runs on a copy.
        Block block = test.in;
        test.transcode(block.data());
        // The pointer difference is the position of the case in the table, counted from 0, which
        // identifies the failing row.
        EXPECT_EQ(block, test.out) << int(&test - cases);
    }
}

} // namespace
