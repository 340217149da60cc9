/*
 * Turns the bytes of a movie into numbers, colours, strings and records by moving one position
 * over the buffer that load fills. The record constructors pull their fields through the read
 * methods, so the order of their statements is the layout of the file and must not change. Each
 * byte fetch is preceded by a check in available against limit; when that refuses, fail parks the
 * position so that later reads needing bytes refuse too, and a record can read on without testing
 * every field. Bit reads share bit_buffer and bit_count, which align empties wherever a record or
 * a byte value has to begin on a whole byte. The rectangle, matrix and colour arithmetic needs no
 * parser once the fields are filled.
 */
#include "flash/FlashParser.h"

#include "corelib/File.h"
#include "corelib/Log.h"
#include "math/Mat4.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The letters as littleEndian32 sees them, first letter lowest: 'F' is 0x46, 'W' 0x57, 'S' 0x53.
// The fourth byte of the same word is the version, so load masks it off before comparing.
constexpr unsigned int SIGNATURE_PLAIN = 0x535746;      // "FWS"
constexpr unsigned int SIGNATURE_COMPRESSED = 0x535743; // "CWS"
constexpr int HEADER_SIZE = 8;

// zlib's deflate cannot shrink data by more than this factor; a compressed file declaring a
// longer movie (with some slack for the smallest streams) is damaged, and is refused before
// anything is allocated for it.
constexpr long long MAX_INFLATE_RATIO = 1032;
constexpr long long INFLATE_SLACK = 64;

// The bytes promote to int, so the top one is cast first: shifted left by 24 as an int, a value of
// 0x80 or more would reach the sign bit.
unsigned int littleEndian32(const unsigned char *bytes) {
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<unsigned int>(bytes[3]) << 24;
}

} // namespace

// The range tests come before the cast because converting an out-of-range float or a NaN to int is
// undefined. The upper bound is 2^31 itself, since INT_MAX has no exact float.
int flashToInt(float value) {
    if (!(value == value))
        return 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

// Solves the 2x2 system in double. With scale 2 and translation 10 on both axes, x = 30 gives dx =
// 20, determinant 4 and ix = 2 * 20 / 4 = 10.
int flashInversePoint(const mat4 &m, float x, float y, int &inverse_x, int &inverse_y) {
    double a = m.m00, b = m.m01, c = m.m10, d = m.m11;
    double determinant = a * d - b * c;
    if (determinant == 0.0 || !std::isfinite(determinant))
        return 0;
    double dx = x - m.m03, dy = y - m.m13;
    double ix = (d * dx - b * dy) / determinant, iy = (a * dy - c * dx) / determinant;
    // A tiny determinant can still overflow the quotient, so both results are checked before
    // either output is written.
    if (!std::isfinite(ix) || !std::isfinite(iy))
        return 0;
    inverse_x = flashToInt(static_cast<float>(ix));
    inverse_y = flashToInt(static_cast<float>(iy));
    return 1;
}

// Records.

FlashRect::FlashRect(FlashParser &parser) {
    parser.align();
    // One width serves all four fields. A width of 0 takes no more bits and makes every field 0,
    // which isEmpty does not count as empty.
    int n = static_cast<int>(parser.readUBits(5));
    xmin = parser.readSBits(n);
    xmax = parser.readSBits(n);
    ymin = parser.readSBits(n);
    ymax = parser.readSBits(n);
}

// The default rectangle has its minima above its maxima, so it works as the start of a union:
// joined with 0..100 it becomes 0..100, as for any coordinates within plus or minus 1000000.
void FlashRect::unite(const FlashRect &other) {
    xmin = std::min(xmin, other.xmin);
    xmax = std::max(xmax, other.xmax);
    ymin = std::min(ymin, other.ymin);
    ymax = std::max(ymax, other.ymax);
}

int FlashRect::transform(const mat4 &m) {
    // This must come first: the minima and maxima taken below would reorder the inverted corners
    // of an empty rectangle into a real box.
    if (isEmpty())
        return 0;
    const float xs[2] = {static_cast<float>(xmin), static_cast<float>(xmax)};
    const float ys[2] = {static_cast<float>(ymin), static_cast<float>(ymax)};
    float x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    // All four corners are needed because a rotation can make any of them an extreme. A quarter
    // turn (m01 = -1, m10 = 1) takes x 0..10, y 0..20 to x -20..0, y 0..10.
    for (float x : xs) {
        for (float y : ys) {
            float tx = m.m00 * x + m.m01 * y + m.m03;
            float ty = m.m10 * x + m.m11 * y + m.m13;
            x0 = std::min(x0, tx);
            x1 = std::max(x1, tx);
            y0 = std::min(y0, ty);
            y1 = std::max(y1, ty);
        }
    }
    xmin = flashToInt(x0);
    xmax = flashToInt(x1);
    ymin = flashToInt(y0);
    ymax = flashToInt(y1);
    return 1;
}

int FlashRect::inside(int x, int y) const {
    return xmin <= x && x < xmax && ymin <= y && y < ymax;
}

// This rectangle is half-open, as in inside, while the maximum of the other one counts as part of
// it.
int FlashRect::overlaps(const FlashRect &other) const {
    return !(other.xmax < xmin || other.xmin >= xmax || other.ymax < ymin || other.ymin >= ymax);
}

FlashMatrix::FlashMatrix(FlashParser &parser) {
    parser.align();
    // The scale and rotation pairs are each optional, with a flag bit and a width of their own; an
    // absent pair keeps the identity defaults. The translation has no flag and holds whole
    // numbers, not 16.16 fractions.
    if (parser.readUBits(1)) {
        int n = static_cast<int>(parser.readUBits(5));
        scale_x = parser.readFBits(n);
        scale_y = parser.readFBits(n);
    }
    if (parser.readUBits(1)) {
        int n = static_cast<int>(parser.readUBits(5));
        rotate_skew_0 = parser.readFBits(n);
        rotate_skew_1 = parser.readFBits(n);
    }
    int n = static_cast<int>(parser.readUBits(5));
    translate_x = static_cast<float>(parser.readSBits(n));
    translate_y = static_cast<float>(parser.readSBits(n));
}

mat4 FlashMatrix::getMat4() const {
    mat4 m;
    m.setIdentity();
    m.m00 = scale_x;
    m.m10 = rotate_skew_0;
    m.m01 = rotate_skew_1;
    m.m11 = scale_y;
    m.m03 = translate_x;
    m.m13 = translate_y;
    return m;
}

// The length of the transformed x axis, so it is never negative; getScaleY does the same for the y
// axis.
float FlashMatrix::getScaleX() const {
    return std::sqrt(scale_x * scale_x + rotate_skew_0 * rotate_skew_0);
}

float FlashMatrix::getScaleY() const {
    return std::sqrt(scale_y * scale_y + rotate_skew_1 * rotate_skew_1);
}

float FlashMatrix::getRotation() const {
    float angle = std::atan2(rotate_skew_0, scale_x);
    // A negative determinant means that one axis is mirrored.
    if (scale_y * scale_x - rotate_skew_1 * rotate_skew_0 < 0.0f)
        angle = -angle;
    return angle;
}

// Writes the two axes as columns: x becomes (c, s) * sx and y becomes (-s, c) * sy. With scales 2
// and 3 and a quarter turn, rotate_skew_0 is 2 and rotate_skew_1 is -3, from which the getters
// find 2, 3 and the same angle again, up to rounding.
void FlashMatrix::setScaleRotation(float sx, float sy, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    scale_x = c * sx;
    scale_y = c * sy;
    rotate_skew_0 = s * sx;
    rotate_skew_1 = -s * sy;
}

// The getters run as arguments, before setScaleRotation overwrites the fields they read. The
// matrix is rebuilt from two scales and one angle, so a skew between the axes is not kept; the
// other two setters work the same way.
void FlashMatrix::setScaleX(float sx) {
    setScaleRotation(sx, getScaleY(), getRotation());
}

void FlashMatrix::setScaleY(float sy) {
    setScaleRotation(getScaleX(), sy, getRotation());
}

void FlashMatrix::setRotation(float angle) {
    setScaleRotation(getScaleX(), getScaleY(), angle);
}

FlashCXForm::FlashCXForm(FlashParser &parser, int components) {
    parser.align();
    // The flag for the additions comes first, yet the multipliers are stored before the additions.
    // Both groups use the same width, and with 3 components the alpha pair stays at 256 and 0,
    // which leaves alpha unchanged.
    unsigned int has_add = parser.readUBits(1);
    unsigned int has_mult = parser.readUBits(1);
    int n = static_cast<int>(parser.readUBits(4));
    if (has_mult) {
        mult_r = parser.readSBits(n);
        mult_g = parser.readSBits(n);
        mult_b = parser.readSBits(n);
        if (components == 4)
            mult_a = parser.readSBits(n);
    }
    if (has_add) {
        add_r = parser.readSBits(n);
        add_g = parser.readSBits(n);
        add_b = parser.readSBits(n);
        if (components == 4)
            add_a = parser.readSBits(n);
    }
}

FlashColor FlashCXForm::apply(const FlashColor &c) const {
    auto channel = [](int value, int mult, int add) {
        // With 256 as 1.0 the shift is exact for an unchanged channel. A value of 255 with
        // multiplier 128 and addition 10 gives (32640 >> 8) + 10 = 137.
        return std::clamp(add + ((value * mult) >> 8), 0, 255);
    };
    return FlashColor(channel(c.r, mult_r, add_r), channel(c.g, mult_g, add_g),
                      channel(c.b, mult_b, add_b), channel(c.a, mult_a, add_a));
}

// For an input of 256 the product shifted by 8 is the multiplier itself, so no multiplication is
// needed. The identity gives 256, which the clamp brings to 255.
FlashColor FlashCXForm::getWhite() const {
    return FlashColor(std::clamp(mult_r + add_r, 0, 255), std::clamp(mult_g + add_g, 0, 255),
                      std::clamp(mult_b + add_b, 0, 255), std::clamp(mult_a + add_a, 0, 255));
}

FlashGradientRecord::FlashGradientRecord(FlashParser &parser, int components) {
    ratio = parser.readU8();
    color = components == 4 ? parser.readRGBA() : parser.readRGB();
}

FlashEditLayout::FlashEditLayout(FlashParser &parser) {
    align = parser.readU8();
    left_margin = parser.readU16();
    right_margin = parser.readU16();
    indent = parser.readU16();
    leading = parser.readS16();
}

FlashFileAttributes::FlashFileAttributes(FlashParser &parser) {
    parser.align();
    // The reads take 4 + 1 + 27 bits, so the whole 32-bit field is consumed.
    parser.readUBits(4);
    actionscript3 = static_cast<int>(parser.readUBits(1));
    parser.readUBits(27);
}

FlashFilterList::FlashFilterList(FlashParser &parser) {
    int count = parser.readU8();
    // The count comes from the file and can be up to 255, so the loop also stops once a read has
    // failed.
    for (int i = 0; i < count && !parser.isFailed(); i++) {
        int id = parser.readU8();
        switch (id) {
        case 0: // drop shadow
            parser.skip(23);
            break;
        case 1: // blur
            parser.skip(9);
            break;
        case 2: // glow
            parser.skip(15);
            break;
        case 3: // bevel
            parser.skip(27);
            break;
        case 4: // gradient glow
        case 7: // gradient bevel
            // Each gradient stop takes 5 bytes (an RGBA colour and a ratio) beside 19 fixed ones:
            // 3 stops skip 34 bytes. The count byte is read before skip moves on.
            parser.skip(5 * parser.readU8() + 19);
            break;
        case 5: { // convolution
            int columns = parser.readU8();
            int rows = parser.readU8();
            // One 4-byte float per matrix cell and 13 fixed bytes: a 3 by 3 matrix skips 49.
            parser.skip(4 * columns * rows + 13);
            break;
        }
        case 6: // colour matrix
            parser.skip(80);
            break;
        default:
            Log::error("FlashFilterList::FlashFilterList(): unknown filter %d\n", id);
            break;
        }
    }
}

// Parser.

FlashParser::FlashParser() = default;

FlashParser::~FlashParser() = default;

void FlashParser::clear() {
    version = 0;
    bit_count = 0;
    bit_buffer = 0;
    position = 0;
    data.reset();
    length = 0;
    limit = 0;
    tag_end = 0;
    failed = 0;
}

int FlashParser::load(const char *name) {
    // Clearing first means that a failed load leaves an empty parser, not the previous movie.
    clear();
    File file;
    if (!file.open(name, "rb")) {
        Log::error("FlashParser::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    auto cantRead = [&] {
        Log::error("FlashParser::load(): can't read \"%s\" file\n", name);
        clear();
        return 0;
    };
    auto cantDecompress = [&] {
        Log::error("FlashParser::load(): can't decompress \"%s\" file\n", name);
        clear();
        return 0;
    };
    unsigned char header[HEADER_SIZE];
    if (file.read(header, 1, HEADER_SIZE) != HEADER_SIZE)
        return cantRead();
    unsigned int magic = littleEndian32(header);
    unsigned int signature = magic & 0xffffff;
    if (signature != SIGNATURE_PLAIN && signature != SIGNATURE_COMPRESSED) {
        Log::error("FlashParser::load(): unknown magic 0x%04x in \"%s\" file\n", magic, name);
        return 0;
    }
    long long declared = littleEndian32(header + 4);
    long long file_size = file.getSize();
    // The declared length counts the header and, for a compressed file, the inflated data. From
    // here on offsets count from the first byte after the header.
    long long size = declared - HEADER_SIZE;
    if (signature == SIGNATURE_PLAIN) {
        // A plain file may be longer than it declares; the surplus is not read.
        if (size < 0 || declared > file_size)
            return cantRead();
        data.reset(size > 0 ? new unsigned char[size] : nullptr);
        if (size > 0 && file.read(data.get(), 1, size_t(size)) != size_t(size))
            return cantRead();
    } else {
        long long compressed = file_size - HEADER_SIZE;
        // With 100 compressed bytes the largest size accepted is 1032 * 100 + 64 = 103264. The
        // INT_MAX test keeps the later conversion of size to int exact.
        if (size < 0 || size > MAX_INFLATE_RATIO * compressed + INFLATE_SLACK || size > INT_MAX)
            return cantDecompress();
        std::unique_ptr<unsigned char[]> source(new unsigned char[compressed > 0 ? compressed : 1]);
        if (compressed > 0 && file.read(source.get(), 1, size_t(compressed)) != size_t(compressed))
            return cantRead();
        data.reset(new unsigned char[size > 0 ? size : 1]);
        uLongf inflated = static_cast<uLongf>(size);
        // uncompress also reports Z_OK for a stream that ends early, so the inflated count has to
        // match the declared size as well.
        if (uncompress(data.get(), &inflated, source.get(), static_cast<uLong>(compressed)) != Z_OK ||
            static_cast<long long>(inflated) != size)
            return cantDecompress();
    }
    version = static_cast<int>(magic >> 24);
    length = static_cast<int>(size);
    limit = length;
    tag_end = length;
    return 1;
}

void FlashParser::fail() {
    failed = 1;
    // The position never moves back: setOffset may already have put it beyond the limit. Pending
    // bits are dropped too, or a short bit read could still succeed after the failure.
    position = std::max(position, limit);
    bit_count = 0;
    bit_buffer = 0;
}

bool FlashParser::available(int size) {
    // Comparing with limit - position, after position <= limit is known, avoids the overflow that
    // position + size could have for a huge size from the file. A negative size fails, so skip
    // cannot go backwards.
    if (size >= 0 && position <= limit && size <= limit - position)
        return true;
    fail();
    return false;
}

// Clamped to the data and not to the limit, so it can leave the position past a narrowed limit;
// the next read of any bytes then fails. The failure mark is not touched.
void FlashParser::setOffset(int offset) {
    align();
    position = std::clamp(offset, 0, length);
}

void FlashParser::skip(int size) {
    align();
    if (available(size))
        position += size;
}

int FlashParser::setLimit(int offset) {
    int previous = limit;
    // Limits nest: with 40 in force, asking for 60 keeps 40. Each caller must hand the returned
    // value to restoreLimit, the innermost first, or the reads stay narrowed.
    limit = std::clamp(offset, 0, previous);
    return previous;
}

void FlashParser::setTagEnd(int offset) {
    tag_end = std::clamp(offset, 0, length);
}

// Bit fields.

void FlashParser::align() {
    // The byte holding the pending bits was already passed when it was fetched, so dropping them
    // is enough to stand on the next whole byte.
    bit_count = 0;
    bit_buffer = 0;
}

// Has no bounds check of its own; the caller must have had available accept the byte.
unsigned int FlashParser::fetchByte() {
    return data[position++];
}

unsigned int FlashParser::readUBits(int n) {
    if (n == 0)
        return 0;
    if (n < 0 || n > 32) {
        fail();
        return 0;
    }
    // Enough bits are pending. With 101 pending, a read of 2 answers binary 10 and leaves the
    // single bit 1.
    if (n <= bit_count) {
        bit_count -= n;
        unsigned int value = static_cast<unsigned int>(bit_buffer) >> bit_count;
        bit_buffer &= (1 << bit_count) - 1;
        return value;
    }
    int needed = n - bit_count;
    // Rounds up to whole bytes and checks them all before the first fetch, so a read is never half
    // done.
    if (!available((needed + 7) / 8))
        return 0;
    // The pending bits are the high part; whole bytes follow while more than 8 bits are needed,
    // and the next byte becomes the buffer from which the low bits are taken.
    unsigned long long value = static_cast<unsigned int>(bit_buffer);
    while (needed > 8) {
        value = value << 8 | fetchByte();
        needed -= 8;
    }
    // Here needed is 1 to 8, so 0 to 7 bits stay pending. Reading 5 bits from 0x78 (01111000) with
    // nothing pending gives 15 and keeps three zero bits.
    bit_buffer = static_cast<int>(fetchByte());
    bit_count = 8 - needed;
    value = value << needed | static_cast<unsigned int>(bit_buffer) >> bit_count;
    bit_buffer &= (1 << bit_count) - 1;
    return static_cast<unsigned int>(value);
}

int FlashParser::readSBits(int n) {
    unsigned int value = readUBits(n);
    // Copies the top bit of the field upwards: 11101 in 5 bits is 29 and becomes -3. A width of 32
    // already fills the int, and shifting by 32 would be undefined.
    if (n > 0 && n < 32 && (value >> (n - 1)) & 1)
        value |= ~0u << n;
    return static_cast<int>(value);
}

float FlashParser::readFBits(int n) {
    int value = readSBits(n);
    // The fraction is added to the whole part rounded down, which holds for negatives too: -32768
    // has the whole part -1 and the fraction 0.5, giving -0.5.
    return static_cast<float>(value & 0xffff) / 65536.0f + static_cast<float>(value >> 16);
}

// Bytes.

int FlashParser::readU8() {
    align();
    if (!available(1))
        return 0;
    return static_cast<int>(fetchByte());
}

int FlashParser::readU16() {
    align();
    if (!available(2))
        return 0;
    int value = data[position] | data[position + 1] << 8;
    position += 2;
    return value;
}

int FlashParser::readS16() {
    // The cast to short restores the sign: 0xFFFE becomes -2.
    return static_cast<short>(readU16());
}

unsigned int FlashParser::readU32() {
    align();
    if (!available(4))
        return 0;
    unsigned int value = littleEndian32(&data[position]);
    position += 4;
    return value;
}

// Seven bits per byte, lowest group first, with the high bit meaning that another byte follows:
// 0xAC 0x02 gives 0x2C + (2 << 7) = 300. It stops after five bytes in any case, and data ending
// midway answers 0, not the part read so far.
unsigned int FlashParser::readEncodedU32() {
    align();
    unsigned int value = 0;
    for (int i = 0; i < 5; i++) {
        if (!available(1))
            return 0;
        unsigned int byte = fetchByte();
        value |= (byte & 0x7f) << (7 * i);
        if ((byte & 0x80) == 0)
            break;
    }
    return value;
}

float FlashParser::readFixed8() {
    int value = readS16();
    // The 8.8 counterpart of readFixed: 0xFF80 is -1 + 0.5 = -0.5.
    return static_cast<float>(value & 0xff) / 256.0f + static_cast<float>(value >> 8);
}

float FlashParser::readFixed() {
    int value = static_cast<int>(readU32());
    return static_cast<float>(value & 0xffff) / 65536.0f + static_cast<float>(value >> 16);
}

float FlashParser::readFloat() {
    unsigned int bits = readU32();
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

double FlashParser::readDouble() {
    align();
    // Checks all 8 bytes at once, so the two readU32 calls cannot fail between the halves.
    if (!available(8))
        return 0.0;
    unsigned long long high = readU32();
    // A separate statement from the one above, because the operands of a single expression could
    // be read in either order. The value 1.0 is stored as 00 00 F0 3F 00 00 00 00.
    unsigned long long bits = high << 32 | readU32();
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

int FlashParser::readData(void *dest, int size) {
    align();
    if (!available(size))
        return 0;
    if (size > 0)
        std::memcpy(dest, &data[position], size_t(size));
    position += size;
    return 1;
}

// A source running past the limit marks the parser failed. A stream that does not inflate to
// exactly size bytes only answers 0, with the position still at the start of the block and dest
// possibly partly written, so callers must test the answer.
int FlashParser::readZData(void *dest, int size, int source_size) {
    align();
    if (!available(source_size))
        return 0;
    uLongf inflated = static_cast<uLongf>(size);
    if (size < 0 ||
        uncompress(static_cast<Bytef *>(dest), &inflated, &data[position],
                   static_cast<uLong>(source_size)) != Z_OK ||
        inflated != static_cast<uLongf>(size)) {
        Log::error("FlashParser::readZData(): can't decompress data\n");
        return 0;
    }
    position += source_size;
    return 1;
}

void FlashParser::readString(String &string) {
    align();
    string.clear();
    // At the very end of the data this gives an empty string without failing; at a narrowed limit
    // it is a failure.
    if (position >= limit) {
        if (limit < length)
            fail();
        return;
    }
    const unsigned char *start = &data[position];
    const void *zero = std::memchr(start, 0, size_t(limit - position));
    int size = zero ? static_cast<int>(static_cast<const unsigned char *>(zero) - start)
                    : limit - position;
    string.copy(reinterpret_cast<const char *>(start), size);
    position += size;
    if (zero)
        position++;
    else if (limit < length)
        // A string must end inside the record that limits the reads.
        fail();
}

FlashColor FlashParser::readRGB() {
    // Read in separate statements because C++ leaves the evaluation order of function arguments
    // unspecified.
    int r = readU8();
    int g = readU8();
    int b = readU8();
    return FlashColor(r, g, b, 255);
}

FlashColor FlashParser::readRGBA() {
    int r = readU8();
    int g = readU8();
    int b = readU8();
    int a = readU8();
    return FlashColor(r, g, b, a);
}

int FlashParser::readTag(FlashTag &tag) {
    tag.code = 0;
    tag.length = 0;
    align();
    if (!available(2)) {
        // After the failure the position is at the limit or beyond, so isTagEnd holds and a loop
        // over records does not start.
        tag_end = position;
        return 0;
    }
    int word = readU16();
    // The upper 10 bits are the code and the lower 6 the length: 0x0243 is code 9 with 3 bytes.
    tag.code = word >> 6;
    long long size = word & 0x3f;
    if (size == 0x3f) {
        // Checked here because a failed readU32 would answer 0, which looks like a valid empty
        // tag.
        if (!available(4)) {
            tag_end = position;
            return 0;
        }
        size = readU32();
    }
    // The size stays in a long long since a long length can exceed an int. The code and the
    // length, capped at INT_MAX, remain in tag even though the answer is 0.
    if (size > length - position) {
        tag.length = static_cast<int>(std::min<long long>(size, INT_MAX));
        tag_end = length;
        fail();
        return 0;
    }
    tag.length = static_cast<int>(size);
    tag_end = position + tag.length;
    return 1;
}
