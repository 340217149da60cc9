// ImageFileSGI: the 512-byte header, verbatim planes and run-length rows through their offset
// tables, scattered into the pixels with the rows turned top-down.
#include "image/ImageFileSGI.h"

#include "corelib/Log.h"
#include "image/Image.h"
#include "image/ImageFileBytes.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int MAGIC = 474;
// Rows or tables begin at this offset. sgiReadHeader stops well short of it, so both readers seek
// here instead of reading on.
constexpr size_t DATA_OFFSET = 512;

// Values stand as the file gives them, and sgiRead checks them before a reader uses them. Zero
// storage means verbatim planes; any other value is taken as run-length.
struct SgiHeader {
    int magic, storage, bytes, width, height, channels;
    uint32_t colormap;
};

// The fields the reader uses: magic, storage, bytes per channel, sizes and the colour map.
bool sgiReadHeader(ImageFileBytes &file, SgiHeader &h) {
    // Read only to step over it: the channel count alone decides the image's format.
    int dimension = 0;
    // The calls follow the byte order of the file, and the first one to fail ends the chain. The
    // fields up to the channel count fill 12 bytes, so the skip of 92 lands on byte 104, where the
    // colour map field is read.
    if (!file.u16Big(h.magic) || !file.u8(h.storage) || !file.u8(h.bytes) ||
        !file.u16Big(dimension) || !file.u16Big(h.width) || !file.u16Big(h.height) ||
        !file.u16Big(h.channels) || !file.skip(12 + 80) || !file.u32Big(h.colormap))
        return false;
    return true;
}

// One run-length row of width bytes from src (length bytes); what went wrong, or nullptr.
const char *decodeRow(const unsigned char *src, size_t length, unsigned char *row, size_t width) {
    size_t x = 0, i = 0;
    // The row is finished once width bytes are written, so a closing zero count is not required
    // and bytes after the last run are ignored.
    while (x < width) {
        if (i >= length)
            return "unexpected end of a row";
        int count = src[i++];
        if (count == 0)
            return "row ending short";
        // A count of 131 copies the next 3 bytes as they are; a count of 5 repeats the next byte 5
        // times.
        size_t run = size_t(count > 128 ? count - 128 : count);
        if (run > width - x)
            return "run passing the end of its row";
        // i already stands past the count. A copy needs run more bytes and a repeat needs one, so
        // this has to hold before src is read below.
        if (i + (count > 128 ? run : 1) > length)
            return "unexpected end of a row";
        if (count > 128) {
            std::memcpy(row + x, src + i, run);
            i += run;
        } else {
            std::memset(row + x, src[i++], run);
        }
        x += run;
    }
    return nullptr;
}

// Row y (0 = bottom) of channel c into the image, big-endian samples of bytes each.
void putRow(Image &image, const unsigned char *row, int y, int c, int channels, int bytes) {
    size_t width = size_t(image.getWidth());
    size_t stride = size_t(channels * bytes);
    // Turns the rows over and picks the channel's place in the interleaved pixel: in an image 4
    // high, y = 0 goes to row 3.
    unsigned char *dst =
        image.getPixels() + size_t(image.getHeight() - 1 - y) * width * stride + size_t(c * bytes);
    // Each sample is written low byte first: with 2 bytes, dst[0] takes row[2x + 1] and dst[1]
    // takes row[2x]. With 1 byte it is a plain copy.
    for (size_t x = 0; x < width; x++, dst += stride)
        for (int b = 0; b < bytes; b++)
            dst[b] = row[x * size_t(bytes) + size_t(bytes - 1 - b)];
}

// The planes follow one another without gaps, each from the bottom row up, so the channel loop
// must stay outside the row loop.
const char *readVerbatim(ImageFileBytes &file, Image &image, const SgiHeader &h) {
    size_t row = size_t(h.width) * size_t(h.bytes);
    if (!file.seek(DATA_OFFSET))
        return "unexpected end of data";
    for (int c = 0; c < h.channels; c++)
        for (int y = 0; y < h.height; y++) {
            const unsigned char *src = file.take(row);
            if (!src)
                return "unexpected end of data";
            putRow(image, src, y, c, h.channels, h.bytes);
        }
    return nullptr;
}

// Reads both tables whole before any row, since seeking to a row moves the read position away from
// them. All starts come first, then all lengths.
const char *readRunLength(ImageFileBytes &file, Image &image, const SgiHeader &h) {
    size_t rows = size_t(h.height) * size_t(h.channels);
    // sgiRead has checked that the file has room for 8 bytes per row, which bounds these two
    // tables by the file size.
    std::vector<uint32_t> starts(rows), lengths(rows);
    if (!file.seek(DATA_OFFSET))
        return "unexpected end of data";
    for (uint32_t &start : starts)
        if (!file.u32Big(start))
            return "unexpected end of data";
    for (uint32_t &length : lengths)
        if (!file.u32Big(length))
            return "unexpected end of data";
    // One byte per pixel is enough, as sgiRead refuses run-length data of 2 bytes a channel.
    std::vector<unsigned char> row(size_t(h.width));
    for (size_t r = 0; r < rows; r++) {
        // Each row is sought on its own, so rows may lie in any order or share the same bytes.
        const unsigned char *src = file.seek(starts[r]) ? file.take(lengths[r]) : nullptr;
        if (!src)
            return "row outside the file";
        if (const char *fault = decodeRow(src, lengths[r], row.data(), row.size()))
            return fault;
        // The tables list every row of channel 0, then channel 1 and so on: with a height of 4, r
        // = 6 is row 2 of channel 1.
        putRow(image, row.data(), int(r % size_t(h.height)), int(r / size_t(h.height)), h.channels,
               1);
    }
    return nullptr;
}

// Makes all header and size checks before create2D, so a false header costs no pixel memory. A
// fault found later leaves a partly filled image, which load clears.
int sgiRead(Image &image, ImageFileBytes &file, const char *name) {
    SgiHeader h;
    if (!sgiReadHeader(file, h)) {
        Log::error("ImageFileSGI::load(): unexpected end of \"%s\" file\n", name);
        return 0;
    }
    if (h.magic != MAGIC) {
        Log::error("ImageFileSGI::load(): wrong magic %d in \"%s\" file\n", h.magic, name);
        return 0;
    }
    if (h.colormap != 0) {
        Log::error("ImageFileSGI::load(): unsupported colormap %d in \"%s\" file\n",
                   int(h.colormap), name);
        return 0;
    }
    if (h.bytes != 1 && h.bytes != 2) {
        Log::error("ImageFileSGI::load(): unsupported depth %d in \"%s\" file\n", h.bytes, name);
        return 0;
    }
    if (h.channels < 1 || h.channels > 4) {
        Log::error("ImageFileSGI::load(): unsupported number of channels %d in \"%s\" file\n",
                   h.channels, name);
        return 0;
    }
    if (h.storage && h.bytes == 2) {
        Log::error("ImageFileSGI::load(): unsupported compression depth %d in \"%s\" file\n",
                   h.bytes, name);
        return 0;
    }
    // Verbatim planes, or the two tables and for each row a count and a value byte per 128
    // pixels at least (rows that share their bytes count once each).
    size_t rows = size_t(h.height) * size_t(h.channels);
    // For 3 run-length channels of 300 by 2 pixels there are 6 rows, each with 8 table bytes and 3
    // pairs of count and value, so need is 6 * 14 = 84.
    size_t need = h.storage ? rows * (8 + 2 * ((size_t(h.width) + 127) / 128))
                            : rows * size_t(h.width) * size_t(h.bytes);
    // The first test must come before the subtraction, which would wrap to a huge size_t for a
    // file shorter than the header.
    if (file.size() < DATA_OFFSET || need > file.size() - DATA_OFFSET) {
        Log::error("ImageFileSGI::load(): unexpected end of \"%s\" file\n", name);
        return 0;
    }
    // Counts on the formats from R8 to RGBA8, and from R16 to RGBA16, having consecutive values: 1
    // byte and 3 channels give R8 + 2.
    int format = (h.bytes == 1 ? Image::IMAGE_FORMAT_R8 : Image::IMAGE_FORMAT_R16) + h.channels - 1;
    if (!image.create2D(h.width, h.height, format, 1, 0, 1))
        return 0;
    const char *fault = h.storage ? readRunLength(file, image, h) : readVerbatim(file, image, h);
    if (fault) {
        Log::error("ImageFileSGI::load(): %s in \"%s\" file\n", fault, name);
        return 0;
    }
    return 1;
}

} // namespace

int ImageFileSGI::load(Image &image, const char *name) {
    // Cleared before the open, so that a file that can't be opened leaves no earlier picture
    // behind.
    image.clear();
    ImageFileBytes file;
    if (!file.open(name)) {
        Log::error("ImageFileSGI::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    int ok = sgiRead(image, file, name);
    if (!ok)
        image.clear();
    return ok;
}
