// ImageFileHDR: header lines, then flat pixels or run-length scanlines of four components.
#include "image/ImageFileHDR.h"

#include "corelib/Log.h"
#include "image/Image.h"
#include "image/ImageFileBytes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t LINE_SIZE = 1024;
constexpr int FLAT_BELOW = 8;
constexpr int FLAT_ABOVE = 32767;

// One header line as a buffer of LINE_SIZE bytes reads it: up to and with its '\n'.
std::string line(ImageFileBytes &file) {
    std::string text;
    int c = 0;
    while (text.size() + 1 < LINE_SIZE && file.u8(c)) {
        text += char(c);
        if (c == '\n')
            break;
    }
    return text;
}

// A decimal int after optional blanks; false when there is none or it leaves the int range.
bool integer(const char *&p, int &value) {
    char *end = nullptr;
    errno = 0;
    long result = std::strtol(p, &end, 10);
    if (end == p || errno || result < -2147483647L - 1 || result > 2147483647L)
        return false;
    value = int(result);
    p = end;
    return true;
}

// "-Y %d +X %d" as scanf reads it: blanks may stand around each part.
bool resolution(const std::string &text, int &height, int &width) {
    const char *p = text.c_str() + 2;
    if (!integer(p, height))
        return false;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        p++;
    if (std::strncmp(p, "+X", 2) != 0)
        return false;
    p += 2;
    return integer(p, width);
}

// R x 2^(E - 136) and so on: a product with a power of two is exact, or rounded as ldexp would
// round it, so a table of the 256 powers serves.
void convert(const unsigned char *rgbe, float *rgb, size_t count) {
    static const std::array<float, 256> scales = [] {
        std::array<float, 256> table;
        for (int e = 0; e < 256; e++)
            table[size_t(e)] = std::ldexp(1.0f, e - 136);
        return table;
    }();
    for (size_t i = 0; i < count; i++, rgbe += 4, rgb += 3) {
        float scale = scales[rgbe[3]];
        for (int c = 0; c < 3; c++)
            rgb[c] = float(rgbe[c]) * scale;
    }
}

// One component of a run-length scanline into every fourth byte; what went wrong, or nullptr.
const char *component(ImageFileBytes &file, unsigned char *dst, size_t width) {
    for (size_t x = 0; x < width;) {
        int count = 0;
        if (!file.u8(count))
            return "unexpected end of data";
        if (count == 0)
            return "component ending before its scanline";
        size_t run = size_t(count > 128 ? count - 128 : count);
        if (run > width - x)
            return "run passing the end of its scanline";
        const unsigned char *src = file.take(count > 128 ? 1 : run);
        if (!src)
            return "unexpected end of data";
        for (size_t i = 0; i < run; i++, x++)
            dst[4 * x] = src[count > 128 ? 0 : i];
    }
    return nullptr;
}

// The pixels from row y on; what went wrong, or nullptr.
const char *scanlines(ImageFileBytes &file, Image &image, int y0) {
    size_t width = size_t(image.getWidth());
    float *rgb = reinterpret_cast<float *>(image.getPixels());
    std::vector<unsigned char> rgbe(width * 4);
    for (int y = y0; y < image.getHeight(); y++) {
        const unsigned char *marker = file.take(4);
        if (!marker)
            return "unexpected end of data";
        float *row = rgb + size_t(y) * width * 3;
        if (marker[0] != 2 || marker[1] != 2 || marker[2] >= 128) {
            // the first of the flat pixels that fill the rest of the image
            size_t rest = (size_t(image.getHeight() - y) * width - 1) * 4;
            const unsigned char *flat = file.take(rest);
            if (!flat)
                return "unexpected end of data";
            std::vector<unsigned char> pixels(marker, marker + 4);
            pixels.insert(pixels.end(), flat, flat + rest);
            convert(pixels.data(), row, pixels.size() / 4);
            return nullptr;
        }
        if (size_t(marker[2] << 8 | marker[3]) != width)
            return "wrong scanline width";
        for (int c = 0; c < 4; c++)
            if (const char *fault = component(file, rgbe.data() + c, width))
                return fault;
        convert(rgbe.data(), row, width);
    }
    return nullptr;
}

int hdrRead(Image &image, ImageFileBytes &file, const char *name) {
    const unsigned char *magic = file.take(10);
    if (!magic || std::memcmp(magic, "#?RADIANCE", 10) != 0) {
        Log::error("ImageFileHDR::load(): wrong header in \"%s\" file\n", name);
        return 0;
    }
    bool known = false, found = false;
    int width = 0, height = 0;
    while (!found && !file.atEnd()) {
        std::string text = line(file);
        if (text.rfind("FORMAT=32-bit_rle_rgbe", 0) == 0)
            known = true;
        else if (text.rfind("-Y", 0) == 0 && resolution(text, height, width))
            found = true;
    }
    if (!found || !known) {
        Log::error("ImageFileHDR::load(): wrong format in \"%s\" file\n", name);
        return 0;
    }
    // The fewest bytes a row can take: flat, or a marker and runs of 127 in each component.
    bool flat = width < FLAT_BELOW || width > FLAT_ABOVE;
    size_t row = size_t(width) * 4;
    if (!flat)
        row = std::min(row, 4 + 8 * ((size_t(width) + 126) / 127));
    if (width > 0 && height > 0 && size_t(height) > file.left() / row) {
        Log::error("ImageFileHDR::load(): unexpected end of \"%s\" file\n", name);
        return 0;
    }
    if (!image.create2D(width, height, Image::IMAGE_FORMAT_RGB32F, 1, 0, 1))
        return 0;
    const char *fault = nullptr;
    if (flat) {
        size_t count = size_t(width) * size_t(height);
        const unsigned char *rgbe = file.take(count * 4);
        if (rgbe)
            convert(rgbe, reinterpret_cast<float *>(image.getPixels()), count);
        else
            fault = "unexpected end of data";
    } else {
        fault = scanlines(file, image, 0);
    }
    if (fault) {
        Log::error("ImageFileHDR::load(): %s in \"%s\" file\n", fault, name);
        return 0;
    }
    return 1;
}

} // namespace

int ImageFileHDR::load(Image &image, const char *name) {
    image.clear();
    ImageFileBytes file;
    if (!file.open(name)) {
        Log::error("ImageFileHDR::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    int ok = hdrRead(image, file, name);
    if (!ok)
        image.clear();
    return ok;
}
