/* NULLGui: the GUI of the null back end. Its fonts measure like every back end's and draw
 * nothing; its textures are null textures of a copy of the image (clamped, linear, anisotropy
 * 16); binding and stencil clipping do nothing; the colour mask and the blending go to the GUI
 * material when one is set.
 *
 * Rules of use: made by the null factory with the skin directory, whose default font it loads.
 */

#pragma once

#include "gui/Gui.h"

class NULLGui : public Gui {
public:
    NULLGui();
    explicit NULLGui(const char *path);

    void bind_texture(Texture *) override {}
    void setBufferMask(int mask) override;
    void setBlendFunc(int src, int dest) override;
    void beginStencil() override {}
    void endStencil() override {}
    void enableStencil() override {}
    void disableStencil() override {}
    void incrementStencil() override {}
    void decrementStencil() override {}
    void testStencil() override {}

protected:
    Font *create_font(const char *name) override;
    TextureImage *create_texture(const Image &image, int dynamic) override;
};
