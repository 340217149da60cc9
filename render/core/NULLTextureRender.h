/* NULLTextureRender: the render target of the null back end.
 *
 * It keeps its description, its layer and its attachments (four colour textures and a depth
 * texture). When its flags ask for textures of its own it makes null textures of its type and
 * size, clamped unless NO_CLAMP and filtered linearly with LINEAR (else point), and attaches
 * them as colour 0 and depth: the colour format is the first of R5G6B5, RGBA8, RGB10A2, RGBA16,
 * RGBA16F and RGBA32F asked for (no own colour texture for RG11B10F alone), the depth format
 * D16, D24 (D24S8 with the stencil) or D32F (D32FS8 with the stencil).
 *
 * enable makes the null layer's viewport the size of colour attachment 0 (or of the target
 * without one) and its samples the target's; disable puts back what enable found.
 *
 * Rules of use: made by the null factory; colour attachments are numbered 0 to 3 (others are
 * ignored and read as null). destroy deletes the own textures and detaches them. Main thread
 * only.
 */

#pragma once

#include "render/resources/TextureRender.h"

class NULLTexture;

class NULLTextureRender : public TextureRender {
public:
    enum {
        NUM_COLORS = 4,
    };

    NULLTextureRender() = default;
    ~NULLTextureRender() override;

    int create2D(int width, int height, int flags) override;
    int create3D(int width, int height, int depth, int flags) override;
    int createCube(int width, int height, int flags) override;
    int create2DArray(int width, int height, int layers, int flags) override;
    void clear() override;
    void destroy() override;

    void setColorTexture(int index, Texture *texture) override;
    Texture *getColorTexture(int index) const override;
    void setDepthTexture(Texture *texture) override;
    Texture *getDepthTexture() const override { return depth_texture; }

    void setLayer(int value) override { layer = value; }
    int getLayer() const override { return layer; }

    int isEnabled() const override { return enabled; }
    int isCompleted() override { return 1; }
    void flush() override {}
    void enable() override;
    void disable() override;
    void resolve(int) override {}

private:
    int describe(int new_type, int new_width, int new_height, int new_depth, int new_layers,
                 int new_flags);
    void create_own_textures();
    NULLTexture *create_own_texture(int format) const;

    int layer = 0;
    int enabled = 0;
    int saved_viewport[4] = {};
    int saved_multisample = 0;
    NULLTexture *own_color = nullptr;
    NULLTexture *own_depth = nullptr;
    Texture *color_textures[NUM_COLORS] = {};
    Texture *depth_texture = nullptr;
};
