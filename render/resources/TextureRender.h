/* TextureRender: the graphics-API-independent base of a render target, a frame buffer with
 * colour textures and a depth texture.
 *
 * A back end derives from it and does all the work; the base keeps the description (type,
 * flags, size, layers) that the back end fills when it creates the target, names the type and
 * reads the sample count of the flags.
 *
 * Rules of use:
 * - The render-target flags are not the texture flags. They ask for the format of the colour
 *   buffer (COLOR_*) and of the depth buffer (DEPTH_*, with DEPTH_STENCIL for a stencil), for
 *   2, 4, 8 or 16 samples (MULTISAMPLE_*), for textures of the target's own to render into
 *   (OWN_COLOR, OWN_DEPTH) and for how those are sampled (NO_CLAMP, LINEAR).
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
        COLOR_R5G6B5 = 0x1,
        COLOR_RGBA8 = 0x2,
        COLOR_RGB10A2 = 0x4,
        COLOR_RGBA16 = 0x8,
        COLOR_RGBA16F = 0x10,
        COLOR_RGBA32F = 0x20,
        COLOR_RG11B10F = 0x40,
        DEPTH_16 = 0x80,
        DEPTH_24 = 0x100,
        DEPTH_32F = 0x200,
        DEPTH_STENCIL = 0x400,
        MULTISAMPLE_2 = 0x800,
        MULTISAMPLE_4 = 0x1000,
        MULTISAMPLE_8 = 0x2000,
        MULTISAMPLE_16 = 0x4000,
        OWN_COLOR = 0x8000,
        OWN_DEPTH = 0x10000,
        NO_CLAMP = 0x20000,
        LINEAR = 0x40000,
        // A colour buffer without storage, for depth-only drawing (Direct3D 9).
        COLOR_NULL = 0x80000,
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
    // Stores the description that a creation makes the target of.
    void describe_target(int new_type, int new_width, int new_height, int new_depth,
                         int new_layers, int new_flags);
    // The texture formats of the own colour texture (the lowest colour bit) and depth texture
    // (the lowest depth bit, packed with DEPTH_STENCIL); -1 when the flags ask for none.
    int own_color_format() const;
    int own_depth_format() const;
    // Clamped on every axis unless NO_CLAMP; point or, with LINEAR, linear filtering.
    int own_texture_flags() const;
    // An empty texture of the type (a target type) and the target's size; the texture's result.
    int create_own(Texture &texture, int texture_type, int format, int texture_flags) const;

    int type = TEXTURE_RENDER_2D;
    int flags = 0;
    int width = 1;
    int height = 1;
    int depth = 1;
    int layers = 1;
};
