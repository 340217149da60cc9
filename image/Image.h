/* Image: the engine's in-memory picture.
 *
 * An image is a 2D image, a 3D (volume) image, a cube map of six faces or an array of 2D
 * layers, each layer with a chain of mipmap levels, in one of 34 pixel formats: 8-bit, 16-bit,
 * half-float and float channels (ids 0 to 15), four packed 16/32-bit formats (16 to 19) and
 * fourteen block-compressed formats of 4x4 blocks (20 to 33). Textures upload it, terrain and
 * grass read masks from it, the image files fill and store it.
 *
 * Storage: one buffer holds the layers one after another (cube faces +X, -X, +Y, -Y, +Z, -Z);
 * each layer holds its whole mipmap chain, largest level first; a level holds depth slices of
 * height rows of width pixels (or of rows of 4x4 blocks), with no gaps. Level l measures
 * size >> l in each direction, at least 1. A PVR4 level counts at least 2x2 blocks.
 *
 * Pixel access works on level 0 at integer coordinates that wrap: x and y are taken as
 * unsigned 32-bit numbers and reduced modulo the width and height, so -1 on a 256-wide image
 * is column 255 but on a 100-wide image column 95. Setters store the low bits of each integer
 * component without clamping; getters fill the channels a format lacks with 0 and the alpha
 * channel with its maximum (255, 65535, the half 1.0 or the float 1.0). Only the raw
 * non-packed formats (ids 0 to 15) have pixel access.
 *
 * Sampling at normalised coordinates maps 0 to the first and 1 to the last texel centre
 * (x = (width - 1) * u), reads neighbours with the same wrapping and returns floats for float
 * formats and integers rounded to nearest (ties to even) for the others; half channels are
 * interpolated as their 16-bit patterns.
 *
 * Rules of use:
 * - An image is loaded exactly when it holds a buffer. Every failure is logged as an error and
 *   leaves the image as it was; a refused getter returns a zero pixel.
 * - create* refuse sizes below 1, unknown formats, mipmap counts outside the chain and images
 *   whose buffer size does not fit in memory arithmetic, before touching the image.
 * - Pixel access and sampling refuse an unloaded image, a face or layer outside the image and
 *   coordinates that are not finite. getCube of the direction (0, 0, 0) is a zero pixel.
 * - vec4_to_pixel and pixel_to_vec4 throw the message (a const char *, valid until the next
 *   such message of the thread) for packed and compressed formats, as script conversions do.
 * - An image has no lock: threads that share one order their accesses themselves.
 */

#pragma once

#include "math/Vec3.h"
#include "math/Vec4.h"

#include <cstddef>
#include <cstdint>

class Image {
public:
    enum {
        IMAGE_2D = 0,
        IMAGE_3D,
        IMAGE_CUBE,
        IMAGE_2D_ARRAY,
        NUM_IMAGE_TYPES,
    };

    enum {
        IMAGE_FORMAT_R8 = 0,
        IMAGE_FORMAT_RG8,
        IMAGE_FORMAT_RGB8,
        IMAGE_FORMAT_RGBA8,
        IMAGE_FORMAT_R16,
        IMAGE_FORMAT_RG16,
        IMAGE_FORMAT_RGB16,
        IMAGE_FORMAT_RGBA16,
        IMAGE_FORMAT_R16F,
        IMAGE_FORMAT_RG16F,
        IMAGE_FORMAT_RGB16F,
        IMAGE_FORMAT_RGBA16F,
        IMAGE_FORMAT_R32F,
        IMAGE_FORMAT_RG32F,
        IMAGE_FORMAT_RGB32F,
        IMAGE_FORMAT_RGBA32F,
        IMAGE_FORMAT_R5G6B5,
        IMAGE_FORMAT_RGBA4,
        IMAGE_FORMAT_RGB5A1,
        IMAGE_FORMAT_RGB10A2,
        IMAGE_FORMAT_DXT1,
        IMAGE_FORMAT_DXT3,
        IMAGE_FORMAT_DXT5,
        IMAGE_FORMAT_ATI1,
        IMAGE_FORMAT_ATI2,
        IMAGE_FORMAT_ETC1,
        IMAGE_FORMAT_ETC2,
        IMAGE_FORMAT_ETC5,
        IMAGE_FORMAT_EAC1,
        IMAGE_FORMAT_EAC2,
        IMAGE_FORMAT_ATC1,
        IMAGE_FORMAT_ATC3,
        IMAGE_FORMAT_ATC5,
        IMAGE_FORMAT_PVR4,
        NUM_IMAGE_FORMATS,
    };

    enum {
        IMAGE_FILTER_POINT = 0,
        IMAGE_FILTER_BOX,
    };

    /* One pixel of the integer-coordinate interface, channels R, G, B, A. Integer lanes hold
     * the stored value unchanged (0..255, 0..65535, or a half's 16-bit pattern); float lanes
     * serve the float formats.
     */
    struct Pixel {
        Pixel() : i{0, 0, 0, 0} {}
        Pixel(int r, int g, int b, int a) : i{r, g, b, a} {}
        Pixel(float r, float g, float b, float a) : f{r, g, b, a} {}

        union {
            int i[4];
            float f[4];
        };
    };

    Image();
    explicit Image(const char *name);
    Image(const void *data, size_t size);
    Image(const Image &image);
    virtual ~Image();

    Image &operator=(const Image &image);

    void clear();

    // Each returns 1, or 0 after logging a refusal (the image is then unchanged). With clear
    // the buffer starts zero-filled; without allocate the image describes its layout only.
    int create2D(int width, int height, int format, int mipmaps = 1, int clear = 1,
                 int allocate = 1);
    int create3D(int width, int height, int depth, int format, int mipmaps = 1, int clear = 1,
                 int allocate = 1);
    int createCube(int width, int height, int format, int mipmaps = 1, int clear = 1,
                   int allocate = 1);
    int create2DArray(int width, int height, int layers, int format, int mipmaps = 1, int clear = 1,
                      int allocate = 1);

    // Image files, by the name's extension; every load clears the image first.
    int info(const char *name);
    int load(const char *name);
    int load(const char *name, int skip);
    int load(const void *data, size_t size);
    int save(const char *name, float quality = 0.85f) const;

    int isLoaded() const { return data != nullptr; }
    int getType() const { return type; }
    const char *getTypeName() const;
    int getFormat() const { return format; }
    const char *getFormatName() const;
    int getNumMipmaps() const { return mipmaps; }
    int getNumLayers() const { return layers; }

    int isRawFormat() const;
    int isUCharFormat() const;
    int isUShortFormat() const;
    int isHalfFormat() const;
    int isFloatFormat() const;
    int isCombinedFormat() const;
    int isCompressedFormat() const;

    int getWidth(int level = 0) const;
    int getHeight(int level = 0) const;
    int getDepth(int level = 0) const;
    // Bytes per pixel of a raw format, per 4x4 block of a compressed one; 0 for an unknown id.
    int getPixelSize() const;
    int getBlockSize() const;
    size_t getMipmapSize(int level) const;
    size_t getRowSize(int level) const;
    // Byte offset of a level inside one layer.
    size_t getOffset(int level) const;
    size_t getSize() const;
    unsigned char *getPixels(int level = 0);
    const unsigned char *getPixels(int level = 0) const;
    unsigned char *getPixels(int layer, int level);
    const unsigned char *getPixels(int layer, int level) const;

    void set2D(int x, int y, const Pixel &p);
    void set2D(int x, int y, int r, int g, int b, int a);
    Pixel get2D(int x, int y) const;
    void set3D(int x, int y, int z, const Pixel &p);
    void set3D(int x, int y, int z, int r, int g, int b, int a);
    Pixel get3D(int x, int y, int z) const;
    void setCube(int x, int y, int face, const Pixel &p);
    void setCube(int x, int y, int face, int r, int g, int b, int a);
    Pixel getCube(int x, int y, int face) const;
    void set2DArray(int x, int y, int layer, const Pixel &p);
    void set2DArray(int x, int y, int layer, int r, int g, int b, int a);
    Pixel get2DArray(int x, int y, int layer) const;

    Pixel get2D(float u, float v) const;
    Pixel get3D(float u, float v, float w) const;
    Pixel getCube(float u, float v, int face) const;
    Pixel get2DArray(float u, float v, int layer) const;
    Pixel getCube(const vec3 &direction) const;

    Pixel vec4_to_pixel(const vec4 &colour) const;
    vec4 pixel_to_vec4(const Pixel &p) const;

    // Format conversion of the whole buffer (every layer and level), each returning 1, or 0
    // after logging a refusal. A chain of steps keeps the steps that succeeded: R5G6B5 asked
    // for RGBA16F ends as RGB8, since integer and floating-point formats do not convert.
    int convertToFormat(int format);
    // R5G6B5 to RGB8, RGBA4 and RGB5A1 to RGBA8, RGB10A2 to RGBA16, and back; RGBA8 packs to
    // RGBA4 for the argument 17 and to RGB5A1 otherwise.
    int decombine();
    int combine(int format = -1);
    // R8, RG8, RGB8 or RGBA8 to the compressed format the argument names among those of that
    // base (the default for -1 or one that does not fit); sizes must be multiples of 4.
    int compress(int format = -1);
    int decompress();

    // Editing, each returning 1, or 0 after logging a refusal (the image is then unchanged).
    // Whole-buffer operations (set, swap, the channel copy, expand) walk every level and
    // layer; the others work on level 0 of the first layer and slice.
    // set stores the value's low bits (a half or float channel takes its bit pattern).
    int set(int channel, int value);
    int swap(int channel_0, int channel_1);
    int expand();
    // The channel copy: this image's channel dest of every pixel takes the channel src of
    // the pixel at the same place in image, which may be this image itself.
    int copy(const Image &image, int dest, int src);
    // The rectangle copy and blend clip the rectangle to both images; blend adds a source of
    // the same format (times scale) or blends by the source's extra last channel.
    int copy(const Image &image, int x, int y, int src_x, int src_y, int width, int height);
    int blend(const Image &image, int x, int y, int src_x, int src_y, int width, int height,
              float scale = 1.0f);
    // The flips, rotate and extrude drop the mipmaps.
    int flipX();
    int flipY();
    // Quarter turns of a 2D image (positive: clockwise as displayed, rows top-down); for a
    // cube, turns of the whole cube about its diagonal, +X to +Z to +Y to +X when positive.
    int rotate(int turns);
    int extrude(int passes);
    int normalize();

    // Resampling, each returning 1, or 0 after logging a refusal (the image is then unchanged).
    // resize keeps a stored mipmap level of the asked size (any type and format); otherwise it
    // resamples level 0 of a 2D or cube image: a box filter when it shrinks both ways, else
    // bilinear, corner to corner. blur is a separable box of 2 * radius + 1 with the edge
    // repeated (across the seams for a cube). Both drop the mipmaps; half images work through
    // float. createMipmaps builds the whole chain: IMAGE_FILTER_POINT takes one sample, any
    // other filter averages, through ushort for uchar images, in gamma space unless gamma is 1.
    int resize(int width, int height);
    int blur(int radius);
    int createMipmaps(int filter = IMAGE_FILTER_BOX, float gamma = 1.0f);
    // Between the types: 2D to 3D (blocks of width rows as slices) and to Cube (from a
    // horizontal or vertical cross), 3D to 2D and to 2D_Array, Cube to 2D (a horizontal cross)
    // and to 2D_Array, 2D_Array to 2D (layers stacked). Packed and compressed formats are
    // unpacked first.
    int convertToType(int type);

private:
    void reset();
    void copyFrom(const Image &image);
    void copyHeader(const Image &image);
    int create(const char *function, int type, int width, int height, int depth, int layers,
               int format, int mipmaps, int clear, int allocate);

    // The three primitives behind every pixel access; offset counts pixels from the start of
    // the buffer. They refuse an unloaded image and formats without pixel access.
    void set(int x, int y, size_t offset, const Pixel &p);
    void get(int x, int y, size_t offset, Pixel &p) const;
    void get(int x, int y, size_t offset, Pixel &p00, Pixel &p10, Pixel &p01, Pixel &p11) const;
    int canGet(const char *function) const;
    void read(size_t index, Pixel &p) const;

    // Pixel offsets of a 3D slice and of a cube face or array layer.
    size_t getSliceOffset(uint32_t z) const;
    // Bytes of a level as the image would hold it in another format.
    size_t getMipmapSize(int format, int level) const;
    // Replaces the buffer with a new one of this image's current format.
    void replaceData(unsigned char *new_data);
    template <class Function>
    void forEachSlice(int old_format, const unsigned char *src, unsigned char *dst,
                      Function function) const;
    int convertRaw(int format);
    int recode(int format);
    size_t getLayerOffset(int layer) const;
    // Bytes per channel of the raw non-packed formats (4 float, 2 ushort and half, else 1)
    // and their number of channels.
    int getComponentSize() const;
    int getNumChannels() const;
    int checkFlip(const char *function) const;
    // Level 0 of the first layer and slice as a 2D image of the same format.
    Image getFirstSlice() const;
    int checkLayer(const char *function, int layer) const;
    void setLayer(const char *function, int x, int y, int layer, const Pixel &p);
    Pixel getLayer(const char *function, int x, int y, int layer) const;

    // Takes the header and the buffer of image, which is left empty.
    void take(Image &image);
    // Keeps the levels from level on of every layer (resize to a stored level).
    void keepMipmaps(int level);
    int checkResample(const char *function, const char *what) const;
    int checkConvertToType(int type) const;

    int checkSample(const char *function, float x, float y, float z) const;
    Pixel sample(float u, float v, size_t offset) const;
    Pixel toPixel(const vec4 &value) const;

    signed char type;
    signed char format;
    int width;
    int height;
    int depth;
    short mipmaps;
    short layers;
    unsigned char *data;
};
