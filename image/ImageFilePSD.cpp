// ImageFilePSD: the header, the skipped sections, raw and PackBits planes scattered into the
// pixels, and the writer.
#include "image/ImageFilePSD.h"

#include "corelib/File.h"
#include "corelib/Log.h"
#include "image/Image.h"
#include "image/ImageFileBytes.h"

#include <cstring>
#include <vector>

namespace {

// The 26 bytes are the signature (4), version (2), six bytes that are skipped, channels (2),
// height (4), width (4), depth (2) and mode (2).
constexpr int PSD_HEADER_SIZE = 26;

enum { MODE_GRAYSCALE = 1, MODE_RGB = 3, MODE_MULTICHANNEL = 7 };

// Holds the fields as stored: psdReadHeader checks none of them, so psdRead has to test version,
// depth, mode and channels before create and scatter rely on them.
struct PsdHeader {
    int version, channels, depth, mode;
    uint32_t height, width;
};

// A size with the top bit set would turn negative as an int, so it goes to create as 0 instead.
int sizeOf(uint32_t value) {
    return value <= 0x7FFFFFFF ? int(value) : 0; // 0: create refuses it
}

/* One plane of count bytes, PackBits-decoded across rows until it is full; returns what went
 * wrong, or nullptr.
 */
const char *unpackBits(ImageFileBytes &file, unsigned char *plane, size_t count) {
    // done never passes count, so count - done below can't wrap around.
    for (size_t done = 0; done < count;) {
        int code = 0;
        if (!file.u8(code))
            return "unexpected end of data";
        // The code byte is signed: 0 to 127 announce literal bytes, 129 to 255 a repeated byte.
        // Code 2 gives n = 2 and copies the next 3 bytes; code 254 gives n = -2 and writes the
        // next byte 3 times. Code 128 does nothing and has no data byte after it.
        int n = code < 128 ? code : code - 256;
        if (n == -128)
            continue;
        size_t run = n >= 0 ? size_t(n) + 1 : size_t(1 - n);
        // Tested before any byte is written, since the memcpy and memset below trust run to fit in
        // the plane.
        if (run > count - done)
            return "PackBits run passing the end of a plane";
        const unsigned char *src = file.take(n >= 0 ? run : 1);
        if (!src)
            return "unexpected end of data";
        if (n >= 0)
            std::memcpy(plane + done, src, run);
        else
            std::memset(plane + done, src[0], run);
        done += run;
    }
    return nullptr;
}

// Channel c of every pixel (of a 3D image: slice c) takes the plane; 16-bit samples arrive
// big-endian.
void scatter(Image &image, const unsigned char *plane, int c, int channels, size_t sample) {
    size_t count = size_t(image.getWidth()) * size_t(image.getHeight());
    bool slices = image.getType() == Image::IMAGE_3D;
    // In a 2D image channel c starts c samples into the first pixel and steps over whole pixels:
    // channel 1 of RGB16 starts at byte 2 with a stride of 6. In a 3D image slice c starts after c
    // full slices and its samples lie side by side.
    unsigned char *dst = image.getPixels() + (slices ? size_t(c) * count : size_t(c)) * sample;
    size_t stride = (slices ? 1 : size_t(channels)) * sample;
    // Reversing the bytes of each sample turns big-endian into little-endian; with one byte per
    // sample it is a plain copy.
    for (size_t i = 0; i < count; i++, dst += stride)
        for (size_t b = 0; b < sample; b++)
            dst[b] = plane[i * sample + sample - 1 - b];
}

// Returns false only when the file is shorter than the header. A wrong signature still returns
// true and is told through the flag, so the caller can log the two cases apart; on false, h and
// signature are left unset.
bool psdReadHeader(ImageFileBytes &file, PsdHeader &h, bool &signature) {
    const unsigned char *p = file.take(PSD_HEADER_SIZE);
    if (!p)
        return false;
    signature = std::memcmp(p, "8BPS", 4) == 0;
    h.version = p[4] << 8 | p[5];
    h.channels = p[12] << 8 | p[13];
    // The casts come before the shifts because a byte of 128 or more, promoted to int, would
    // overflow when shifted by 24. Height is stored ahead of width.
    h.height = uint32_t(p[14]) << 24 | uint32_t(p[15]) << 16 | uint32_t(p[16]) << 8 | p[17];
    h.width = uint32_t(p[18]) << 24 | uint32_t(p[19]) << 16 | uint32_t(p[20]) << 8 | p[21];
    h.depth = p[22] << 8 | p[23];
    h.mode = p[24] << 8 | p[25];
    return true;
}

// The three sections before the image data, each a 32-bit length and its bytes.
bool skipSections(ImageFileBytes &file) {
    for (int i = 0; i < 3; i++) {
        uint32_t length = 0;
        if (!file.u32Big(length) || !file.skip(length))
            return false;
    }
    return true;
}

// Outside multichannel mode the channel count alone picks the format, counting up from the
// one-channel one: 3 channels of 8 bits give R8 + 2, which is RGB8. This needs the formats to be
// consecutive and channels to be 1 to 4, as psdRead has checked.
int create(Image &image, const PsdHeader &h) {
    int width = sizeOf(h.width), height = sizeOf(h.height);
    if (h.mode == MODE_MULTICHANNEL)
        return image.create3D(width, height, h.channels,
                              h.depth == 8 ? Image::IMAGE_FORMAT_R8 : Image::IMAGE_FORMAT_R16, 1, 0,
                              1);
    int format = (h.depth == 8 ? Image::IMAGE_FORMAT_R8 : Image::IMAGE_FORMAT_R16) + h.channels - 1;
    return image.create2D(width, height, format, 1, 0, 1);
}

int psdRead(Image &image, ImageFileBytes &file, const char *name) {
    PsdHeader h;
    bool signature = false;
    if (!psdReadHeader(file, h, signature)) {
        Log::error("ImageFilePSD::load(): unexpected end of \"%s\" file\n", name);
        return 0;
    }
    if (!signature) {
        Log::error("ImageFilePSD::load(): wrong signature in \"%s\" file\n", name);
        return 0;
    }
    if (h.version != 1) {
        Log::error("ImageFilePSD::load(): wrong version %d in \"%s\" file\n", h.version, name);
        return 0;
    }
    if (h.depth != 8 && h.depth != 16) {
        Log::error("ImageFilePSD::load(): unsupported depth %d in \"%s\" file\n", h.depth, name);
        return 0;
    }
    if (h.mode != MODE_GRAYSCALE && h.mode != MODE_RGB && h.mode != MODE_MULTICHANNEL) {
        Log::error("ImageFilePSD::load(): unsupported color mode %d in \"%s\" file\n", h.mode,
                   name);
        return 0;
    }
    int compression = 0;
    if (!skipSections(file) || !file.u16Big(compression)) {
        Log::error("ImageFilePSD::load(): unexpected end of \"%s\" file\n", name);
        return 0;
    }
    // Multichannel files are exempt because their channels become the slices of a 3D image, not
    // parts of a pixel.
    if (h.mode != MODE_MULTICHANNEL && (h.channels < 1 || h.channels > 4)) {
        Log::error("ImageFilePSD::load(): unsupported number of channels %d in \"%s\" file\n",
                   h.channels, name);
        return 0;
    }
    if (compression && h.depth == 16) {
        Log::error("ImageFilePSD::load(): unsupported 16 bits compression in \"%s\" file\n", name);
        return 0;
    }
    // The row byte counts of PackBits data are not needed: the planes decode as one run.
    size_t sample = size_t(h.depth / 8);
    size_t plane_size = size_t(h.width) * size_t(h.height) * sample;
    size_t planes = size_t(h.channels);
    // The row counts, two bytes per row and plane, are skipped first so that left() covers only
    // packed data. Two packed bytes yield at most 128, hence the 64: a 640x480 plane of 8 bits
    // needs at least 4800 bytes. Dividing left() by the planes avoids a product that could
    // overflow, and zero planes divide by 1.
    bool fits = compression ? file.skip(size_t(h.height) * planes * 2) &&
                                  plane_size / 64 <= file.left() / (planes ? planes : 1)
                            : plane_size <= file.left() / (planes ? planes : 1);
    if (!fits) {
        Log::error("ImageFilePSD::load(): unexpected end of \"%s\" file\n", name);
        return 0;
    }
    // Comes after the size test, so a header promising more than the file can hold fails before
    // pixels are allocated.
    if (!create(image, h))
        return 0;

    // One buffer serves all planes in turn; scatter empties it into the image before the next is
    // read.
    std::vector<unsigned char> plane(plane_size);
    for (int c = 0; c < h.channels; c++) {
        const char *fault = nullptr;
        if (compression) {
            fault = unpackBits(file, plane.data(), plane_size);
        } else if (const unsigned char *src = file.take(plane_size)) {
            std::memcpy(plane.data(), src, plane_size);
        } else {
            fault = "unexpected end of data";
        }
        if (fault) {
            Log::error("ImageFilePSD::load(): %s in \"%s\" file\n", fault, name);
            return 0;
        }
        scatter(image, plane.data(), c, h.channels, sample);
    }
    return 1;
}

// Keeps the low 16 bits only, which put32 relies on when it passes the whole value for its second
// half.
void put16(unsigned char *p, unsigned value) {
    p[0] = (unsigned char)(value >> 8);
    p[1] = (unsigned char)value;
}

void put32(unsigned char *p, unsigned value) {
    put16(p, value >> 16);
    put16(p + 2, value);
}

} // namespace

int ImageFilePSD::load(Image &image, const char *name) {
    image.clear();
    ImageFileBytes file;
    if (!file.open(name)) {
        Log::error("ImageFilePSD::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    // psdRead can fail on a late plane, with the image created and partly filled, so the image is
    // cleared again here.
    int ok = psdRead(image, file, name);
    if (!ok)
        image.clear();
    return ok;
}

int ImageFilePSD::save(const Image &image, const char *name) {
    if (!image.isLoaded()) {
        Log::error("ImageFilePSD::save(): image is not loaded\n");
        return 0;
    }
    int type = image.getType(), format = image.getFormat();
    if (type != Image::IMAGE_2D && type != Image::IMAGE_3D) {
        Log::error("ImageFilePSD::save(): bad image type %s\n", image.getTypeName());
        return 0;
    }
    // The 2D test relies on the enum order, with the accepted formats numbered up to RGBA16. A 3D
    // image must have one channel, since its slices take the place of channels in the file.
    bool supported = type == Image::IMAGE_2D
                         ? format <= Image::IMAGE_FORMAT_RGBA16
                         : format == Image::IMAGE_FORMAT_R8 || format == Image::IMAGE_FORMAT_R16;
    if (!supported) {
        Log::error("ImageFilePSD::save(): can't save %s format into the \"%s\" file\n",
                   image.getFormatName(), name);
        return 0;
    }
    File file;
    if (!file.open(name, "wb")) {
        Log::error("ImageFilePSD::save(): can't create \"%s\" file\n", name);
        return 0;
    }
    int sample = image.isUShortFormat() ? 2 : 1;
    // Pixel size over sample size gives the channels: RGBA16 has 8 / 2 = 4.
    int channels = type == Image::IMAGE_3D ? image.getDepth() : image.getPixelSize() / sample;
    int mode = type == Image::IMAGE_3D ? MODE_MULTICHANNEL
               : channels <= 2         ? MODE_GRAYSCALE
                                       : MODE_RGB;
    // 40 bytes are the 26 of the header, three 4-byte section lengths and the 2-byte compression
    // field. The offsets below must match those in psdReadHeader.
    unsigned char header[40] = {'8', 'B', 'P', 'S'};
    put16(header + 4, 1);
    put16(header + 12, unsigned(channels));
    put32(header + 14, unsigned(image.getHeight()));
    put32(header + 18, unsigned(image.getWidth()));
    put16(header + 22, unsigned(sample * 8));
    put16(header + 24, unsigned(mode));
    // three empty sections and compression 0 stay zero

    // Planes channel after channel (slice after slice), 16-bit samples big-endian.
    size_t count = size_t(image.getWidth()) * size_t(image.getHeight());
    std::vector<unsigned char> data(count * size_t(channels) * size_t(sample));
    const unsigned char *src = image.getPixels();
    size_t stride = type == Image::IMAGE_3D ? size_t(sample) : size_t(channels * sample);
    unsigned char *dst = data.data();
    for (int c = 0; c < channels; c++) {
        // The inverse of scatter: channel 2 of RGBA8 starts at byte 2 and steps by 4, while a
        // slice is read straight through.
        const unsigned char *p = type == Image::IMAGE_3D ? src + size_t(c) * count * size_t(sample)
                                                         : src + size_t(c * sample);
        for (size_t i = 0; i < count; i++, p += stride)
            for (int b = 0; b < sample; b++)
                *dst++ = p[sample - 1 - b];
    }
    if (file.write(header, 1, sizeof(header)) != sizeof(header) ||
        file.write(data.data(), 1, data.size()) != data.size()) {
        Log::error("ImageFilePSD::save(): can't write \"%s\" file\n", name);
        return 0;
    }
    return 1;
}
