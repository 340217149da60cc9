/* Velorin::Image: the engine's images (2D, 3D, cube and 2D-array): creation, image files,
 * format and size queries, conversions, filters and per-pixel access, in the engine's types and
 * formats (the IMAGE_* numbers of its scripts).
 *
 * create_image () makes an empty image, create_image (name) one loaded from the file,
 * create_image (image) a copy of another; the handle owns its image. create2D, create3D,
 * createCube and create2DArray replace the contents with a new image whose pixels are zero.
 *
 * Pixels cross as four 32-bit lanes R, G, B, A: integers for the integer formats (the stored
 * value: 0 to 255, 0 to 65535, or a half's 16-bit pattern), floats for the float formats. The
 * float forms of get2D, get3D, get2DArray and getCube sample bilinearly at texture coordinates
 * (0 to 1); the direction form of getCube picks the face by the largest component.
 *
 * Rules of use:
 * - Operations return 1, or 0 after the engine's message in its log; the pixel accessors do not
 *   check their coordinates.
 * - The slots that take another image release their Ptr copy when they return.
 * - getPixels points into the image's storage until it next changes.
 */

#pragma once

#include "Velorin/Export.h"
#include "Velorin/Interface.h"
#include "Velorin/Math.h"

#include <stddef.h>

namespace Velorin {

class VELORIN_API Image {
public:
    struct Pixel {
        Pixel() : i{0, 0, 0, 0} {}
        Pixel(int r, int g, int b, int a) : i{r, g, b, a} {}
        Pixel(float r, float g, float b, float a) : f{r, g, b, a} {}
        union {
            int i[4];
            float f[4];
        };
    };

    virtual ~Image();

    static Image *create_image();
    static Image *create_image(const char *name);
    // The Ptr is released when the call returns.
    static Image *create_image(Ptr<Image> image);
    static void release(Image *image);

    virtual void releaseOwnership() = 0;
    virtual void grabOwnership() = 0;
    virtual int create2D(int width, int height, int format, int mipmaps) = 0;
    virtual int create3D(int width, int height, int depth, int format, int mipmaps) = 0;
    virtual int createCube(int width, int height, int format, int mipmaps) = 0;
    virtual int create2DArray(int width, int height, int layers, int format, int mipmaps) = 0;
    virtual int info(const char *name) = 0;
    virtual int load(const char *name, int skip) = 0;
    virtual int load(const char *name) = 0;
    virtual int save(const char *name, float quality) = 0;
    virtual void clear() = 0;
    virtual int isLoaded() = 0;
    virtual int getType() = 0;
    virtual const char *getTypeName() = 0;
    virtual int getFormat() = 0;
    virtual const char *getFormatName() = 0;
    virtual int isRawFormat() = 0;
    virtual int isUCharFormat() = 0;
    virtual int isUShortFormat() = 0;
    virtual int isHalfFormat() = 0;
    virtual int isFloatFormat() = 0;
    virtual int isCombinedFormat() = 0;
    virtual int isCompressedFormat() = 0;
    virtual int getWidth(int level) = 0;
    virtual int getHeight(int level) = 0;
    virtual int getDepth(int level) = 0;
    virtual int getNumMipmaps() = 0;
    virtual int getNumLayers() = 0;
    virtual size_t getMipmapSize(int level) = 0;
    virtual size_t getSize() = 0;
    virtual size_t getOffset(int level) = 0;
    virtual int getPixelSize() = 0;
    virtual int getBlockSize() = 0;
    virtual int set(int channel, int value) = 0;
    virtual int swap(int channel_0, int channel_1) = 0;
    virtual int copy(Ptr<Image> src, int x, int y, int src_x, int src_y, int width, int height) = 0;
    virtual int copy(Ptr<Image> src, int dest_channel, int src_channel) = 0;
    virtual int blend(Ptr<Image> src, int x, int y, int src_x, int src_y, int width, int height,
                      float scale) = 0;
    virtual int resize(int width, int height) = 0;
    virtual int rotate(int turns) = 0;
    virtual int blur(int radius) = 0;
    virtual int flipX() = 0;
    virtual int flipY() = 0;
    virtual int expand() = 0;
    virtual int normalize() = 0;
    virtual int extrude(int passes) = 0;
    virtual int createMipmaps(int filter, float gamma) = 0;
    virtual int convertToType(int type) = 0;
    virtual int convertToFormat(int format) = 0;
    virtual int decombine() = 0;
    virtual int combine(int format) = 0;
    virtual int decompress() = 0;
    virtual int compress(int format) = 0;
    virtual void set2D(int x, int y, int r, int g, int b, int a) = 0;
    virtual void set2D(int x, int y, const Pixel &p) = 0;
    virtual Pixel get2D(float u, float v) = 0;
    virtual Pixel get2D(int x, int y) = 0;
    virtual void set3D(int x, int y, int z, int r, int g, int b, int a) = 0;
    virtual void set3D(int x, int y, int z, const Pixel &p) = 0;
    virtual Pixel get3D(float u, float v, float w) = 0;
    virtual Pixel get3D(int x, int y, int z) = 0;
    virtual void setCube(int x, int y, int face, int r, int g, int b, int a) = 0;
    virtual void setCube(int x, int y, int face, const Pixel &p) = 0;
    virtual Pixel getCube(const vec3 &direction) = 0;
    virtual Pixel getCube(float u, float v, int face) = 0;
    virtual Pixel getCube(int x, int y, int face) = 0;
    virtual void set2DArray(int x, int y, int layer, int r, int g, int b, int a) = 0;
    virtual void set2DArray(int x, int y, int layer, const Pixel &p) = 0;
    virtual Pixel get2DArray(float u, float v, int layer) = 0;
    virtual Pixel get2DArray(int x, int y, int layer) = 0;
    virtual unsigned char *getPixels(int level) = 0;
    virtual const unsigned char *getPixels(int level) const = 0;
    virtual unsigned char *getPixels(int layer, int level) = 0;
    virtual const unsigned char *getPixels(int layer, int level) const = 0;
};

VELORIN_API int operator==(const Image &i0, const Image &i1);
VELORIN_API int operator!=(const Image &i0, const Image &i1);

} // namespace Velorin
