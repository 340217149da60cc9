// Image: header, storage layout, creation, copying and the file front ends. Pixel access and
// sampling are in ImagePixels.cpp.
#include "image/Image.h"

#include "corelib/DestroyListeners.h"
#include "corelib/Log.h"
#include "image/ImageFile.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// One row of the table below. Callers must tell from the format id whether size counts a pixel or
// a block, since the row itself does not say.
struct FormatInfo {
    const char *name;
    int size; // bytes per pixel, or per 4x4 block for the compressed formats
};

// Indexed directly by format id, so the rows must keep the order of the IMAGE_FORMAT enum. A
// missing row would still compile and leave a null name and size 0 at the end.
constexpr FormatInfo IMAGE_FORMATS[Image::NUM_IMAGE_FORMATS] = {
    {"R8", 1},     {"RG8", 2},     {"RGB8", 3},    {"RGBA8", 4},    {"R16", 2},    {"RG16", 4},
    {"RGB16", 6},  {"RGBA16", 8},  {"R16F", 2},    {"RG16F", 4},    {"RGB16F", 6}, {"RGBA16F", 8},
    {"R32F", 4},   {"RG32F", 8},   {"RGB32F", 12}, {"RGBA32F", 16}, {"R5G6B5", 2}, {"RGBA4", 2},
    {"RGB5A1", 2}, {"RGB10A2", 4}, {"DXT1", 8},    {"DXT3", 16},    {"DXT5", 16},  {"ATI1", 8},
    {"ATI2", 16},  {"ETC1", 8},    {"ETC2", 8},    {"ETC5", 16},    {"EAC1", 8},   {"EAC2", 16},
    {"ATC1", 8},   {"ATC3", 16},   {"ATC5", 16},   {"PVR4", 8},
};

constexpr const char *TYPE_NAMES[Image::NUM_IMAGE_TYPES] = {"2D", "3D", "Cube", "2D_Array"};

bool isKnownFormat(int format) {
    return format >= 0 && format < Image::NUM_IMAGE_FORMATS;
}

// Both bounds are inclusive.
bool imageInRange(int format, int first, int last) {
    return format >= first && format <= last;
}

// Levels past the 31 that an int size can have are 1 wide; the shift itself would be undefined.
int mipmapDimension(int size, int level) {
    if (level <= 0)
        return size;
    if (level >= 31)
        return 1;
    // A width of 100 gives 12 at level 3 and 0 at level 7, which is raised to 1 so that small
    // levels still hold a texel.
    int value = size >> level;
    return value < 1 ? 1 : value;
}

// Bytes of one mipmap level of the given dimensions; false when the product does not fit in a
// size_t. A compressed level stores whole 4x4 blocks, and PVRTC needs at least 2x2 of them.
bool levelBytes(int format, size_t width, size_t height, size_t depth, size_t &bytes) {
    // An unknown id counts as success with 0 bytes, not as an overflow.
    if (!isKnownFormat(format)) {
        bytes = 0;
        return true;
    }
    size_t size = size_t(IMAGE_FORMATS[format].size);
    if (format >= Image::IMAGE_FORMAT_DXT1) {
        // Rounds up to whole blocks: a 5x5 DXT1 level takes 2x2 blocks of 8 bytes, 32 in all.
        width = (width + 3) / 4;
        height = (height + 3) / 4;
        if (format == Image::IMAGE_FORMAT_PVR4) {
            width = width < 2 ? 2 : width;
            height = height < 2 ? 2 : height;
        }
    }
    // The product is built up in bytes and stops at the first overflow, so bytes holds a usable
    // size only when the result is true.
    return !__builtin_mul_overflow(width, height, &bytes) &&
           !__builtin_mul_overflow(bytes, depth, &bytes) &&
           !__builtin_mul_overflow(bytes, size, &bytes);
}

} // namespace

Image::Image() {
    reset();
}

Image::Image(const char *name) {
    // The members have no initialisers, so data must become null before load can test or release
    // it. The result of load is dropped here; isLoaded() tells whether it worked.
    reset();
    load(name);
}

Image::Image(const void *data, size_t size) {
    reset();
    load(data, size);
}

// copyFrom assigns data only when the source has a buffer, so the pointer starts as null here.
Image::Image(const Image &image) : data(nullptr) {
    copyFrom(image);
}

Image::~Image() {
    // Comes before clear() so that listeners run while the header and the buffer still exist.
    DestroyListeners::notify(this);
    clear();
}

Image &Image::operator=(const Image &image) {
    if (this == &image)
        return *this;
    bool same_layout = type == image.type && format == image.format && width == image.width &&
                       height == image.height && depth == image.depth && mipmaps == image.mipmaps &&
                       layers == image.layers;
    // With equal layouts both buffers have the same size, so the old one is reused and pointers
    // from getPixels() stay valid. Any other case, including an unloaded side, releases and
    // rebuilds.
    if (same_layout && data && image.data) {
        memcpy(data, image.data, getSize());
        return *this;
    }
    clear();
    copyFrom(image);
    return *this;
}

// Takes the header and, when the source holds one, a copy of its buffer; the image holds no
// buffer when this is called.
void Image::copyFrom(const Image &image) {
    copyHeader(image);
    if (image.data) {
        // getSize() reads this image's header, so copyHeader must have run first.
        data = new unsigned char[getSize()];
        memcpy(data, image.data, getSize());
    }
}

// Leaves data alone; each caller decides whether the buffer is copied or moved.
void Image::copyHeader(const Image &image) {
    type = image.type;
    format = image.format;
    width = image.width;
    height = image.height;
    depth = image.depth;
    mipmaps = image.mipmaps;
    layers = image.layers;
}

// Moves the buffer without copying pixels. The argument must be a different object, because
// clear() would otherwise release the buffer about to be moved.
void Image::take(Image &image) {
    clear();
    copyHeader(image);
    data = image.data;
    // reset() and not clear(): the buffer now belongs to this image and must not be freed through
    // the source.
    image.reset();
}

void Image::clear() {
    // Deleting null does nothing, so clearing an empty image is harmless.
    delete[] data;
    reset();
}

// Overwrites data without freeing it, so an owned buffer must be released or handed over first.
// The empty state is a 1x1 RGBA8 header, so getSize() gives 4 even though no buffer exists.
void Image::reset() {
    type = IMAGE_2D;
    format = IMAGE_FORMAT_RGBA8;
    width = 1;
    height = 1;
    depth = 1;
    mipmaps = 1;
    layers = 1;
    data = nullptr;
}

/******************************************************************************\
 *
 * Creation
 *
\******************************************************************************/

int Image::create2D(int width, int height, int format, int mipmaps, int clear, int allocate) {
    return create("Image::create2D", IMAGE_2D, width, height, 1, 1, format, mipmaps, clear,
                  allocate);
}

int Image::create3D(int width, int height, int depth, int format, int mipmaps, int clear,
                    int allocate) {
    return create("Image::create3D", IMAGE_3D, width, height, depth, 1, format, mipmaps, clear,
                  allocate);
}

int Image::createCube(int width, int height, int format, int mipmaps, int clear, int allocate) {
    // The six faces are stored as layers, which lets cubes share the offset arithmetic of arrays.
    return create("Image::createCube", IMAGE_CUBE, width, height, 1, 6, format, mipmaps, clear,
                  allocate);
}

int Image::create2DArray(int width, int height, int layers, int format, int mipmaps, int clear,
                         int allocate) {
    return create("Image::create2DArray", IMAGE_2D_ARRAY, width, height, 1, layers, format, mipmaps,
                  clear, allocate);
}

// Everything is checked before the image is touched, so a refusal leaves it as it was. The
// layer count must also fit the 16-bit header field.
int Image::create(const char *function, int type, int width, int height, int depth, int layers,
                  int format, int mipmaps, int clear, int allocate) {
    if (width < 1 || height < 1) {
        Log::error("%s(): bad image size %dx%d\n", function, width, height);
        return 0;
    }
    if (depth < 1) {
        Log::error("%s(): bad image depth %d\n", function, depth);
        return 0;
    }
    if (layers < 1 || layers > 32767) {
        Log::error("%s(): bad number of layers %d\n", function, layers);
        return 0;
    }
    if (!isKnownFormat(format)) {
        Log::error("%s(): unknown image format %d\n", function, format);
        return 0;
    }
    int largest = std::max(width, std::max(height, depth));
    // The bit width of the largest side is the full chain length: 256 gives 9 levels, and 100
    // gives 7 (100, 50, 25, 12, 6, 3, 1). Layers do not lengthen the chain.
    int chain = std::bit_width(unsigned(largest));
    if (mipmaps < 1 || mipmaps > chain) {
        Log::error("%s(): bad number of mipmaps %d for a %dx%dx%d image\n", function, mipmaps,
                   width, height, depth);
        return 0;
    }
    // Sums one layer's chain. A known format with sizes of at least 1 never yields 0 bytes, so 0
    // can stand for overflow after the loop.
    size_t total = 0;
    for (int level = 0; level < mipmaps; level++) {
        size_t bytes;
        if (!levelBytes(format, size_t(mipmapDimension(width, level)),
                        size_t(mipmapDimension(height, level)),
                        size_t(mipmapDimension(depth, level)), bytes) ||
            __builtin_add_overflow(total, bytes, &total)) {
            total = 0;
            break;
        }
    }
    // A 4x4 RGBA8 cube with 3 levels has 64 + 16 + 4 = 84 bytes per face, 504 in total.
    if (total == 0 || __builtin_mul_overflow(total, size_t(layers), &total)) {
        Log::error("%s(): image is too large\n", function);
        return 0;
    }

    // The parameters hide the members and the clear() method, hence this-> throughout.
    this->clear();
    this->type = static_cast<signed char>(type);
    this->format = static_cast<signed char>(format);
    this->width = width;
    this->height = height;
    this->depth = depth;
    // The checks above keep both values within a short: a chain has at most 31 levels and layers
    // stop at 32767.
    this->mipmaps = static_cast<short>(mipmaps);
    this->layers = static_cast<short>(layers);
    if (allocate) {
        // total equals what getSize() returns for the new header. Without clear the contents are
        // indeterminate until the caller writes them.
        data = new unsigned char[total];
        if (clear)
            memset(data, 0, total);
    }
    return 1;
}

/******************************************************************************\
 *
 * Image files
 *
\******************************************************************************/

int Image::info(const char *name) {
    return ImageFile::info(*this, name);
}

int Image::load(const char *name) {
    return ImageFile::load(*this, name);
}

int Image::load(const char *name, int skip) {
    return ImageFile::load(*this, name, skip);
}

int Image::load(const void *data, size_t size) {
    return ImageFile::load(*this, data, size);
}

int Image::save(const char *name, float quality) const {
    return ImageFile::save(*this, name, quality);
}

/******************************************************************************\
 *
 * Queries and sizes
 *
\******************************************************************************/

const char *Image::getTypeName() const {
    // No range check: type must be one of the enum values.
    return TYPE_NAMES[type];
}

const char *Image::getFormatName() const {
    return IMAGE_FORMATS[format].name;
}

// Raw here means uncompressed, so the packed formats 16 to 19 are included. These range tests use
// literal ids and must change together with the enum.
int Image::isRawFormat() const {
    return imageInRange(format, 0, 19);
}

// The compressed formats count as uchar formats: their blocks are bytes.
int Image::isUCharFormat() const {
    return imageInRange(format, 0, 3) || imageInRange(format, 20, 33);
}

int Image::isUShortFormat() const {
    return imageInRange(format, 4, 7);
}

int Image::isHalfFormat() const {
    return imageInRange(format, 8, 11);
}

int Image::isFloatFormat() const {
    return imageInRange(format, 12, 15);
}

int Image::isCombinedFormat() const {
    return imageInRange(format, 16, 19);
}

int Image::isCompressedFormat() const {
    return imageInRange(format, 20, 33);
}

int Image::getComponentSize() const {
    if (isFloatFormat())
        return 4;
    return isUShortFormat() || isHalfFormat() ? 2 : 1;
}

int Image::getNumChannels() const {
    // RGBA16F gives 8 / 2 = 4. For packed formats the quotient is not a channel count: R5G6B5
    // would give 2.
    return getPixelSize() / getComponentSize();
}

int Image::getWidth(int level) const {
    // The level is not compared with the stored mipmap count; past the end of the chain the result
    // is 1.
    return mipmapDimension(width, level);
}

int Image::getHeight(int level) const {
    return mipmapDimension(height, level);
}

int Image::getDepth(int level) const {
    return mipmapDimension(depth, level);
}

int Image::getPixelSize() const {
    return isKnownFormat(format) ? IMAGE_FORMATS[format].size : 0;
}

int Image::getBlockSize() const {
    return getPixelSize();
}

size_t Image::getMipmapSize(int level) const {
    return getMipmapSize(format, level);
}

// Uses this image's dimensions with the given format: an 8x8 level is 256 bytes as RGBA8 but 32 as
// DXT1.
size_t Image::getMipmapSize(int format, int level) const {
    size_t bytes;
    levelBytes(format, size_t(getWidth(level)), size_t(getHeight(level)), size_t(getDepth(level)),
               bytes);
    return bytes;
}

size_t Image::getRowSize(int level) const {
    size_t pixels = size_t(getWidth(level));
    // For compressed formats a row is a row of blocks: 10 pixels of DXT1 make 3 blocks, 24 bytes.
    if (isCompressedFormat())
        pixels = (pixels + 3) / 4;
    return pixels * size_t(getPixelSize());
}

// Sums the levels before this one, so an 8x8 RGBA8 image has level 2 at 256 + 64 = 320. Passing
// the mipmap count gives the size of a whole layer, which getSize() relies on.
size_t Image::getOffset(int level) const {
    size_t offset = 0;
    for (int l = 0; l < level; l++)
        offset += getMipmapSize(l);
    return offset;
}

size_t Image::getSize() const {
    return getOffset(mipmaps) * size_t(layers);
}

unsigned char *Image::getPixels(int level) {
    // Points into the first layer and is meaningful only while the image holds a buffer.
    return data + getOffset(level);
}

const unsigned char *Image::getPixels(int level) const {
    return data + getOffset(level);
}

unsigned char *Image::getPixels(int layer, int level) {
    // The total divided by the layer count is the stride between layers. The layer comes first in
    // this overload, whereas a single argument selects a level.
    return data + getOffset(level) + size_t(layer) * (getSize() / size_t(layers));
}

const unsigned char *Image::getPixels(int layer, int level) const {
    return data + getOffset(level) + size_t(layer) * (getSize() / size_t(layers));
}
