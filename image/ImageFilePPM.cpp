// ImageFilePPM: tokens and comments, the header, ASCII and raw samples.
#include "image/ImageFilePPM.h"

#include "corelib/Log.h"
#include "image/Image.h"
#include "image/ImageFileBytes.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/* The next token, its blank end consumed; false at the end of the file. A token that begins
 * with '#' is a comment: the rest of its line is dropped and the token after it read.
 */
bool token(ImageFileBytes &file, std::string &text) {
    for (;;) {
        size_t start = file.position();
        int c = 0;
        bool more;
        while ((more = file.u8(c)) && isBlank(c)) {
        }
        if (!more)
            return false;
        if (c == '#') {
            file.seek(start);
            while (file.u8(c) && c != '\n') {
            }
            continue;
        }
        text.assign(1, char(c));
        while (file.u8(c) && !isBlank(c))
            text += char(c);
        return true;
    }
}

// An optional sign and decimal digits, anything after them ignored; saturates at the int range.
int number(const std::string &text) {
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(INT_MAX) + 1);
    value = text[0] == '-' ? -value : std::min<int64_t>(value, INT_MAX);
    return int(value);
}

// The next number, or -1 at the end of the file.
int next(ImageFileBytes &file) {
    std::string text;
    return token(file, text) ? number(text) : -1;
}

int ppmRead(Image &image, ImageFileBytes &file, const char *name) {
    std::string magic;
    if (!token(file, magic))
        magic.clear();
    if (magic != "P2" && magic != "P3" && magic != "P5" && magic != "P6") {
        Log::error("ImageFilePPM::load(): wrong header \"%s\" in \"%s\" file\n", magic.c_str(),
                   name);
        return 0;
    }
    bool ascii = magic == "P2" || magic == "P3";
    int channels = magic == "P2" || magic == "P5" ? 1 : 3;
    int width = next(file);
    int height = next(file);
    int maximum = next(file);
    if (width < 0 || height < 0 || maximum < 0 || (ascii && maximum == 0)) {
        Log::error("ImageFilePPM::load(): wrong parameters %dx%d %d in \"%s\" file\n", width,
                   height, maximum, name);
        return 0;
    }
    if (maximum > 65535) {
        Log::error("ImageFilePPM::load(): unsupported number of colors %d in \"%s\" file\n",
                   maximum, name);
        return 0;
    }
    bool wide = maximum > 255;
    size_t count = size_t(width) * size_t(height) * size_t(channels);
    size_t sample = wide ? 2 : 1;
    // An ASCII sample takes at least a digit and a blank (the last one may end the file).
    if (count > (ascii ? file.left() / 2 + 1 : file.left() / sample)) {
        Log::error("ImageFilePPM::load(): unexpected end of \"%s\" file\n", name);
        return 0;
    }
    int format = channels == 1 ? Image::IMAGE_FORMAT_R8 : Image::IMAGE_FORMAT_RGB8;
    if (!image.create2D(width, height, wide ? format + Image::IMAGE_FORMAT_R16 : format, 1, 0, 1))
        return 0;

    unsigned char *dst = image.getPixels();
    if (!ascii) {
        // stored as they come, 16-bit samples turned from big-endian
        const unsigned char *raw = file.take(count * sample);
        if (!wide)
            std::memcpy(dst, raw, count);
        for (size_t i = 0; wide && i < count * 2; i += 2) {
            dst[i] = raw[i + 1];
            dst[i + 1] = raw[i];
        }
        return 1;
    }
    int64_t full = wide ? 65535 : 255;
    for (size_t i = 0; i < count; i++) {
        std::string text;
        if (!token(file, text)) {
            Log::error("ImageFilePPM::load(): unexpected end of \"%s\" file\n", name);
            return 0;
        }
        // the low bits of a sample outside the range, as a stored sample
        int64_t value = int64_t(number(text)) * full / maximum;
        dst[i * sample] = (unsigned char)value;
        if (wide)
            dst[i * sample + 1] = (unsigned char)(uint64_t(value) >> 8);
    }
    return 1;
}

} // namespace

int ImageFilePPM::load(Image &image, const char *name) {
    image.clear();
    ImageFileBytes file;
    if (!file.open(name)) {
        Log::error("ImageFilePPM::load(): can't open \"%s\" file\n", name);
        return 0;
    }
    int ok = ppmRead(image, file, name);
    if (!ok)
        image.clear();
    return ok;
}
