/* GLFlash: the OpenGL back end's Flash renderer. It plays the movie; its fonts and textures
 * are OpenGL's, its masks the stencil buffer's (StencilFlash counts them).
 */

#pragma once

#include "render/core/StencilFlash.h"

class GLFlash : public StencilFlash {
public:
    GLFlash() = default;
    // Loads the movie; the renderer exists also when loading failed.
    explicit GLFlash(const char *name) { load(name); }
    ~GLFlash() override { clear(); }

    Flash *create() override { return new GLFlash(); }
    Font *create_font(const char *name) override;
    Texture *create_texture(const Image &image) override;
    void bind_texture(Texture *texture) override;
    void end_mask() override;
    void begin_mask_write() override;
    void begin_mask_test() override;

protected:
    void clear_stencil() override;
    void enable_stencil() override;
};
