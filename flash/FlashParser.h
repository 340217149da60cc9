/* FlashParser: the in-memory reader of one SWF movie, and the records every tag shares.
 *
 * load reads the whole movie into one buffer (inflating a "CWS" file once) and leaves the read
 * position after the 8-byte header. Every read is then a move over that buffer: bit fields in
 * SWF order (most significant bit first), little-endian integers, fixed-point numbers, strings,
 * zlib blocks and tag headers. A byte read drops the bits still pending, so it starts at the
 * next whole byte.
 *
 * Rules of use:
 * - No read leaves the data. A read that would cross its end (or the narrower limit a reader
 *   sets for one record, setLimit) reads nothing, answers 0, moves the position to that end
 *   and marks the parser failed: the tag handler whose read failed answers 0. A bit width
 *   above 32 fails the same way.
 * - readTag makes the tag's declared end the current tag end. Loops over the records of one
 *   tag ("while the tag has data") test isTagEnd; the tag loop moves the position to each
 *   tag's end and clears the failure mark before the next tag.
 * - Header lengths are checked before anything is allocated: a plain file may not declare more
 *   bytes than it holds, a compressed one no more than zlib can inflate from its size.
 *
 * The records (twips, 1/20 pixel, unless said): FlashRect {xmin, xmax, ymin, ymax}, empty when
 * a maximum lies below its minimum; FlashMatrix {scale x, scale y, rotate skew 0 and 1,
 * translate x and y}, mapping (x, y) to (sx x + r1 y + tx, r0 x + sy y + ty); FlashCXForm,
 * multipliers with 256 for 1.0, then additions; FlashColor; the gradient record; the tag header.
 */

#pragma once

#include "corelib/String.h"

#include <memory>

struct mat4;
class FlashParser;

// Truncation toward zero saturated to the int range, 0 for NaN: every geometric value that
// becomes an int (coordinates, tolerances) goes through it.
int flashToInt(float value);
// (x, y) through the inverse of m's affine part, truncated to ints: 0, and nothing stored,
// when m has no finite inverse (a zero scale), so that such a transform hits nothing.
int flashInversePoint(const mat4 &m, float x, float y, int &inverse_x, int &inverse_y);

struct FlashColor {
    FlashColor() = default;
    FlashColor(int r, int g, int b, int a) : r(r), g(g), b(b), a(a) {}
    bool operator==(const FlashColor &other) const = default;

    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;
};

struct FlashRect {
    FlashRect() = default;
    FlashRect(int xmin, int xmax, int ymin, int ymax)
        : xmin(xmin), xmax(xmax), ymin(ymin), ymax(ymax) {}
    // RECT: UB[5] bits, then four SB fields.
    explicit FlashRect(FlashParser &parser);
    bool operator==(const FlashRect &other) const = default;

    int isEmpty() const { return xmax < xmin || ymax < ymin; }
    // Grows to hold the other rectangle (min of the minima, max of the maxima).
    void unite(const FlashRect &other);
    // The bounding box of the four corners through the matrix, truncated to ints (saturated).
    // An empty rectangle answers 0 and stays as it is.
    int transform(const mat4 &m);
    // xmin <= x < xmax and ymin <= y < ymax.
    int inside(int x, int y) const;
    int overlaps(const FlashRect &other) const;

    int xmin = 1000000;
    int xmax = -1000000;
    int ymin = 1000000;
    int ymax = -1000000;
};

struct FlashMatrix {
    FlashMatrix() = default;
    explicit FlashMatrix(FlashParser &parser);
    bool operator==(const FlashMatrix &other) const = default;

    // Column-major, translation in column 3.
    mat4 getMat4() const;
    float getScaleX() const;
    float getScaleY() const;
    // Radians, negated for a mirrored matrix.
    float getRotation() const;
    // The scales and the rotation together; the translation stays.
    void setScaleRotation(float scale_x, float scale_y, float angle);
    void setScaleX(float scale_x);
    void setScaleY(float scale_y);
    void setRotation(float angle);

    float scale_x = 1.0f;
    float scale_y = 1.0f;
    float rotate_skew_0 = 0.0f;
    float rotate_skew_1 = 0.0f;
    float translate_x = 0.0f;
    float translate_y = 0.0f;
};

struct FlashCXForm {
    FlashCXForm() = default;
    // CXFORM with 3 (no alpha) or 4 components.
    FlashCXForm(FlashParser &parser, int components);
    bool operator==(const FlashCXForm &other) const = default;

    // add + (c * mult >> 8) per channel, clamped to 0..255.
    FlashColor apply(const FlashColor &color) const;
    // The colour that white (256 in every channel) maps to: the tint of bitmap fills.
    FlashColor getWhite() const;

    int mult_r = 256;
    int mult_g = 256;
    int mult_b = 256;
    int mult_a = 256;
    int add_r = 0;
    int add_g = 0;
    int add_b = 0;
    int add_a = 0;
};

struct FlashGradientRecord {
    FlashGradientRecord() = default;
    // The ratio, then an RGB (3 components) or RGBA (4) colour.
    FlashGradientRecord(FlashParser &parser, int components);
    bool operator==(const FlashGradientRecord &other) const = default;

    int ratio = 0;
    FlashColor color;
};

struct FlashTag {
    int code = 0;
    int length = 0;
};

// The layout block of an edit text (twips; the leading is signed).
struct FlashEditLayout {
    FlashEditLayout() = default;
    explicit FlashEditLayout(FlashParser &parser);

    int align = 0;
    int left_margin = 0;
    int right_margin = 0;
    int indent = 0;
    int leading = 0;
};

// The FileAttributes tag, of which only the ActionScript 3 flag is kept.
struct FlashFileAttributes {
    FlashFileAttributes() = default;
    explicit FlashFileAttributes(FlashParser &parser);

    int actionscript3 = 0;
};

// The filter list of PlaceObject3: read past and dropped; filters are never applied.
class FlashFilterList {
public:
    explicit FlashFilterList(FlashParser &parser);
};

class FlashParser {
public:
    FlashParser();
    ~FlashParser();
    FlashParser(const FlashParser &) = delete;
    FlashParser &operator=(const FlashParser &) = delete;

    // Reads a "FWS" or "CWS" file through the file system: 1 on success, else 0 with an error.
    int load(const char *name);

    int getVersion() const { return version; }
    // Bytes of movie data after the 8-byte header.
    int getLength() const { return length; }
    int isEnd() const { return position >= length; }
    int getOffset() const { return position; }
    // Clamped to the data; pending bits are dropped.
    void setOffset(int offset);
    void skip(int size);

    // Whether a read crossed the end of the data or of the limit since the last clearFailed.
    int isFailed() const { return failed; }
    void clearFailed() { failed = 0; }
    // Marks the parser failed and moves the position to the limit.
    void fail();
    // Narrows the reads to end at offset (never beyond the current limit); answers the limit
    // it replaced, which restoreLimit puts back.
    int setLimit(int offset);
    void restoreLimit(int limit) { this->limit = limit; }
    int getLimit() const { return limit; }

    // The end of the tag being read (the end of the data before the first tag).
    void setTagEnd(int offset);
    int getTagEnd() const { return tag_end; }
    int isTagEnd() const { return position >= tag_end; }
    // The end of a bit-field record loop: no byte of the tag left and no bit of the last byte
    // read still pending.
    int isTagBitsEnd() const { return position >= tag_end && bit_count == 0; }

    // Bit fields.
    void align();
    unsigned int readUBits(int n);
    int readSBits(int n);
    float readFBits(int n);

    // Bytes.
    int readU8();
    int readS16();
    int readU16();
    unsigned int readU32();
    unsigned int readEncodedU32();
    float readFixed8();
    float readFixed();
    float readFloat();
    // Two 32-bit words, the high half of the double first.
    double readDouble();
    // 1, or 0 when the bytes run past the end (nothing is read then).
    int readData(void *dest, int size);
    // Inflates source_size bytes into exactly size bytes of dest: 1 or 0.
    int readZData(void *dest, int size, int source_size);
    // Bytes up to a zero byte (skipped) or the end of the data.
    void readString(String &string);
    FlashColor readRGB();
    FlashColor readRGBA();
    // The tag header (code and length, a long length after a 0x3F): 1, or 0 when the header or
    // the tag's body runs past the end of the data.
    int readTag(FlashTag &tag);

private:
    void clear();
    // Whether size more bytes may be read; fails otherwise.
    bool available(int size);
    unsigned int fetchByte();

    int version = 0;
    int bit_count = 0;
    int bit_buffer = 0;
    int position = 0;
    std::unique_ptr<unsigned char[]> data;
    int length = 0;
    int limit = 0;
    int tag_end = 0;
    int failed = 0;
};
