/* GLFlash: the OpenGL back end's Flash renderer. It plays the movie; its fonts and textures
 * are OpenGL's. Masks count the masks of a render: the first clears the stencil, and each
 * writes and tests its own reference value, 1 to 255, after which the stencil is cleared again.
 */

#pragma once

#include "flash/Flash.h"

class GLFlash : public Flash {
public:
    // The stencil references of one clearing of the stencil.
    static constexpr int MAX_MASKS = 255;

    GLFlash() = default;
    // Loads the movie; the renderer exists also when loading failed.
    explicit GLFlash(const char *name) { load(name); }
    ~GLFlash() override { clear(); }

    void render(int x, int y, int buttons) override;

    Flash *create() override { return new GLFlash(); }
    Font *create_font(const char *name) override;
    Texture *create_texture(const Image &image) override;
    void bind_texture(Texture *texture) override;
    void begin_mask() override;
    void end_mask() override;
    void begin_mask_write() override;
    void begin_mask_test() override;

private:
    int masks = 0;
};
