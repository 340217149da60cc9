// ImageFile: the extension table and the first bytes of a memory block choose the format.
#include "image/ImageFile.h"

#include "corelib/Log.h"
#include "image/Image.h"
#include "image/ImageFileDDS.h"
#include "image/ImageFileHDR.h"
#include "image/ImageFileJPEG.h"
#include "image/ImageFilePNG.h"
#include "image/ImageFilePPM.h"
#include "image/ImageFilePSD.h"
#include "image/ImageFileSGI.h"
#include "image/ImageFileTGA.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

namespace {

// One row of the format table. formatOf hands out pointers to rows, which stay valid because the
// table is static and constant.
struct Format {
    std::initializer_list<const char *> extensions; // lower case; upper case matches too
    int (*load)(Image &image, const char *name);
    int (*save)(const Image &image, const char *name, float quality); // null: not supported
};

// The writers that take no quality.
template <int (*save)(const Image &, const char *)>
int withoutQuality(const Image &image, const char *name, float) {
    // The writer is a template argument, so each instantiation is an ordinary function whose
    // address fits Format::save; the quality argument is dropped here.
    return save(image, name);
}

// formatOf returns the first row that matches. No extension appears twice, so the order of rows
// does not affect the choice; a new row must keep that true or come after the row meant to win.
const Format FILE_FORMATS[] = {
    {{".tga"}, ImageFileTGA::load, withoutQuality<ImageFileTGA::save>},
    {{".jpg"}, ImageFileJPEG::load, ImageFileJPEG::save},
    {{".png"}, ImageFilePNG::load, withoutQuality<ImageFilePNG::save>},
    {{".dds"}, ImageFileDDS::load, withoutQuality<ImageFileDDS::save>},
    {{".psd"}, ImageFilePSD::load, withoutQuality<ImageFilePSD::save>},
    {{".ppm", ".pgm"}, ImageFilePPM::load, nullptr},
    {{".hdr"}, ImageFileHDR::load, nullptr},
    {{".sgi", ".bw", ".la", ".int", ".inta", ".rgb", ".rgba"}, ImageFileSGI::load, nullptr},
};

// The name ends in the extension from its last '.', all in lower case or all in upper case.
bool hasExtension(const char *name, const char *extension) {
    const char *dot = std::strrchr(name, '.');
    // Equal lengths let the loop below index dot by the extension's length without running past
    // the name's end.
    if (!dot || std::strlen(dot) != std::strlen(extension))
        return false;
    // Both cases are tracked in one pass. For ".TGA" the 'T' clears lower while upper survives, so
    // it matches; for ".Tga" the 'T' clears lower and the 'g' clears upper, so it is refused. The
    // '.' is the same in both cases and clears neither.
    bool lower = true, upper = true;
    for (size_t i = 0; extension[i]; i++) {
        lower = lower && dot[i] == extension[i];
        upper = upper && dot[i] == std::toupper((unsigned char)extension[i]);
    }
    return lower || upper;
}

// A null name (a script passes 0 for a string) names no file.
const char *orEmpty(const char *name) {
    // strrchr in hasExtension and the %s in the log messages both need a real string, so callers
    // pass the name through here before using it.
    return name != nullptr ? name : "";
}

const Format *formatOf(const char *name) {
    for (const Format &format : FILE_FORMATS)
        for (const char *extension : format.extensions)
            if (hasExtension(name, extension))
                return &format;
    return nullptr;
}

} // namespace

int ImageFile::info(Image &image, const char *name) {
    image.clear();
    name = orEmpty(name);
    // Format has no slot for reading a header alone, so the DDS reader is called directly instead
    // of through the table.
    return hasExtension(name, ".dds") ? ImageFileDDS::info(image, name) : 0;
}

int ImageFile::load(Image &image, const char *name) {
    image.clear();
    name = orEmpty(name);
    if (const Format *format = formatOf(name))
        return format->load(image, name);
    Log::error("ImageFile::load(): unknown format of \"%s\" file\n", name);
    return 0;
}

int ImageFile::load(Image &image, const char *name, int skip) {
    image.clear();
    name = orEmpty(name);
    return hasExtension(name, ".dds") ? ImageFileDDS::load(image, name, skip) : 0;
}

int ImageFile::load(Image &image, const void *data, size_t size) {
    image.clear();
    if (data == nullptr || size == 0) {
        Log::error("ImageFile::load(): wrong source\n");
        return 0;
    }
    auto bytes = static_cast<const unsigned char *>(data);
    // The size test comes first, so short blocks are never read past their end; a block of exactly
    // two bytes is refused even if both match.
    if (size > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return ImageFileJPEG::load(image, data, size);
    // memcmp reads four bytes, hence at least four are required. The hex escape ends at 'P', which
    // is not a hex digit.
    if (size > 3 && std::memcmp(bytes, "\x89PNG", 4) == 0)
        return ImageFilePNG::load(image, data, size);
    Log::error("ImageFile::load(): unknown format of data\n");
    return 0;
}

int ImageFile::save(const Image &image, const char *name, float quality) {
    if (!image.isLoaded()) {
        Log::error("ImageFile::save(): image is not loaded\n");
        return 0;
    }
    name = orEmpty(name);
    const Format *format = formatOf(name);
    // A load-only format such as ".hdr" is found but has a null writer, so it ends in the same
    // message as an unknown extension.
    if (!format || !format->save) {
        Log::error("ImageFile::save(): unknown format of \"%s\" file\n", name);
        return 0;
    }
    return format->save(image, name, quality);
}
