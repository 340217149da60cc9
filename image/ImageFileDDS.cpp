// ImageFileDDS: the header and its tables, loading (whole, header only, from a level down),
// the channel rearrangement of plain files, and saving.
#include "image/ImageFileDDS.h"

#include "corelib/File.h"
#include "corelib/Log.h"
#include "image/Image.h"

#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t fourcc(const char *text) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
           uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

constexpr uint32_t DDS_MAGIC = fourcc("DDS ");
constexpr uint32_t DX10 = fourcc("DX10");
constexpr int HEADER_WORDS = 31;
constexpr int EXTENSION_WORDS = 5;

constexpr uint32_t FLAG_CAPS = 0x1;
constexpr uint32_t FLAG_HEIGHT = 0x2;
constexpr uint32_t FLAG_WIDTH = 0x4;
constexpr uint32_t FLAG_PITCH = 0x8;
constexpr uint32_t FLAG_PIXEL_FORMAT = 0x1000;
constexpr uint32_t FLAG_MIPMAP_COUNT = 0x20000;
constexpr uint32_t FLAG_LINEAR_SIZE = 0x80000;
constexpr uint32_t FLAG_DEPTH = 0x800000;

constexpr uint32_t FORMAT_FOURCC = 0x4;

constexpr uint32_t CAPS_COMPLEX = 0x8;
constexpr uint32_t CAPS_TEXTURE = 0x1000;
constexpr uint32_t CAPS_MIPMAP = 0x400000;
constexpr uint32_t CAPS2_CUBE_MAP = 0x200;
constexpr uint32_t CAPS2_ALL_FACES = 0xFE00;
constexpr uint32_t CAPS2_VOLUME = 0x200000;

constexpr uint32_t DIMENSION_TEXTURE_2D = 3;

struct Code {
    uint32_t code;
    int format;
};

constexpr Code FOURCC_FORMATS[] = {
    {34, Image::IMAGE_FORMAT_RG16},           {36, Image::IMAGE_FORMAT_RGBA16},
    {111, Image::IMAGE_FORMAT_R16F},          {112, Image::IMAGE_FORMAT_RG16F},
    {113, Image::IMAGE_FORMAT_RGBA16F},       {114, Image::IMAGE_FORMAT_R32F},
    {115, Image::IMAGE_FORMAT_RG32F},         {116, Image::IMAGE_FORMAT_RGBA32F},
    {fourcc("DXT1"), Image::IMAGE_FORMAT_DXT1}, {fourcc("DXT3"), Image::IMAGE_FORMAT_DXT3},
    {fourcc("DXT5"), Image::IMAGE_FORMAT_DXT5}, {fourcc("ATI1"), Image::IMAGE_FORMAT_ATI1},
    {fourcc("ATI2"), Image::IMAGE_FORMAT_ATI2}, {fourcc("ETC1"), Image::IMAGE_FORMAT_ETC1},
    {fourcc("ETC2"), Image::IMAGE_FORMAT_ETC2}, {fourcc("ETC5"), Image::IMAGE_FORMAT_ETC5},
    {fourcc("EAC1"), Image::IMAGE_FORMAT_EAC1}, {fourcc("EAC2"), Image::IMAGE_FORMAT_EAC2},
    {fourcc("ATC1"), Image::IMAGE_FORMAT_ATC1}, {fourcc("ATC3"), Image::IMAGE_FORMAT_ATC3},
    {fourcc("ATC5"), Image::IMAGE_FORMAT_ATC5}, {fourcc("PVR4"), Image::IMAGE_FORMAT_PVR4},
};

constexpr Code DXGI_FORMATS[] = {
    {61, Image::IMAGE_FORMAT_R8},       {49, Image::IMAGE_FORMAT_RG8},
    {28, Image::IMAGE_FORMAT_RGBA8},    {56, Image::IMAGE_FORMAT_R16},
    {35, Image::IMAGE_FORMAT_RG16},     {11, Image::IMAGE_FORMAT_RGBA16},
    {54, Image::IMAGE_FORMAT_R16F},     {34, Image::IMAGE_FORMAT_RG16F},
    {10, Image::IMAGE_FORMAT_RGBA16F},  {41, Image::IMAGE_FORMAT_R32F},
    {16, Image::IMAGE_FORMAT_RG32F},    {2, Image::IMAGE_FORMAT_RGBA32F},
    {85, Image::IMAGE_FORMAT_R5G6B5},   {86, Image::IMAGE_FORMAT_RGB5A1},
    {24, Image::IMAGE_FORMAT_RGB10A2},  {71, Image::IMAGE_FORMAT_DXT1},
    {74, Image::IMAGE_FORMAT_DXT3},     {77, Image::IMAGE_FORMAT_DXT5},
    {80, Image::IMAGE_FORMAT_ATI1},     {83, Image::IMAGE_FORMAT_ATI2},
};

int find_code(const Code *begin, const Code *end, uint32_t code) {
    for (const Code *c = begin; c != end; c++)
        if (c->code == code)
            return c->format;
    return -1;
}

int find_dxgi_code(int format) {
    for (const Code &c : DXGI_FORMATS)
        if (c.format == format)
            return int(c.code);
    return -1;
}

// Plain formats by bit count and exact R, G, B, A masks.
struct Masks {
    uint32_t bits;
    uint32_t masks[4];
    int format;
};

constexpr Masks MASK_FORMATS[] = {
    {8, {0xFF, 0, 0, 0}, Image::IMAGE_FORMAT_R8},
    {8, {0, 0, 0, 0xFF}, Image::IMAGE_FORMAT_R8},
    {16, {0xFFFF, 0, 0, 0}, Image::IMAGE_FORMAT_R16},
    {16, {0xFF, 0, 0, 0xFF00}, Image::IMAGE_FORMAT_RG8},
    {16, {0xF800, 0x07E0, 0x001F, 0}, Image::IMAGE_FORMAT_R5G6B5},
    {16, {0x0F00, 0x00F0, 0x000F, 0xF000}, Image::IMAGE_FORMAT_RGBA4},
    {16, {0x7C00, 0x03E0, 0x001F, 0x8000}, Image::IMAGE_FORMAT_RGB5A1},
    {24, {0xFF0000, 0xFF00, 0xFF, 0}, Image::IMAGE_FORMAT_RGB8},
    {24, {0xFF, 0xFF00, 0xFF0000, 0}, Image::IMAGE_FORMAT_RGB8},
    {32, {0xFFFF, 0xFFFF0000, 0, 0}, Image::IMAGE_FORMAT_RG16},
    {32, {0xFF, 0xFF00, 0xFF0000, 0}, Image::IMAGE_FORMAT_RGBA8},
    {32, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, Image::IMAGE_FORMAT_RGBA8},
    {32, {0xFF0000, 0xFF00, 0xFF, 0}, Image::IMAGE_FORMAT_RGBA8},
    {32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, Image::IMAGE_FORMAT_RGBA8},
    {32, {0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000}, Image::IMAGE_FORMAT_RGB10A2},
    {32, {0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000}, Image::IMAGE_FORMAT_RGB10A2},
};

int find_masks(const uint32_t bits, const uint32_t *masks) {
    int format = -1;
    for (const Masks &m : MASK_FORMATS)
        if (m.bits == bits && std::memcmp(m.masks, masks, sizeof(m.masks)) == 0)
            format = m.format;
    return format;
}

// The pixel format the writer declares for 2D, 3D and Cube images.
struct Writer {
    int format;
    uint32_t flags;
    uint32_t bits;
    uint32_t masks[4];
    uint32_t fourcc;
};

constexpr Writer WRITERS[] = {
    {Image::IMAGE_FORMAT_R8, 0x20000, 8, {0xFF, 0, 0, 0}, 0},
    {Image::IMAGE_FORMAT_RG8, 0x20001, 16, {0xFF, 0, 0, 0xFF00}, 0},
    {Image::IMAGE_FORMAT_RGB8, 0x40, 24, {0xFF0000, 0xFF00, 0xFF, 0}, 0},
    {Image::IMAGE_FORMAT_RGBA8, 0x41, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0},
    {Image::IMAGE_FORMAT_R16, 0x20000, 16, {0xFFFF, 0, 0, 0}, 0},
    {Image::IMAGE_FORMAT_RG16, 0x40, 32, {0xFFFF, 0xFFFF0000, 0, 0}, 0},
    {Image::IMAGE_FORMAT_RGBA16, 0x4, 0, {0, 0, 0, 0}, 36},
    {Image::IMAGE_FORMAT_R16F, 0x4, 0, {0, 0, 0, 0}, 111},
    {Image::IMAGE_FORMAT_RG16F, 0x4, 0, {0, 0, 0, 0}, 112},
    {Image::IMAGE_FORMAT_RGBA16F, 0x4, 0, {0, 0, 0, 0}, 113},
    {Image::IMAGE_FORMAT_R32F, 0x4, 0, {0, 0, 0, 0}, 114},
    {Image::IMAGE_FORMAT_RG32F, 0x4, 0, {0, 0, 0, 0}, 115},
    {Image::IMAGE_FORMAT_RGBA32F, 0x4, 0, {0, 0, 0, 0}, 116},
    {Image::IMAGE_FORMAT_R5G6B5, 0x40, 16, {0xF800, 0x07E0, 0x001F, 0}, 0},
    {Image::IMAGE_FORMAT_RGBA4, 0x41, 16, {0x0F00, 0x00F0, 0x000F, 0xF000}, 0},
    {Image::IMAGE_FORMAT_RGB5A1, 0x41, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, 0},
    {Image::IMAGE_FORMAT_RGB10A2, 0x41, 32, {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
     0},
};

// The pixel format of an image outside arrays; compressed formats are named by their FourCC.
int find_writer(int format, Writer &writer) {
    for (const Writer &w : WRITERS)
        if (w.format == format) {
            writer = w;
            return 1;
        }
    for (const Code &c : FOURCC_FORMATS)
        if (c.format == format && c.code > 0xFFFF) {
            writer = {format, FORMAT_FOURCC, 0, {0, 0, 0, 0}, c.code};
            return 1;
        }
    return 0;
}

// The data as stored, except RGB8 and RGBA8 outside arrays, which files hold as B, G, R(, A).
int write_pixels(const Image &image, int array, File &file) {
    size_t size = image.getSize();
    int format = image.getFormat();
    if (array || (format != Image::IMAGE_FORMAT_RGB8 && format != Image::IMAGE_FORMAT_RGBA8))
        return file.write(image.getPixels(), 1, size) == size;
    std::vector<unsigned char> data(image.getPixels(), image.getPixels() + size);
    size_t channels = size_t(image.getPixelSize());
    for (size_t i = 0; i < size; i += channels)
        std::swap(data[i], data[i + 2]);
    return file.write(data.data(), 1, size) == size;
}

} // namespace

/******************************************************************************\
*
* Header
*
\******************************************************************************/

static_assert(sizeof(uint32_t) * HEADER_WORDS == 124);

int ImageFileDDS::get_offset(uint32_t mask) {
    switch (mask) {
    case 0x000000FF:
        return 0;
    case 0x0000FF00:
        return 1;
    case 0x00FF0000:
        return 2;
    case 0xFF000000:
        return 3;
    case 0:
        return -1;
    default:
        Log::error("ImageFileDDS::get_offset(): unknown mask 0x%08x\n", mask);
        return 0;
    }
}

int ImageFileDDS::read_header(Header &header, Extension &extension, int &format, File &file) {
    std::memset(&header, 0, sizeof(header));
    std::memset(&extension, 0, sizeof(extension));
    format = -1;
    uint32_t magic = 0;
    file.readUIntArray(&magic, 1);
    if (magic != DDS_MAGIC) {
        Log::error("ImageFileDDS::read_header(): wrong magic 0x%x in \"%s\" file\n", magic,
                   file.getName());
        return 0;
    }
    uint32_t words[HEADER_WORDS];
    uint32_t extension_words[EXTENSION_WORDS] = {};
    if (!file.readUIntArray(words, HEADER_WORDS)) {
        Log::error("ImageFileDDS::read_header(): truncated header in \"%s\" file\n",
                   file.getName());
        return 0;
    }
    std::memcpy(&header, words, sizeof(header));
    if (header.fourcc == DX10 && !file.readUIntArray(extension_words, EXTENSION_WORDS)) {
        Log::error("ImageFileDDS::read_header(): truncated header in \"%s\" file\n",
                   file.getName());
        return 0;
    }
    std::memcpy(&extension, extension_words, sizeof(extension));

    if (header.format_flags & FORMAT_FOURCC) {
        if (header.fourcc == DX10) {
            if (extension.dimension != DIMENSION_TEXTURE_2D) {
                Log::error("ImageFileDDS::read_header(): unsupported resource dimension %d in "
                           "\"%s\" file\n",
                           int(extension.dimension), file.getName());
                return 0;
            }
            format = find_code(std::begin(DXGI_FORMATS), std::end(DXGI_FORMATS),
                               extension.dxgi_format);
            if (format < 0) {
                Log::error("ImageFileDDS::read_header(): unsupported format %d in \"%s\" file\n",
                           int(extension.dxgi_format), file.getName());
                return 0;
            }
        } else {
            format = find_code(std::begin(FOURCC_FORMATS), std::end(FOURCC_FORMATS),
                               header.fourcc);
        }
    } else {
        format = find_masks(header.bits, header.masks);
    }
    if (format < 0) {
        Log::error("ImageFileDDS::read_header(): unsupported format in \"%s\" file\n"
                   "dwFlags %d\ndwFourCC %d\ndwRGBBitCount %d\ndwRBitMask 0x%08x\n"
                   "dwGBitMask 0x%08x\ndwBBitMask 0x%08x\ndwABitMask 0x%08x\n",
                   file.getName(), int(header.format_flags), int(header.fourcc),
                   int(header.bits), header.masks[0], header.masks[1], header.masks[2],
                   header.masks[3]);
        return 0;
    }

    if (!(header.flags & FLAG_DEPTH))
        header.depth = 1;
    // A count of 0 under the flag is a file that holds the first level only, as writers that
    // set the flag on every file make it.
    if (!(header.flags & FLAG_MIPMAP_COUNT) || !(header.caps & CAPS_COMPLEX) ||
        !(header.caps & CAPS_MIPMAP) || header.mipmaps == 0)
        header.mipmaps = 1;
    return 1;
}

/******************************************************************************\
*
* Loading
*
\******************************************************************************/

namespace {

// Header words are unsigned; sizes above the int range become 0, which create refuses.
int as_size(uint32_t value) {
    return value <= 0x7FFFFFFF ? int(value) : 0;
}

} // namespace

int ImageFileDDS::create(Image &image, const Header &header, const Extension &extension,
                         int format, int allocate) {
    int width = as_size(header.width);
    int height = as_size(header.height);
    int mipmaps = as_size(header.mipmaps);
    if (header.caps2 & CAPS2_VOLUME)
        return image.create3D(width, height, as_size(header.depth), format, mipmaps, 0,
                              allocate);
    if (header.caps2 & CAPS2_CUBE_MAP)
        return image.createCube(width, height, format, mipmaps, 0, allocate);
    if (extension.array_size > 1)
        return image.create2DArray(width, height, as_size(extension.array_size), format,
                                   mipmaps, 0, allocate);
    return image.create2D(width, height, format, mipmaps, 0, allocate);
}

// Reads the image data into an image already created with its layout only: the file must hold
// all of it before the storage is allocated.
int ImageFileDDS::read_pixels(Image &image, const Header &header, const Extension &extension,
                              File &file, const char *name) {
    size_t size = image.getSize();
    long long left = (long long)file.getSize() - file.tell();
    if (left < 0 || size > size_t(left)) {
        Log::error("ImageFileDDS::load(): \"%s\" file is shorter than its image\n", name);
        image.clear();
        return 0;
    }
    int format = image.getFormat();
    if (!create(image, header, extension, format, 1) ||
        file.read(image.getPixels(), 1, size) != size) {
        Log::error("ImageFileDDS::load(): can't read \"%s\" file\n", name);
        image.clear();
        return 0;
    }
    if (header.fourcc != DX10)
        rearrange(image, header);
    return 1;
}

// Plain 8-bit files may store their channels in any byte order; RGB10A2 files may have R in
// either end of the word.
void ImageFileDDS::rearrange(Image &image, const Header &header) {
    int format = image.getFormat();
    unsigned char *data = image.getPixels();
    size_t size = image.getSize();
    if (format == Image::IMAGE_FORMAT_RGB8 || format == Image::IMAGE_FORMAT_RGBA8) {
        int channels = format == Image::IMAGE_FORMAT_RGB8 ? 3 : 4;
        int offsets[4];
        for (int c = 0; c < channels; c++)
            offsets[c] = get_offset(header.masks[c]);
        for (size_t i = 0; i < size; i += size_t(channels)) {
            unsigned char pixel[4];
            for (int c = 0; c < channels; c++)
                pixel[c] = offsets[c] < 0 ? 255 : data[i + size_t(offsets[c])];
            std::memcpy(data + i, pixel, size_t(channels));
        }
    } else if (format == Image::IMAGE_FORMAT_RGB10A2 && header.masks[0] == 0x3FF) {
        for (size_t i = 0; i + 4 <= size; i += 4) {
            uint32_t word;
            std::memcpy(&word, data + i, 4);
            word = (word & 0xC00FFC00u) | (word & 0x3FFu) << 20 | (word >> 20 & 0x3FFu);
            std::memcpy(data + i, &word, 4);
        }
    }
}

int ImageFileDDS::open_header(File &file, const char *name, const char *function,
                              Header &header, Extension &extension, int &format) {
    if (!file.open(name, "rb")) {
        Log::error("ImageFileDDS::%s(): can't open \"%s\" file\n", function, name);
        return 0;
    }
    return read_header(header, extension, format, file);
}

int ImageFileDDS::info(Image &image, const char *name) {
    image.clear();
    File file;
    Header header;
    Extension extension;
    int format;
    return open_header(file, name, "info", header, extension, format) &&
           create(image, header, extension, format, 0);
}

int ImageFileDDS::load(Image &image, const char *name) {
    image.clear();
    File file;
    Header header;
    Extension extension;
    int format;
    if (!open_header(file, name, "load", header, extension, format) ||
        !create(image, header, extension, format, 0))
        return 0;
    return read_pixels(image, header, extension, file, name);
}

int ImageFileDDS::load(Image &image, const char *name, int skip) {
    image.clear();
    File file;
    Header header;
    Extension extension;
    int format;
    if (!open_header(file, name, "load", header, extension, format))
        return 0;
    if (skip < 0 || header.mipmaps <= uint32_t(skip) ||
        (header.caps2 & (CAPS2_CUBE_MAP | CAPS2_VOLUME)) || extension.array_size > 1) {
        Log::error("ImageFileDDS::load(): can't skip mipmaps in \"%s\" file\n", name);
        return 0;
    }
    if (!create(image, header, extension, format, 0))
        return 0;
    size_t offset = image.getOffset(skip);
    Header rest = header;
    rest.width = uint32_t(image.getWidth(skip));
    rest.height = uint32_t(image.getHeight(skip));
    rest.mipmaps = header.mipmaps - uint32_t(skip);
    long long left = (long long)file.getSize() - file.tell();
    if (left < 0 || offset > size_t(left) || !file.seekCur(int(offset)) ||
        !create(image, rest, extension, format, 0)) {
        Log::error("ImageFileDDS::load(): \"%s\" file is shorter than its image\n", name);
        image.clear();
        return 0;
    }
    return read_pixels(image, rest, extension, file, name);
}

/******************************************************************************\
*
* Saving
*
\******************************************************************************/

int ImageFileDDS::save(const Image &image, const char *name) {
    int type = image.getType();
    if (type < Image::IMAGE_2D || type > Image::IMAGE_2D_ARRAY) {
        Log::error("ImageFileDDS::save(): can't save %s type into the \"%s\" file\n",
                   image.getTypeName(), name);
        return 0;
    }
    int array = type == Image::IMAGE_2D_ARRAY;
    int format = image.getFormat();
    Writer writer;
    int dxgi = find_dxgi_code(format);
    if (array ? dxgi < 0 : !find_writer(format, writer)) {
        Log::error("ImageFileDDS::save(): can't save %s format into the \"%s\" file\n",
                   image.getFormatName(), name);
        return 0;
    }
    if (array)
        writer = {format, FORMAT_FOURCC, 0, {0, 0, 0, 0}, DX10};

    int compressed = image.isCompressedFormat();
    int mipmaps = image.getNumMipmaps();
    Header header = {};
    header.size = 124;
    header.flags = FLAG_CAPS | FLAG_HEIGHT | FLAG_WIDTH | FLAG_PIXEL_FORMAT |
                   (compressed ? FLAG_LINEAR_SIZE : FLAG_PITCH) |
                   (mipmaps > 1 ? FLAG_MIPMAP_COUNT : 0) |
                   (type == Image::IMAGE_3D ? FLAG_DEPTH : 0);
    header.height = uint32_t(image.getHeight());
    header.width = uint32_t(image.getWidth());
    header.pitch = compressed ? uint32_t(image.getSize())
                              : uint32_t(image.getWidth()) * uint32_t(image.getPixelSize());
    header.depth = type == Image::IMAGE_3D ? uint32_t(image.getDepth()) : 0;
    header.mipmaps = mipmaps > 1 ? uint32_t(mipmaps) : 0;
    header.format_size = 32;
    header.format_flags = writer.flags;
    header.fourcc = writer.fourcc;
    header.bits = writer.bits;
    std::memcpy(header.masks, writer.masks, sizeof(header.masks));
    header.caps = CAPS_TEXTURE | (mipmaps > 1 ? CAPS_MIPMAP | CAPS_COMPLEX : 0) |
                  (type == Image::IMAGE_3D || type == Image::IMAGE_CUBE ? CAPS_COMPLEX : 0);
    header.caps2 = type == Image::IMAGE_3D     ? CAPS2_VOLUME
                   : type == Image::IMAGE_CUBE ? CAPS2_ALL_FACES
                                               : 0;

    File file;
    if (!file.open(name, "wb")) {
        Log::error("ImageFileDDS::save(): can't create \"%s\" file\n", name);
        return 0;
    }
    uint32_t words[HEADER_WORDS];
    std::memcpy(words, &header, sizeof(words));
    int ok = file.writeUInt(DDS_MAGIC) && file.writeUIntArray(words, HEADER_WORDS);
    if (array) {
        uint32_t extension[EXTENSION_WORDS] = {uint32_t(dxgi), DIMENSION_TEXTURE_2D, 0,
                                               uint32_t(image.getNumLayers()), 0};
        ok = ok && file.writeUIntArray(extension, EXTENSION_WORDS);
    }
    ok = ok && write_pixels(image, array, file) && file.flush() == 0;
    if (!ok)
        Log::error("ImageFileDDS::save(): can't save \"%s\" file\n", name);
    return ok;
}
