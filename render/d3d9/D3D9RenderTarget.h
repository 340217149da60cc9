/* D3D9RenderTarget: what a Direct3D 9 render texture draws into. While enabled it binds its
 * attached textures (up to four colour textures and one depth texture) or its own surfaces as
 * the device's render targets and depth-stencil surface, and gives back at disable what was
 * bound before, with the viewport and multisample count.
 *
 * Its own surfaces come from its flags: a colour surface (R5G6B5, A8R8G8B8, A2B10G10R10,
 * A16B16G16R16, its float form, A32B32G32R32F or the storage-less vendor format NULL) and a
 * depth-stencil surface (D16, or D24S8 with or without the stencil bit; D16 takes no stencil),
 * both multisampled by the sample bits. A multisampled target always draws into its own
 * surfaces; flush resolves them into colour texture 0 and the depth texture.
 *
 * Rules of use:
 * - Attached textures are not owned. Only colour formats go into the colour slots and depth
 *   formats into the depth slot; the refusal is logged and changes nothing.
 * - Targets beyond the device's NumSimultaneousRTs (and beyond 4) are neither bound nor saved.
 * - A failed surface leaves the target incomplete; binding failures are logged and drawing
 *   goes on with whatever is bound.
 * - release before a device reset: the surfaces live in the default pool.
 * - Main thread only, with D3D9Ext holding the device.
 */

#pragma once

#include <cstddef>

class Texture;
struct IDirect3DSurface9;

class D3D9RenderTarget {
public:
    enum {
        COLOR_R5G6B5 = 0x1,
        COLOR_A8R8G8B8 = 0x2,
        COLOR_A2B10G10R10 = 0x4,
        COLOR_A16B16G16R16 = 0x8,
        COLOR_A16B16G16R16F = 0x10,
        COLOR_A32B32G32R32F = 0x20,
        COLOR_NULL = 0x40,
        DEPTH_D16 = 0x80,
        DEPTH_D24S8 = 0x100,
        STENCIL = 0x200,
        MULTISAMPLE_2 = 0x400,
        MULTISAMPLE_4 = 0x800,
        MULTISAMPLE_8 = 0x1000,
        MULTISAMPLE_16 = 0x2000,
        NUM_COLOR_TEXTURES = 4,
    };

    // The targets the device binds and saves: below NumSimultaneousRTs and at most four.
    static int getTargetCount();

    D3D9RenderTarget(int width, int height, int flags);
    virtual ~D3D9RenderTarget();
    D3D9RenderTarget(const D3D9RenderTarget &) = delete;
    D3D9RenderTarget &operator=(const D3D9RenderTarget &) = delete;

    void setColorTexture(int index, Texture *texture);
    Texture *getColorTexture(int index) const;
    void setDepthTexture(Texture *texture);
    Texture *getDepthTexture() const { return depth_texture; }

    // The cube face rendered into.
    void setLayer(int layer);
    int getLayer() const { return layer; }

    void enable();
    void disable();
    void flush();

    int isEnabled() const { return enabled; }
    int isComplete() const { return complete; }
    int getMultisample() const { return samples; }
    size_t getMemoryUsage() const { return memory; }
    IDirect3DSurface9 *getColorSurface() const { return color_surface; }
    IDirect3DSurface9 *getDepthSurface() const { return depth_surface; }

    // Releases the surfaces and forgets the attachments and the layer (the device is lost).
    void release();

private:
    void create_color();
    void create_depth();
    void bind_color(int index) const;
    void bind_depth() const;
    void bind_own() const;
    void release_saved();

    int width;
    int height;
    int flags;
    int layer = 0;
    int enabled = 0;
    int complete = 1;
    int samples = 0;
    int saved_viewport[4] = {};
    int saved_multisample = 0;
    int saved_count = 0;
    Texture *color_textures[NUM_COLOR_TEXTURES] = {};
    Texture *depth_texture = nullptr;
    IDirect3DSurface9 *color_surface = nullptr;
    IDirect3DSurface9 *depth_surface = nullptr;
    IDirect3DSurface9 *saved_targets[NUM_COLOR_TEXTURES] = {};
    IDirect3DSurface9 *saved_depth = nullptr;
    size_t memory = 0;
};
