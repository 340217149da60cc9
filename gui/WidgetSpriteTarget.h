/* WidgetSpriteTarget: the base of the sprites that render into a texture of their own and show
 * it in layer 0 (WidgetSpriteMaterial, WidgetSpriteViewport, WidgetSpriteNode).
 *
 * A sprite keeps the texture's size, a camera (projection and modelview) and, once it first
 * renders, a render target and an RGBA8 texture of that size, made through the render manager
 * (the target with an RGBA8 colour and a 24-bit depth buffer of its own; the texture with
 * anisotropy 16 and linear filtering, plus the flags the back end needs for render copies)
 * and cleared when made. One render pass enables the target, renders (the subclass's render
 * call), binds the target's attachments, copies the whole frame into the texture and
 * disables the target. Layer 0 then shows the texture, flipped where the back end keeps render
 * results bottom row first (OpenGL and the null back end). Layer 0 draws without blending.
 *
 * renderImage renders once and reads the texture back into an image whose rows run from the
 * top, as every image's do. clear (device lost) destroys the texture and the target, and a
 * size change deletes them: layer 0 shows nothing until the next render makes them again.
 *
 * A texture size of 0 or less, or beyond the back end's largest texture, makes no target: the
 * sprite renders and shows nothing (renderImage leaves its image empty), and the error is
 * logged once for each size set.
 *
 * When a sprite renders follows WidgetSpriteFrame.
 *
 * Rules of use: main thread only; the render object and the render manager must exist while a
 * sprite renders (without them it renders nothing).
 */

#pragma once

#include "gui/WidgetSprite.h"

class Image;
class Texture;
class TextureRender;

class WidgetSpriteTarget : public WidgetSprite {
public:
    ~WidgetSpriteTarget() override;

    // Each change deletes the texture and the target.
    void setTextureWidth(int width);
    int getTextureWidth() const { return texture_width; }
    void setTextureHeight(int height);
    int getTextureHeight() const { return texture_height; }
    void setProjection(const mat4 &projection) { this->projection = projection; }
    const mat4 &getProjection() const { return projection; }
    void setModelview(const mat4 &modelview) { this->modelview = modelview; }
    const mat4 &getModelview() const { return modelview; }

    // Renders once and reads the result back; the image stays empty when it cannot be read.
    void renderImage(Image &image);

    void clear() override;

protected:
    WidgetSpriteTarget(Gui *gui, int width, int height);

    // The render call into the enabled target.
    virtual void render_target() = 0;

    // WidgetSpriteFrame::isDue with the sprite's last frame.
    int is_update_due(int outside_nested);
    // Makes the texture and the target when they are missing; 1 when both exist.
    int create_targets();
    // One render pass into the texture, read back into image when given.
    void render_pass(Image *image);
    // Layer 0 shows the texture.
    void show_texture();

private:
    void delete_targets();
    // 1 when the size can make a texture; else logs it, once a size.
    int size_fits();

    int last_frame = -1;
    int size_reported = 0;
    int texture_width;
    int texture_height;
    mat4 projection = mat4_identity;
    mat4 modelview = mat4_identity;
    Texture *texture = nullptr;
    TextureRender *target = nullptr;
};
