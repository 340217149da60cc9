/* NULLFlash: the null back end's Flash renderer. It plays the movie (every pass runs) and
 * draws nothing: fonts and textures are the null back end's, masks do nothing.
 */

#pragma once

#include "flash/Flash.h"

class NULLFlash : public Flash {
public:
    NULLFlash() = default;
    // Loads the movie; the renderer exists also when loading failed.
    explicit NULLFlash(const char *name) { load(name); }
    ~NULLFlash() override { clear(); }

    Flash *create() override { return new NULLFlash(); }
    Font *create_font(const char *name) override;
    Texture *create_texture(const Image &image) override;
    void bind_texture(Texture *) override {}
    void begin_mask() override {}
    void end_mask() override {}
    void begin_mask_write() override {}
    void begin_mask_test() override {}
};
