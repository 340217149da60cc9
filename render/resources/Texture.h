/* Texture: the graphics-API-independent base of a GPU texture.
 *
 * It holds the description (type, format, flags, level of detail, size, mipmaps, layers and
 * memory) and what needs no graphics API: type and format names, format predicates, the sample
 * count, the memory computation and four helpers that draw the texture on the screen through
 * the fixed-function layer (Ffp). A back end derives from it, creates and fills the GPU texture
 * and applies the sampler state of the flags.
 *
 * Format ids are the texture's own numbering: the image formats up to RGB10A2 (19), RG11B10F at
 * 20, the compressed formats one higher than their image ids (21 to 34), depth formats 35 to 39.
 *
 * Rules of use:
 * - A new or cleared texture is a 1 x 1 x 1 RGBA8 2D texture of one level and one layer with no
 *   flags and no memory. Back ends fill the fields and call update_memory after creating.
 * - The drawing helpers draw with the texture binding the caller made, in one triangle batch at
 *   z = 0; a texture of the wrong type is refused with an error and draws nothing.
 * - Used by the rendering thread only.
 */

#pragma once

#include <cstddef>

class Image;

class Texture {
public:
    enum {
        TEXTURE_2D = 0,
        TEXTURE_3D,
        TEXTURE_CUBE,
        TEXTURE_2D_ARRAY,
    };

    enum {
        FORMAT_R8 = 0,
        FORMAT_RG8,
        FORMAT_RGB8,
        FORMAT_RGBA8,
        FORMAT_R16,
        FORMAT_RG16,
        FORMAT_RGB16,
        FORMAT_RGBA16,
        FORMAT_R16F,
        FORMAT_RG16F,
        FORMAT_RGB16F,
        FORMAT_RGBA16F,
        FORMAT_R32F,
        FORMAT_RG32F,
        FORMAT_RGB32F,
        FORMAT_RGBA32F,
        FORMAT_R5G6B5,
        FORMAT_RGBA4,
        FORMAT_RGB5A1,
        FORMAT_RGB10A2,
        FORMAT_RG11B10F,
        FORMAT_DXT1,
        FORMAT_DXT3,
        FORMAT_DXT5,
        FORMAT_ATI1,
        FORMAT_ATI2,
        FORMAT_ETC1,
        FORMAT_ETC2,
        FORMAT_ETC5,
        FORMAT_EAC1,
        FORMAT_EAC2,
        FORMAT_ATC1,
        FORMAT_ATC3,
        FORMAT_ATC5,
        FORMAT_PVR4,
        FORMAT_D16,
        FORMAT_D24,
        FORMAT_D24S8,
        FORMAT_D32F,
        FORMAT_D32FS8,
        NUM_FORMATS,
    };

    enum {
        // sRGB storage for RGB8 and RGBA8 empty textures and for DXT images.
        FORMAT_SRGB = 0x1,
        // Signed normalised storage for 8- and 16-bit integer images and ATI images.
        FORMAT_SIGNED = 0x2,
        // Images of these compressed kinds stay compressed (DXT1/3/5; ATI1 and ATI2).
        FORMAT_DXT = 0x4,
        FORMAT_ATI = 0x8,
        CLAMP_X = 0x10,
        CLAMP_Y = 0x20,
        CLAMP_Z = 0x40,
        CLAMP_BORDER_X = 0x80,
        CLAMP_BORDER_Y = 0x100,
        CLAMP_BORDER_Z = 0x200,
        BORDER_WHITE = 0x400,
        FILTER_POINT = 0x800,
        FILTER_LINEAR = 0x1000,
        FILTER_BILINEAR = 0x2000,
        FILTER_TRILINEAR = 0x4000,
        ANISOTROPY_2 = 0x10000,
        ANISOTROPY_4 = 0x20000,
        ANISOTROPY_8 = 0x40000,
        ANISOTROPY_16 = 0x80000,
        MULTISAMPLE_2 = 0x100000,
        MULTISAMPLE_4 = 0x200000,
        MULTISAMPLE_8 = 0x400000,
        MULTISAMPLE_16 = 0x800000,
        // Sampling compares with the depth it holds (shadow maps).
        DEPTH_COMPARE = 0x1000000,
        // A 3D or cube image becomes a 2D-array texture.
        USAGE_ARRAY = 0x2000000,
    };

    Texture();
    virtual ~Texture() = default;
    Texture(const Texture &) = delete;
    Texture &operator=(const Texture &) = delete;

    // Creation and contents; each returns 1 on success.
    virtual int create(const Image &image, int flags) = 0;
    virtual int create2D(int width, int height, int format, int flags) = 0;
    virtual int create3D(int width, int height, int depth, int format, int flags) = 0;
    virtual int createCube(int width, int height, int format, int flags) = 0;
    virtual int create2DArray(int width, int height, int layers, int format, int flags) = 0;
    virtual int load(const char *name, int flags) = 0;
    virtual int setImage(const Image &image) = 0;
    virtual int getImage(Image &image) = 0;
    // clear releases the GPU texture and resets the fields; destroy forgets it (device lost).
    virtual void clear() = 0;
    virtual void destroy() = 0;

    virtual const char *getTypeName() const;
    virtual const char *getFormatName() const;
    virtual int isRawFormat() const;
    virtual int isColorFormat() const;
    virtual int isUShortFormat() const;
    virtual int isHalfFormat() const;
    virtual int isFloatFormat() const;
    virtual int isCombinedFormat() const;
    virtual int isCompressedFormat() const;
    virtual int isImageFormat() const;
    virtual int isDepthFormat() const;

    virtual void setFlags(int flags) = 0;
    virtual void setLod(int lod) = 0; // the first mipmap level sampled; finer ones are left out

    // Rectangles of the current render target into level 0; a negative size is the texture's.
    virtual void copy2D(int dst_x, int dst_y, int src_x, int src_y, int width, int height) = 0;
    virtual void copyCube(int face, int dst_x, int dst_y, int src_x, int src_y, int width,
                          int height) = 0;

    virtual void render2D(float x0, float y0, float x1, float y1);
    // One triangle twice the size, which covers the rectangle.
    virtual void render2DScreen(float x0, float y0, float x1, float y1);
    virtual void renderCube(int face, float x0, float y0, float x1, float y1);
    virtual void render2DArray(float layer, float x0, float y0, float x1, float y1);

    // 1 when render targets are addressed with y pointing down.
    virtual int isFlipped() const = 0;

    virtual void update_memory();

    int getType() const { return type; }
    int getFormat() const { return format; }
    int getFlags() const { return flags; }
    int getLod() const { return lod; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getDepth() const { return depth; }
    int getNumMipmaps() const { return num_mipmaps; }
    int getNumLayers() const { return num_layers; }
    size_t getMemoryUsage() const { return memory; }
    // 2, 4, 8 or 16 by the first multisample flag set, else 0.
    int getMultisample() const;

    static const char *getTypeName(int type);
    static const char *getFormatName(int format);
    // The sample count of four multisample flags first_flag, first_flag << 1, ... meaning 2, 4,
    // 8 and 16 samples: the first set one counts; 0 when none is set.
    static int getSampleCount(int flags, int first_flag);
    // The other way: the flag of a sample count of 2, 4, 8 or 16; 0 for any other count.
    static int getSampleFlag(int samples, int first_flag);

protected:
    // Back to the state of a new texture.
    void reset();

    int type;
    int format;
    int flags;
    int lod;
    int width;
    int height;
    int depth;
    int num_mipmaps;
    int num_layers;
    size_t memory;

private:
    // Checks the type a drawing helper needs; false after the helper's error.
    bool check_type(const char *function, int needed) const;
    static void render_quad(float x0, float y0, float x1, float y1, const float (*texcoords)[4]);
};
