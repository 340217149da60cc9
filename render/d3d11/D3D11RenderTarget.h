/* D3D11RenderTarget: what binds up to four colour textures and one depth texture of a
 * D3D11TextureRender to the output-merger stage, and keeps the buffers of its own that the
 * render texture's flags ask for (TextureRender's COLOR_*, DEPTH_*, DEPTH_STENCIL and
 * MULTISAMPLE_* bits).
 *
 * Binding: a slot binds its texture's whole view when the layer is -1 or the texture is 2D
 * (the shaders then choose the layer), else the view of that 3D slice, cube face or array layer.
 * An empty colour slot 0 binds the own colour buffer, an empty depth slot the own depth buffer.
 * Multisampled, only multisampled textures are bound: the others are drawn through the own
 * multisampled buffers, which flush resolves into the plain textures of colour slot 0 and of the
 * depth slot.
 *
 * enable saves the bound targets, the viewport and the multisample count and binds these;
 * disable puts back what was saved. A failed construction leaves the target incomplete (its
 * message logged); it still binds what it has.
 *
 * Rules of use:
 * - Main thread only, with D3D11Ext holding the device.
 * - The attached textures belong to the caller and must outlive their attachment; attachments
 *   and the layer may change while enabled (each change binds again).
 * - Pair every enable with a disable.
 */

#pragma once

#include <cstddef>

class D3D11Texture;
struct ID3D11Texture2D;
struct ID3D11RenderTargetView;
struct ID3D11DepthStencilView;

class D3D11RenderTarget {
public:
    enum {
        NUM_COLOR_TEXTURES = 4,
    };

    D3D11RenderTarget(int width, int height, int flags);
    virtual ~D3D11RenderTarget();
    D3D11RenderTarget(const D3D11RenderTarget &) = delete;
    D3D11RenderTarget &operator=(const D3D11RenderTarget &) = delete;

    // A texture of another kind than the slot's (or a slot outside 0-3) is refused with an
    // error and leaves the attachment as it was; null detaches.
    void setColorTexture(int index, D3D11Texture *texture);
    D3D11Texture *getColorTexture(int index) const;
    void setDepthTexture(D3D11Texture *texture);
    D3D11Texture *getDepthTexture() const { return depth_texture; }

    void setLayer(int layer);
    int getLayer() const { return layer; }

    int isEnabled() const { return enabled; }
    int isComplete() const { return complete; }
    int getSamples() const { return samples; }

    void enable();
    void disable();
    void flush();
    // Drops the attachments and the own buffers (the device's objects are gone).
    void release();

    size_t getMemoryUsage() const { return memory; }
    ID3D11Texture2D *getColorBuffer() const { return color_buffer; }
    ID3D11Texture2D *getDepthBuffer() const { return depth_buffer; }
    ID3D11RenderTargetView *getTargetView() const { return target_view; }
    ID3D11DepthStencilView *getDepthView() const { return depth_view; }

private:
    bool create_color_buffer();
    bool create_depth_buffer();
    ID3D11Texture2D *create_buffer(int format, unsigned int bind) const;
    void bind() const;
    void release_saved();

    int width;
    int height;
    int flags;
    int layer = 0;
    int enabled = 0;
    int complete = 0;
    int saved_viewport[4] = {};
    int saved_multisample = 0;
    D3D11Texture *color_textures[NUM_COLOR_TEXTURES] = {};
    D3D11Texture *depth_texture = nullptr;
    int samples = 0;
    ID3D11Texture2D *color_buffer = nullptr;
    ID3D11Texture2D *depth_buffer = nullptr;
    ID3D11RenderTargetView *target_view = nullptr;
    ID3D11DepthStencilView *depth_view = nullptr;
    ID3D11RenderTargetView *saved_targets[NUM_COLOR_TEXTURES] = {};
    ID3D11DepthStencilView *saved_depth = nullptr;
    size_t memory = 0;
};
