/* D3D9Texture: the Direct3D 9 form of a texture. It makes 2D, volume and cube textures from an
 * Image, or empty ones of one level for rendering, turns the texture flags into sampler states,
 * replaces contents in place when they fit, reads level 0 of a 2D texture back into an Image,
 * copies rectangles of the current render target into itself and binds itself to samplers for
 * the render state. Direct3D 9 has no 2D arrays and no multisampled textures.
 *
 * Formats: besides the engine's texture formats there are the vendor depth formats D16_ATI
 * (FOURCC DF16) and D24_ATI (FOURCC DF24), which count as depth and as uncompressed formats. An
 * image keeps its format where Direct3D has one: 8-bit colour images become X8R8G8B8 or
 * A8R8G8B8 with red and blue exchanged, RGB images of wider channels gain alpha, ATI2 blocks
 * exchange their two channels. DXT images stay compressed only with FORMAT_DXT, ATI1 and ATI2
 * only with ATI1_COMPRESSED and ATI2_COMPRESSED (the bits this back end gives its own meaning).
 *
 * Storage: USAGE_MANAGED textures live in the managed pool and USAGE_DYNAMIC ones are dynamic;
 * both are filled by locking them. Every other texture is in the default pool and is filled
 * through a system-memory staging texture and UpdateTexture; setImage keeps that staging
 * texture for the next update, so repeated updates allocate nothing. USAGE_RENDER makes a
 * colour or depth target, with device-made mipmaps for mipmapped filters where the device
 * generates them. A single-level image under a mipmapped filter gets its chain from the device
 * where it can, else built on the CPU once.
 *
 * Rules of use:
 * - Main thread only, with D3D9Ext holding the device. destroy before a device reset: the
 *   default pool does not survive it, and the owner makes the texture again on next use.
 * - Failures log an error (after the Direct3D error line) and return 0; copy2D and copyCube
 *   report a failed copy and go on.
 * - bindFragment sets the sampler states through D3D9Ext's cache; bindVertex sets none.
 */

#pragma once

#include "render/resources/Texture.h"

struct IDirect3DBaseTexture9;
struct IDirect3DSurface9;

class D3D9Texture : public Texture {
public:
    enum {
        FORMAT_D16_ATI = NUM_FORMATS,
        FORMAT_D24_ATI,
    };

    // The flag bits of this back end, above the Texture flags (from 0x2000000 up each back end
    // gives the bits its own meaning): ATI blocks kept compressed, the pool and usage, and the
    // vendor's four-sample fetch of depth textures.
    static constexpr int ATI1_COMPRESSED = 0x2000000;
    static constexpr int ATI2_COMPRESSED = 0x4000000;
    static constexpr int USAGE_DMAP = 0x8000000;
    static constexpr int USAGE_MANAGED = 0x10000000;
    static constexpr int USAGE_DYNAMIC = 0x20000000;
    static constexpr int USAGE_RENDER = 0x40000000;
    static constexpr int USAGE_FETCH4 = int(0x80000000u);

    D3D9Texture() = default;
    D3D9Texture(const Image &image, int flags);
    D3D9Texture(const char *name, int flags);
    D3D9Texture(int width, int height, int format, int flags);
    ~D3D9Texture() override;

    int create(const Image &image, int flags) override;
    int create2D(int width, int height, int format, int flags) override;
    int create3D(int width, int height, int depth, int format, int flags) override;
    int createCube(int width, int height, int format, int flags) override;
    int create2DArray(int, int, int, int, int) override { return 0; }
    // A file that does not load gives a 2 x 2 RGBA8 texture of zeros.
    int load(const char *name, int flags) override;
    int setImage(const Image &image) override;
    int getImage(Image &image) override;
    void clear() override;
    void destroy() override;

    const char *getFormatName() const override;
    int isRawFormat() const override;
    int isDepthFormat() const override;

    void setFlags(int flags) override;
    void setLod(int lod) override;

    void copy2D(int dst_x, int dst_y, int src_x, int src_y, int width, int height) override;
    void copyCube(int face, int dst_x, int dst_y, int src_x, int src_y, int width,
                  int height) override;

    // Rows read back with getImage start at the top.
    int isFlipped() const override { return 1; }

    // The base's computation; the ATI depth formats take two and four times as much.
    void update_memory() override;

    void bindFragment(int sampler) const;
    static void unbindFragment(int sampler);
    void bindVertex(int unit) const;
    static void unbindVertex(int unit);

    // A new reference to the level-0 surface (of one face); null after an error.
    IDirect3DSurface9 *getSurface2D() const;
    IDirect3DSurface9 *getSurfaceCube(int face) const;

    // The D3DFORMAT, 0 while there is none.
    unsigned int getD3DFormat() const { return d3d_format; }
    IDirect3DBaseTexture9 *getD3DTexture() const { return texture; }
    const char *getPixelFormatName() const;

private:
    // The sampler states of the flags; the device's defaults before any filter bit.
    struct Sampler {
        unsigned int address[3] = {1, 1, 1};
        unsigned int border = 0;
        unsigned int mag = 1;
        unsigned int min = 1;
        unsigned int mip = 0;
        unsigned int bias = 0;
        unsigned int anisotropy = 1;
        unsigned int srgb = 0;
    };

    int create_empty(const char *function, int type, int width, int height, int depth, int format,
                     int flags);
    // The format and D3DFORMAT of an empty texture and of an image; 0 after the error.
    int update_format(int format);
    int update_format(const Image &image);
    unsigned int usage() const;
    // Levels the device makes (0) or the image brings, after the ATI cut.
    int choose_levels(Image &image, unsigned int &usage) const;
    // Fills every level of the texture from the converted image: directly or through the
    // staging texture, which create releases and setImage keeps.
    int fill(const char *function, const Image &image, int levels, unsigned int lock_flags);
    int fill_staging(const char *function, const Image &image, int levels);
    int replace(const Image &image);
    // Level 0 of a 2D texture into the image made for it; 0 after the error.
    int read_level(Image &image) const;
    // Into the surface, which it releases.
    void copy_rect(const char *function, IDirect3DSurface9 *surface, int dst_x, int dst_y,
                   int src_x, int src_y, int width, int height) const;
    void log_failure(const char *function, const char *action, const char *what) const;
    void release();

    unsigned int d3d_format = 0;
    IDirect3DBaseTexture9 *texture = nullptr;
    IDirect3DBaseTexture9 *staging = nullptr;
    Sampler sampler;
};
