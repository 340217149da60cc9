/* GuiBackEnd: what the drawing back ends' GUI roots share: the frame's cache of the colour
 * write mask, the blend pair and the clipping level, the order of the stencil operations, the
 * choice of the font kind and the GUI's textures. The back end gives the device calls.
 *
 * The cache lives for one frame: render resets it (mask 15, blending SRC_ALPHA /
 * ONE_MINUS_SRC_ALPHA, no level) before the base draws the widgets, and a mask or blend pair
 * that repeats the cached one reaches no device. Both go to the GUI material instead when one
 * is set.
 *
 * Clipping: the level counts the open clipping regions. A shape drawn after incrementStencil
 * raises the stored value by one inside every region already open (reference level - 1, test
 * "reference <= stored"); after decrementStencil it lowers it again (reference level); after
 * testStencil colour passes only where the value reaches the level, inside all open regions.
 * The stencil is cleared by the first beginStencil of a frame; an endStencil without its
 * beginStencil is ignored (it would leave a level no later begin of the frame recovers from).
 *
 * Fonts: a TrueType font for a null name or one containing ".ttf" or ".TTF" anywhere, a bitmap
 * font otherwise. Textures: texture images of the render manager, clamped, linear, anisotropy
 * 16, with the back end's dynamic-usage flag added for dynamic ones.
 *
 * Rules of use: main thread only; the derived constructor calls Gui::init.
 */

#pragma once

#include "gui/Gui.h"

class GuiBackEnd : public Gui {
public:
    void render() override;
    using Gui::render;

    int getBufferMask() const { return buffer_mask; }
    int getBlendSrc() const { return blend_src; }
    int getBlendDest() const { return blend_dest; }
    int getStencilLevel() const { return stencil_level; }

    void setBufferMask(int mask) override;
    void setBlendFunc(int src, int dest) override;
    void beginStencil() override;
    void endStencil() override;
    void enableStencil() override;
    void disableStencil() override;
    void incrementStencil() override;
    void decrementStencil() override;
    void testStencil() override;

    static bool isTrueType(const char *name);

protected:
    enum StencilPass {
        STENCIL_KEEP = 0,
        STENCIL_INCREMENT,
        STENCIL_DECREMENT,
    };

    explicit GuiBackEnd(int dynamic_flags) : dynamic_flags(dynamic_flags) {}

    TextureImage *create_texture(const Image &image, int dynamic) override;

    // The device side. apply_blend gets factors 0 to 10 only (anything else as 0).
    virtual void apply_buffer_mask(int mask) = 0;
    virtual void apply_blend(int src, int dest) = 0;
    virtual void clear_stencil() = 0;
    // The test on or off at the current level (once it is 1 for the first region).
    virtual void switch_stencil(int on) = 0;
    // The test "reference <= stored" with the pass operation kept as it is.
    virtual void stencil_reference(int reference) = 0;
    // The test "reference <= stored", the stored value given the pass operation.
    virtual void stencil_operation(StencilPass pass, int reference) = 0;

private:
    int dynamic_flags;
    int buffer_mask = GUI_BUFFER_ALL;
    int blend_src = GUI_BLEND_SRC_ALPHA;
    int blend_dest = GUI_BLEND_ONE_MINUS_SRC_ALPHA;
    int stencil_level = -1;
};
