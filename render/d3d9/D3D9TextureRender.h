/* D3D9TextureRender: the Direct3D 9 form of a render texture. It owns, as its flags ask, a
 * colour texture and a depth texture of its own, and always one D3D9RenderTarget that draws
 * into them, into the textures attached in their place, or into its own surfaces.
 *
 * Creation: an own colour texture (COLOR_TEXTURE with a colour bit other than COLOR_NULL) is a
 * render-target D3D9Texture of the type and size; an own depth texture (DEPTH_TEXTURE with a
 * depth bit) exists for 2D targets only (a 3D or cube target's stays an empty RGBA8 texture,
 * which the target refuses as its depth attachment). The target gets its own colour surface
 * when the render texture is multisampled or keeps no colour texture (a NULL one for
 * COLOR_NULL), and its own depth surface likewise. Among the colour bits the first of R5G6B5,
 * RGBA8, RGB10A2, RGBA16, RGBA16F, RGBA32F, NULL wins; among the depth bits D16, then D24.
 * Failed surfaces leave the render texture incomplete (isCompleted 0); creation itself always
 * succeeds, except for 2D arrays, which Direct3D 9 lacks.
 *
 * Rules of use:
 * - Colour slot 0 and the depth slot given a null texture go back to the own ones.
 * - flush (and resolve, whatever its index) copies a multisampled target into its textures;
 *   call it between drawing and sampling.
 * - destroy before a device reset: nothing here survives it; the owner creates the render
 *   texture again.
 * - Main thread only, with D3D9Ext holding the device.
 */

#pragma once

#include "render/resources/TextureRender.h"

class D3D9RenderTarget;
class D3D9Texture;

class D3D9TextureRender : public TextureRender {
public:
    D3D9TextureRender();
    ~D3D9TextureRender() override;

    int create2D(int width, int height, int flags) override;
    int create3D(int width, int height, int depth, int flags) override;
    int createCube(int width, int height, int flags) override;
    int create2DArray(int, int, int, int) override { return 0; }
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

    D3D9RenderTarget *getRenderTarget() const { return target; }
    D3D9Texture *getOwnColorTexture() const { return color_texture; }
    D3D9Texture *getOwnDepthTexture() const { return depth_texture; }

private:
    int create(int new_type, int new_width, int new_height, int new_depth, int new_layers,
               int new_flags);
    void create_color(int texture_flags);
    void create_depth(int texture_flags);
    // The target's own flags: samples, and the buffers no texture of its own takes.
    int target_flags() const;
    // Deletes the textures and the target after the given release, and makes the empty target.
    template <class Release>
    void drop(Release release);

    D3D9Texture *color_texture = nullptr;
    D3D9Texture *depth_texture = nullptr;
    D3D9RenderTarget *target = nullptr;
};
