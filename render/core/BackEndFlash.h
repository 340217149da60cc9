/* BackEndFlash: the Flash renderer operations that differ between back ends by their classes
 * alone: a new empty movie of the same renderer (Renderer), TrueType fonts of FontType,
 * textures of TextureType made from the image with StencilFlash's flags and bound on the
 * pixel stage's slot 0 (bindFragment). The masks are the renderer's own.
 *
 * Rules of use: Renderer derives from BackEndFlash<Renderer, ...> and is default-constructible;
 * every texture the renderer binds is one it made.
 */

#pragma once

#include "render/core/StencilFlash.h"

template <class Renderer, class FontType, class TextureType>
class BackEndFlash : public StencilFlash {
public:
    Flash *create() override { return new Renderer(); }
    Font *create_font(const char *name) override { return new FontType(name); }
    Texture *create_texture(const Image &image) override {
        return new TextureType(image, TEXTURE_FLAGS);
    }
    void bind_texture(Texture *texture) override {
        if (texture)
            static_cast<TextureType *>(texture)->bindFragment(0);
    }
};
