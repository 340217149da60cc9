// ImageFileTGA: the 18-byte header, the three image kinds with their run-length form, and the
// writer.
#include "image/ImageFileTGA.h"

#include "corelib/File.h"
#include "corelib/Log.h"
#include "image/Image.h"
#include "image/ImageFileBytes.h"

#include <cstring>
#include <vector>

namespace {

constexpr int TGA_HEADER_SIZE = 18;
// save sets this bit every time; a loaded file without it has its bottom row first and is flipped.
constexpr int DESCRIPTOR_TOP_DOWN = 0x20;
constexpr int DESCRIPTOR_ALPHA_BITS = 0x08;

// TYPE_RLE is a separate bit, so tgaRead can mask it off: type 10 is TYPE_COLOUR with run-length
// packets.
enum {
    TYPE_MAPPED = 1,
    TYPE_COLOUR = 2,
    TYPE_GREY = 3,
    TYPE_RLE = 8, // added to the three kinds
};

struct TgaHeader {
    int id_length, type, map_length, map_entry_size, width, height, pixel_size, descriptor;
};

// The fields the reader uses; the colour-map type, first entry and origin are ignored.
bool tgaReadHeader(ImageFileBytes &file, TgaHeader &h) {
    const unsigned char *p = file.take(TGA_HEADER_SIZE);
    if (!p)
        return false;
    h.id_length = p[0];
    h.type = p[2];
    // 16-bit fields are put together low byte first, whatever the byte order of the machine: 0x80,
    // 0x02 gives 640.
    h.map_length = p[5] | p[6] << 8;
    h.map_entry_size = p[7];
    h.width = p[12] | p[13] << 8;
    h.height = p[14] | p[15] << 8;
    h.pixel_size = p[16];
    h.descriptor = p[17];
    return true;
}

/* count pixels of size bytes each, raw or run-length packets that may cross rows; returns what
 * went wrong, or nullptr.
 */
const char *readPixels(ImageFileBytes &file, unsigned char *dst, size_t count, size_t size,
                       bool rle) {
    if (!rle) {
        const unsigned char *src = file.take(count * size);
        if (!src)
            return "unexpected end of data";
        std::memcpy(dst, src, count * size);
        return nullptr;
    }
    // done counts pixels over the whole image rather than per row, which is what lets a packet run
    // on into the next row.
    for (size_t done = 0; done < count;) {
        int header = 0;
        if (!file.u8(header))
            return "unexpected end of data";
        // The low seven bits hold the length less one and the top bit marks a repeat: 0x83 repeats
        // one stored pixel 4 times, 0x03 is followed by 4 pixels.
        size_t run = size_t(header & 0x7F) + 1;
        // Checked before the data is taken, so the copy below can't write past count pixels in
        // dst.
        if (run > count - done)
            return "run-length packet passing the end of the image";
        const unsigned char *src = file.take(header & 0x80 ? size : run * size);
        if (!src)
            return "unexpected end of data";
        for (size_t i = 0; i < run; i++)
            std::memcpy(dst + (done + i) * size, header & 0x80 ? src : src + i * size, size);
        done += run;
    }
    return nullptr;
}

// Whether the file can hold count pixels of size bytes: raw, or as packets of at most 128.
bool canHold(const ImageFileBytes &file, size_t count, size_t size, bool rle) {
    // A packet takes at least size + 1 bytes and yields at most 128 pixels: 100 bytes left at size
    // 3 allow 25 packets, so 3200 pixels. This is only an upper bound, and readPixels can still
    // run out of data. Dividing the bytes left, rather than multiplying count, keeps the test from
    // overflowing.
    size_t left = file.left();
    return rle ? count <= left / (size + 1) * 128 : count <= left / size;
}

// Follows the order of the file: header, identification bytes, colour map, pixels. Everything that
// can be judged from the header is refused before create2D; after a later failure load discards
// the half-made image.
int tgaRead(Image &image, ImageFileBytes &file, const char *name) {
    TgaHeader h;
    if (!tgaReadHeader(file, h) || !file.skip(size_t(h.id_length))) {
        Log::error("ImageFileTGA::load(): unexpected end of \"%s\" file\n", name);
        return 0;
    }
    // Only the run-length bit is removed, so a type with other high bits set matches none of the
    // kinds and is refused below.
    int kind = h.type & ~TYPE_RLE;
    bool rle = h.type & TYPE_RLE;
    int format = -1;
    // Bytes per map entry, and also the flag for a mapped file: it stays 0 for the other kinds.
    int map_size = 0;
    if (kind == TYPE_MAPPED) {
        if (h.map_entry_size != 24 && h.map_entry_size != 32) {
            Log::error("ImageFileTGA::load(): unsupported colormap size %d in \"%s\" file\n",
                       h.map_entry_size, name);
            return 0;
        }
        // The image holds the looked-up colours, not the indices, so its format comes from the
        // map's entry size.
        map_size = h.map_entry_size / 8;
        format = map_size == 3 ? Image::IMAGE_FORMAT_RGB8 : Image::IMAGE_FORMAT_RGBA8;
    } else if (kind == TYPE_COLOUR || kind == TYPE_GREY) {
        bool colour = kind == TYPE_COLOUR;
        int smaller = colour ? 24 : 8; // or 8 bits more
        if (h.pixel_size != smaller && h.pixel_size != smaller + 8) {
            Log::error("ImageFileTGA::load(): unsupported pixel size %d in \"%s\" file\n",
                       h.pixel_size, name);
            return 0;
        }
        format = colour
                     ? (h.pixel_size == 24 ? Image::IMAGE_FORMAT_RGB8 : Image::IMAGE_FORMAT_RGBA8)
                     : (h.pixel_size == 8 ? Image::IMAGE_FORMAT_R8 : Image::IMAGE_FORMAT_RG8);
    } else {
        Log::error("ImageFileTGA::load(): unsupported type %d in \"%s\" file\n", h.type, name);
        return 0;
    }

    // For the kinds without map_size this asks for zero bytes, and the test below still needs a
    // non-null pointer back.
    const unsigned char *map = file.take(size_t(h.map_length) * size_t(map_size));
    size_t count = size_t(h.width) * size_t(h.height);
    // Size of one stored pixel in the file: a single index byte for mapped files, otherwise the
    // whole pixel.
    size_t size = map_size ? 1 : size_t(h.pixel_size / 8);
    if (!map || !canHold(file, count, size, rle)) {
        Log::error("ImageFileTGA::load(): unexpected end of \"%s\" file\n", name);
        return 0;
    }
    if (!image.create2D(h.width, h.height, format, 1, 0, 1))
        return 0;

    const char *fault = nullptr;
    // Indices are unpacked into a buffer of their own and then widened to 3 or 4 bytes each in the
    // image. After a fault the loop doesn't run, and the fault is reported below.
    if (map_size) {
        std::vector<unsigned char> indices(count);
        fault = readPixels(file, indices.data(), count, 1, rle);
        unsigned char *dst = image.getPixels();
        for (size_t i = 0; !fault && i < count; i++, dst += map_size) {
            // Must precede the copy, which would otherwise read beyond the map. With an empty map
            // every index is refused.
            if (indices[i] >= h.map_length) {
                Log::error("ImageFileTGA::load(): colormap index %d out of range in \"%s\" "
                           "file\n",
                           indices[i], name);
                return 0;
            }
            std::memcpy(dst, map + size_t(indices[i]) * size_t(map_size), size_t(map_size));
        }
    } else {
        fault = readPixels(file, image.getPixels(), count, size, rle);
    }
    if (fault) {
        Log::error("ImageFileTGA::load(): %s in \"%s\" file\n", fault, name);
        return 0;
    }
    // Stored B, G, R(, A), maps included.
    if (kind != TYPE_GREY && !image.swap(0, 2))
        return 0;
    // Rows are turned after decoding because packets may cross rows, so the pixels have to be
    // unpacked in file order first.
    if (!(h.descriptor & DESCRIPTOR_TOP_DOWN) && !image.flipY())
        return 0;
    return 1;
}

} // namespace

int ImageFileTGA::load(Image &image, const char *name) {
    image.clear();
    ImageFileBytes file;
    if (!file.open(name)) {
        Log::error("ImageFileTGA::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    int ok = tgaRead(image, file, name);
    // Removes whatever was decoded before the fault.
    if (!ok)
        image.clear();
    return ok;
}

// Checks type, format and size before opening the file, so a refused image doesn't truncate an
// existing one.
int ImageFileTGA::save(const Image &image, const char *name) {
    if (!image.isLoaded()) {
        Log::error("ImageFileTGA::save(): image is not loaded\n");
        return 0;
    }
    if (image.getType() != Image::IMAGE_2D) {
        Log::error("ImageFileTGA::save(): bad image type %s\n", image.getTypeName());
        return 0;
    }
    int format = image.getFormat();
    // Relies on the order of the format values: those up to RGBA8 must be the 8-bit formats of 1
    // to 4 channels.
    if (format > Image::IMAGE_FORMAT_RGBA8) {
        Log::error("ImageFileTGA::save(): can't save %s format into the \"%s\" file\n",
                   image.getFormatName(), name);
        return 0;
    }
    // The header holds 16-bit sizes.
    int width = image.getWidth(), height = image.getHeight();
    if (width > 0xFFFF || height > 0xFFFF) {
        Log::error("ImageFileTGA::save(): can't save %dx%d image into the \"%s\" file\n", width,
                   height, name);
        return 0;
    }
    File file;
    if (!file.open(name, "wb")) {
        Log::error("ImageFileTGA::save(): can't create \"%s\" file\n", name);
        return 0;
    }
    // With one byte per channel, the pixel size in bytes is also the channel count.
    int channels = image.getPixelSize();
    // Fields not set below stay zero: no identification bytes, no colour map and an origin of 0,
    // 0.
    unsigned char header[TGA_HEADER_SIZE] = {};
    header[2] = channels < 3 ? TYPE_GREY : TYPE_COLOUR;
    header[12] = (unsigned char)width;
    // Sizes go low byte first, as tgaReadHeader reads them: 640 is stored as 0x80, 0x02.
    header[13] = (unsigned char)(width >> 8);
    header[14] = (unsigned char)height;
    header[15] = (unsigned char)(height >> 8);
    header[16] = (unsigned char)(channels * 8);
    header[17] = DESCRIPTOR_TOP_DOWN | (channels == 4 ? DESCRIPTOR_ALPHA_BITS : 0);
    // Rows as stored, with R and B exchanged for the colour formats.
    size_t size = size_t(width) * size_t(height) * size_t(channels);
    // The exchange needs a copy, since the image is const. size covers width by height pixels
    // only, so further levels are left out.
    std::vector<unsigned char> pixels(image.getPixels(), image.getPixels() + size);
    if (channels >= 3)
        for (size_t i = 0; i < size; i += size_t(channels))
            std::swap(pixels[i], pixels[i + 2]);
    // The header must go first; if it can't be written in full, the pixels are not attempted.
    if (file.write(header, 1, TGA_HEADER_SIZE) != TGA_HEADER_SIZE ||
        file.write(pixels.data(), 1, size) != size) {
        Log::error("ImageFileTGA::save(): can't write \"%s\" file\n", name);
        return 0;
    }
    return 1;
}
