/* D3D11TextureRender: the Direct3D 11 form of a render target. It owns, as its flags ask, a
 * colour texture and a depth texture (D3D11Texture render targets of its type and size,
 * multisampled like it) and always one D3D11RenderTarget that binds them, or the textures
 * attached in their place, and keeps the own buffers that the textures do not stand in for:
 * every buffer of a multisampled target (which flush resolves into plain attached textures),
 * and the colour or depth buffer of a target without the texture of its own.
 *
 * Rules of use:
 * - Colour slot 0 and the depth slot given a null texture go back to the target's own.
 * - flush (and resolve, whatever its index) resolves a multisampled target into its plain
 *   textures; call it between drawing and sampling.
 * - destroy releases every Direct3D object (the device is going) and keeps the description:
 *   the next enable makes the target again, without the textures attached by the caller.
 * - Main thread only, with D3D11Ext holding the device.
 */

#pragma once

#include "render/resources/TextureRender.h"

class D3D11Texture;
class D3D11RenderTarget;

class D3D11TextureRender : public TextureRender {
public:
    // Empty: a target without buffers.
    D3D11TextureRender();
    ~D3D11TextureRender() override;

    int create2D(int width, int height, int flags) override;
    int create3D(int width, int height, int depth, int flags) override;
    int createCube(int width, int height, int flags) override;
    int create2DArray(int width, int height, int layers, int flags) override;
    void clear() override;
    void destroy() override;

    void setColorTexture(int index, Texture *texture) override;
    Texture *getColorTexture(int index) const override;
    void setDepthTexture(Texture *texture) override;
    Texture *getDepthTexture() const override;

    void setLayer(int layer) override;
    int getLayer() const override;

    int isEnabled() const override;
    int isCompleted() override;
    void flush() override;
    void enable() override;
    void disable() override;
    void resolve(int index) override;

    size_t getMemoryUsage() const override;

    D3D11Texture *getOwnColorTexture() const { return color_texture; }
    D3D11Texture *getOwnDepthTexture() const { return depth_texture; }
    D3D11RenderTarget *getTarget() const { return target; }

private:
    int create(int new_type, int new_width, int new_height, int new_depth, int new_layers,
               int new_flags);
    void create_textures();
    D3D11Texture *make_texture(int format, int texture_flags) const;
    void delete_all();

    D3D11Texture *color_texture = nullptr;
    D3D11Texture *depth_texture = nullptr;
    D3D11RenderTarget *target = nullptr;
    int destroyed = 0;
};
