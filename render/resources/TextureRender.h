/* TextureRender: the graphics-API-independent base of a render target, a frame buffer with
 * colour textures and a depth texture.
 *
 * A back end derives from it and does all the work; the base keeps the description (type,
 * flags, size, layers) that the back end fills when it creates the target, names the type and
 * reads the sample count of the flags.
 *
 * Rules of use:
 * - The render-target flags are not the texture flags: 0x800, 0x1000, 0x2000 and 0x4000 ask
 *   for 2, 4, 8 and 16 samples.
 * - enable renders into the target until disable returns to the previous one; a multisampled
 *   target is copied into its texture with resolve.
 * - Used by the rendering thread only.
 */

#pragma once

#include <cstddef>

class Texture;

class TextureRender {
public:
    enum {
        TEXTURE_RENDER_2D = 0,
        TEXTURE_RENDER_3D,
        TEXTURE_RENDER_CUBE,
        TEXTURE_RENDER_2D_ARRAY,
    };

    enum {
        MULTISAMPLE_2 = 0x800,
        MULTISAMPLE_4 = 0x1000,
        MULTISAMPLE_8 = 0x2000,
        MULTISAMPLE_16 = 0x4000,
    };

    TextureRender() = default;
    virtual ~TextureRender() = default;
    TextureRender(const TextureRender &) = delete;
    TextureRender &operator=(const TextureRender &) = delete;

    virtual int create2D(int width, int height, int flags) = 0;
    virtual int create3D(int width, int height, int depth, int flags) = 0;
    virtual int createCube(int width, int height, int flags) = 0;
    virtual int create2DArray(int width, int height, int layers, int flags) = 0;
    virtual void clear() = 0;
    virtual void destroy() = 0;

    virtual const char *getTypeName() const;

    // Index 0 with a null texture (and a null depth texture) selects the target's own.
    virtual void setColorTexture(int index, Texture *texture) = 0;
    virtual Texture *getColorTexture(int index) const = 0;
    virtual void setDepthTexture(Texture *texture) = 0;
    virtual Texture *getDepthTexture() const = 0;

    // The face or layer rendered into for cube, 3D and array targets.
    virtual void setLayer(int layer) = 0;
    virtual int getLayer() const = 0;

    virtual int isEnabled() const = 0;
    virtual int isCompleted() = 0;
    virtual void flush() = 0;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual void resolve(int index) = 0;

    virtual size_t getMemoryUsage() const;

    int getType() const { return type; }
    int getFlags() const { return flags; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    int getDepth() const { return depth; }
    int getNumLayers() const { return layers; }
    // 2, 4, 8 or 16 by the first multisample flag set, else 0.
    int getMultisample() const;

protected:
    int type = TEXTURE_RENDER_2D;
    int flags = 0;
    int width = 1;
    int height = 1;
    int depth = 1;
    int layers = 1;
};
