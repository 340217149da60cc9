/*
 * Reads bitmap tags into an Image, either as JPEG data or as zlib-packed pixels. The JPEG readers
 * gather the bytes in a buffer and pass it to decode, which tidies the markers and loads the
 * picture; parse_bits_jpeg then adds a separately packed alpha plane. The lossless readers share
 * parse_lossless, which works out the unpacked size from the header, inflates the block and
 * converts it row by row. Pictures are built in a local Image and assigned when complete. Bitmaps
 * read with alpha finish in extrude.
 */
#include "flash/FlashCharacterBitmap.h"

#include "corelib/Log.h"
#include "flash/Flash.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace {

// The most zlib inflates from a block of this many bytes (its ratio is at most 1032:1).
bool bitmapCanInflate(long long size, long long source_size) {
    // Ten source bytes allow at most 10 * 1032 + 64 = 10384 bytes. The INT_MAX bound is needed
    // because callers cast the size to int for readZData.
    return size >= 0 && source_size >= 0 && size <= 1032 * source_size + 64 && size <= INT_MAX;
}

// A colour of the table, black and transparent past its end.
void bitmapTableColor(const unsigned char *table, int count, int entry, int index,
                      unsigned char *out) {
    // The pixel rows start right after the table, so an unchecked index of 200 into 16 colours
    // would take pixel data for a colour.
    if (index >= count) {
        std::memset(out, 0, size_t(entry));
        return;
    }
    std::memcpy(out, table + index * entry, size_t(entry));
}

} // namespace

// JPEG data.

int FlashCharacterBitmap::parse_jpeg_data(unsigned char *data, int length) {
    // Data that does not start with a JPEG marker counts as success and stays untouched for the
    // image loader. A leading end marker is accepted too, as the loop drops it.
    if (length < 2 || data[0] != 0xff || (data[1] != 0xd8 && data[1] != 0xd9))
        return 1;
    int read = 0;
    int write = 0;
    bool start = false;
    // The write position never passes the read position, so segments only move down within the
    // buffer. With FF D8 FF D9 FF D8 in front, read is 6 and write is 2, and what follows moves
    // down by 4 bytes.
    while (read + 1 < length && data[read] == 0xff) {
        int marker = data[read + 1];
        if (marker == 0xd8) {
            if (!start) {
                data[write++] = 0xff;
                data[write++] = 0xd8;
            }
            start = true;
            read += 2;
        } else if (marker == 0xd9) {
            read += 2;
        } else if (marker == 0xda) {
            // Entropy-coded data follows the scan header, so the rest moves as one block and is
            // not searched for markers. The ranges may overlap, hence memmove.
            std::memmove(data + write, data + read, size_t(length - read));
            return 1;
        } else {
            if (read + 4 > length)
                break;
            // The big-endian length counts its own two bytes but not the marker: FF DB 00 43 gives
            // 2 + 67 = 69 bytes. The sum is at least 2, so the loop advances even on a zero
            // length.
            int size = 2 + (data[read + 2] << 8 | data[read + 3]);
            // A segment that would pass the end of the data.
            if (size > length - read)
                break;
            std::memmove(data + write, data + read, size_t(size));
            write += size;
            read += size;
        }
    }
    Log::error("FlashCharacterBitmap::parse_jpeg_data(): can't parse jpeg data\n");
    return 0;
}

int FlashCharacterBitmap::decode(unsigned char *data, int length, const char *function) {
    if (!parse_jpeg_data(data, length)) {
        Log::error("FlashCharacterBitmap::%s(): can't parse jpeg data\n", function);
        return 0;
    }
    // Loading into a local image keeps the present one when the loader fails.
    Image decoded;
    if (!decoded.load(data, size_t(length))) {
        Log::error("FlashCharacterBitmap::%s(): can't load image\n", function);
        return 0;
    }
    image = decoded;
    return 1;
}

int FlashCharacterBitmap::parseBits(FlashParser &parser, int length) {
    int tables = getMovie()->getJPEGTablesSize();
    if (tables == 0) {
        Log::error("FlashCharacterBitmap::parseBits(): JPEG tables are not defined\n");
        return 0;
    }
    // The tables without their end marker, then the image data without its start marker.
    int n = length - 2;
    // These minimums keep the read offset below from going negative and make sure the image data
    // has a start marker to overwrite.
    if (tables < 4 || n < 2) {
        Log::error("FlashCharacterBitmap::parseBits(): can't read jpeg data\n");
        return 0;
    }
    int size = tables + n - 4;
    std::unique_ptr<unsigned char[]> data(new unsigned char[size_t(tables + n)]);
    // The image data is read first, 4 bytes before the end of the tables' length, and the tables
    // copied afterwards cover its start marker. With 100 table bytes and n = 50, the data takes
    // bytes 96 to 145, the tables take 0 to 97, and 146 bytes are decoded. Swapping the two steps
    // would leave the start marker in the middle.
    if (!parser.readData(data.get() + tables - 4, n)) {
        Log::error("FlashCharacterBitmap::parseBits(): can't read jpeg data\n");
        return 0;
    }
    std::memcpy(data.get(), getMovie()->getJPEGTables(), size_t(tables - 2));
    return decode(data.get(), size, "parseBits");
}

int FlashCharacterBitmap::parseBitsJPEG2(FlashParser &parser, int length) {
    int n = length - 2;
    // The allocation comes before the check of n, so a negative n must not reach the conversion to
    // size_t.
    std::unique_ptr<unsigned char[]> data(new unsigned char[size_t(std::max(n, 1))]);
    if (n < 0 || !parser.readData(data.get(), n)) {
        Log::error("FlashCharacterBitmap::parseBitsJPEG2(): can't read jpeg data\n");
        return 0;
    }
    return decode(data.get(), n, "parseBitsJPEG2");
}

int FlashCharacterBitmap::parse_bits_jpeg(FlashParser &parser, int length, int version) {
    unsigned int jpeg = parser.readU32();
    if (version == 4)
        parser.readU16();
    int rest = length - (version == 4 ? 8 : 6);
    // The sign of rest is tested first, because a negative value cast to unsigned would let nearly
    // any JPEG size pass. In version 3 a length of 1000 leaves 994 bytes; a JPEG of 900 then
    // leaves 94 for the alpha.
    if (rest < 0 || jpeg > static_cast<unsigned int>(rest) || parser.isFailed()) {
        Log::error("FlashCharacterBitmap::parse_bits_jpeg(): can't read jpeg data\n");
        return 0;
    }
    int n = static_cast<int>(jpeg);
    std::unique_ptr<unsigned char[]> data(new unsigned char[size_t(std::max(n, 1))]);
    if (!parser.readData(data.get(), n)) {
        Log::error("FlashCharacterBitmap::parse_bits_jpeg(): can't read jpeg data\n");
        return 0;
    }
    if (!decode(data.get(), n, "parse_bits_jpeg"))
        return 0;
    // The compressed bytes are released before the alpha plane is allocated.
    data.reset();
    int width = image.getWidth();
    int height = image.getHeight();
    long long size = static_cast<long long>(width) * height;
    int source_size = rest - n;
    std::unique_ptr<unsigned char[]> alpha;
    if (bitmapCanInflate(size, source_size)) {
        alpha.reset(new unsigned char[size_t(size)]);
        if (!parser.readZData(alpha.get(), static_cast<int>(size), source_size))
            alpha.reset();
    }
    // The picture from decode is already in place here, so a failure on the alpha returns 0 but
    // keeps that picture.
    if (alpha == nullptr) {
        Log::error("FlashCharacterBitmap::parse_bits_jpeg(): can't read zdata\n");
        return 0;
    }
    if (!image.convertToFormat(Image::IMAGE_FORMAT_RGBA8))
        return 0;
    // Fetched after the conversion, which sets the layout of four bytes a pixel that the loop
    // relies on.
    unsigned char *pixels = image.getPixels();
    for (long long i = 0; i < size; i++)
        pixels[i * 4 + 3] = alpha[size_t(i)];
    extrude();
    return 1;
}

// Lossless data.

int FlashCharacterBitmap::parse_lossless(FlashParser &parser, int length, int alpha,
                                         const char *function) {
    int format = parser.readU8();
    int width = parser.readU16();
    int height = parser.readU16();
    // The table size is stored less one, so a byte of 255 means 256 colours.
    int colors = format == 3 ? parser.readU8() + 1 : 0;
    // The length counts the id (2 bytes), the format (1) and both dimensions (4), plus the table
    // size byte in format 3.
    int source_size = length - (format == 3 ? 8 : 7);
    int entry = alpha ? 4 : 3;
    long long pitch = 0;
    // Rows are padded to a multiple of four bytes: 5 indexed pixels take 8 bytes, and 3 pixels of
    // format 4 take 6, padded to 8. A format that matches no case keeps a pitch of 0 and is
    // refused below.
    if (format == 3)
        pitch = (width + 3) & ~3;
    else if (format == 4 && !alpha)
        pitch = (2 * width + 3) & ~3;
    else if (format == 5)
        pitch = 4LL * width;
    long long size = height * pitch + colors * entry;
    std::unique_ptr<unsigned char[]> data;
    if (pitch > 0 && height > 0 && !parser.isFailed() && bitmapCanInflate(size, source_size)) {
        data.reset(new unsigned char[size_t(size)]);
        if (!parser.readZData(data.get(), static_cast<int>(size), source_size))
            data.reset();
    }
    if (data == nullptr) {
        Log::error("FlashCharacterBitmap::%s(): can't read zdata\n", function);
        return 0;
    }
    Image decoded;
    if (!decoded.create2D(width, height,
                          alpha ? Image::IMAGE_FORMAT_RGBA8 : Image::IMAGE_FORMAT_RGB8))
        return 0;
    const unsigned char *table = data.get();
    // In formats 4 and 5 colors is 0, so the rows start at the beginning of the data.
    const unsigned char *rows = data.get() + colors * entry;
    unsigned char *out = decoded.getPixels();
    for (int y = 0; y < height; y++) {
        const unsigned char *row = rows + y * pitch;
        for (int x = 0; x < width; x++, out += entry) {
            if (format == 3) {
                bitmapTableColor(table, colors, entry, row[x], out);
            } else if (format == 4) {
                // PIX15 is three 5-bit fields after a pad bit, in bit-field (big-endian) order.
                int v = row[2 * x] << 8 | row[2 * x + 1];
                // Scales 0 to 31 onto 0 to 255, rounding down: 31 gives 255 and 16 gives 131.
                out[0] = static_cast<unsigned char>(((v >> 10) & 31) * 255 / 31);
                out[1] = static_cast<unsigned char>(((v >> 5) & 31) * 255 / 31);
                out[2] = static_cast<unsigned char>((v & 31) * 255 / 31);
            } else {
                const unsigned char *p = row + 4 * x;
                // The first of the four bytes is the alpha, or padding when the tag has none.
                out[0] = p[1];
                out[1] = p[2];
                out[2] = p[3];
                if (alpha)
                    out[3] = p[0];
            }
            // The file's colours with alpha are premultiplied: straight ones are kept.
            if (alpha) {
                int a = out[3];
                // A colour of 64 under alpha 128 becomes 127. The clamp catches colours above
                // their alpha, such as 200 under 100, and zero alpha gives black instead of a
                // division by zero.
                for (int c = 0; c < 3; c++)
                    out[c] = static_cast<unsigned char>(a ? std::min(255, out[c] * 255 / a) : 0);
            }
        }
    }
    image = decoded;
    if (alpha)
        extrude();
    return 1;
}

int FlashCharacterBitmap::parseBitsLossless(FlashParser &parser, int length) {
    return parse_lossless(parser, length, 0, "parseBitsLossless");
}

int FlashCharacterBitmap::parseBitsLossless2(FlashParser &parser, int length) {
    return parse_lossless(parser, length, 1, "parseBitsLossless2");
}

// Transparent pixels take the colours of their neighbours; the alpha stays.
void FlashCharacterBitmap::extrude() {
    if (image.getFormat() != Image::IMAGE_FORMAT_RGBA8)
        return;
    Image alpha;
    // Alpha is set aside in a one-channel image and put back after the colours have spread. If it
    // cannot be saved, the picture stays as it is and the tag still succeeds.
    if (!alpha.create2D(image.getWidth(), image.getHeight(), Image::IMAGE_FORMAT_R8, 1, 0) ||
        !alpha.copy(image, 0, 3))
        return;
    image.extrude(8);
    image.copy(alpha, 3, 0);
}
